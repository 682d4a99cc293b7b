// What the console of a whole run shows, rendered from the bytes the program wrote to its
// redirected output, and compared with an expected transcript.
#pragma once

#include <string>
#include <string_view>

namespace drillpdif::runs {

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

}  // namespace drillpdif::runs
