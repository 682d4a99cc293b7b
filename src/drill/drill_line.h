// Lines of the drill file, read as bytes and streamed in large blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace drillpdif {

// One read of the drill file; memory stays at one block plus the longest line. A block that
// stays in the processor's cache from the read to the scan costs less than fewer, larger reads.
inline constexpr std::size_t kDrillBlockSize = std::size_t{1} << 16;
// Every line handed out is followed by at least this many readable bytes, so that a short piece
// of it can be copied as one fixed-size block.
inline constexpr std::size_t kDrillLinePadding = 16;
inline constexpr char kEndOfFileByte = 26;  // Ctrl-Z: the file ends here, whatever follows

struct DrillReader {
  platform::FileHandle file;
  std::string_view memory;  // the source when no file is attached (tests, fuzzing), not yet seen
  std::unique_ptr<char[]> block;  // blockSize bytes, then kDrillLinePadding bytes of NUL
  std::size_t next = 0;
  std::size_t filled = 0;
  std::size_t blockSize = kDrillBlockSize;
  bool sourceDone = false;
  std::string line;  // a gathered line, then its padding
};

// Reads the open file in blocks of kDrillBlockSize; the caller closes the file.
DrillReader drillReaderForFile(platform::FileHandle file);
// Serves text in blocks of blockSize, so that tests can put a block boundary anywhere. The text
// must outlive the reader.
DrillReader drillReaderForText(std::string_view text, std::size_t blockSize = kDrillBlockSize);

// The end-of-file test at a block edge or a NUL byte; drillAtEnd calls it.
bool drillAtEndOfBlock(DrillReader& reader);

// The end-of-file test: true when no byte is left or the next one is 26 (Ctrl-Z). NUL bytes
// count as absent. Nothing after a 26 is ever taken.
inline bool drillAtEnd(DrillReader& reader) {
  if (reader.next < reader.filled) {
    const char byte = reader.block[reader.next];
    if (byte != '\0' && byte != kEndOfFileByte) {
      return false;  // the usual case, decided without a call
    }
  }
  return drillAtEndOfBlock(reader);
}

// The first byte of the next line (its terminator when the line is empty), without taking it.
// Only after drillAtEnd returned false, which has passed over the NUL bytes before it.
inline char drillLineStart(const DrillReader& reader) {
  return reader.block[reader.next];
}

// The next line without its terminator (CR, LF or CR LF), NUL bytes dropped; a 26 ends it
// without being taken. The view is into the block or into reader.line, valid until the next
// call; nothing is allocated per line. Raises what reading the file raises.
std::string_view readDrillLine(DrillReader& reader);
// The same, and where the first mark byte lies in the line (npos when there is none), found in
// the same pass over the line.
std::string_view readDrillLine(DrillReader& reader, char mark, std::size_t& markAt);
// A line and where its first mark byte lies (npos when there is none).
struct MarkedLine {
  std::string_view text;
  std::size_t markAt = std::string_view::npos;
};
// Reads a run of lines that begin with first (not NUL or 26), each as readDrillLine with mark
// would, up to lines.size() of them; returns how many, 0 at the end of the file or when the next
// line begins otherwise. The views stay valid until the next call that reads.
std::size_t readDrillLines(DrillReader& reader, char first, char mark, std::span<MarkedLine> lines);
// Takes the next line as readDrillLine would, without handing it out.
void skipDrillLine(DrillReader& reader);
// Takes the lines before the next one that begins with until, or all that are left, as
// skipDrillLine would; returns how many of them begin with counted.
std::size_t skipDrillLines(DrillReader& reader, char counted, char until);

}  // namespace drillpdif
