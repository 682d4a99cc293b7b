/*
 * Plays captured output bytes on a model of an 80-column screen and compares texts line by line.
 * renderConsole decodes the bytes and drives one Screen, passing control sequences through
 * playControlSequence. The Screen appends a finished page to the caller's string at each clear,
 * and renderConsole has it write the last page at the end. Both comparisons cut their texts with
 * splitLines, report the first mismatch through describe and return the empty text when there is
 * none.
 */
#include "console_render.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace drillpdif::runs {
namespace {

constexpr int kScreenColumns = 80;
// Marks a cell that was never written or was erased, as distinct from a written blank. It cannot
// clash with printed text, because renderConsole drops codes below 32 before print.
constexpr char kUnwritten = '\0';
constexpr char kEscape = '\x1b';
constexpr std::string_view kClearMarker = "=== clear screen ===";
constexpr std::string_view kBellMarker = "=== bell ===";
constexpr std::string_view kAnyText = "{{any}}";
constexpr std::string_view kBlankLines = "{{blank lines}}";

class Screen {
 public:
  // Keeps a reference, so the string must outlive the Screen.
  explicit Screen(std::string& out) : out_(out) {}

  void print(char c) {
    // The wrap waits for the next character: after 80 characters column_ is 80 and the row has not
    // changed. A line of exactly 80 characters followed by LF therefore takes one row, with no
    // empty row after it.
    if (column_ >= kScreenColumns) {
      column_ = 0;
      ++row_;
    }
    std::string& line = rowAt(row_);
    // Writing beyond the row's end fills the gap with unwritten cells. At column 5 of an empty row
    // the size becomes 6, and cells 0 to 4 stay unwritten.
    if (static_cast<int>(line.size()) <= column_) {
      line.resize(static_cast<std::size_t>(column_) + 1, kUnwritten);
    }
    line[static_cast<std::size_t>(column_)] = c;
    ++column_;
  }

  // The finished page is written before the marker, and later bells and rows follow it. The cursor
  // stays where it is, so a sequence that also homes it must call moveTo.
  void clear() {
    finishPage();
    out_ += kClearMarker;
    out_ += '\n';
    rows_.clear();
  }

  void bell() { ++bells_; }
  void lineFeed() {
    ++row_;
    column_ = 0;
  }
  void carriageReturn() { column_ = 0; }
  // A pending wrap counts as the last column, so from column_ 80 the cursor goes to 78, as it does
  // from 79.
  void backspace() { column_ = std::max(0, std::min(column_, kScreenColumns - 1) - 1); }
  // Stops are eight columns apart: column 3 moves to 8, and column 76 would reach 80 but is held
  // at 79.
  void tab() { column_ = std::min(kScreenColumns - 1, (column_ / 8 + 1) * 8); }
  void moveTo(int row, int column) {
    row_ = std::max(0, row);
    column_ = std::clamp(column, 0, kScreenColumns - 1);
  }
  int row() const { return row_; }
  // Hides the pending-wrap value 80 from callers, so relative moves and erasures start from a real
  // column.
  int column() const { return std::min(column_, kScreenColumns - 1); }
  bool atHome() const { return row_ == 0 && column_ == 0; }

  // Erases from column `from` to the end of the row, or the whole row from its start to `to`.
  void eraseInRow(int row, std::size_t from, std::size_t to) {
    std::string& line = rowAt(row);
    // The range excludes `to`, and npos is cut down to the row's length. Erased cells turn back to
    // unwritten, so they no longer lengthen the row in the output.
    for (std::size_t i = from; i < std::min(to, line.size()); ++i) {
      line[i] = kUnwritten;
    }
  }
  void eraseBelow() {
    eraseInRow(row_, static_cast<std::size_t>(column()), std::string::npos);
    if (rows_.size() > static_cast<std::size_t>(row_) + 1) {
      rows_.resize(static_cast<std::size_t>(row_) + 1);
    }
  }

  void finishPage() {
    for (int i = 0; i < bells_; ++i) {
      out_ += kBellMarker;
      out_ += '\n';
    }
    bells_ = 0;
    std::size_t used = rows_.size();
    // Drops empty rows at the end but keeps those between written ones: "A", empty, "B", empty
    // gives three lines.
    while (used > 0 && lastWritten(rows_[used - 1]) == 0) {
      --used;
    }
    for (std::size_t i = 0; i < used; ++i) {
      std::string line = rows_[i].substr(0, lastWritten(rows_[i]));
      std::replace(line.begin(), line.end(), kUnwritten, ' ');
      out_ += line;
      out_ += '\n';
    }
    rows_.clear();
  }

