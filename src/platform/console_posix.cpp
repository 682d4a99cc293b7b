#include "platform/console.h"

#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "platform/hooks.h"
#include "platform/run_failure.h"

namespace drillpdif::platform {
namespace {

constexpr int kConsoleWidth = 80;
constexpr std::size_t kFlushThreshold = 8192;
// The bytes of one key arrive together; a gap this long ends an escape sequence.
constexpr int kKeyByteGapMilliseconds = 50;
constexpr unsigned char kEscape = 0x1b;
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The terminal modes in force before the current change, shared with the signal handler.
struct termios savedModes {};
volatile std::sig_atomic_t modesChanged = 0;

struct ConsoleState {
  std::string pending;
  int column = 0;
  bool signalHandlersInstalled = false;
};

void flushAndRestoreAtExit() {
  flushConsole();
  restoreConsole();
}

ConsoleState& consoleState() {
  static ConsoleState state;
  // Registered after state is built, so that it runs before state is destroyed.
  static const bool exitHandlerRegistered = (std::atexit(flushAndRestoreAtExit) == 0);
  static_cast<void>(exitHandlerRegistered);
  return state;
}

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

void installSignalHandlers() {
  ConsoleState& state = consoleState();
  if (state.signalHandlersInstalled) {
    return;
  }
  state.signalHandlersInstalled = true;
  for (const int signalNumber : kTerminationSignals) {
    struct sigaction previous {};
    ::sigaction(signalNumber, nullptr, &previous);
    // A signal ignored by whoever started the program (nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = restoreAndReraise;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
  }
}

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
    savedModes = current;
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

void writeToTerminal(const char* data, std::size_t size) {
  ignoreWriteSignals();
  while (size > 0) {
    const ssize_t count = ::write(STDOUT_FILENO, data, size);
    if (count > 0) {
      data += count;
      size -= static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd output {
        STDOUT_FILENO, POLLOUT, 0
      };
      ::poll(&output, 1, -1);
    } else {
      return;  // nowhere to show it
    }
  }
}

void emit(std::string_view bytes) {
  ConsoleState& state = consoleState();
  if (std::string* transcript = platformHooks().transcript) {
    flushConsole();
    transcript->append(bytes);
    return;
  }
  state.pending.append(bytes);
  if (state.pending.size() >= kFlushThreshold) {
    flushConsole();
  }
}

bool inputIsTerminal() {
  return ::isatty(STDIN_FILENO) == 1;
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
bool readInputByte(unsigned char& byte) {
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
  return waitForInput(kKeyByteGapMilliseconds) && readInputByte(byte);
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
  if (!readInputByte(byte)) {
    raiseFailure(Condition::InputPastEnd, where);
  }
  if (byte == kEscape) {
    takeEscapeSequenceRest();
  } else if (byte >= 0xc0) {
    takeUtf8Rest(byte);
  }
}

void takeInputByte(const std::source_location& where) {
  unsigned char byte = 0;
  if (!readInputByte(byte)) {
    raiseFailure(Condition::InputPastEnd, where);
  }
}

// A key from the test hook's input: one byte, as from a redirected input.
void takeHookKey(std::string& input, const std::source_location& where) {
  flushConsole();
  if (input.empty()) {
    raiseFailure(Condition::InputPastEnd, where);
  }
  input.erase(0, 1);
}

std::string takeHookLine(std::string& input, bool& terminated) {
  const std::size_t end = input.find('\n');
  terminated = end != std::string::npos;
  std::string line = input.substr(0, end);
  input.erase(0, terminated ? end + 1 : std::string::npos);
  return line;
}

}  // namespace

void clearScreen() {
  emit("\x1b[2J\x1b[H");
  consoleState().column = 0;
}

void placeCursor(int row, int column) {
  // A terminal takes 0 as 1 and stops at its last column.
  row = std::max(row, 1);
  column = std::max(column, 1);
  emit("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
  consoleState().column = std::min(column, kConsoleWidth) - 1;
}

void writeConsole(std::string_view text) {
  int& column = consoleState().column;
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte == '\r' || byte == '\n') {
      column = 0;
    } else if (byte >= 32) {
      column = (column + 1) % kConsoleWidth;
    }
  }
  emit(text);
}

// "\n" alone: a terminal in its normal mode returns the carriage as well.
void consoleNewLine() {
  writeConsole("\n");
}

int consoleColumn() {
  return consoleState().column;
}

void soundBell() {
  emit("\a");
}

std::string readConsoleLine(std::source_location where) {
  flushConsole();
  std::string line;
  bool terminated = false;
  if (std::optional<std::string>& input = platformHooks().consoleInput) {
    if (input->empty()) {
      raiseFailure(Condition::InputPastEnd, where);
    }
    line = takeHookLine(*input, terminated);
  } else {
    const bool terminal = inputIsTerminal();
    std::optional<TerminalModeChange> modes;
    if (terminal) {
      modes.emplace(TerminalMode::Line);
    }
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
    if (!anyByte) {
      raiseFailure(Condition::InputPastEnd, where);
    }
    if (terminal) {
      // The terminal has echoed the line and its new line.
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      consoleState().column = 0;
      if (!terminated) {
        consoleNewLine();
      }
      return line;
    }
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  // Echoed so that the screen reads as if the line had been typed.
  writeConsole(line);
  consoleNewLine();
  return line;
}

bool pollKey(std::source_location where) {
  if (std::optional<std::string>& input = platformHooks().consoleInput) {
    takeHookKey(*input, where);
    return true;
  }
  if (!inputIsTerminal()) {
    flushConsole();
    if (!waitForInput(0)) {
      return false;
    }
    takeInputByte(where);
    return true;
  }
  TerminalModeChange modes(TerminalMode::Key);
  flushConsole();
  if (!waitForInput(0)) {
    return false;
  }
  takeTerminalKey(where);
  return true;
}

void waitForKey(std::source_location where) {
  if (std::optional<std::string>& input = platformHooks().consoleInput) {
    takeHookKey(*input, where);
    return;
  }
  if (!inputIsTerminal()) {
    flushConsole();
    takeInputByte(where);
    return;
  }
  // Key mode first: a key pressed as soon as the screen asks for it is not echoed onto it.
  TerminalModeChange modes(TerminalMode::Key);
  flushConsole();
  waitForInput(-1);
  takeTerminalKey(where);
}

void discardTypedKeys() {
  flushConsole();
  if (std::optional<std::string>& input = platformHooks().consoleInput) {
    input->clear();
    return;
  }
  std::optional<TerminalModeChange> modes;
  if (inputIsTerminal()) {
    modes.emplace(TerminalMode::Key);
  }
  unsigned char byte = 0;
  while (waitForInput(0) && readInputByte(byte)) {
  }
}

void pauseBriefly() {
  flushConsole();
  // Keys typed during the pause are about to be discarded: in key mode the terminal does not
  // echo them onto the screen first.
  std::optional<TerminalModeChange> modes;
  if (!platformHooks().consoleInput && inputIsTerminal()) {
    modes.emplace(TerminalMode::Key);
  }
  struct timespec remaining {
    0, 500'000'000
  };
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

bool consoleRedirected() {
  if (platformHooks().consoleInput) {
    return true;
  }
  return !inputIsTerminal() || ::isatty(STDOUT_FILENO) != 1;
}

void flushConsole() {
  std::string& pending = consoleState().pending;
  if (!pending.empty()) {
    writeToTerminal(pending.data(), pending.size());
    pending.clear();
  }
}

void restoreConsole() {
  if (modesChanged != 0) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    modesChanged = 0;
  }
}

}  // namespace drillpdif::platform
