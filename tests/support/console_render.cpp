/*
 * Plays console bytes on a model of the screen and compares the result with expected text. feed()
 * splits the bytes into characters and escape sequences and passes them to print(), lineFeed() and
 * control(), which change one shared state: the rows of the current page, the cursor, and top_,
 * the page row where the visible screen begins. A clear turns the current page into text and
 * starts a new one, so pages() returns the whole history while view() shows only the 25 rows from
 * top_. The comparison functions work on finished text and return an empty string when nothing
 * differs.
 */
#include "console_render.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace drillpdif::test {
namespace {

constexpr char kUnwritten = '\0';
constexpr char kEscape = '\x1b';
constexpr std::string_view kClearMarker = "=== clear screen ===";
constexpr std::string_view kBellMarker = "=== bell ===";
constexpr std::string_view kAnyText = "{{any}}";
constexpr std::string_view kBlankLines = "{{blank lines}}";

// The length of the row up to its last written cell, 0 if there is none. Blanks count as written:
// "ab" with two blanks gives 4, "ab" with two unwritten cells gives 2.
std::size_t lastWritten(const std::string& line) {
  const std::size_t last = line.find_last_not_of(kUnwritten);
  return last == std::string::npos ? 0 : last + 1;
}

// A page as renderConsole writes it: its bells, then its rows up to the last one written.
std::string pageText(const std::vector<std::string>& rows, int bells) {
  std::string out;
  for (int i = 0; i < bells; ++i) {
    out += kBellMarker;
    out += '\n';
  }
  std::size_t used = rows.size();
  while (used > 0 && lastWritten(rows[used - 1]) == 0) {
    --used;
  }
  for (std::size_t i = 0; i < used; ++i) {
    std::string line = rows[i].substr(0, lastWritten(rows[i]));
    std::replace(line.begin(), line.end(), kUnwritten, ' ');
    out += line;
    out += '\n';
  }
  return out;
}

// The numeric parameters of a control sequence; an empty parameter is -1.
std::vector<int> parameters(std::string_view text) {
  // One value is there from the start, so values[0] exists even for empty text. "12;;5" gives 12,
  // -1, 5.
  std::vector<int> values{-1};
  for (char c : text) {
    if (c == ';') {
      values.push_back(-1);
    } else if (c >= '0' && c <= '9') {
      // The -1 of a parameter without digits so far must become 0 first: "12" runs -1, 1, 12.
      values.back() = std::max(values.back(), 0) * 10 + (c - '0');
    }
  }
  return values;
}

// A missing, empty or zero parameter takes the fallback, so "CSI H" and "CSI 0;0H" both mean row
// 1, column 1.
int parameterOr(const std::vector<int>& values, std::size_t index, int fallback) {
  return index < values.size() && values[index] > 0 ? values[index] : fallback;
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
  // The loop includes line.size(), so the wildcard can also take everything up to the end, or
  // nothing at all. Each start tries the rest of the pattern, which may hold further wildcards.
  for (std::size_t start = wild; start <= line.size(); ++start) {
    if (lineMatches(rest, line.substr(start))) {
      return true;
    }
  }
  return false;
}

// Each piece keeps its line feed, so a last line that lacks one differs from a line that has it.
// The views point into the caller's text, which must outlive them.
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
    // Where char is signed, a byte above 127 would be negative and print as more than two hex
    // digits.
    const auto code = static_cast<unsigned char>(c);
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\\') {
      // A backslash is doubled so that a literal "\n" in the text cannot be mistaken for a line
      // feed.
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

std::ostream& operator<<(std::ostream& out, const CursorPosition& position) {
  return out << "(row " << position.row << ", column " << position.column << ")";
}

std::string Screen::row(int number) const {
  // at() throws for a row outside 1 to 25.
  const std::string& text = rows.at(static_cast<std::size_t>(number - 1));
  // For an all-blank row the search returns npos, and npos + 1 wraps to 0, which gives the empty
  // text.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string Screen::dump() const {
  std::ostringstream out;
  out << "screen, cursor (row " << cursorRow << ", column " << cursorColumn << "), bells " << bells
      << ":\n";
  for (int number = 1; number <= kScreenRows; ++number) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d|", number);
    out << label << row(number) << "\n";
  }
  return out.str();
}

