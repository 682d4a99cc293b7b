#include "drill/drill_line.h"

#include <algorithm>
#include <bit>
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

// Every stop byte is below 32: a word is passed over at once unless it holds a control byte,
// and the lowest flagged byte is the first one below 32 (the flags above it may be false).
std::uint64_t controlByteFlags(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  return (word - kOnes * 32) & ~word & kHighBits;
}

const char* findStopByte(const char* begin, const char* end) {
  const char* at = begin;
  while (end - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    const std::uint64_t flags = controlByteFlags(word);
    if (flags == 0) {
      at += 8;
      continue;
    }
    const char* wordEnd = at + 8;
    if constexpr (std::endian::native == std::endian::little) {
      at += std::countr_zero(flags) / 8;  // the lowest bits hold the first byte
    }
    while (at != wordEnd && !isStopByte(*at)) {
      ++at;  // a tab or another control byte that belongs to the line
    }
    if (at != wordEnd) {
      return at;
    }
  }
  while (at != end && !isStopByte(*at)) {
    ++at;
  }
  return at;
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
  reader.block = std::make_unique_for_overwrite<char[]>(kDrillBlockSize);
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
  // A line that lies whole in the block is handed out where it stands; one that spans blocks or
  // holds a NUL is gathered in reader.line.
  reader.line.clear();
  bool gathered = false;
  while (fillBlock(reader)) {
    const char* begin = reader.window + reader.next;
    const char* end = reader.window + reader.filled;
    const char* stop = findStopByte(begin, end);
    reader.next = static_cast<std::size_t>(stop - reader.window);
    if (stop == end || *stop == '\0') {
      reader.line.append(begin, stop);
      gathered = true;
      reader.next += stop == end ? 0 : 1;
      continue;
    }
    std::string_view text(begin, static_cast<std::size_t>(stop - begin));
    if (gathered) {
      text = reader.line.append(text);
    }
    if (*stop == '\n') {
      ++reader.next;
    } else if (*stop == '\r') {
      ++reader.next;
      if (reader.next < reader.filled && reader.window[reader.next] == '\n') {
        ++reader.next;
      } else if (reader.next == reader.filled || reader.window[reader.next] == '\0') {
        // The LF may follow in the next block, which replaces this one: keep the line first.
        if (!gathered) {
          text = reader.line.assign(text);
        }
        takeLineFeedAfterReturn(reader);
      }
    }
    // An end-of-file byte stays, so that drillAtEnd sees it.
    return text;
  }
  return reader.line;
}

}  // namespace drillpdif