 private:
  // Returns a length rather than an index, with 0 for a row that has no written cell.
  static std::size_t lastWritten(const std::string& line) {
    const std::size_t last = line.find_last_not_of(kUnwritten);
    return last == std::string::npos ? 0 : last + 1;
  }
  // Adds rows on demand, so the height has no limit. The returned reference holds only until rows_
  // next grows or is cleared.
  std::string& rowAt(int row) {
    if (rows_.size() <= static_cast<std::size_t>(row)) {
      rows_.resize(static_cast<std::size_t>(row) + 1);
    }
    return rows_[static_cast<std::size_t>(row)];
  }

  std::string& out_;
  std::vector<std::string> rows_;
  int row_ = 0;
  int column_ = 0;
  int bells_ = 0;
};

// The numeric parameters of a control sequence; an empty parameter is -1.
std::vector<int> parameters(std::string_view text) {
  // Starts with one absent value, so callers can read values[0] even for empty text. "12;5" gives
  // 12 and 5, and ";5" gives -1 and 5.
  std::vector<int> values{-1};
  for (char c : text) {
    if (c == ';') {
      values.push_back(-1);
    } else if (c >= '0' && c <= '9') {
      // Raises the absent mark -1 to 0 before adding the first digit; without that, "1" would
      // become -9.
      values.back() = std::max(values.back(), 0) * 10 + (c - '0');
    }
  }
  return values;
}

// Zero counts as absent too, so a move by 0 uses the fallback of 1.
int parameterOr(const std::vector<int>& values, std::size_t index, int fallback) {
  return index < values.size() && values[index] > 0 ? values[index] : fallback;
}

void playControlSequence(Screen& screen, std::string_view text, char final) {
  if (!text.empty() && (text[0] == '?' || text[0] == '>' || text[0] == '=')) {
    return;  // private modes (cursor visibility, keypad) show nothing
  }
  const std::vector<int> values = parameters(text);
  const int first = values[0];
  switch (final) {
    case 'H':
    case 'f':
      // The sequence counts rows and columns from 1 and the Screen from 0, hence the subtraction.
      screen.moveTo(parameterOr(values, 0, 1) - 1, parameterOr(values, 1, 1) - 1);
      break;
    case 'A':
      screen.moveTo(screen.row() - parameterOr(values, 0, 1), screen.column());
      break;
    case 'B':
      screen.moveTo(screen.row() + parameterOr(values, 0, 1), screen.column());
      break;
    case 'C':
      screen.moveTo(screen.row(), screen.column() + parameterOr(values, 0, 1));
      break;
    case 'D':
      screen.moveTo(screen.row(), screen.column() - parameterOr(values, 0, 1));
      break;
    case 'G':
      screen.moveTo(screen.row(), parameterOr(values, 0, 1) - 1);
      break;
    case 'd':
      screen.moveTo(parameterOr(values, 0, 1) - 1, screen.column());
      break;
    case 'J':
      // An absent parameter is -1 and means the same as 0, erase from the cursor down. From the
      // home position that covers the whole screen, so it ends the page like a full clear.
      if (first == 2 || first == 3 || (first <= 0 && screen.atHome())) {
        screen.clear();
      } else if (first <= 0) {
        screen.eraseBelow();
      }
      break;
    case 'K':
      if (first <= 0) {
        screen.eraseInRow(screen.row(), static_cast<std::size_t>(screen.column()),
                          std::string::npos);
      } else if (first == 1) {
        // The added 1 includes the cursor's own cell, because eraseInRow stops before its end
        // column.
        screen.eraseInRow(screen.row(), 0, static_cast<std::size_t>(screen.column()) + 1);
      } else {
        screen.eraseInRow(screen.row(), 0, std::string::npos);
      }
      break;
    default:
      break;
  }
}

// Whether a rendered line matches an expected line in which "{{any}}" stands for any text.
bool lineMatches(std::string_view pattern, std::string_view line) {
  const std::size_t wild = pattern.find(kAnyText);
  if (wild == std::string_view::npos) {
    return pattern == line;
  }
  if (!line.starts_with(pattern.substr(0, wild))) {
    return false;
  }
  const std::string_view rest = pattern.substr(wild + kAnyText.size());
  // Tries every length for the wildcard, from nothing up to the whole remainder, and recurses so
  // that later wildcards work too. For "a{{any}}c" and "abcc" the rest "c" fails at positions 1
  // and 2 and matches at 3.
  for (std::size_t start = wild; start <= line.size(); ++start) {
    if (lineMatches(rest, line.substr(start))) {
      return true;
    }
  }
  return false;
}

// Each piece keeps its LF, so a file without a final line feed differs from one with it. The
// pieces are views and need the original text to stay alive.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end + 1));
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view withoutLineFeed(std::string_view line) {
  return line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
}

bool isBlank(std::string_view line) {
  return withoutLineFeed(line).find_first_not_of(' ') == std::string_view::npos;
}

std::string describe(std::size_t lineNumber, std::string_view expected, std::string_view actual) {
  return "first difference at line " + std::to_string(lineNumber) +
         "\n  expected: " + std::string(expected) + "\n  actual:   " + std::string(actual);
}

}  // namespace

