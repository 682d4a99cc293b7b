/*
 * Runs the built program under a fixed clock and collects its output from files. runProgram
 * prepares arguments and environment before it forks; the child redirects its streams and calls
 * execve, while the parent feeds a pipe, waits up to the time limit and then reads the files with
 * readBytes.
 */
#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace drillpdif::runs {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = DRILLPDIF_PROGRAM;
// May be empty, which clockCanBeFixed reports; runProgram does not check it.
const std::string kFaketime = FAKETIME_PROGRAM;
// The moment every run starts at; the PDIF time stamp reads "Sep. 7, 1998 ... 3:05 p.m.".
const std::string kClock = "@1998-09-07 15:05:10";
constexpr auto kRunTimeLimit = std::chrono::seconds(60);

[[noreturn]] void failInChild(const char* what) {
  const std::string message = std::string(what) + " failed before the program started\n";
  (void)!write(STDERR_FILENO, message.data(), message.size());
  // Leaves without running exit handlers or flushing stdio buffers copied from the parent by fork.
  _exit(127);
}

// The pointers refer into the strings, so the vector must outlive them and stay unchanged. The
// closing null is the end mark that execve needs.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

bool clockCanBeFixed() {
  return !kFaketime.empty();
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProgramRun runProgram(const ProgramStart& start) {
  std::string searchPath = "/usr/bin:/bin";
  if (!start.bin.empty()) {
    searchPath = start.bin.string() + ":" + searchPath;
  }
  std::vector<std::string> environment = {
      "PATH=" + searchPath, "TZ=UTC", "LC_ALL=C", "HOME=" + start.work.parent_path().string(),
      // The clock's preload library comes before the sanitizer runtime in a sanitizer build.
      "ASAN_OPTIONS=verify_asan_link_order=0", "UBSAN_OPTIONS=print_stacktrace=1"};
  std::vector<std::string> arguments = {kFaketime, "-f", kClock, kProgram};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  // Taken after the last insert, since growing the vector could move the strings.
  std::vector<char*> argv = pointersTo(arguments);
  std::vector<char*> envp = pointersTo(environment);

  int typed[2];
  if (pipe(typed) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    // A group of its own lets the timeout kill the program together with any children still in
    // that group.
    setpgid(0, 0);
    // An ignored signal stays ignored across execve, and the parent ignores SIGPIPE after its
    // first run.
    signal(SIGPIPE, SIG_DFL);
    // Both files are opened before chdir, so relative paths refer to the runner's directory.
    const int console = open(start.console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errors = start.errors.empty()
                           ? console
                           : open(start.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (console < 0 || errors < 0 || chdir(start.work.c_str()) != 0) {
      failInChild("preparing the run");
    }
    dup2(typed[0], STDIN_FILENO);
    dup2(console, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    close(typed[0]);
    // While the child held a write end, its standard input would never end.
    close(typed[1]);
    close(console);
    if (errors != console) {
      close(errors);
    }
    execve(argv[0], argv.data(), envp.data());
    failInChild("execve");
  }
  // With the parent's read end closed, writing fails once the program has gone.
  close(typed[0]);
  ProgramRun result;
  if (child < 0) {
    close(typed[1]);
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return result;
  }
  // A program that stops reading early must not stop the runner.
  signal(SIGPIPE, SIG_IGN);
  // A pipe may take only part of the text, so writing resumes at `done`.
  for (std::size_t done = 0; done < start.typed.size();) {
    const ssize_t n = write(typed[1], start.typed.data() + done, start.typed.size() - done);
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  close(typed[1]);

  const auto deadline = std::chrono::steady_clock::now() + kRunTimeLimit;
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (ended == 0) {
    // The negative number addresses the whole process group; the following waitpid collects the
    // killed child.
    kill(-child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the program did not end within " << kRunTimeLimit.count() << " s";
  } else if (WIFEXITED(status)) {
    // An end by signal leaves exitStatus untouched.
    result.exitStatus = WEXITSTATUS(status);
  }
  result.console = readBytes(start.console);
  if (!start.errors.empty()) {
    result.errors = readBytes(start.errors);
  }
  return result;
}

}  // namespace drillpdif::runs
