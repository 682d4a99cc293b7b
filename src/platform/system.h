// The operating system's side of the platform layer: one implementation for each system
// (*_posix.cpp, *_win32.cpp), on which the shared files build what the platform headers offer.
// Only src/platform/ includes this header.
#pragma once

#include <cstddef>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/files.h"

namespace drillpdif::platform::os {

LocalTime readSystemClock();

// Console output as bytes: on a terminal or console as shown, elsewhere unchanged. Output that
// cannot be written is dropped.
void writeOutput(const char* data, std::size_t size);
// The same on standard error.
void writeErrorOutput(const char* data, std::size_t size);
bool inputIsTerminal();
bool outputIsTerminal();
// One line typed on the terminal with its own line editing and echo, without its line end (a CR
// before it stays); terminated tells whether a line end came. False at the end of input.
bool readTerminalLine(std::string& line, bool& terminated);
// Redirected input: whether a byte (or the end) is waiting, and one byte, read alone so that
// nothing past it is taken. False at the end of input.
bool inputWaiting();
bool readInputByte(unsigned char& byte);
// Keys on a terminal: a key that sends several bytes or events counts as one; console output is
// flushed once the terminal no longer echoes. Both raise InputPastEnd when input has ended.
bool pollTerminalKey(const std::source_location& where);
void waitForTerminalKey(const std::source_location& where);
void discardTerminalKeys();
// About half a second; with hideTypedKeys, keys typed on the terminal meanwhile are not echoed.
void sleepBriefly(bool hideTypedKeys);

// Files, named as the dialog accepted them; the fault hook has counted the operation already.
bool fileExists(std::string_view name, const std::source_location& where);
FileHandle openForReading(std::string_view name, const std::source_location& where);
FileHandle createForWriting(std::string_view name, const std::source_location& where);
bool sameFile(FileHandle file, std::string_view name, const std::source_location& where);
std::size_t readFile(FileHandle file, char* buffer, std::size_t capacity,
                     const std::source_location& where);
void writeFile(FileHandle file, const char* data, std::size_t size,
               const std::source_location& where);
void closeFile(FileHandle file, const std::source_location& where);
// Closes without looking at the outcome, for a close that fails by the fault hook.
void releaseFile(FileHandle file);
void deleteFile(std::string_view name, const std::source_location& where);

}  // namespace drillpdif::platform::os
