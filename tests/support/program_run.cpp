/*
 * Turns a ProgramLaunch into a child process and collects its output and its end. The command,
 * environment and folder are first settled as strings, with faketime, wine and sanitizer settings
 * added where the launch needs them. PreparedLaunch then holds them as the arrays that execve
 * takes, built before fork so that the child allocates nothing. The run through pipes writes all
 * its input, reads until the streams close or the deadline passes, and then reaps or kills the
 * child.
 */
#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace drillpdif::test {
namespace {

using Clock = std::chrono::steady_clock;

// Set by the build; empty means that faketime was not found, which matters only to a launch with a
// fixed clock.
const std::string kFaketime = FAKETIME_PROGRAM;

[[noreturn]] void failSystemCall(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The pointers borrow the strings' own buffers, so texts must outlive the list and stay unchanged.
// The closing null is the end mark that execve requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (std::string& text : texts) {
    list.push_back(text.data());
  }
  list.push_back(nullptr);
  return list;
}

// Words separated by "|", as the build joins them.
std::vector<std::string> listWords(std::string_view list) {
  std::vector<std::string> words;
  while (!list.empty()) {
    const std::size_t end = list.find('|');
    // Empty words are dropped: "a||b" gives "a" and "b", and an empty list gives no words at all.
    if (end != 0) {
      words.emplace_back(list.substr(0, end));
    }
    if (end == std::string_view::npos) {
      break;
    }
    list.remove_prefix(end + 1);
  }
  return words;
}

void writeInChild(const char* text) {
  (void)!::write(STDERR_FILENO, text, std::strlen(text));
}

}  // namespace

std::string programPath() {
  const char* named = std::getenv("DRILLPDIF_TEST_PROGRAM");
  // A variable that is set but empty counts as unset here.
  return named != nullptr && *named != '\0' ? named : DRILLPDIF_PROGRAM;
}

std::vector<std::string> programCommand() {
  const char* launcher = std::getenv("DRILLPDIF_TEST_LAUNCHER");
  // Unlike the program's path, a launcher that is set but empty is taken as it is: the program
  // then starts with no words before it.
  std::vector<std::string> command =
      listWords(launcher != nullptr ? launcher : DRILLPDIF_PROGRAM_PREFIX);
  command.push_back(programPath());
  return command;
}

bool programIsForWindows() {
  return programPath().ends_with(".exe");
}

std::vector<std::string> programEnvironment(const std::string& searchPath,
                                            const std::filesystem::path& home) {
  std::vector<std::string> environment = {"PATH=" + searchPath, "HOME=" + home.string(),
                                          "TERM=xterm", "LC_ALL=C"};
  // A sanitizer build reads its settings from the environment.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    // A variable missing from the test's environment is left out, not passed on as empty.
    if (const char* value = std::getenv(name)) {
      environment.push_back(std::string(name) + "=" + value);
    }
  }
  return environment;
}

std::vector<std::string> launchArguments(const ProgramLaunch& launch) {
  std::vector<std::string> arguments;
  if (!launch.fixedClock.empty()) {
    if (kFaketime.empty()) {
      ADD_FAILURE() << "faketime was not found when the tests were configured: "
                       "apt-get install faketime";
    } else {
      // Faketime becomes the program that is executed, and the real command follows as its
      // arguments.
      arguments = {kFaketime, "-f", launch.fixedClock};
    }
  }
  arguments.insert(arguments.end(), launch.command.begin(), launch.command.end());
  arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
  return arguments;
}

// Wine finds programs through WINEPATH, not PATH, and keeps its own settings in WINE variables;
// file times stay true under faketime, since wine takes a changed time of its own files for a
// prefix to update.
void addWineSettings(std::vector<std::string>& environment) {
  for (const char* name : {"WINEPREFIX", "WINEDEBUG", "WINESERVER", "WINELOADER"}) {
    if (const char* value = std::getenv(name)) {
      environment.push_back(std::string(name) + "=" + value);
    }
  }
  // The runs have a HOME of their own: without a prefix named, wine would make one in each.
  const char* home = std::getenv("HOME");
  // This is the HOME of the test process, not the one in the child's environment.
  if (std::getenv("WINEPREFIX") == nullptr && home != nullptr) {
    environment.push_back("WINEPREFIX=" + std::string(home) + "/.wine");
  }
  environment.push_back("NO_FAKE_STAT=1");
  // The loop walks a copy because push_back inside it can move the original's elements.
  for (const std::string& entry : std::vector<std::string>(environment)) {
    if (entry.starts_with("PATH=")) {
      std::string windowsPath;
      std::string_view folders = std::string_view(entry).substr(5);
      while (!folders.empty()) {
        const std::size_t end = std::min(folders.find(':'), folders.size());
        std::string folder = "Z:" + std::string(folders.substr(0, end));
        std::replace(folder.begin(), folder.end(), '/', '\\');
        windowsPath += (windowsPath.empty() ? "" : ";") + folder;
        folders.remove_prefix(std::min(end + 1, folders.size()));
      }
      environment.push_back("WINEPATH=" + windowsPath);
    }
  }
}

std::vector<std::string> launchEnvironment(const ProgramLaunch& launch) {
  std::vector<std::string> environment = launch.environment;
  if (programIsForWindows()) {
    addWineSettings(environment);
  }
  if (launch.fixedClock.empty()) {
    return environment;
  }
  // The clock's preload library comes before the sanitizer runtime in a sanitizer build.
  constexpr std::string_view kLinkOrder = "verify_asan_link_order=0";
  // An existing entry is extended, so that the sanitizer settings copied from the test's
  // environment are kept and the variable does not appear twice.
  for (std::string& entry : environment) {
    if (entry.starts_with("ASAN_OPTIONS=")) {
      entry += ":" + std::string(kLinkOrder);
      return environment;
    }
  }
  environment.push_back("ASAN_OPTIONS=" + std::string(kLinkOrder));
  return environment;
}

