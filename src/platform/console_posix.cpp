// The console on a POSIX terminal: termios modes for lines and keys, bytes through the
// standard descriptors, and the terminal put back on the signals that end a run or stop it.
#include "platform/console.h"

#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <optional>

#include "platform/run_failure.h"
#include "platform/system.h"

namespace drillpdif::platform {
namespace {

// The bytes of one key arrive together; a gap this long ends an escape sequence.
constexpr int kKeyByteGapMilliseconds = 50;
constexpr unsigned char kEscape = 0x1b;
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The terminal modes in force before the current change and those of the change, shared with
// the signal handlers.
struct termios savedModes {};
struct termios changedModes {};
volatile std::sig_atomic_t modesChanged = 0;

void restoreAndReraise(int signalNumber) {
  // Only async-signal-safe calls here; buffered output is not written.
  if (modesChanged != 0) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    modesChanged = 0;
  }
  // Ctrl-\ ends the run like Ctrl-C: without leaving a core file in the user's directory.
  if (signalNumber == SIGQUIT) {
    const struct rlimit noCore {};
    ::setrlimit(RLIMIT_CORE, &noCore);
  }
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

// Ctrl-Z: the shell gets the terminal back in the modes it gave the program, and the program
// stops as it would have without this handler.
void stopWithModesRestored(int) {
  const int savedErrno = errno;
  if (modesChanged != 0) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  }
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction handler {};
  ::sigaction(SIGTSTP, &stop, &handler);
  // SIGTSTP is held back while its handler runs: raised now, it stops the process once let
  // through.
  sigset_t stopSignal;
  sigemptyset(&stopSignal);
  sigaddset(&stopSignal, SIGTSTP);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stopSignal, nullptr);
  // Continued (SIGCONT's handler has taken the modes again); a Ctrl-Z from now on comes here.
  ::sigprocmask(SIG_BLOCK, &stopSignal, nullptr);
  ::sigaction(SIGTSTP, &handler, nullptr);
  errno = savedErrno;
}

// After fg the read or key wait goes on in the modes it set, whatever the shell left. Modes the
// user set while the program was stopped are not taken over: the ones found before the change
// are those put back.
void retakeChangedModes(int) {
  const int savedErrno = errno;
  if (modesChanged != 0) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &changedModes);
  }
  errno = savedErrno;
}

// A signal ignored by whoever started the program (nohup) stays ignored.
void handleUnlessIgnored(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction previous {};
  ::sigaction(signalNumber, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  ::sigaction(signalNumber, &action, nullptr);
}

void installSignalHandlers() {
  static bool installed = false;
  if (installed) {
    return;
  }
  installed = true;
  for (const int signalNumber : kTerminationSignals) {
    handleUnlessIgnored(signalNumber, restoreAndReraise, 0);
  }
  // Reads, writes and waits go on where they were once the program is continued.
  handleUnlessIgnored(SIGTSTP, stopWithModesRestored, SA_RESTART);
  handleUnlessIgnored(SIGCONT, retakeChangedModes, SA_RESTART);
}

// Holds SIGTSTP and SIGCONT back while the modes and their record change together, so that the
// handlers never see one without the other.
class JobSignalsHeld {
 public:
  JobSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~JobSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  JobSignalsHeld(const JobSignalsHeld&) = delete;
  JobSignalsHeld& operator=(const JobSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

enum class TerminalMode { Line, Key };

// Sets the terminal mode for one read and puts the previous modes back when the read ends,
// however it ends.
class TerminalModeChange {
 public:
  explicit TerminalModeChange(TerminalMode mode) {
    struct termios current {};
    if (::tcgetattr(STDIN_FILENO, &current) != 0) {
      return;
    }
    struct termios wanted = current;
    if (mode == TerminalMode::Key) {
      wanted.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      wanted.c_cc[VMIN] = 1;
      wanted.c_cc[VTIME] = 0;
    } else if ((current.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO)) {
      return;  // the terminal's normal state: nothing to change
    } else {
      wanted.c_lflag |= ICANON | ECHO;
    }
    installSignalHandlers();
    const JobSignalsHeld held;
    savedModes = current;
    changedModes = wanted;
    modesChanged = 1;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &wanted) != 0) {
      modesChanged = 0;
    }
  }
  ~TerminalModeChange() { restoreConsole(); }
  TerminalModeChange(const TerminalModeChange&) = delete;
  TerminalModeChange& operator=(const TerminalModeChange&) = delete;
};

// Console output that goes to a pipe whose reader has gone, or to a file past the file-size
// limit, is dropped like any other that cannot be written, instead of ending the process.
void ignoreWriteSignals() {
  static const bool ignored = (std::signal(SIGPIPE, SIG_IGN), std::signal(SIGXFSZ, SIG_IGN), true);
  static_cast<void>(ignored);
}

void writeToDescriptor(int descriptor, const char* data, std::size_t size) {
  ignoreWriteSignals();
  while (size > 0) {
    const ssize_t count = ::write(descriptor, data, size);
    if (count > 0) {
      data += count;
      size -= static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd output {
        descriptor, POLLOUT, 0
      };
      ::poll(&output, 1, -1);
    } else {
      return;  // nowhere to show it
    }
  }
}

// Whether input (or its end) is there within timeoutMilliseconds; -1 waits without a limit.
bool waitForInput(int timeoutMilliseconds) {
  struct pollfd input {
    STDIN_FILENO, POLLIN, 0
  };
  for (;;) {
    const int ready = ::poll(&input, 1, timeoutMilliseconds);
    if (ready > 0) {
      return true;
    }
    if (ready == 0) {
      return false;
    }
    if (errno != EINTR) {
      return true;  // let the read tell what is wrong
    }
  }
}

// One byte, read alone so that nothing past it is taken from a pipe. False at the end of input,
// and for an input that can no longer be read, which for the console is the same.
bool readOneByte(unsigned char& byte) {
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
    if (count == 1) {
      return true;
    }
    if (count == 0) {
      return false;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waitForInput(-1);
    } else if (errno != EINTR) {
      return false;
    }
  }
}

