/*
 * Prepares launches of the program and checks the screen it leaves when it fails. A launch starts
 * from the fixture's own description, gets a working directory, and may have its command swapped
 * for a generated shell script. The screen helpers then follow the terminal in order: wait for the
 * fatal screen, compare its rows, and step past it to the stop report.
 */
#include "fault_run.h"

#include <fstream>

namespace drillpdif::test {
namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::vector<std::string> answersWithoutDatabase(const std::string& inputName) {
  return {inputName, "", "", "n", "", "", ""};
}

fs::path FaultRunTest::place(std::string_view name) const {
  const fs::path path = directory() / name;
  fs::create_directories(path);
  return path;
}

ProgramLaunch FaultRunTest::launchIn(const fs::path& directory) const {
  ProgramLaunch launched = launch();
  launched.workingDirectory = directory.string();
  return launched;
}

ProgramLaunch FaultRunTest::launchThrough(const fs::path& directory, std::string_view lines,
                                          std::string_view run) const {
  // Shared by the whole process, so a second launch in one test gets start-2.sh and leaves
  // start-1.sh alone.
  static int scripts = 0;
  const fs::path script = this->directory() / ("start-" + std::to_string(++scripts) + ".sh");
  std::ofstream out(script);
  // exec replaces the shell, so the wrapper runs as the very process that was launched.
  out << "#!/bin/sh\nPROGRAM='" << programPath() << "'\n" << lines << "\nexec " << run << "\n";
  out.close();
  // A newly written stream file has no execute bits, and the script is started by its path.
  fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  ProgramLaunch launched = launchIn(directory);
  launched.command = {script.string()};
  return launched;
}

void FaultRunTest::openToEveryone() const {
  const auto everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(directory(), everyone);
  fs::permissions(directory() / "bin", everyone);
}

// Reads the screen as it stands without waiting, so the screen must already be complete.
void expectFatalScreen(const PtyTerminal& terminal, std::string_view message) {
  EXPECT_EQ(terminal.row(1), message) << terminal.dump();
  EXPECT_EQ(terminal.row(2), "Cannot continue.");
  EXPECT_EQ(terminal.row(3), "");
  EXPECT_EQ(terminal.row(4), kPressAnyKey);
}

testing::AssertionResult waitForFatalScreen(PtyTerminal& terminal, std::string_view message,
                                            milliseconds deadline) {
  return terminal.waitFor(
      [&] {
        return terminal.row(1) == message && terminal.row(4) == kPressAnyKey &&
               terminal.cursor() == CursorPosition{5, 1};
      },
      "the fatal-error screen saying \"" + std::string(message) + "\"", deadline);
}

testing::AssertionResult passStopReport(PtyTerminal& terminal) {
  terminal.send("q");
  testing::AssertionResult reported =
      terminal.waitFor([&] { return rowStartingWith(terminal.screen(), kHitAnyKey) != 0; },
                       "the stop report's last line");
  if (!reported) {
    return reported;
  }
  const int stopRow = rowStartingWith(terminal.screen(), "STOP");
  // Row 0 means not found, and rows 1 to 4 belong to the fatal screen, so only row 5 or lower
  // counts.
  if (stopRow <= 4) {
    return testing::AssertionFailure() << "no STOP line below the screen\n" << terminal.dump();
  }
  return namesRelativeSourcePlace(terminal.row(stopRow));
}

}  // namespace drillpdif::test
