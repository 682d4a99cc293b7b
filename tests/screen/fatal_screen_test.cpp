// The fatal-error screen: one key after a named failure, two after an unexpected one, and keys
// typed ahead.
#include <gtest/gtest.h>

#include "pty_terminal.h"
#include "screen_session.h"

namespace drillpdif::test {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view kPressAnyKey = "Press any key to exit.";
constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
// Longer than the stop report's brief pause before its key wait.
constexpr milliseconds kLongerThanThePause{1500};

void expectFatalScreen(const PtyTerminal& terminal, std::string_view message) {
  EXPECT_EQ(terminal.row(1), message) << terminal.dump();
  EXPECT_EQ(terminal.row(2), "Cannot continue.");
  EXPECT_EQ(terminal.row(3), "");
  EXPECT_EQ(terminal.row(4), kPressAnyKey);
}

class FatalScreen : public ScreenTest {
 protected:
  // Answers the dialog for the drill file naming tool 501 up to the last question.
  testing::AssertionResult reachScaleQuestion(PtyTerminal& terminal) {
    testing::AssertionResult answered = answerQuestions(terminal, {"t501", "", "", "n", "", ""});
    if (!answered)
      return answered;
    return waitForQuestion(terminal, 7);
  }

  void SetUp() override { addDrillFile("TOOL501.DRL", "T501.DRL"); }
};

TEST_F(FatalScreen, MissingInputFileClearsRingsAndEndsAfterOneKey) {
  PtyTerminal terminal(launch());
  ASSERT_TRUE(waitForQuestion(terminal, 1));
  terminal.send("nothere\r");
  ASSERT_TRUE(terminal.waitFor(
      [&] {
        return terminal.row(4) == kPressAnyKey && terminal.cursor() == CursorPosition{5, 1};
      },
      "the fatal-error screen with the cursor on row 5"));

  expectFatalScreen(terminal, "The specified file does not exist.");
  for (int row = 5; row <= kScreenRows; ++row)
    EXPECT_EQ(terminal.row(row), "") << "row " << row;
  EXPECT_EQ(terminal.bells(), 1);
  terminal.settle(milliseconds(300));
  EXPECT_TRUE(terminal.running()) << "ended without waiting for a key";

  size_t before = terminal.output().size();
  terminal.send("\x1b[A");  // cursor up: three bytes, one key
  ProcessEnd end = terminal.waitForExit();
  EXPECT_TRUE(end.exitedWithZero()) << end.describe();
  EXPECT_EQ(terminal.output().substr(before), "") << "written after the key";
  EXPECT_EQ(terminal.terminalModes(), terminal.modesAtStart());
  EXPECT_EQ(terminal.unreadInput(), "") << "the key was not consumed whole";
}

TEST_F(FatalScreen, UnexpectedFailureShowsTheStopReportAndEndsAfterTheSecondKey) {
  PtyTerminal terminal(launch());
  ASSERT_TRUE(reachScaleQuestion(terminal));
  terminal.send("\r");
  ASSERT_TRUE(terminal.waitForRow(4, kPressAnyKey));
  expectFatalScreen(terminal, "An unexpected FATAL error has occurred.");
  EXPECT_EQ(terminal.bells(), 1);
  EXPECT_EQ(rowStartingWith(terminal.screen(), "STOP"), 0) << "the report came before a key";

  terminal.send("\x1b[B");
  ASSERT_TRUE(terminal.waitFor(
      [&] { return rowStartingWith(terminal.screen(), std::string(kHitAnyKey)) != 0; },
      "the line asking for the last key"));
  int stopRow = rowStartingWith(terminal.screen(), "STOP");
  int hitRow = rowStartingWith(terminal.screen(), std::string(kHitAnyKey));
  EXPECT_GT(stopRow, 4) << terminal.dump();
  EXPECT_GT(hitRow, stopRow) << terminal.dump();
  EXPECT_EQ(terminal.row(hitRow), kHitAnyKey);
  EXPECT_TRUE(namesRelativeSourcePlace(terminal.row(stopRow)));
  expectFatalScreen(terminal, "An unexpected FATAL error has occurred.");

  terminal.settle(kLongerThanThePause);
  ASSERT_TRUE(terminal.running()) << "ended after one key\n" << terminal.dump();
  ProcessEnd end = pressKeyUntilEnded(terminal);
  EXPECT_TRUE(end.exitedWithZero()) << end.describe();
  EXPECT_EQ(terminal.terminalModes(), terminal.modesAtStart());
}

// The key that ends the wait may have been typed before the screen came: here with the Enter
// of the answer that leads to the failure.
TEST_F(FatalScreen, KeyTypedAheadDismissesTheMissingFileScreenAtOnce) {
  PtyTerminal terminal(launch());
  ASSERT_TRUE(waitForQuestion(terminal, 1));
  terminal.send("nothere\rx");
  ProcessEnd end = terminal.waitForExit();
  EXPECT_TRUE(end.exitedWithZero()) << end.describe() << "\n" << terminal.dump();
  expectFatalScreen(terminal, "The specified file does not exist.");
  EXPECT_EQ(terminal.terminalModes(), terminal.modesAtStart());
}

// The first typed-ahead key dismisses the fatal screen; the second is already waiting when the
// stop report begins its wait, and is discarded, so one more key is needed.
TEST_F(FatalScreen, KeysTypedAheadDismissTheFatalScreenButNotTheStopReport) {
  PtyTerminal terminal(launch());
  ASSERT_TRUE(reachScaleQuestion(terminal));
  terminal.send("\rkk");
  ASSERT_TRUE(terminal.waitFor(
      [&] { return rowStartingWith(terminal.screen(), std::string(kHitAnyKey)) != 0; },
      "the stop report without another key"));
  expectFatalScreen(terminal, "An unexpected FATAL error has occurred.");

  terminal.settle(kLongerThanThePause);
  ASSERT_TRUE(terminal.running()) << "a key typed ahead ended the stop report";
  ProcessEnd end = pressKeyUntilEnded(terminal);
  EXPECT_TRUE(end.exitedWithZero()) << end.describe();
  EXPECT_EQ(terminal.terminalModes(), terminal.modesAtStart());
}

}  // namespace
}  // namespace drillpdif::test
