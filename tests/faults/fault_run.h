// What the whole-run fault tests share, on top of the screen tests' pseudo-terminal harness: runs
// in directories of their own, the program started through a wrapper (another user, a resource
// limit, a measurement), and the fatal-error screen as the terminal shows it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pty_terminal.h"
#include "screen_session.h"

namespace drillpdif::test {

inline constexpr std::string_view kUnexpectedMessage = "An unexpected FATAL error has occurred.";
inline constexpr std::string_view kPressAnyKey = "Press any key to exit.";
inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
inline constexpr std::string_view kGenerating = ">>Generating .PDF file<<";

// The seven answers of a run that makes no database, with the defaults for the rest.
std::vector<std::string> answersWithoutDatabase(const std::string& inputName);

class FaultRunTest : public ScreenTest {
 protected:
  // A directory under the test's own, made if it is not there yet.
  std::filesystem::path place(std::string_view name) const;
  // The program started in the given working directory.
  ProgramLaunch launchIn(const std::filesystem::path& directory) const;
  // The program started by a shell script in the given directory: the script's lines come
  // first, then "exec" and the words of run, with "$PROGRAM" standing for the program.
  ProgramLaunch launchThrough(const std::filesystem::path& directory, std::string_view lines,
                              std::string_view run) const;
  // Lets every user read and search the test's directory and run the program there.
  void openToEveryone() const;
};

// Rows 1 to 4 of the fatal-error screen.
void expectFatalScreen(const PtyTerminal& terminal, std::string_view message);
// Waits for the fatal-error screen with the message and the cursor below it.
testing::AssertionResult waitForFatalScreen(PtyTerminal& terminal, std::string_view message,
                                            std::chrono::milliseconds deadline = kDeadline);
// After the general message: presses the first key, then sees the STOP line, naming a source
// place of the project, and the line asking for the last key.
testing::AssertionResult passStopReport(PtyTerminal& terminal);

}  // namespace drillpdif::test
