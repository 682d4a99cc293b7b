// Lines of the drill file, read as bytes and streamed in large blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace drillpdif {

struct DrillReader {
  platform::FileHandle file;
  std::string_view memory;  // the source when no file is attached (tests, fuzzing)
  std::unique_ptr<char[]> block;
  std::size_t next = 0;
  std::size_t filled = 0;
  bool sourceDone = false;
  std::string line;
};

DrillReader drillReaderForFile(platform::FileHandle file);
DrillReader drillReaderForText(std::string_view text);

// The end-of-file test: true when no byte is left or the next one is 26 (Ctrl-Z).
bool drillAtEnd(DrillReader& reader);
// The next line without its terminator (CR, LF or CR LF), NUL bytes dropped. Valid until the
// next call.
std::string_view readDrillLine(DrillReader& reader);

}  // namespace drillpdif
