// For the driver's unit tests: console input typed from a string, and the console output read
// back as the 80 x 25 screen that a VT100 terminal would show for it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/hooks.h"

namespace drillpdif::testing {

struct Screen {
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  std::vector<std::string> rows = std::vector<std::string>(kRows, std::string(kColumns, ' '));
  int cursorRow = 1;  // rows and columns count from 1
  int cursorColumn = 1;
  int bells = 0;

  // The row without its trailing blanks.
  std::string row(int number) const {
    const std::string& text = rows.at(static_cast<std::size_t>(number - 1));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

namespace detail {

inline void newLine(Screen& screen) {
  screen.cursorColumn = 1;
  if (screen.cursorRow < Screen::kRows) {
    ++screen.cursorRow;
    return;
  }
  screen.rows.erase(screen.rows.begin());
  screen.rows.emplace_back(Screen::kColumns, ' ');
}

inline int parameter(std::string_view parameters, std::size_t index, int fallback) {
  for (std::size_t i = 0; i < index; ++i) {
    const std::size_t separator = parameters.find(';');
    if (separator == std::string_view::npos) {
      return fallback;
    }
    parameters.remove_prefix(separator + 1);
  }
  int value = 0;
  bool any = false;
  for (const char c : parameters) {
    if (c < '0' || c > '9') {
      break;
    }
    value = value * 10 + (c - '0');
    any = true;
  }
  return any && value > 0 ? value : fallback;
}

inline void control(Screen& screen, std::string_view parameters, char command) {
  auto& line = screen.rows[static_cast<std::size_t>(screen.cursorRow - 1)];
  const auto column = static_cast<std::size_t>(screen.cursorColumn - 1);
  switch (command) {
    case 'H':
    case 'f':
      screen.cursorRow = std::min(parameter(parameters, 0, 1), Screen::kRows);
      screen.cursorColumn = std::min(parameter(parameters, 1, 1), Screen::kColumns);
      break;
    case 'J':
      if (parameters == "2" || parameters == "3") {
        screen.rows.assign(Screen::kRows, std::string(Screen::kColumns, ' '));
      }
      break;
    case 'K':
      line.replace(column, std::string::npos, Screen::kColumns - column, ' ');
      break;
    default:
      break;  // modes and colours do not change the characters shown
  }
}

}  // namespace detail

// The screen after the whole transcript, from an empty screen with the cursor at row 1.
inline Screen screenOf(std::string_view transcript) {
  Screen screen;
  bool pendingWrap = false;
  for (std::size_t i = 0; i < transcript.size(); ++i) {
    const char c = transcript[i];
    if (c == '\x1b' && i + 1 < transcript.size() && transcript[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < transcript.size() && !(transcript[end] >= '@' && transcript[end] <= '~')) {
        ++end;
      }
      if (end < transcript.size()) {
        detail::control(screen, transcript.substr(i + 2, end - i - 2), transcript[end]);
      }
      pendingWrap = false;
      i = end;
    } else if (c == '\n') {
      detail::newLine(screen);  // the terminal driver adds the carriage return
      pendingWrap = false;
    } else if (c == '\r') {
      screen.cursorColumn = 1;
      pendingWrap = false;
    } else if (c == '\a') {
      ++screen.bells;
    } else if (static_cast<unsigned char>(c) >= ' ') {
      if (pendingWrap) {
        detail::newLine(screen);
        pendingWrap = false;
      }
      screen.rows[static_cast<std::size_t>(screen.cursorRow - 1)]
                 [static_cast<std::size_t>(screen.cursorColumn - 1)] = c;
      if (screen.cursorColumn == Screen::kColumns) {
        pendingWrap = true;
      } else {
        ++screen.cursorColumn;
      }
    }
  }
  return screen;
}

// Installs the console hooks for one test: what is typed comes from typed, and the output goes to
// the transcript. Every hook is put back as it was at the end.
class ConsoleSession {
 public:
  explicit ConsoleSession(std::string typed) {
    platform::platformHooks() = platform::PlatformHooks{};
    platform::platformHooks().consoleInput = std::move(typed);
    platform::platformHooks().transcript = &transcript_;
  }
  ~ConsoleSession() { platform::platformHooks() = platform::PlatformHooks{}; }
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  const std::string& transcript() const { return transcript_; }
  Screen screen() const { return screenOf(transcript_); }

 private:
  std::string transcript_;
};

// A fresh directory for the files of one test, removed with everything in it at the end.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("drillpdif-driver-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Creates or replaces a file under the directory; name may hold any byte but "/".
  std::filesystem::path write(const std::string& name,
                              std::string_view content = "T01C0.035\r\n") const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace drillpdif::testing
