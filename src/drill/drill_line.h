// Lines of the drill file, read as bytes and streamed in large blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace drillpdif {

// One read of the drill file; memory stays at one block plus the longest line.
inline constexpr std::size_t kDrillBlockSize = std::size_t{1} << 20;

struct DrillReader {
  platform::FileHandle file;
  std::string_view memory;  // the source when no file is attached (tests, fuzzing), not yet seen
  std::unique_ptr<char[]> block;
  const char* window = nullptr;  // the current block: into `block`, or into the memory text
  std::size_t next = 0;
  std::size_t filled = 0;
  std::size_t blockSize = kDrillBlockSize;
  bool sourceDone = false;
  std::string line;
};

// Reads the open file in blocks of kDrillBlockSize; the caller closes the file.
DrillReader drillReaderForFile(platform::FileHandle file);
// Serves text in blocks of blockSize, so that tests can put a block boundary anywhere. The text
// must outlive the reader.
DrillReader drillReaderForText(std::string_view text, std::size_t blockSize = kDrillBlockSize);

// The end-of-file test: true when no byte is left or the next one is 26 (Ctrl-Z). NUL bytes
// count as absent. Nothing after a 26 is ever taken.
bool drillAtEnd(DrillReader& reader);
// The next line without its terminator (CR, LF or CR LF), NUL bytes dropped; a 26 ends it
// without being taken. The view is into the block or into reader.line, valid until the next
// call; nothing is allocated per line. Raises what reading the file raises.
std::string_view readDrillLine(DrillReader& reader);

}  // namespace drillpdif
