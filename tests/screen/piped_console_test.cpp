// The console on pipes instead of a terminal: answers read from a pipe are echoed so that the
// output reads as if they had been typed, and no key wait outlasts the end of the input. The
// output is read as a terminal would show it by the in-house renderer.
#include <gtest/gtest.h>

#include "pty_terminal.h"
#include "screen_session.h"

namespace drillpdif::test {
namespace {

// Whether the output holds the text followed by a new line.
bool holdsLine(const std::string& output, const std::string& text) {
  return output.find(text + "\n") != std::string::npos ||
         output.find(text + "\r\n") != std::string::npos;
}

void expectUnexpectedFailureReport(const PipedRun& run) {
  const Screen screen = screenOf(run.output);
  EXPECT_EQ(screen.row(1), "An unexpected FATAL error has occurred.") << screen.dump();
  EXPECT_EQ(screen.row(2), "Cannot continue.");
  EXPECT_EQ(screen.row(3), "");
  EXPECT_EQ(screen.row(4), "Press any key to exit.");
  int stopRow = rowStartingWith(screen, "STOP");
  EXPECT_GT(stopRow, 4) << screen.dump();
  if (stopRow != 0) {
    EXPECT_TRUE(namesRelativeSourcePlace(screen.row(stopRow)));
  }
  EXPECT_EQ(run.output.find("Hit any key"), std::string::npos) << "a key wait on redirected input";
}

class PipedConsole : public ScreenTest {};

TEST_F(PipedConsole, EachAnswerIsEchoedAndTheDialogReadsAsOnATerminal) {
  addDrillFile("BOARD.DRL", "BOARD.DRL");
  const std::vector<std::string> typed = {"board", "", "b", "n", "-3", "", "2e-1"};
  std::string input;
  for (const std::string& answer : typed)
    input += answer + "\n";
  PipedRun run = runThroughPipes(launch(), input);

  EXPECT_TRUE(run.end.exitedWithZero()) << run.end.describe() << "\n" << run.output;
  for (int question = 1; question <= kQuestionCount; ++question) {
    std::string echoed = std::string(kQuestions[question - 1].prompt) + typed[question - 1];
    EXPECT_TRUE(holdsLine(run.output, echoed)) << "no echo of \"" << echoed << "\"";
  }
  const Screen screen = screenOf(run.output);
  const std::vector<std::string> expected = {
      "Input File Name (.DRL): BOARD.DRL",
      "Output File Name (.PDF): BOARD.PDF",
      "Holes (H), Tool(T), or Both (B) <B>: B",
      "Auto Generate DCB Yes(Y) or No (N) <Y>: NO",
      "Drill Table X Origin (db units) <0>: -3",
      "Drill Table Y Origin (db units) <0>: 0",
      "Drill Table Scale Factor (.01 - 4.0) <1.0>: 2E-1",
      "Scale Factor = .2",
      ">>Reading .DRL file to find tool sizes<<",
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    int row = static_cast<int>(i) + 4;
    EXPECT_EQ(screen.row(row), expected[i]) << "row " << row << "\n" << screen.dump();
  }
  EXPECT_EQ(screen.row(19), ">>Generating .PDF file<<") << screen.dump();
  EXPECT_EQ(screen.cursor(), (CursorPosition{20, 1}));
  EXPECT_TRUE(fileExists("BOARD.PDF"));
}

TEST_F(PipedConsole, StopReportAsksForNoKeyWhenInputIsRedirected) {
  addDrillFile("TOOL501.DRL", "T501.DRL");
  PipedRun run = runThroughPipes(launch(), "t501\n\n\n\n\n\n\n");
  EXPECT_TRUE(run.end.exitedWithZero()) << run.end.describe() << "\n" << run.output;
  expectUnexpectedFailureReport(run);
}

TEST_F(PipedConsole, InputEndingInTheDialogIsAnUnexpectedFailureAndDoesNotHang) {
  addDrillFile("BOARD.DRL", "BOARD.DRL");
  PipedRun run = runThroughPipes(launch(), "board\n\n");
  EXPECT_TRUE(run.end.exitedWithZero()) << run.end.describe() << "\n" << run.output;
  expectUnexpectedFailureReport(run);
}

}  // namespace
}  // namespace drillpdif::test
