// The command line on a terminal: plain lines where the cursor stands, never a cleared screen,
// a placed cursor, a bell or a key wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_terminal.h"
#include "screen_session.h"

namespace drillpdif::test {
namespace {

class CommandLineScreen : public ScreenTest {
 protected:
  ProgramLaunch launchWith(std::vector<std::string> arguments) const {
    ProgramLaunch start = launch();
    start.arguments = std::move(arguments);
    return start;
  }

  // Rows from the top, then nothing below them; the cursor at the start of the next row.
  static void expectRows(const PtyTerminal& terminal, const std::vector<std::string>& rows) {
    for (std::size_t index = 0; index < rows.size(); ++index) {
      const int row = static_cast<int>(index) + 1;
      EXPECT_EQ(terminal.row(row), rows[index]) << "row " << row << "\n" << terminal.dump();
    }
    const int next = static_cast<int>(rows.size()) + 1;
    for (int row = next; row <= kScreenRows; ++row) {
      EXPECT_EQ(terminal.row(row), "") << "row " << row;
    }
    EXPECT_EQ(terminal.cursor(), (CursorPosition{next, 1}));
    EXPECT_EQ(terminal.bells(), 0);
    // No clearing, no cursor placement: nothing but text and line ends reached the terminal.
    EXPECT_EQ(terminal.output().find('\x1b'), std::string::npos);
    EXPECT_EQ(terminal.terminalModes(), terminal.modesAtStart());
  }
};

TEST_F(CommandLineScreen, AConversionShowsItsLinesWhereTheTerminalStands) {
  addDrillFile("BOARD.DRL", "BOARD.DRL");
  addStandInConverter();
  PtyTerminal terminal(launchWith({"BOARD.DRL", "MISSING.DRL"}));
  const ProcessEnd end = terminal.waitForExit();
  EXPECT_TRUE(end.ended && end.exited && end.exitCode == 1) << end.describe();
  expectRows(terminal, {
                           "BOARD.DRL -> BOARD.PDF",
                           ">>Reading .DRL file to find tool sizes<<",
                           "",
                           zoneRow({"Tool", "Count", "Diam", "Radius"}),
                           zoneRow({"----", "-----", "----", "------"}),
                           zoneRow({" 1 ", " 2 ", " 35 ", "18"}),
                           zoneRow({" 2 ", " 1 ", " 125 ", "63"}),
                           "",
                           ">>Generating .PDF file<<",
                           "MISSING.DRL -> MISSING.PDF",
                           "drillpdif: MISSING.DRL: The specified file does not exist.",
                       });
  // Without --dcb no converter runs and the PDIF file stays.
  EXPECT_TRUE(fileExists("BOARD.PDF"));
  EXPECT_FALSE(fileExists("pdifin.log"));
}

TEST_F(CommandLineScreen, InfoShowsEachFilesFactsAndWritesNothing) {
  addDrillFile("BOARD.DRL", "BOARD.DRL");
  PtyTerminal terminal(launchWith({"--info", "BOARD.DRL", "MISSING.DRL"}));
  const ProcessEnd end = terminal.waitForExit();
  EXPECT_TRUE(end.ended && end.exited && end.exitCode == 1) << end.describe();
  expectRows(terminal, {
                           "BOARD.DRL",
                           "  Coordinates: inch 2.4, trailing zeros kept (unit assumed)",
                           "  Tool  Size mil  Size in  Holes  Slots  Routes",
                           "     1        35     .035      2      0       0",
                           "     2       125     .125      1      0       0",
                           "  Extent: X 1000 to 2234, Y 1000 to 6789 mil",
                           "  converts",
                           "MISSING.DRL",
                           "  drillpdif: MISSING.DRL: The specified file does not exist.",
                       });
  EXPECT_FALSE(fileExists("BOARD.PDF"));
  EXPECT_FALSE(fileExists("MISSING.PDF"));
}

TEST_F(CommandLineScreen, HelpIsTextOnTheTerminalAndAsksNothing) {
  PtyTerminal terminal(launchWith({"--help"}));
  const ProcessEnd end = terminal.waitForExit();
  EXPECT_TRUE(end.exitedWithZero()) << end.describe();
  // Every line of the text on a row of its own: none wraps, none scrolls off the screen.
  std::vector<std::string> lines;
  std::string shown = terminal.output();
  std::erase(shown, '\r');
  for (std::size_t start = 0; start < shown.size();) {
    const std::size_t end = shown.find('\n', start);
    lines.push_back(shown.substr(start, end - start));
    start = end == std::string::npos ? shown.size() : end + 1;
  }
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines.front(), "Usage: drillpdif [OPTION]... FILE...");
  expectRows(terminal, lines);
}

TEST_F(CommandLineScreen, QuietShowsOnlyTheErrorLine) {
  addDrillFile("BOARD.DRL", "BOARD.DRL");
  PtyTerminal terminal(launchWith({"-q", "MISSING.DRL", "BOARD.DRL"}));
  const ProcessEnd end = terminal.waitForExit();
  EXPECT_TRUE(end.ended && end.exited && end.exitCode == 1) << end.describe();
  expectRows(terminal, {"drillpdif: MISSING.DRL: The specified file does not exist."});
  EXPECT_TRUE(fileExists("BOARD.PDF"));
}

}  // namespace
}  // namespace drillpdif::test
