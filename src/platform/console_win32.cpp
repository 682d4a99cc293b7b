// The console on Windows through the Console API: the clearing and cursor sequences that the
// shared console writes are carried out with console calls (a console may not interpret them),
// lines come with the console's own editing, keys are key-down events. Redirected input and
// output are bytes, as on Linux.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/run_failure.h"
#include "platform/system.h"

namespace drillpdif::platform {
namespace {

constexpr unsigned char kEscape = 0x1b;
constexpr DWORD kPauseMilliseconds = 500;

// The input mode in force before the current change, shared with the control handler.
DWORD savedMode = 0;
volatile LONG modeChanged = 0;

HANDLE inputHandle() {
  return ::GetStdHandle(STD_INPUT_HANDLE);
}

HANDLE outputHandle() {
  return ::GetStdHandle(STD_OUTPUT_HANDLE);
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Ctrl-C, Ctrl-Break and closing the window end the program as they would have, with the
// console's input mode put back first.
BOOL WINAPI restoreOnControl(DWORD) {
  restoreConsole();
  return FALSE;
}

void installControlHandler() {
  static const bool installed = ::SetConsoleCtrlHandler(restoreOnControl, TRUE) != 0;
  static_cast<void>(installed);
}

enum class ConsoleMode { Line, Key };

// Sets the input mode for one read and puts the previous mode back when the read ends, however
// it ends.
class ConsoleModeChange {
 public:
  explicit ConsoleModeChange(ConsoleMode mode) {
    DWORD current = 0;
    if (!::GetConsoleMode(inputHandle(), &current)) {
      return;
    }
    constexpr DWORD kLineModes = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
    DWORD wanted = current;
    if (mode == ConsoleMode::Key) {
      wanted &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    } else if ((current & kLineModes) == kLineModes) {
      return;  // the console's normal state: nothing to change
    } else {
      wanted |= kLineModes;
    }
    installControlHandler();
    savedMode = current;
    ::InterlockedExchange(&modeChanged, 1);
    if (!::SetConsoleMode(inputHandle(), wanted)) {
      ::InterlockedExchange(&modeChanged, 0);
    }
  }
  ~ConsoleModeChange() { restoreConsole(); }
  ConsoleModeChange(const ConsoleModeChange&) = delete;
  ConsoleModeChange& operator=(const ConsoleModeChange&) = delete;
};

void writeBytes(HANDLE output, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD wanted = size > 65536 ? 65536 : static_cast<DWORD>(size);
    DWORD count = 0;
    if (!::WriteFile(output, data, wanted, &count, nullptr) || count == 0) {
      return;  // nowhere to show it
    }
    data += count;
    size -= count;
  }
}

void writeConsoleText(HANDLE output, std::string_view text) {
  while (!text.empty()) {
    const DWORD wanted = text.size() > 4096 ? 4096 : static_cast<DWORD>(text.size());
    DWORD count = 0;
    if (!::WriteConsoleA(output, text.data(), wanted, &count, nullptr) || count == 0) {
      return;
    }
    text.remove_prefix(count);
  }
}

void clearConsole(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) {
    return;
  }
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  ::FillConsoleOutputCharacterW(output, L' ', cells, COORD{0, 0}, &written);
  ::FillConsoleOutputAttribute(output, info.wAttributes, cells, COORD{0, 0}, &written);
  // The window to the top of the buffer, so that row 1 is the first row shown.
  SMALL_RECT window = info.srWindow;
  const SHORT height = static_cast<SHORT>(window.Bottom - window.Top);
  window.Top = 0;
  window.Bottom = height;
  ::SetConsoleWindowInfo(output, TRUE, &window);
  ::SetConsoleCursorPosition(output, COORD{0, 0});
}

// Rows and columns count from 1, rows from the top of the window.
void placeConsoleCursor(HANDLE output, int row, int column) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) {
    return;
  }
  const int lastColumn = info.dwSize.X - 1;
  const int lastRow = info.dwSize.Y - 1;
  int x = column - 1;
  int y = info.srWindow.Top + row - 1;
  x = x < 0 ? 0 : (x > lastColumn ? lastColumn : x);
  y = y < 0 ? 0 : (y > lastRow ? lastRow : y);
  ::SetConsoleCursorPosition(output, COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)});
}

int parameterValue(std::string_view text) {
  int value = 0;
  for (const char digit : text) {
    value = value * 10 + (digit - '0');
  }
  return value;
}

