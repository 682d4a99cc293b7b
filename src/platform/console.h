// The text console: 80 columns by 25 rows, drawn with VT100/ANSI sequences.
#pragma once

#include <string>
#include <string_view>

namespace drillpdif::platform {

// Clears the screen; the cursor goes to row 1, column 1.
void clearScreen();
// Rows and columns count from 1.
void placeCursor(int row, int column);
// Writes at the cursor; the console keeps the cursor column for the print zones.
void writeConsole(std::string_view text);
void consoleNewLine();
// The cursor column, counted from 0 (the leftmost column).
int consoleColumn();
void soundBell();

// Reads one line with the terminal's own line editing, without its terminator. When input is not
// a terminal the line is echoed with a new line. Raises InputPastEnd when input has ended.
std::string readConsoleLine();
// Takes one key if one is waiting, without waiting; a key that sends an escape sequence counts as
// one key and is consumed whole. Returns whether a key was taken. Raises InputPastEnd at its end.
bool pollKey();
// Waits, without a time limit, for one key and takes it. Raises InputPastEnd when input has ended.
void waitForKey();
// Takes every key that is already waiting.
void discardTypedKeys();
// About half a second, with the output flushed first.
void pauseBriefly();

// Whether console input or console output is not a terminal.
bool consoleRedirected();
// Writes out what is buffered; every read flushes first.
void flushConsole();
// Puts the terminal modes back as the program found them; also done on Ctrl-C, SIGTERM, SIGHUP.
void restoreConsole();

}  // namespace drillpdif::platform
