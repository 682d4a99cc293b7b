// The text console: 80 columns by 25 rows, drawn with VT100/ANSI sequences.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace drillpdif::platform {

// Output is buffered and written to the terminal at every read, key wait or flush, and when the
// buffer is large. Output that cannot be written (a closed terminal or pipe) is dropped.

// Clears the screen; the cursor goes to row 1, column 1.
void clearScreen();
// Rows and columns count from 1.
void placeCursor(int row, int column);
// Writes at the cursor; the console keeps the cursor column for the print zones: every byte from
// 32 up advances it, a carriage return or line feed sets it to 0, and it wraps from column 79 to 0.
void writeConsole(std::string_view text);
void consoleNewLine();
// The cursor column, counted from 0 (the leftmost column).
int consoleColumn();
void soundBell();

// Reads one line with the terminal's own line editing, without its terminator (a CR before the LF
// is dropped too; a last line without LF counts). When input is not a terminal the line is
// echoed with a new line. Raises InputPastEnd, located at the caller, when input has ended.
std::string readConsoleLine(std::source_location where = std::source_location::current());
// Takes one key if one is waiting, without waiting; on a terminal a key that sends an escape
// sequence (or a UTF-8 character) counts as one key and is consumed whole, from other input one
// byte is one key. Returns whether a key was taken. Raises InputPastEnd at its end.
bool pollKey(std::source_location where = std::source_location::current());
// Waits, without a time limit, for one key and takes it. Raises InputPastEnd when input has ended.
void waitForKey(std::source_location where = std::source_location::current());
// Takes every key that is already waiting; never raises.
void discardTypedKeys();
// About half a second, with the output flushed first.
void pauseBriefly();

// Whether console input or console output is not a terminal.
bool consoleRedirected();
// While quiet, console output is dropped (the column is still kept); error lines still go out.
void setConsoleQuiet(bool quiet);
// One line on standard error, after what the console has buffered.
void writeErrorLine(std::string_view text);
// Writes out what is buffered; every read flushes first.
void flushConsole();
// Puts the terminal modes back as the program found them (idempotent); also done at exit and on
// SIGINT, SIGTERM, SIGHUP and SIGQUIT, which then end the program as they would have. On SIGTSTP
// (Ctrl-Z) they are put back before the program stops, and on SIGCONT (fg) a read or key wait in
// progress takes its own modes again and goes on.
void restoreConsole();

}  // namespace drillpdif::platform