// Carries out one sequence "ESC [ parameters final" that the shared console writes: 2J clears,
// H alone goes home, "row;column H" places the cursor. Returns its length, 0 if it is none.
std::size_t carryOutSequence(HANDLE output, std::string_view text) {
  if (text.size() < 3 || text[1] != '[') {
    return 0;
  }
  std::size_t end = 2;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) {
    ++end;
  }
  if (end == text.size()) {
    return 0;
  }
  const std::string_view parameters = text.substr(2, end - 2);
  if (text[end] == 'J' && parameters == "2") {
    clearConsole(output);
  } else if (text[end] == 'H') {
    const std::size_t semicolon = parameters.find(';');
    int row = 1;
    int column = 1;
    if (semicolon != std::string_view::npos) {
      row = parameterValue(parameters.substr(0, semicolon));
      column = parameterValue(parameters.substr(semicolon + 1));
    }
    placeConsoleCursor(output, row, column);
  } else {
    return 0;
  }
  return end + 1;
}

void writeToConsole(HANDLE output, std::string_view text) {
  while (!text.empty()) {
    const std::size_t escape = text.find(static_cast<char>(kEscape));
    writeConsoleText(output, text.substr(0, escape));
    if (escape == std::string_view::npos) {
      return;
    }
    text.remove_prefix(escape);
    std::size_t length = carryOutSequence(output, text);
    if (length == 0) {
      writeConsoleText(output, text.substr(0, 1));
      length = 1;
    }
    text.remove_prefix(length);
  }
}

void writeTo(HANDLE output, const char* data, std::size_t size) {
  if (isConsole(output)) {
    writeToConsole(output, std::string_view(data, size));
  } else if (output != nullptr && output != INVALID_HANDLE_VALUE) {
    writeBytes(output, data, size);
  }
}

bool isModifierKey(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
      return true;
    default:
      return false;
  }
}

// Takes console events until a key-down event that is not a lone Shift, Ctrl or Alt; true when
// one came within the time (INFINITE waits without a limit).
bool takeConsoleKey(DWORD milliseconds, const std::source_location& where) {
  const HANDLE input = inputHandle();
  for (;;) {
    if (::WaitForSingleObject(input, milliseconds) != WAIT_OBJECT_0) {
      return false;
    }
    INPUT_RECORD event{};
    DWORD count = 0;
    if (!::ReadConsoleInputW(input, &event, 1, &count)) {
      raiseFailure(Condition::InputPastEnd, where);
    }
    if (count == 1 && event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown &&
        !isModifierKey(event.Event.KeyEvent.wVirtualKeyCode)) {
      return true;
    }
  }
}

}  // namespace

namespace os {

void writeOutput(const char* data, std::size_t size) {
  writeTo(outputHandle(), data, size);
}

void writeErrorOutput(const char* data, std::size_t size) {
  writeTo(::GetStdHandle(STD_ERROR_HANDLE), data, size);
}

bool inputIsTerminal() {
  return isConsole(inputHandle());
}

bool outputIsTerminal() {
  return isConsole(outputHandle());
}

bool readTerminalLine(std::string& line, bool& terminated) {
  ConsoleModeChange modes(ConsoleMode::Line);
  char buffer[256];
  for (;;) {
    DWORD count = 0;
    if (!::ReadConsoleA(inputHandle(), buffer, sizeof buffer, &count, nullptr) || count == 0) {
      return !line.empty();
    }
    const std::string_view part(buffer, count);
    const std::size_t end = part.find('\n');
    line.append(part.substr(0, end));
    if (end != std::string_view::npos) {
      terminated = true;
      break;
    }
  }
  // Ctrl-Z at the start of a line is the console's end of input.
  return line.empty() || line.front() != '\x1a';
}

bool inputWaiting() {
  const HANDLE input = inputHandle();
  if (::GetFileType(input) != FILE_TYPE_PIPE) {
    return true;  // a file or device has its byte or its end at once
  }
  DWORD available = 0;
  // A pipe whose writer has gone has its end waiting.
  return !::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) || available > 0;
}

bool readInputByte(unsigned char& byte) {
  DWORD count = 0;
  return ::ReadFile(inputHandle(), &byte, 1, &count, nullptr) && count == 1;
}

bool pollTerminalKey(const std::source_location& where) {
  ConsoleModeChange modes(ConsoleMode::Key);
  flushConsole();
  return takeConsoleKey(0, where);
}

void waitForTerminalKey(const std::source_location& where) {
  ConsoleModeChange modes(ConsoleMode::Key);
  flushConsole();
  takeConsoleKey(INFINITE, where);
}

void discardTerminalKeys() {
  // Keys that the console has not yet turned into events are taken in by the wait first.
  ::WaitForSingleObject(inputHandle(), 0);
  ::FlushConsoleInputBuffer(inputHandle());
}

// The console echoes only while a line is read, so keys typed meanwhile stay off the screen.
void sleepBriefly(bool) {
  ::Sleep(kPauseMilliseconds);
}

}  // namespace os

void restoreConsole() {
  if (::InterlockedExchange(&modeChanged, 0) != 0) {
    ::SetConsoleMode(inputHandle(), savedMode);
  }
}

}  // namespace drillpdif::platform
