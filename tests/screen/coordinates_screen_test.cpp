// The line that names the number format of a drill file, as the user's terminal shows it.
#include <gtest/gtest.h>

#include "pty_terminal.h"
#include "screen_session.h"

namespace drillpdif::test {
namespace {

class CoordinatesScreen : public ScreenTest {};

// A metric file: the summary in mils, then the format read and where it came from, before the
// PDIF file is written; a plain inch file shows no such line (DialogScreen's whole run).
TEST_F(CoordinatesScreen, AMetricFileNamesItsFormatAfterTheToolSummary) {
  addDrillFile("METRIC.DRL", "METRIC.DRL");
  PtyTerminal terminal(launch());
  ASSERT_TRUE(answerQuestions(terminal, {"metric", "", "", "N", "", "", ""}));
  ProcessEnd end = terminal.waitForExit();

  EXPECT_TRUE(end.exitedWithZero()) << end.describe() << "\n" << terminal.dump();
  const int reading = rowStartingWith(terminal.screen(), ">>Reading .DRL file");
  ASSERT_GT(reading, 0) << terminal.dump();
  const std::vector<std::string> expected = {
      ">>Reading .DRL file to find tool sizes<<",
      "",
      zoneRow({"Tool", "Count", "Diam", "Radius"}),
      zoneRow({"----", "-----", "----", "------"}),
      zoneRow({" 1 ", " 2 ", " 31 ", "16"}),
      "",
      "Coordinates: metric 3.3, trailing zeros kept (file header)",
      ">>Generating .PDF file<<",
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    const int row = reading + static_cast<int>(i);
    EXPECT_EQ(terminal.row(row), expected[i]) << "row " << row << "\n" << terminal.dump();
  }
  // 25.4 mm and 12.7 mm, then the Y kept from the hole before.
  const std::string pdif = readFile("METRIC.PDF");
  EXPECT_NE(pdif.find("{C 1000 500 16}\r\n"), std::string::npos);
  EXPECT_NE(pdif.find("{C 2000 500 16}\r\n"), std::string::npos);
}

}  // namespace
}  // namespace drillpdif::test
