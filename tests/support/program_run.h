// The one way the tests start the built program: as a command (an emulator or other wrapper,
// then the program's path) in a working folder with an environment of its own, optionally under
// a fixed clock, with its console on pipes (runThroughPipes) or on a pseudo-terminal
// (PtyTerminal in pty_terminal.h).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace drillpdif::test {

inline constexpr std::chrono::milliseconds kDeadline{10000};

// The built program: the words that the build puts before it (DRILLPDIF_PROGRAM_PREFIX, such as
// "wine" for a program built for Windows), then its path.
std::vector<std::string> programCommand();
// The built program's path alone, for a test that starts it through a script of its own.
std::string programPath();
// DRILLPDIF_TEST_PROGRAM in the test's environment names another program to test, started
// through the ";"-separated words of DRILLPDIF_TEST_LAUNCHER: the Windows program's runs start
// "wine drillpdif.exe" so, and get the wine settings and WINEPATH (from PATH) besides.
bool programIsForWindows();

struct ProgramLaunch {
  std::vector<std::string> command = programCommand();
  std::vector<std::string> arguments;  // after the command
  std::filesystem::path workingDirectory;
  // Complete environment of the child, "NAME=value" each; nothing is inherited.
  std::vector<std::string> environment;
  // When not empty, the moment the program's clock starts at, as faketime takes it
  // ("@1998-09-07 15:05:10"); the clock then runs on from there.
  std::string fixedClock;
  // How long a run through pipes may take before the program is killed.
  std::chrono::milliseconds deadline = kDeadline;
  // Through pipes: standard error apart from standard output, instead of joined to it.
  bool errorsApart = false;
};

// The environment the tests run the program in: the search path, HOME, TERM=xterm, LC_ALL=C,
// and the sanitizer settings of the test's own environment.
std::vector<std::string> programEnvironment(const std::string& searchPath,
                                            const std::filesystem::path& home);

// The argument vector that starts the launch: faketime's when the clock is fixed, then the
// command and the arguments. Fails the test and gives only the command when faketime is missing.
std::vector<std::string> launchArguments(const ProgramLaunch& launch);
// The environment that starts the launch; under faketime the sanitizer runtime is told that the
// clock's library comes first.
std::vector<std::string> launchEnvironment(const ProgramLaunch& launch);

// How a process ended: by exit (with its status), by a signal, or not within the deadline.
struct ProcessEnd {
  bool ended = false;
  bool exited = false;
  int exitCode = 0;
  int signal = 0;
  bool exitedWithZero() const { return ended && exited && exitCode == 0; }
  std::string describe() const;
};

struct PipedRun {
  std::string output;  // standard output, and standard error unless the launch keeps it apart
  std::string errors;  // standard error when the launch keeps it apart
  ProcessEnd end;      // end.ended is false if the program was still running at the deadline
};

// The end that a wait status tells.
ProcessEnd endFromStatus(int status);

// A launch made ready before fork: the child calls only execInChild, which is safe there.
class PreparedLaunch {
 public:
  explicit PreparedLaunch(const ProgramLaunch& launch);
  PreparedLaunch(const PreparedLaunch&) = delete;
  PreparedLaunch& operator=(const PreparedLaunch&) = delete;
  // Enters the working folder and starts the program; when that fails, says why on standard
  // error and ends the child with status 127.
  [[noreturn]] void execInChild() const;

 private:
  std::vector<std::string> arguments_;
  std::vector<std::string> environment_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
  std::string directory_;
};

// Runs the program without a controlling terminal, with standard input from a pipe that holds
// input and is then closed, and its output captured through a pipe. A program still running at
// the deadline is killed with everything it started.
PipedRun runThroughPipes(const ProgramLaunch& launch, std::string_view input);

// What a terminal would show for output written to a file and later printed: every line feed
// also returns the carriage, as the terminal's output processing does.
std::string withTerminalLineEnds(std::string_view output);

}  // namespace drillpdif::test
