#include "drill/drill_line.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace drillpdif {
namespace {

// Makes a byte available at reader.next unless the source is exhausted.
bool fillBlock(DrillReader& reader) {
  while (reader.next == reader.filled && !reader.sourceDone) {
    reader.next = 0;
    char* block = reader.block.get();
    if (reader.memory.data() == nullptr) {
      reader.filled = platform::readFile(reader.file, block, reader.blockSize);
      reader.sourceDone = reader.filled == 0;
    } else {
      reader.filled = std::min(reader.blockSize, reader.memory.size());
      std::memcpy(block, reader.memory.data(), reader.filled);
      reader.memory.remove_prefix(reader.filled);
      reader.sourceDone = reader.memory.empty();
    }
    std::memset(block + reader.filled, 0, kDrillLinePadding);  // the padding after the bytes read
  }
  return reader.next < reader.filled;
}

bool isStopByte(char c) {
  return c == '\r' || c == '\n' || c == '\0' || c == kEndOfFileByte;
}

// How far a line runs in the block: its first stop byte (or the block's end), and the first mark
// byte before that. A mark that is itself a stop byte is never found, so kNoMark asks for none.
constexpr char kNoMark = '\0';

struct LineScan {
  const char* stop = nullptr;
  const char* mark = nullptr;
};

// One byte of the scan: true when it stops the line.
bool scanByte(const char* at, char mark, LineScan& scan) {
  if (isStopByte(*at)) {
    scan.stop = at;
    return true;
  }
  if (*at == mark && scan.mark == nullptr) {
    scan.mark = at;
  }
  return false;
}

// Every stop byte is below 32: a word is passed over at once unless it holds a control byte
// (or a byte close to the mark, in the word xor the mark); the flags may also mark a few others.
std::uint64_t controlByteFlags(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  return (word - kOnes * 32) & ~word & kHighBits;
}

// Eight bytes at a time, then byte by byte: the portable scan, and the tail of the block.
void scanWords(const char* at, const char* end, char mark, LineScan& scan) {
  const std::uint64_t markWord = 0x0101010101010101ULL * static_cast<unsigned char>(mark);
  while (end - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if ((controlByteFlags(word) | controlByteFlags(word ^ markWord)) != 0) {
      for (const char* wordEnd = at + 8; at != wordEnd; ++at) {
        if (scanByte(at, mark, scan)) {
          return;
        }
      }
    } else {
      at += 8;
    }
  }
  for (; at != end; ++at) {
    if (scanByte(at, mark, scan)) {
      return;
    }
  }
  scan.stop = end;
}

#ifdef __SSE2__
// Sixteen bytes at a time while they lie before end: true when the stop byte was found; at is
// left on the first byte not looked at. Every stop byte is 26 or below: the bytes up to 26 are
// flagged at once, and the few that belong to the line (a tab) are passed over.
[[gnu::always_inline]] inline bool scanGroups(const char*& at, const char* end, char mark,
                                              LineScan& scan) {
  const __m128i highestStop = _mm_set1_epi8(kEndOfFileByte);
  const __m128i marks = _mm_set1_epi8(mark);
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    auto low = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highestStop), bytes)));
    while (low != 0 && !isStopByte(at[std::countr_zero(low)])) {
      low &= low - 1;
    }
    auto markBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, marks)));
    if (low != 0) {
      markBits &= (1u << std::countr_zero(low)) - 1;  // only the marks before the stop
    }
    if (markBits != 0 && scan.mark == nullptr) {
      scan.mark = at + std::countr_zero(markBits);
    }
    if (low != 0) {
      scan.stop = at + std::countr_zero(low);
      return true;
    }
  }
  return false;
}
#endif

// The scan of every line of both passes; it and the steps around it are inlined into each reader
// of lines, so that a line costs no calls.
[[gnu::always_inline]] inline LineScan scanLine(const char* begin, const char* end, char mark) {
  LineScan scan;
  const char* at = begin;
#ifdef __SSE2__
  if (scanGroups(at, end, mark, scan)) {
    return scan;
  }
#endif
  scanWords(at, end, mark, scan);
  return scan;
}

// A line that lies whole in the block, with a terminator that the block decides, is handed out
// where it stands. Not one that runs to the block's end or holds a NUL, nor one that ends in a CR
// with the block's end or a NUL after it, where an LF may still follow.
[[gnu::always_inline]] inline bool takeLineInBlock(DrillReader& reader, char mark,
                                                   std::string_view& text, std::size_t& markAt) {
  const char* begin = reader.block.get() + reader.next;
  const char* end = reader.block.get() + reader.filled;
  const LineScan scan = scanLine(begin, end, mark);
  // The byte after the stop can be read even at the block's end: the padding follows.
  const char* stop = scan.stop;
  const char* after = stop + 1;
  if (*stop == '\r') {
    if (*after == '\n') {
      ++after;  // the usual CR LF
    } else if (after == end || *after == '\0') {
      return false;
    }
  } else if (stop == end || *stop == '\0') {
    return false;
  } else if (*stop == kEndOfFileByte) {
    after = stop;
  }
  // An end-of-file byte stays, so that drillAtEnd sees it.
  text = std::string_view(begin, static_cast<std::size_t>(stop - begin));
  markAt =
      scan.mark == nullptr ? std::string_view::npos : static_cast<std::size_t>(scan.mark - begin);
  reader.next = static_cast<std::size_t>(after - reader.block.get());
  return true;
}

