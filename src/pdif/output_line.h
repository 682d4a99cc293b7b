// Output lines built from items, each ending in a zone advance, a join or a line end: the PDIF
// file (CR LF, no line width) and the console (80 columns).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace drillpdif {

enum class ItemEnd { ZoneAdvance, Join, LineEnd };

inline constexpr int kPrintZoneWidth = 14;
inline constexpr int kConsoleWidth = 80;

// The hole records run to millions of short lines: they go out through one large buffer.
inline constexpr std::size_t kPdifBufferSize = std::size_t{1} << 18;
// The most that one reservePdifBytes may ask for.
inline constexpr std::size_t kPdifReserveLimit = 4096;
static_assert(kPdifReserveLimit <= kPdifBufferSize);

// The PDIF output: a large buffer over the output file, or over a string for tests.
struct PdifOutput {
  platform::FileHandle file;
  std::string* memory = nullptr;
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  int column = 0;  // printable characters since the last carriage return
};

void attachPdifFile(PdifOutput& out, platform::FileHandle file);
void attachPdifMemory(PdifOutput& out, std::string& memory);
// The text as it is, then: a zone advance (1 to 14 blanks, always), nothing, or CR LF. Raises
// what writing the file raises.
void writeItem(PdifOutput& out, std::string_view text, ItemEnd end);
// The pieces joined, then a line end: one record without building it first.
void writeLine(PdifOutput& out, std::initializer_list<std::string_view> pieces);
// Writes out what is buffered; raises what writing the file raises.
void flushPdifOutput(PdifOutput& out);
// Room for size bytes (at most kPdifReserveLimit) at the end of the buffer, written out first
// when they do not fit. The caller fills what it needs of the room and hands the end of it to
// commitPdifLines; nothing else writes in between.
inline char* reservePdifBytes(PdifOutput& out, std::size_t size) {
  if (size > kPdifBufferSize - out.used) {
    flushPdifOutput(out);
  }
  return out.buffer.get() + out.used;
}
// Keeps the bytes up to end, which finish a line: the column starts again.
inline void commitPdifLines(PdifOutput& out, const char* end) {
  out.used = static_cast<std::size_t>(end - out.buffer.get());
  out.column = 0;
}
// Writes out what is buffered and closes the file.
void closePdifOutput(PdifOutput& out);

// Console items: a text as it is, or a number as numberText and one blank. An item that would
// pass column 80 starts a new line first; a zone advance that leaves no room for a further zone
// ends the line instead.
void printItem(std::string_view text, ItemEnd end);
void printNumber(float value, ItemEnd end);

}  // namespace drillpdif
