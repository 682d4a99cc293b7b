/*
 * Keeps the console's output buffer, cursor column and quiet flag, and takes input from the test
 * hook, the terminal or a redirected input, in that order of choice. Output passes through emit
 * into pending and leaves by flushConsole, at the threshold or before input is taken, so that a
 * prompt is on the screen when the program waits. The column is computed here from the bytes
 * written and not asked of the terminal, so output that goes round these functions would leave it
 * wrong.
 */
#include "platform/console.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/hooks.h"
#include "platform/run_failure.h"
#include "platform/system.h"

namespace drillpdif::platform {
namespace {

constexpr int kConsoleWidth = 80;
constexpr std::size_t kFlushThreshold = 8192;

struct ConsoleState {
  // Bytes that emit has accepted and that are not yet handed to the system.
  std::string pending;
  int column = 0;
  bool quiet = false;
};

// Without this, output still below the flush threshold when the program exits would be lost.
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

// Quiet drops the bytes here and not in the callers, which therefore keep the column up to date
// either way.
void emit(std::string_view bytes) {
  ConsoleState& state = consoleState();
  if (state.quiet) {
    return;
  }
  if (std::string* transcript = platformHooks().transcript) {
    // Bytes buffered before the transcript was set belong to the real output and go there first.
    flushConsole();
    transcript->append(bytes);
    return;
  }
  state.pending.append(bytes);
  if (state.pending.size() >= kFlushThreshold) {
    flushConsole();
  }
}

void takeInputByte(const std::source_location& where) {
  unsigned char byte = 0;
  if (!os::readInputByte(byte)) {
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

// Cuts one line off the front of input: "ab\ncd" gives "ab" and leaves "cd". Without a new line
// the rest is taken whole and terminated is false.
std::string takeHookLine(std::string& input, bool& terminated) {
  const std::size_t end = input.find('\n');
  terminated = end != std::string::npos;
  std::string line = input.substr(0, end);
  input.erase(0, terminated ? end + 1 : std::string::npos);
  return line;
}

std::string takeRedirectedLine(bool& terminated, const std::source_location& where) {
  std::string line;
  bool anyByte = false;
  unsigned char byte = 0;
  while (os::readInputByte(byte)) {
    anyByte = true;
    if (byte == '\n') {
      terminated = true;
      break;
    }
    line.push_back(static_cast<char>(byte));
  }
  // An empty line still brings its new line as a byte; only a read that got nothing at all means
  // that input has ended.
  if (!anyByte) {
    raiseFailure(Condition::InputPastEnd, where);
  }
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
  // Kept from 0, unlike the parameter: column 100 is held at 80 and stored as 79.
  consoleState().column = std::min(column, kConsoleWidth) - 1;
}

void writeConsole(std::string_view text) {
  int& column = consoleState().column;
  for (const char character : text) {
    // Unsigned, so that bytes from 128 up advance the column; as a signed char they would be
    // negative and fail the test against 32.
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
    // Set but empty means that the test's input is used up, as at the end of a file.
    if (input->empty()) {
      raiseFailure(Condition::InputPastEnd, where);
    }
    line = takeHookLine(*input, terminated);
  } else if (os::inputIsTerminal()) {
    if (!os::readTerminalLine(line, terminated)) {
      raiseFailure(Condition::InputPastEnd, where);
    }
    // The terminal has echoed the line and its new line.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    // writeConsole never saw the line that the terminal echoed, so the column is set by hand.
    consoleState().column = 0;
    // Input ended without a new line, so the cursor still stands behind the typed text.
    if (!terminated) {
      consoleNewLine();
    }
    return line;
  } else {
    line = takeRedirectedLine(terminated, where);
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
  // The hook never answers that no key is waiting: it gives a key at each call and raises once its
  // input is used up.
  if (std::optional<std::string>& input = platformHooks().consoleInput) {
    takeHookKey(*input, where);
    return true;
  }
  if (!os::inputIsTerminal()) {
    flushConsole();
    if (!os::inputWaiting()) {
      return false;
    }
    takeInputByte(where);
    return true;
  }
  return os::pollTerminalKey(where);
}

void waitForKey(std::source_location where) {
  if (std::optional<std::string>& input = platformHooks().consoleInput) {
    takeHookKey(*input, where);
    return;
  }
  if (!os::inputIsTerminal()) {
    flushConsole();
    takeInputByte(where);
    return;
  }
  os::waitForTerminalKey(where);
}

void discardTypedKeys() {
  flushConsole();
  if (std::optional<std::string>& input = platformHooks().consoleInput) {
    input->clear();
    return;
  }
  if (os::inputIsTerminal()) {
    os::discardTerminalKeys();
    return;
  }
  unsigned char byte = 0;
  // The first condition keeps the read from waiting for input that is not there yet; the second
  // ends the loop when input has ended.
  while (os::inputWaiting() && os::readInputByte(byte)) {
  }
}

void pauseBriefly() {
  flushConsole();
  // Keys typed during the pause are about to be discarded: they are not echoed onto the screen
  // first.
  os::sleepBriefly(!platformHooks().consoleInput && os::inputIsTerminal());
}

bool consoleRedirected() {
  if (platformHooks().consoleInput) {
    return true;
  }
  return !os::inputIsTerminal() || !os::outputIsTerminal();
}

void flushConsole() {
  std::string& pending = consoleState().pending;
  if (!pending.empty()) {
    os::writeOutput(pending.data(), pending.size());
    pending.clear();
  }
}

void setConsoleQuiet(bool quiet) {
  // Text written before the switch goes out now and not at some later flush.
  flushConsole();
  consoleState().quiet = quiet;
}

void writeErrorLine(std::string_view text) {
  // What the console holds so far stands before the error on a shared terminal.
  flushConsole();
  std::string line(text);
  line += '\n';
  if (std::string* transcript = platformHooks().transcript) {
    transcript->append(line);
    return;
  }
  os::writeErrorOutput(line.data(), line.size());
}

}  // namespace drillpdif::platform