// The next byte that is not NUL, without taking it; false at the end of the source.
bool peekByte(DrillReader& reader, char& byte) {
  while (fillBlock(reader)) {
    byte = reader.block[reader.next];
    if (byte != '\0') {
      return true;
    }
    ++reader.next;
  }
  return false;
}

// A CR LF is one terminator even when a block boundary or NUL bytes fall between the two.
void takeLineFeedAfterReturn(DrillReader& reader) {
  char byte = 0;
  if (peekByte(reader, byte) && byte == '\n') {
    ++reader.next;
  }
}

// Any other line is gathered in reader.line, block after block, without its NUL bytes.
std::string_view gatherDrillLine(DrillReader& reader) {
  reader.line.clear();
  while (fillBlock(reader)) {
    const char* begin = reader.block.get() + reader.next;
    const char* end = reader.block.get() + reader.filled;
    const char* stop = scanLine(begin, end, kNoMark).stop;
    reader.line.append(begin, stop);
    reader.next = static_cast<std::size_t>(stop - reader.block.get());
    if (stop == end) {
      continue;
    }
    const char byte = *stop;
    if (byte == '\0') {
      ++reader.next;
      continue;
    }
    if (byte == '\n') {
      ++reader.next;
    } else if (byte == '\r') {
      ++reader.next;
      takeLineFeedAfterReturn(reader);
    }
    break;  // an end-of-file byte stays, so that drillAtEnd sees it
  }
  const std::size_t size = reader.line.size();
  reader.line.append(kDrillLinePadding, '\0');
  return std::string_view(reader.line.data(), size);
}

// The work of skipDrillLine, inlined into the loop of skipDrillLines.
[[gnu::always_inline]] inline void takeDrillLine(DrillReader& reader) {
  std::string_view text;
  std::size_t markAt = 0;
  if (!takeLineInBlock(reader, kNoMark, text, markAt)) {
    gatherDrillLine(reader);
  }
}

DrillReader readerWithBlock(std::size_t blockSize) {
  DrillReader reader;
  reader.blockSize = blockSize;
  reader.block = std::make_unique_for_overwrite<char[]>(blockSize + kDrillLinePadding);
  std::memset(reader.block.get(), 0, kDrillLinePadding);  // the padding of the empty block
  return reader;
}

}  // namespace

DrillReader drillReaderForFile(platform::FileHandle file) {
  DrillReader reader = readerWithBlock(kDrillBlockSize);
  reader.file = file;
  return reader;
}

DrillReader drillReaderForText(std::string_view text, std::size_t blockSize) {
  // The block need not be larger than the text; an empty text still has a non-null view, which
  // marks the reader as one over text.
  const std::size_t size = std::max<std::size_t>(1, std::min(blockSize, text.size()));
  DrillReader reader = readerWithBlock(size);
  reader.memory = text.data() == nullptr ? std::string_view("") : text;
  return reader;
}

bool drillAtEndOfBlock(DrillReader& reader) {
  char byte = 0;
  return !peekByte(reader, byte) || byte == kEndOfFileByte;
}

std::string_view readDrillLine(DrillReader& reader, char mark, std::size_t& markAt) {
  std::string_view text;
  if (takeLineInBlock(reader, mark, text, markAt)) {
    return text;
  }
  text = gatherDrillLine(reader);
  markAt = text.find(mark);  // a gathered line holds no stop byte, so no stop byte is found
  return text;
}

std::string_view readDrillLine(DrillReader& reader) {
  std::size_t unused = 0;
  return readDrillLine(reader, kNoMark, unused);
}

std::size_t readDrillLines(DrillReader& reader, char first, char mark,
                           std::span<MarkedLine> lines) {
  if (lines.empty() || drillAtEnd(reader) || drillLineStart(reader) != first) {
    return 0;
  }
  if (!takeLineInBlock(reader, mark, lines[0].text, lines[0].markAt)) {
    lines[0].text = gatherDrillLine(reader);
    lines[0].markAt = lines[0].text.find(mark);
    return 1;
  }
  // Then only lines that lie whole in the block, so that no read moves it under those before.
  std::size_t count = 1;
  while (count < lines.size() && reader.next < reader.filled &&
         reader.block[reader.next] == first &&
         takeLineInBlock(reader, mark, lines[count].text, lines[count].markAt)) {
    ++count;
  }
  return count;
}

void skipDrillLine(DrillReader& reader) {
  takeDrillLine(reader);
}

std::size_t skipDrillLines(DrillReader& reader, char counted, char until) {
  // One loop for a run of lines: most of a drill file is hole lines between a few tool lines.
  std::size_t count = 0;
  while (!drillAtEnd(reader) && drillLineStart(reader) != until) {
    count += drillLineStart(reader) == counted ? 1 : 0;
    takeDrillLine(reader);
  }
  return count;
}

}  // namespace drillpdif