// Adds empty rows as needed. A later call that adds rows can invalidate the returned reference.
std::string& ConsoleRenderer::rowAt(int row) {
  if (rows_.size() <= static_cast<std::size_t>(row)) {
    rows_.resize(static_cast<std::size_t>(row) + 1);
  }
  return rows_[static_cast<std::size_t>(row)];
}

// After the 80th character column_ is 80, a wrap still waiting; for placement and display the
// cursor then stands in the last column, 79.
int ConsoleRenderer::column() const {
  return std::min(column_, kScreenColumns - 1);
}

void ConsoleRenderer::lineFeed() {
  ++row_;
  column_ = 0;
  // The screen moves down only when the cursor leaves its bottom row: with top_ at 0, row 25 makes
  // it 1. Rows that scroll off stay in rows_ for pages().
  top_ = std::max(top_, row_ - (kScreenRows - 1));
}

void ConsoleRenderer::print(char c) {
  // The wrap happens before the next character is written, so a line of exactly 80 characters
  // leaves the row below untouched.
  if (column_ >= kScreenColumns) {
    lineFeed();
  }
  std::string& line = rowAt(row_);
  if (static_cast<int>(line.size()) <= column_) {
    line.resize(static_cast<std::size_t>(column_) + 1, kUnwritten);
  }
  line[static_cast<std::size_t>(column_)] = c;
  ++column_;
}

// The screen is cleared: the page ends, and the next one begins with the screen's top row.
void ConsoleRenderer::clear() {
  finishedPages_ += pageText(rows_, pageBells_);
  finishedPages_ += kClearMarker;
  finishedPages_ += '\n';
  rows_.clear();
  pageBells_ = 0;
  // The cursor keeps its place on the screen: row 30 with top_ at 6 becomes row 24. The column
  // stays too, so going home takes a separate move.
  row_ -= top_;
  top_ = 0;
}

// Within the page, the cursor staying on the screen.
void ConsoleRenderer::moveTo(int row, int column) {
  // Clamping to the visible rows means that placement never scrolls; clamping the column also
  // cancels a waiting wrap.
  row_ = std::clamp(row, top_, top_ + kScreenRows - 1);
  column_ = std::clamp(column, 0, kScreenColumns - 1);
}

// Counted from the screen's top left corner, from 0.
void ConsoleRenderer::moveToScreen(int row, int column) {
  moveTo(top_ + row, column);
}

void ConsoleRenderer::eraseInRow(int row, std::size_t from, std::size_t to) {
  std::string& line = rowAt(row);
  // The end is exclusive and npos means the whole rest; cells beyond the stored line are unwritten
  // already.
  for (std::size_t i = from; i < std::min(to, line.size()); ++i) {
    line[i] = kUnwritten;
  }
}

void ConsoleRenderer::control(std::string_view text, char final) {
  if (!text.empty() && (text[0] == '?' || text[0] == '>' || text[0] == '=')) {
    return;  // private modes (cursor visibility, keypad) show nothing
  }
  const std::vector<int> values = parameters(text);
  const int first = values[0];
  switch (final) {
    case 'H':
    case 'f':
      moveToScreen(parameterOr(values, 0, 1) - 1, parameterOr(values, 1, 1) - 1);
      break;
    case 'A':
      moveTo(row_ - parameterOr(values, 0, 1), column());
      break;
    case 'B':
      moveTo(row_ + parameterOr(values, 0, 1), column());
      break;
    case 'C':
      moveTo(row_, column() + parameterOr(values, 0, 1));
      break;
    case 'D':
      moveTo(row_, column() - parameterOr(values, 0, 1));
      break;
    case 'G':
      moveTo(row_, parameterOr(values, 0, 1) - 1);
      break;
    case 'd':
      moveToScreen(parameterOr(values, 0, 1) - 1, column());
      break;
    case 'J':
      // Erasing from the home position downward empties the whole screen, so it ends the page just
      // as "CSI 2J" does. A missing parameter is -1 and counts as 0 here.
      if (first == 2 || first == 3 || (first <= 0 && row_ == top_ && column_ == 0)) {
        clear();
      } else if (first <= 0) {
        eraseInRow(row_, static_cast<std::size_t>(column()), std::string::npos);
        // Rows below the cursor are dropped, not blanked, so they count as unwritten when the page
        // is turned into text.
        if (rows_.size() > static_cast<std::size_t>(row_) + 1) {
          rows_.resize(static_cast<std::size_t>(row_) + 1);
        }
      }
      break;
    case 'K':
      if (first <= 0) {
        eraseInRow(row_, static_cast<std::size_t>(column()), std::string::npos);
      } else if (first == 1) {
        // The cell under the cursor is erased too, hence the + 1 on the exclusive end.
        eraseInRow(row_, 0, static_cast<std::size_t>(column()) + 1);
      } else {
        eraseInRow(row_, 0, std::string::npos);
      }
      break;
    default:
      break;
  }
}

