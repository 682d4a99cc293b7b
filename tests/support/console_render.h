// What the console shows, rendered in-house from the bytes the program wrote: as the pages of a
// whole run compared with an expected transcript, and as the 80 x 25 screen a terminal would show
// at the end. libvterm renders only what a real pseudo-terminal receives (pty_terminal.h).
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace drillpdif::test {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// Rows and columns count from 1, as the console's cursor placement does.
struct CursorPosition {
  int row = 0;
  int column = 0;
  bool operator==(const CursorPosition&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CursorPosition& position);

// The terminal's screen: 25 rows of 80 characters, the cursor and the bells sounded so far.
struct Screen {
  std::vector<std::string> rows =
      std::vector<std::string>(kScreenRows, std::string(kScreenColumns, ' '));
  int cursorRow = 1;  // rows and columns count from 1
  int cursorColumn = 1;
  int bells = 0;

  // The row without its trailing blanks.
  std::string row(int number) const;
  CursorPosition cursor() const { return {cursorRow, cursorColumn}; }
  // Every row with its number, the cursor and the bell count, for failure messages.
  std::string dump() const;
};

// Plays console bytes, in as many pieces as they come, on an 80-column screen of unlimited
// height whose last 25 rows are the terminal's screen: a line feed on the bottom row moves the
// screen down, and the cursor is placed within it. The bytes played are those listed below.
class ConsoleRenderer {
 public:
  void feed(std::string_view bytes);
  // Every page so far, as renderConsole writes them.
  std::string pages() const;
  // What the terminal shows now.
  Screen view() const;

 private:
  void print(char c);
  void clear();
  void lineFeed();
  void moveTo(int row, int column);
  void moveToScreen(int row, int column);
  void control(std::string_view parameters, char final);
  void eraseInRow(int row, std::size_t from, std::size_t to);
  std::string& rowAt(int row);
  int column() const;

  std::string finishedPages_;
  std::vector<std::string> rows_;  // of this page; unwritten cells are NUL
  int top_ = 0;                    // the page row at the top of the screen
  int row_ = 0;                    // the cursor, from 0 on the page
  int column_ = 0;                 // 80 after the last column: the next character wraps
  int pageBells_ = 0;
  int bells_ = 0;
  std::string pending_;  // an escape sequence not yet complete
};

// The screen after the whole transcript, from an empty screen with the cursor at row 1.
Screen screenOf(std::string_view transcript);

// Plays the bytes on an 80-column screen of unlimited height and writes what it shows as text,
// one screen row per line (LF). The screen is one page from one clear to the next:
// - a clear (CSI 2J or 3J, CSI J with the cursor at the home position, ESC c) ends the page and
//   writes the line "=== clear screen ===" before the next one;
// - each bell (code 7) of a page writes the line "=== bell ===" right after that marker;
// - a row is written up to its last written cell, cells never written before it as blanks, and
//   blanks that the program wrote are kept; empty rows at the end of a page are left out.
// Cursor placement (CSI row;col H or f, CSI A B C D G d), CSI K and CSI J below the cursor, CR,
// LF (to column 1 of the next row, as a terminal shows it), BS and TAB are played; other
// sequences and control characters show nothing. A character written past column 80 wraps.
// Cursor placement counts from the top of the screen, the last 25 rows.
std::string renderConsole(std::string_view bytes);

// Compares a rendered console with an expected transcript, line by line. In the expected text,
// "{{any}}" inside a line matches any run of characters, and a line that is exactly
// "{{blank lines}}" matches every following rendered line that is empty or all blanks (none
// included). Returns the empty text when they match, otherwise the first difference: its line
// number in the rendered text and both lines.
std::string firstConsoleDifference(std::string_view expected, std::string_view rendered);

// Compares two files byte for byte; the empty text when equal, otherwise the first line (split
// at LF) that differs, by number, with both lines and their control characters spelled out.
std::string firstFileDifference(std::string_view expected, std::string_view actual);

// Bytes with control characters and bytes above 126 written as \r, \n, \x1b and so on.
std::string visible(std::string_view bytes);

}  // namespace drillpdif::test
