// A shell with job control, reduced to what the job-control tests need. Started as the session
// leader of a pseudo-terminal, it sets the terminal modes it gives its job, runs JOB_PROGRAM as
// the foreground job in a process group of its own, and takes the terminal back whenever the job
// stops or ends. Each event goes as one line into the file JOB_REPORT:
//   started <pid> <the modes it set>
//   stopped <signal> <modes>
//   exited <status> <modes>  /  killed <signal> <modes>
// where <modes> is "as-set" when the terminal's modes are the ones the shell set, and otherwise
// "changed" with the modes found. A stopped job is continued (the shell's "fg") when the shell
// gets SIGUSR1: it puts its own modes back first, as a shell does before it runs a command, gives
// the terminal to the job and sends it SIGCONT.
//
// JOB_MODES is "line" for the modes of a terminal at a shell prompt (line editing and echo), or
// "keys" for a terminal that an earlier program left reading single keys without echo.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

extern char** environ;

namespace {

int report = -1;

void writeReport(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(report, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::_Exit(3);
  }
}

[[noreturn]] void fail(const char* what) {
  writeReport(std::string("failed ") + what + ": " + std::strerror(errno));
  std::_Exit(2);
}

// In the form of the test harness's terminalModes().
std::string modesText(const termios& modes) {
  std::ostringstream out;
  out << std::hex << modes.c_iflag << ':' << modes.c_oflag << ':' << modes.c_cflag << ':'
      << modes.c_lflag << ':' << ::cfgetispeed(&modes) << ':' << ::cfgetospeed(&modes);
  for (cc_t control : modes.c_cc) {
    out << ':' << static_cast<unsigned>(control);
  }
  return out.str();
}

std::string modesSince(const termios& set) {
  termios now{};
  if (::tcgetattr(STDIN_FILENO, &now) != 0) {
    fail("tcgetattr");
  }
  const std::string found = modesText(now);
  return found == modesText(set) ? "as-set" : "changed " + found;
}

const int kJobControlSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGINT, SIGQUIT};

}  // namespace

int main() {
  const char* program = std::getenv("JOB_PROGRAM");
  const char* reportName = std::getenv("JOB_REPORT");
  const char* modesName = std::getenv("JOB_MODES");
  if (program == nullptr || reportName == nullptr || modesName == nullptr) {
    return 2;
  }
  report = ::open(reportName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (report < 0) {
    return 2;
  }
  // As an interactive shell: job-control signals from the terminal are for the job.
  for (const int signalNumber : kJobControlSignals) {
    ::signal(signalNumber, SIG_IGN);
  }
  sigset_t continueSignal;
  sigemptyset(&continueSignal);
  sigaddset(&continueSignal, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &continueSignal, nullptr);

  termios shellModes{};
  if (::tcgetattr(STDIN_FILENO, &shellModes) != 0) {
    fail("tcgetattr");
  }
  shellModes.c_lflag |= ICANON | ECHO | ISIG;
  if (std::strcmp(modesName, "keys") == 0) {
    shellModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    shellModes.c_cc[VMIN] = 1;
    shellModes.c_cc[VTIME] = 0;
  }
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &shellModes) != 0 ||
      ::tcgetattr(STDIN_FILENO, &shellModes) != 0) {
    fail("setting the shell's modes");
  }

  const pid_t job = ::fork();
  if (job < 0) {
    fail("fork");
  }
  if (job == 0) {
    // Both sides set the group and the foreground, so that neither waits for the other.
    ::setpgid(0, 0);
    ::tcsetpgrp(STDIN_FILENO, ::getpid());
    for (const int signalNumber : kJobControlSignals) {
      ::signal(signalNumber, SIG_DFL);
    }
    ::sigprocmask(SIG_UNBLOCK, &continueSignal, nullptr);
    char* arguments[] = {const_cast<char*>(program), nullptr};
    ::execve(program, arguments, environ);
    std::_Exit(127);
  }
  ::setpgid(job, job);
  ::tcsetpgrp(STDIN_FILENO, job);
  writeReport("started " + std::to_string(job) + " " + modesText(shellModes));

  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) != job) {
      if (errno == EINTR) {
        continue;
      }
      fail("waitpid");
    }
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    if (WIFEXITED(status)) {
      writeReport("exited " + std::to_string(WEXITSTATUS(status)) + " " + modesSince(shellModes));
      return 0;
    }
    if (WIFSIGNALED(status)) {
      writeReport("killed " + std::to_string(WTERMSIG(status)) + " " + modesSince(shellModes));
      return 0;
    }
    writeReport("stopped " + std::to_string(WSTOPSIG(status)) + " " + modesSince(shellModes));
    int received = 0;
    ::sigwait(&continueSignal, &received);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &shellModes);
    ::tcsetpgrp(STDIN_FILENO, job);
    ::kill(-job, SIGCONT);
  }
}