void ConsoleRenderer::feed(std::string_view piece) {
  pending_ += piece;
  // This view points into pending_, which must not change until the loop is done.
  const std::string_view bytes = pending_;
  std::size_t i = 0;
  std::size_t done = 0;  // the bytes before an escape sequence that has not ended yet
  while (i < bytes.size()) {
    done = i;
    const char c = bytes[i++];
    if (c == kEscape && i == bytes.size()) {
      break;
    }
    if (c == kEscape && bytes[i] == '[') {
      const std::size_t start = ++i;
      // A byte from 0x40 to 0x7e ends the sequence and names its action. If the piece runs out
      // first, the sequence stays in pending_: after "ab", ESC, "[2", a following "J" completes
      // the clear.
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7e)) {
        ++i;
      }
      if (i == bytes.size()) {
        break;
      }
      control(bytes.substr(start, i - start), bytes[i]);
      ++i;
    } else if (c == kEscape && bytes[i] == ']') {
      // An operating system command (a window title) runs to BEL or ESC backslash.
      while (i < bytes.size() && bytes[i] != '\a' && bytes[i] != kEscape) {
        ++i;
      }
      if (i == bytes.size()) {
        break;
      }
      i += bytes[i] == kEscape ? 2 : 1;
    } else if (c == kEscape) {
      if (bytes[i] == 'c') {
        clear();
        // clear() leaves the cursor where it was, but a reset also sends it home.
        moveToScreen(0, 0);
      }
      ++i;
    } else if (c == '\n') {
      lineFeed();
    } else if (c == '\r') {
      column_ = 0;
    } else if (c == '\a') {
      ++pageBells_;
      ++bells_;
    } else if (c == '\b') {
      column_ = std::max(0, column() - 1);
    } else if (c == '\t') {
      // To the next multiple of 8, at most the last column: 3 goes to 8, and 8 to 16. The cells
      // passed over stay unwritten.
      column_ = std::min(kScreenColumns - 1, (column_ / 8 + 1) * 8);
    } else if (static_cast<unsigned char>(c) >= 32 && c != '\x7f') {
      print(c);
    }
    done = i;
  }
  pending_.erase(0, std::min(done, pending_.size()));
}

// The current page is added without being ended, so more bytes can be fed afterwards.
std::string ConsoleRenderer::pages() const {
  return finishedPages_ + pageText(rows_, pageBells_);
}

Screen ConsoleRenderer::view() const {
  Screen screen;
  for (int row = 0; row < kScreenRows; ++row) {
    const auto index = static_cast<std::size_t>(top_ + row);
    if (index < rows_.size()) {
      std::string line = rows_[index].substr(0, kScreenColumns);
      std::replace(line.begin(), line.end(), kUnwritten, ' ');
      // Only the start of the blank row is replaced, so each row stays 80 characters wide.
      screen.rows[static_cast<std::size_t>(row)].replace(0, line.size(), line);
    }
  }
  screen.cursorRow = row_ - top_ + 1;
  screen.cursorColumn = column() + 1;
  screen.bells = bells_;
  return screen;
}

std::string renderConsole(std::string_view bytes) {
  ConsoleRenderer renderer;
  renderer.feed(bytes);
  return renderer.pages();
}

Screen screenOf(std::string_view transcript) {
  ConsoleRenderer renderer;
  renderer.feed(transcript);
  return renderer.view();
}

std::string firstConsoleDifference(std::string_view expected, std::string_view rendered) {
  const std::vector<std::string_view> patterns = splitLines(expected);
  const std::vector<std::string_view> lines = splitLines(rendered);
  std::size_t at = 0;
  for (std::string_view pattern : patterns) {
    if (withoutLineFeed(pattern) == kBlankLines) {
      // Takes every blank line there is, so an expected empty line directly after this marker
      // finds none left to match.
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
  // The line feeds stay on the lines here, so "b\r\n" against "b\n" is reported with both endings
  // visible.
  const std::vector<std::string_view> want = splitLines(expected);
  const std::vector<std::string_view> got = splitLines(actual);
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

}  // namespace drillpdif::test
