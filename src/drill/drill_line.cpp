#include "drill/drill_line.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace drillpdif {
namespace {

constexpr char kEndOfFileByte = 26;  // Ctrl-Z: the file ends here, whatever follows

// Makes a byte available at reader.next unless the source is exhausted.
bool fillBlock(DrillReader& reader) {
  while (reader.next == reader.filled && !reader.sourceDone) {
    reader.next = 0;
    if (reader.block) {
      reader.filled = platform::readFile(reader.file, reader.block.get(), reader.blockSize);
      reader.sourceDone = reader.filled == 0;
    } else {
      reader.window = reader.memory.data();
      reader.filled = std::min(reader.blockSize, reader.memory.size());
      reader.memory.remove_prefix(reader.filled);
      reader.sourceDone = reader.memory.empty();
    }
  }
  return reader.next < reader.filled;
}

bool isStopByte(char c) {
  return c == '\r' || c == '\n' || c == '\0' || c == kEndOfFileByte;
}

// Every stop byte is below 32, so eight bytes at a time are passed over unless one of them is
// a control character: ordinary drill text moves at word speed.
bool hasControlByte(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  return ((word - kOnes * 32) & ~word & kHighBits) != 0;
}

const char* findStopByte(const char* begin, const char* end) {
  const char* at = begin;
  while (at != end) {
    if (end - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      if (!hasControlByte(word)) {
        at += 8;
        continue;
      }
    }
    const char* chunkEnd = end - at >= 8 ? at + 8 : end;
    for (; at != chunkEnd; ++at) {
      if (isStopByte(*at)) {
        return at;
      }
    }
  }
  return end;
}

// The next byte that is not NUL, without taking it; false at the end of the source.
bool peekByte(DrillReader& reader, char& byte) {
  while (fillBlock(reader)) {
    byte = reader.window[reader.next];
    if (byte != '\0') {
      return true;
    }
    ++reader.next;
  }
  return false;
}

// A CR LF is one terminator even when a block boundary falls between the two.
void takeLineFeedAfterReturn(DrillReader& reader) {
  char byte = 0;
  if (peekByte(reader, byte) && byte == '\n') {
    ++reader.next;
  }
}

}  // namespace

DrillReader drillReaderForFile(platform::FileHandle file) {
  DrillReader reader;
  reader.file = file;
  reader.block = std::make_unique<char[]>(kDrillBlockSize);
  reader.window = reader.block.get();
  return reader;
}

DrillReader drillReaderForText(std::string_view text, std::size_t blockSize) {
  DrillReader reader;
  reader.memory = text;
  reader.blockSize = blockSize == 0 ? 1 : blockSize;
  return reader;
}

bool drillAtEnd(DrillReader& reader) {
  char byte = 0;
  return !peekByte(reader, byte) || byte == kEndOfFileByte;
}

std::string_view readDrillLine(DrillReader& reader) {
  reader.line.clear();
  while (fillBlock(reader)) {
    const char* begin = reader.window + reader.next;
    const char* stop = findStopByte(begin, reader.window + reader.filled);
    reader.line.append(begin, stop);
    reader.next = static_cast<std::size_t>(stop - reader.window);
    if (reader.next == reader.filled) {
      continue;
    }
    switch (*stop) {
      case '\0':
        ++reader.next;
        continue;
      case '\n':
        ++reader.next;
        break;
      case '\r':
        ++reader.next;
        takeLineFeedAfterReturn(reader);
        break;
      default:  // the end-of-file byte stays, so that drillAtEnd sees it
        break;
    }
    break;
  }
  return reader.line;
}

}  // namespace drillpdif