std::string ProcessEnd::describe() const {
  if (!ended) {
    return "still running";
  }
  if (exited) {
    return "exited with status " + std::to_string(exitCode);
  }
  return "killed by signal " + std::to_string(signal);
}

// Expects a status that waitpid filled in for a child that has ended. Exit code and signal exclude
// each other, and the one that does not apply stays 0.
ProcessEnd endFromStatus(int status) {
  ProcessEnd end;
  end.ended = true;
  end.exited = WIFEXITED(status);
  end.exitCode = end.exited ? WEXITSTATUS(status) : 0;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

// The pointer arrays are filled last because they point into arguments_ and environment_. Copying
// is deleted for the same reason: a copy's pointers would still lead to the first object's
// strings.
PreparedLaunch::PreparedLaunch(const ProgramLaunch& launch)
    : arguments_(launchArguments(launch)),
      environment_(launchEnvironment(launch)),
      directory_(launch.workingDirectory.string()) {
  argv_ = pointers(arguments_);
  envp_ = pointers(environment_);
}

// execve does not search PATH, so the first argument must be a path, and a relative one is
// resolved after the chdir. An empty folder keeps the current one. Leaving through _exit skips the
// exit handlers and stream buffers that the child inherited from the test process.
void PreparedLaunch::execInChild() const {
  // Only async-signal-safe calls between fork and exec.
  if (!directory_.empty() && ::chdir(directory_.c_str()) != 0) {
    writeInChild("chdir failed before the program started\n");
    _exit(127);
  }
  ::execve(argv_[0], argv_.data(), envp_.data());
  writeInChild("execve failed before the program started\n");
  _exit(127);
}

PipedRun runThroughPipes(const ProgramLaunch& launch, std::string_view input) {
  const PreparedLaunch prepared(launch);
  int toChild[2];
  int fromChild[2];
  int errorsFromChild[2] = {-1, -1};
  // Close-on-exec keeps the pipe ends themselves out of the program; the copies that dup2 makes
  // lack the flag and stay open. Without this the program would hold its own input's write end and
  // never see the end of input.
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0 ||
      (launch.errorsApart && ::pipe2(errorsFromChild, O_CLOEXEC) != 0)) {
    failSystemCall("pipe2");
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    failSystemCall("fork");
  }
  // setsid also makes the child the leader of a new process group, which the kill at the deadline
  // relies on. SIGPIPE is set back to its default because an ignored signal stays ignored across
  // execve, and an earlier run leaves it ignored in this process.
  if (pid == 0) {
    ::setsid();  // no controlling terminal: the console is the pipes and nothing else
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    ::dup2(launch.errorsApart ? errorsFromChild[1] : fromChild[1], STDERR_FILENO);
    prepared.execInChild();
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  if (launch.errorsApart) {
    ::close(errorsFromChild[1]);
  }
  // A program that stops reading early must not stop the test; closing the write end is the
  // end of console input.
  ::signal(SIGPIPE, SIG_IGN);
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t written = ::write(toChild[1], input.data() + done, input.size() - done);
    if (written <= 0) {
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  ::close(toChild[1]);

  PipedRun run;
  const auto until = Clock::now() + launch.deadline;
  // When errors are joined to the output, the second entry holds descriptor -1 and count keeps it
  // out of the loops.
  pollfd streams[2] = {{fromChild[0], POLLIN, 0}, {errorsFromChild[0], POLLIN, 0}};
  std::string* texts[2] = {&run.output, &run.errors};
  const nfds_t count = launch.errorsApart ? 2 : 1;
  char buffer[4096];
  // Counts the streams that have not reached their end; the loop also stops at the deadline or
  // when poll fails.
  for (nfds_t open = count; open > 0;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0 || ::poll(streams, count, static_cast<int>(left.count())) <= 0) {
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      // A closed write end shows up as a hang-up in revents even without data, so any event leads
      // to a read, which then returns 0.
      if (streams[i].fd < 0 || streams[i].revents == 0) {
        continue;
      }
      const ssize_t length = ::read(streams[i].fd, buffer, sizeof buffer);
      if (length > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(length));
        continue;
      }
      ::close(streams[i].fd);
      streams[i].fd = -1;  // poll passes over it from now on
      --open;
    }
  }
  for (nfds_t i = 0; i < count; ++i) {
    if (streams[i].fd >= 0) {
      ::close(streams[i].fd);
    }
  }
  int status = 0;
  // Once the output is closed the program gets two more seconds to end, but never beyond the
  // deadline. With a deadline of 10 seconds, output closed at 3 allows until 5, and output closed
  // at 9 allows until 10.
  const auto waitUntil = std::min(until, Clock::now() + std::chrono::milliseconds(2000));
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    // The negative pid signals the whole process group, so helpers the program started in it die
    // too. The blocking waitpid then collects the child, so no zombie is left.
    if (Clock::now() >= waitUntil) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return run;  // run.end.ended stays false: it hung
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.end = endFromStatus(status);
  return run;
}

// A line feed that already follows a carriage return gets another one: "a\r\n" becomes "a\r\r\n".
std::string withTerminalLineEnds(std::string_view output) {
  std::string shown;
  for (const char byte : output) {
    if (byte == '\n') {
      shown += '\r';
    }
    shown += byte;
  }
  return shown;
}

}  // namespace drillpdif::test
