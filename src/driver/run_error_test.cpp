/*
 * Checks how a RunFailure becomes console output and error-line text. Tests that look at the
 * screen open a ConsoleSession with typed keys, call handleRunError or showFatalScreen, then
 * compare the screen rows, the transcript and the keys still unread. The session has to exist
 * before the call, since its screen and transcript are what the checks read. failureMessage and
 * failureLine return strings, so they are compared directly, with the same condition that went to
 * the screen.
 */
#include "driver/run_error.h"

#include <gtest/gtest.h>

#include <source_location>
#include <string>

#include "console_session.h"
#include "platform/console.h"
#include "platform/hooks.h"

namespace drillpdif {
namespace {

using test::ConsoleSession;
using test::Screen;

// Something on the screen before the failure, which the fatal screen must clear.
void writeEarlierOutput() {
  // Row 10 lies below the rows that the fatal screen and the stop report fill, so text left there
  // can go away only by the clearing step, not by being overwritten.
  platform::placeCursor(10, 1);
  platform::writeConsole(">>Reading .DRL file to find tool sizes<<");
  platform::consoleNewLine();
}

// The part shared by named and unexpected failures. Row 5 is left to the caller: it stays empty
// after a named condition and holds the STOP line after an unexpected one. An empty row 10 proves
// the clearing only if writeEarlierOutput ran first.
void expectFatalScreen(const Screen& screen, std::string_view message) {
  EXPECT_EQ(screen.bells, 1);
  EXPECT_EQ(screen.row(1), message);
  EXPECT_EQ(screen.row(2), "Cannot continue.");
  EXPECT_EQ(screen.row(3), "");
  EXPECT_EQ(screen.row(4), "Press any key to exit.");
  EXPECT_EQ(screen.row(10), "");
}

TEST(HandleRunError, NamedConditionsShowTheirMessageAndNoStopReport) {
  struct Case {
    const char* label;
    Condition condition;
    const char* message;
  };
  const Case cases[] = {
      {"file not found", Condition::FileNotFound, "The specified file does not exist."},
      {"device error", Condition::DeviceIoError, "You should probably format the diskette."},
      {"bad file name", Condition::BadFileName, "The file name you specified was not correct."},
      {"device unavailable", Condition::DeviceUnavailable, "The drive you named is unavailable."},
      {"disk not ready", Condition::DiskNotReady, "The drive was not ready. Check the drive!"},
      {"output is the drill file", Condition::FileAlreadyOpen,
       "The output file you specified is the drill file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Two keys typed earlier: the first ends the key wait at once, the second stays waiting.
    ConsoleSession session("kx");
    writeEarlierOutput();
    handleRunError(RunFailure{c.condition, std::source_location::current()});
    EXPECT_EQ(platform::platformHooks().consoleInput, "x");
    const Screen screen = session.screen();
    expectFatalScreen(screen, c.message);
    EXPECT_EQ(screen.row(5), "");
    // Four line ends follow the clearing (message, "Cannot continue.", the blank line, the key
    // prompt), so the cursor rests at the start of row 5.
    EXPECT_EQ(screen.cursorRow, 5);
    EXPECT_EQ(screen.cursorColumn, 1);
    EXPECT_EQ(session.transcript().find("STOP"), std::string::npos);
    // The command line's error line says the same.
    EXPECT_EQ(failureMessage(RunFailure{c.condition, std::source_location::current()}), c.message);
  }
}

// None of these conditions has an entry in kResponses, so responseFor gives nullptr and the
// general message is used. The last case shows that a bare number works too: 13 appears as "(error
// 13 in ...".
TEST(HandleRunError, OtherConditionsShowTheGeneralMessageAndWhereTheRunStopped) {
  struct Case {
    const char* label;
    Condition condition;
  };
  const Case cases[] = {
      {"path not found", Condition::PathNotFound},
      {"access error", Condition::PathFileAccessError},
      {"permission denied", Condition::PermissionDenied},
      {"disk full", Condition::DiskFull},
      {"too many files", Condition::TooManyFiles},
      {"console input ended", Condition::InputPastEnd},
      {"subscript out of range", Condition::SubscriptOutOfRange},
      {"overflow", Condition::Overflow},
      {"out of memory", Condition::OutOfMemory},
      {"illegal function call", Condition::IllegalFunctionCall},
      {"a number the table does not name", static_cast<Condition>(13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ConsoleSession session("kx");
    writeEarlierOutput();
    // Kept in a variable because current() yields the line it is called on; a second call further
    // down would give another number than the one reported.
    const auto where = std::source_location::current();
    handleRunError(RunFailure{c.condition, where});
    const Screen screen = session.screen();
    expectFatalScreen(screen, "An unexpected FATAL error has occurred.");
    // Relative to the source tree, never where the program was built.
    EXPECT_EQ(screen.row(5),
              "STOP in driver/run_error_test.cpp line " + std::to_string(where.line()));
    EXPECT_EQ(screen.row(6), "");
    // Console input is redirected here: no second key is asked for.
    EXPECT_EQ(session.transcript().find("Hit any key"), std::string::npos);
    // The stop report returns before its discardTypedKeys step when the console is redirected, so
    // the second key survives.
    EXPECT_EQ(platform::platformHooks().consoleInput, "x");
    // The command line's error line: the same message, the number and the place on one line.
    EXPECT_EQ(failureMessage(RunFailure{c.condition, where}),
              "An unexpected FATAL error has occurred. (error " +
                  std::to_string(static_cast<int>(c.condition)) +
                  " in driver/run_error_test.cpp line " + std::to_string(where.line()) + ")");
  }
}

// The line a failure is about reaches the command line's error line, never the screen.
TEST(HandleRunError, AFailureAboutALineShowsTheSameScreenAndNamesTheLineOnTheErrorLine) {
  ConsoleSession session("kx");
  writeEarlierOutput();
  const auto where = std::source_location::current();
  // handleRunError reads only the condition and the place; the 12 and the problem text are used by
  // failureLine alone.
  const RunFailure failure{Condition::SubscriptOutOfRange, where, 12,
                           "tool 501 is outside 0 to 500 (\"T501C0.02\")"};
  handleRunError(failure);
  const Screen screen = session.screen();
  expectFatalScreen(screen, "An unexpected FATAL error has occurred.");
  EXPECT_EQ(screen.row(5),
            "STOP in driver/run_error_test.cpp line " + std::to_string(where.line()));
  EXPECT_EQ(session.transcript().find("T501"), std::string::npos);
  // A line number other than 0 selects the problem text, so neither the general message nor the
  // error number appears.
  EXPECT_EQ(failureLine("BAD.DRL", failure),
            "BAD.DRL:12: tool 501 is outside 0 to 500 (\"T501C0.02\")");
  // Without a line number failureLine falls back to failureMessage, here once for a named
  // condition and once for an unexpected one.
  EXPECT_EQ(failureLine("BAD.DRL", RunFailure{Condition::FileNotFound, where}),
            "BAD.DRL: The specified file does not exist.");
  EXPECT_EQ(failureLine("BAD.DRL", RunFailure{Condition::DiskFull, where}),
            "BAD.DRL: " + failureMessage(RunFailure{Condition::DiskFull, where}));
}

// Both conditions are listed in kResponses, which keeps them apart from the unexpected ones:
// removing an entry would bring up the general screen and a stop report.
TEST(HandleRunError, SilentAndContinuingConditionsShowNothing) {
  for (const Condition condition : {Condition::BadFileNameOrNumber, Condition::FileAlreadyExists}) {
    SCOPED_TRACE(static_cast<int>(condition));
    ConsoleSession session("k");
    handleRunError(RunFailure{condition, std::source_location::current()});
    EXPECT_EQ(session.transcript(), "");
  }
}

// With no key to read, a RunFailure from the wait is swallowed by skipOnFailure. Other exception
// types would pass through it and fail the test.
TEST(ShowFatalScreen, EndedConsoleInputSkipsTheKeyWaitInsteadOfHanging) {
  ConsoleSession session("");
  EXPECT_NO_THROW(showFatalScreen("The specified file does not exist."));
  expectFatalScreen(session.screen(), "The specified file does not exist.");
}

// The fatal screen's key wait comes before the stop report, so the STOP line in row 5 shows that
// the run went on past it. Only the start of the line is compared, as the place is created inside
// the call and its line number is not kept.
TEST(ShowFatalScreen, EndedConsoleInputStillEndsTheStopReport) {
  ConsoleSession session("");
  EXPECT_NO_THROW(handleRunError(RunFailure{Condition::DiskFull, std::source_location::current()}));
  const Screen screen = session.screen();
  expectFatalScreen(screen, "An unexpected FATAL error has occurred.");
  EXPECT_TRUE(screen.row(5).starts_with("STOP in driver/run_error_test.cpp line "));
}

}  // namespace
}  // namespace drillpdif
