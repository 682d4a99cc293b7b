// Output lines built from items, each ending in a zone advance, a join or a line end: the PDIF
// file (CR LF, no line width) and the console (80 columns).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace drillpdif {

enum class ItemEnd { ZoneAdvance, Join, LineEnd };

inline constexpr int kPrintZoneWidth = 14;
inline constexpr int kConsoleWidth = 80;

// The hole records run to millions of short lines: they go out through one large buffer.
inline constexpr std::size_t kPdifBufferSize = std::size_t{1} << 18;

// The hole records are millions of short lines of fixed texts with a point "x y" between each
// two: a piece goes into the buffer as one block of a fixed size, of which only its own bytes are
// kept, so that it costs a few moves and no call.
inline constexpr std::size_t kTextBlockSize = 64;
inline constexpr std::size_t kCoordinateBlockSize = 16;

// size bytes at data, which has at least kCoordinateBlockSize readable bytes from its start even
// when the coordinate is shorter.
struct CoordinateBlock {
  const char* data = nullptr;
  std::size_t size = 0;
};

// A coordinate of at most 8 bytes made in a register, its bytes as they lie in memory once
// stored: it goes into the buffer from the register, so that no load waits on the stores of the
// bytes one by one.
struct CoordinateWord {
  std::uint64_t bytes = 0;
  std::size_t size = 0;
};

// Sees every byte of the PDIF output, in order, as it leaves the buffer for the file.
struct PdifSink {
  void (*receive)(void* context, std::string_view bytes) = nullptr;
  void* context = nullptr;
};

// The PDIF output: a large buffer over the output file, or over a string for tests.
struct PdifOutput {
  platform::FileHandle file;
  std::string* memory = nullptr;
  PdifSink sink;            // set after attaching; attaching clears it
  bool toSinkOnly = false;  // no file and no string: the sink alone sees the bytes
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  int column = 0;  // printable characters since the last carriage return
};

void attachPdifFile(PdifOutput& out, platform::FileHandle file);
void attachPdifMemory(PdifOutput& out, std::string& memory);
// An output that writes nowhere: its bytes go to sink alone, for a reading of the records that
// leaves no file. Closing it closes nothing.
void attachPdifSinkOnly(PdifOutput& out, PdifSink sink);
// The text as it is, then: a zone advance (1 to 14 blanks, always), nothing, or CR LF. Raises
// what writing the file raises.
void writeItem(PdifOutput& out, std::string_view text, ItemEnd end);
// The pieces joined, then a line end: one record without building it first.
void writeLine(PdifOutput& out, std::initializer_list<std::string_view> pieces);
// Writes out what is buffered; raises what writing the file raises.
void flushPdifOutput(PdifOutput& out);
// The fixed texts of many records, made once and written many times by writeBlockRecords. Each
// text is also held in a block of kTextBlockSize bytes, so that it is copied whole.
class RecordTexts {
 public:
  static constexpr std::size_t kMostTexts = 3;
  // One to kMostTexts texts; the last one ends a line.
  void assign(std::span<const std::string> texts);

 private:
  template <typename Coordinate>
  friend void writeRecordBlocks(PdifOutput& out, const RecordTexts& texts, Coordinate x,
                                Coordinate y);
  friend void writeRecordsPiecewise(PdifOutput& out, const RecordTexts& texts, std::string_view x,
                                    std::string_view y);

  std::array<std::string, kMostTexts> texts_;
  std::array<std::array<char, kTextBlockSize>, kMostTexts> blocks_{};
  std::size_t count_ = 0;
  bool inBlocks_ = false;  // two or three texts, and every one fits its block
};

// writeBlockRecords for texts or coordinates longer than their blocks.
[[gnu::cold]] void writeRecordsPiecewise(PdifOutput& out, const RecordTexts& texts,
                                         std::string_view x, std::string_view y);
[[gnu::cold]] void writeRecordsPiecewise(PdifOutput& out, const RecordTexts& texts,
                                         CoordinateBlock x, CoordinateBlock y);
[[gnu::cold]] void writeRecordsPiecewise(PdifOutput& out, const RecordTexts& texts,
                                         CoordinateWord x, CoordinateWord y);

inline void copyCoordinate(char*& at, CoordinateBlock coordinate) {
  std::memcpy(at, coordinate.data, kCoordinateBlockSize);
  at += coordinate.size;
}
inline void copyCoordinate(char*& at, CoordinateWord coordinate) {
  std::memcpy(at, &coordinate.bytes, sizeof coordinate.bytes);
  at += coordinate.size;
}

// The work of writeBlockRecords for either kind of coordinate.
template <typename Coordinate>
[[gnu::always_inline]] inline void writeRecordBlocks(PdifOutput& out, const RecordTexts& texts,
                                                     Coordinate x, Coordinate y) {
  // What may be written as whole blocks: every text and every point.
  constexpr std::size_t kRoom = RecordTexts::kMostTexts * kTextBlockSize +
                                (RecordTexts::kMostTexts - 1) * (2 * kCoordinateBlockSize + 1);
  static_assert(kRoom <= kPdifBufferSize);
  if (!texts.inBlocks_ || x.size > kCoordinateBlockSize || y.size > kCoordinateBlockSize) {
    writeRecordsPiecewise(out, texts, x, y);
    return;
  }
  if (kRoom > kPdifBufferSize - out.used) {
    flushPdifOutput(out);  // the blocks may run past the bytes kept: the whole room has to fit
  }
  char* at = out.buffer.get() + out.used;
  const auto copyText = [&at, &texts](std::size_t index) {
    std::memcpy(at, texts.blocks_[index].data(), kTextBlockSize);
    at += texts.texts_[index].size();
  };
  const auto copyPoint = [&at, x, y] {
    copyCoordinate(at, x);
    *at++ = ' ';
    copyCoordinate(at, y);
  };
  copyText(0);
  copyPoint();
  copyText(1);
  if (texts.count_ == RecordTexts::kMostTexts) {
    copyPoint();
    copyText(2);
  }
  out.used = static_cast<std::size_t>(at - out.buffer.get());
  out.column = 0;
}

// The first text, then for each further text the point "x y" and that text; the column starts
// again. Raises what writing the file raises. Inline, with the buffer's bookkeeping, because it
// runs once per hole.
[[gnu::always_inline]] inline void writeBlockRecords(PdifOutput& out, const RecordTexts& texts,
                                                     CoordinateBlock x, CoordinateBlock y) {
  writeRecordBlocks(out, texts, x, y);
}
[[gnu::always_inline]] inline void writeBlockRecords(PdifOutput& out, const RecordTexts& texts,
                                                     CoordinateWord x, CoordinateWord y) {
  writeRecordBlocks(out, texts, x, y);
}
// Writes out what is buffered and closes the file.
void closePdifOutput(PdifOutput& out);

// Console items: a text as it is, or a number as numberText and one blank. An item that would
// pass column 80 starts a new line first; a zone advance that leaves no room for a further zone
// ends the line instead.
void printItem(std::string_view text, ItemEnd end);
void printNumber(float value, ItemEnd end);

}  // namespace drillpdif