bool takeFollowingByte(unsigned char& byte) {
  return waitForInput(kKeyByteGapMilliseconds) && readOneByte(byte);
}

// After ESC: "ESC [ params final" (cursor and function keys), "ESC [ [ x" (Linux console
// function keys), "ESC O x" (F1 to F4, keypad) or "ESC x" (Alt with a key); a lone ESC when
// nothing follows in time.
void takeEscapeSequenceRest() {
  unsigned char byte = 0;
  if (!takeFollowingByte(byte)) {
    return;
  }
  if (byte == 'O') {
    takeFollowingByte(byte);
    return;
  }
  if (byte != '[' || !takeFollowingByte(byte)) {
    return;
  }
  if (byte == '[') {
    takeFollowingByte(byte);
    return;
  }
  // Parameter and intermediate bytes run up to the final byte (0x40 to 0x7e).
  while (byte >= 0x20 && byte <= 0x3f) {
    if (!takeFollowingByte(byte)) {
      return;
    }
  }
}

void takeUtf8Rest(unsigned char lead) {
  const int continuationBytes = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
  unsigned char byte = 0;
  for (int index = 0; index < continuationBytes && takeFollowingByte(byte); ++index) {
  }
}

void takeTerminalKey(const std::source_location& where) {
  unsigned char byte = 0;
  if (!readOneByte(byte)) {
    raiseFailure(Condition::InputPastEnd, where);
  }
  if (byte == kEscape) {
    takeEscapeSequenceRest();
  } else if (byte >= 0xc0) {
    takeUtf8Rest(byte);
  }
}

}  // namespace

namespace os {

void writeOutput(const char* data, std::size_t size) {
  writeToDescriptor(STDOUT_FILENO, data, size);
}

void writeErrorOutput(const char* data, std::size_t size) {
  writeToDescriptor(STDERR_FILENO, data, size);
}

bool inputIsTerminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

bool outputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

bool readTerminalLine(std::string& line, bool& terminated) {
  TerminalModeChange modes(TerminalMode::Line);
  bool anyByte = false;
  unsigned char byte = 0;
  while (readInputByte(byte)) {
    anyByte = true;
    if (byte == '\n') {
      terminated = true;
      break;
    }
    line.push_back(static_cast<char>(byte));
  }
  return anyByte;
}

bool inputWaiting() {
  return waitForInput(0);
}

bool readInputByte(unsigned char& byte) {
  return readOneByte(byte);
}

bool pollTerminalKey(const std::source_location& where) {
  TerminalModeChange modes(TerminalMode::Key);
  flushConsole();
  if (!waitForInput(0)) {
    return false;
  }
  takeTerminalKey(where);
  return true;
}

void waitForTerminalKey(const std::source_location& where) {
  // Key mode first: a key pressed as soon as the screen asks for it is not echoed onto it.
  TerminalModeChange modes(TerminalMode::Key);
  flushConsole();
  waitForInput(-1);
  takeTerminalKey(where);
}

void discardTerminalKeys() {
  TerminalModeChange modes(TerminalMode::Key);
  unsigned char byte = 0;
  while (waitForInput(0) && readInputByte(byte)) {
  }
}

void sleepBriefly(bool hideTypedKeys) {
  // In key mode the terminal does not echo what is typed.
  std::optional<TerminalModeChange> modes;
  if (hideTypedKeys) {
    modes.emplace(TerminalMode::Key);
  }
  struct timespec remaining {
    0, 500'000'000
  };
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace os

void restoreConsole() {
  const JobSignalsHeld held;
  if (modesChanged != 0) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    modesChanged = 0;
  }
}

}  // namespace drillpdif::platform