std::string visible(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      // Line feeds are spelled out, and backslashes are doubled below, so an escaped control
      // character cannot be confused with the same letters in the text.
      text += "\\n";
    } else if (c == '\\') {
      text += "\\\\";
    } else if (code < 32 || code > 126) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", code);
      text += escaped;
    } else {
      text += c;
    }
  }
  return text;
}

std::string renderConsole(std::string_view bytes) {
  std::string out;
  Screen screen(out);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i++];
    if (c == kEscape && i < bytes.size() && bytes[i] == '[') {
      const std::size_t start = ++i;
      // Collects parameters up to the final byte. ESC [ 12;5 H passes "12;5" and 'H', which moves
      // to row 11, column 4 counted from 0. A sequence cut off by the end of the input is dropped.
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7e)) {
        ++i;
      }
      if (i < bytes.size()) {
        playControlSequence(screen, bytes.substr(start, i - start), bytes[i]);
        ++i;
      }
    } else if (c == kEscape && i < bytes.size() && bytes[i] == ']') {
      // An operating system command (a window title) runs to BEL or ESC backslash.
      while (i < bytes.size() && bytes[i] != '\a' && bytes[i] != kEscape) {
        ++i;
      }
      // Skips two bytes for ESC backslash and one for BEL. With no terminator the index passes the
      // end, which stops the loop.
      i += (i < bytes.size() && bytes[i] == kEscape) ? 2 : 1;
    } else if (c == kEscape && i < bytes.size()) {
      if (bytes[i] == 'c') {
        screen.clear();
        screen.moveTo(0, 0);
      }
      ++i;
    } else if (c == '\n') {
      screen.lineFeed();
    } else if (c == '\r') {
      screen.carriageReturn();
    } else if (c == '\a') {
      screen.bell();
    } else if (c == '\b') {
      screen.backspace();
    } else if (c == '\t') {
      screen.tab();
    } else if (static_cast<unsigned char>(c) >= 32 && c != '\x7f') {
      // Works byte by byte, so a character encoded in several bytes fills several columns.
      screen.print(c);
    }
  }
  // The last page has no clear after it and would be lost without this call.
  screen.finishPage();
  return out;
}

std::string firstConsoleDifference(std::string_view expected, std::string_view rendered) {
  const std::vector<std::string_view> patterns = splitLines(expected);
  const std::vector<std::string_view> lines = splitLines(rendered);
  std::size_t at = 0;
  for (std::string_view pattern : patterns) {
    // Takes as many blank lines as there are, so an expected blank line directly after this marker
    // would find none left.
    if (withoutLineFeed(pattern) == kBlankLines) {
      while (at < lines.size() && isBlank(lines[at])) {
        ++at;
      }
      continue;
    }
    if (at == lines.size()) {
      return describe(at + 1, visible(withoutLineFeed(pattern)), "(the console ends here)");
    }
    if (!lineMatches(withoutLineFeed(pattern), withoutLineFeed(lines[at]))) {
      return describe(at + 1, visible(withoutLineFeed(pattern)),
                      visible(withoutLineFeed(lines[at])));
    }
    ++at;
  }
  if (at < lines.size()) {
    return describe(at + 1, "(the transcript ends here)", visible(withoutLineFeed(lines[at])));
  }
  return {};
}

std::string firstFileDifference(std::string_view expected, std::string_view actual) {
  if (expected == actual) {
    return {};
  }
  const std::vector<std::string_view> want = splitLines(expected);
  const std::vector<std::string_view> got = splitLines(actual);
  // Runs to the longer text, so a file that merely stops early is reported at its first missing
  // line.
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    if (i >= want.size()) {
      return describe(i + 1, "(the file ends here)", visible(got[i]));
    }
    if (i >= got.size()) {
      return describe(i + 1, visible(want[i]), "(the file ends here)");
    }
    if (want[i] != got[i]) {
      return describe(i + 1, visible(want[i]), visible(got[i]));
    }
  }
  return {};
}

}  // namespace drillpdif::runs
