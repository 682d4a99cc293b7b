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

}  // namespace

DrillReader::DrillReader(std::size_t blockSize)
    : block_(std::make_unique_for_overwrite<char[]>(blockSize + kDrillLinePadding)),
      blockSize_(blockSize) {
  std::memset(block_.get(), 0, kDrillLinePadding);  // the padding of the empty block
}

// Makes a byte available at next_ unless the source is exhausted.
bool DrillReader::fillBlock() {
  while (next_ == filled_ && !sourceDone_) {
    next_ = 0;
    char* block = block_.get();
    if (memory_.data() == nullptr) {
      filled_ = platform::readFile(file_, block, blockSize_);
      sourceDone_ = filled_ == 0;
    } else {
      filled_ = std::min(blockSize_, memory_.size());
      std::memcpy(block, memory_.data(), filled_);
      memory_.remove_prefix(filled_);
      sourceDone_ = memory_.empty();
    }
    std::memset(block + filled_, 0, kDrillLinePadding);  // the padding after the bytes read
  }
  return next_ < filled_;
}

// A line that lies whole in the block, with a terminator that the block decides, is handed out
// where it stands. Not one that runs to the block's end or holds a NUL, nor one that ends in a CR
// with the block's end or a NUL after it, where an LF may still follow.
[[gnu::always_inline]] inline bool DrillReader::takeLineInBlock(char mark, PaddedLine& text,
                                                                std::size_t& markAt) {
  const char* begin = block_.get() + next_;
  const char* end = block_.get() + filled_;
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
  // An end-of-file byte stays, so that atEnd sees it.
  text = PaddedLine(std::string_view(begin, static_cast<std::size_t>(stop - begin)));
  markAt =
      scan.mark == nullptr ? std::string_view::npos : static_cast<std::size_t>(scan.mark - begin);
  next_ = static_cast<std::size_t>(after - block_.get());
  return true;
}

// The next byte that is not NUL, without taking it; false at the end of the source.
bool DrillReader::peekByte(char& byte) {
  while (fillBlock()) {
    byte = block_[next_];
    if (byte != '\0') {
      return true;
    }
    ++next_;
  }
  return false;
}

// A CR LF is one terminator even when a block boundary or NUL bytes fall between the two.
void DrillReader::takeLineFeedAfterReturn() {
  char byte = 0;
  if (peekByte(byte) && byte == '\n') {
    ++next_;
  }
}

// Any other line is gathered in line_, block after block, without its NUL bytes.
PaddedLine DrillReader::gatherLine() {
  line_.clear();
  while (fillBlock()) {
    const char* begin = block_.get() + next_;
    const char* end = block_.get() + filled_;
    const char* stop = scanLine(begin, end, kNoMark).stop;
    line_.append(begin, stop);
    next_ = static_cast<std::size_t>(stop - block_.get());
    if (stop == end) {
      continue;
    }
    const char byte = *stop;
    if (byte == '\0') {
      ++next_;
      continue;
    }
    if (byte == '\n') {
      ++next_;
    } else if (byte == '\r') {
      ++next_;
      takeLineFeedAfterReturn();
    }
    break;  // an end-of-file byte stays, so that atEnd sees it
  }
  const std::size_t size = line_.size();
  line_.append(kDrillLinePadding, '\0');
  return PaddedLine(std::string_view(line_.data(), size));
}

// The work of skipDrillLine, inlined into the loop of skipDrillLines.
[[gnu::always_inline]] inline void DrillReader::takeLine() {
  PaddedLine text;
  std::size_t markAt = 0;
  if (!takeLineInBlock(kNoMark, text, markAt)) {
    gatherLine();
  }
}

DrillReader drillReaderForFile(platform::FileHandle file) {
  DrillReader reader(kDrillBlockSize);
  reader.file_ = file;
  return reader;
}

DrillReader drillReaderForText(std::string_view text, std::size_t blockSize) {
  // The block need not be larger than the text; an empty text still has a non-null view, which
  // marks the reader as one over text.
  const std::size_t size = std::max<std::size_t>(1, std::min(blockSize, text.size()));
  DrillReader reader(size);
  reader.memory_ = text.data() == nullptr ? std::string_view("") : text;
  return reader;
}

bool DrillReader::atEndOfBlock() {
  char byte = 0;
  return !peekByte(byte) || byte == kEndOfFileByte;
}

PaddedLine DrillReader::readDrillLine(char mark, std::size_t& markAt) {
  ++linesTaken_;
  PaddedLine text;
  if (takeLineInBlock(mark, text, markAt)) {
    return text;
  }
  text = gatherLine();
  markAt = text.text().find(mark);  // a gathered line holds no stop byte, so no stop byte is found
  return text;
}

PaddedLine DrillReader::readDrillLine() {
  std::size_t unused = 0;
  return readDrillLine(kNoMark, unused);
}

std::size_t DrillReader::readDrillLines(char first, char mark, std::span<MarkedLine> lines) {
  if (lines.empty() || atEnd() || lineStart() != first) {
    return 0;
  }
  if (!takeLineInBlock(mark, lines[0].text, lines[0].markAt)) {
    lines[0].text = gatherLine();
    lines[0].markAt = lines[0].text.text().find(mark);
    ++linesTaken_;
    return 1;
  }
  // Then only lines that lie whole in the block, so that no read moves it under those before.
  std::size_t count = 1;
  while (count < lines.size() && next_ < filled_ && block_[next_] == first &&
         takeLineInBlock(mark, lines[count].text, lines[count].markAt)) {
    ++count;
  }
  linesTaken_ += count;
  return count;
}

void DrillReader::skipDrillLine() {
  ++linesTaken_;
  takeLine();
}

#ifdef __SSE2__
// The shape of a line of at most 16 bytes, taken over the 16 bytes from its start: the bytes
// other than digits where they stand, and 0xFF where a 0 follows one of them, zero elsewhere;
// none when a "G" stands there. The bytes past the line (its line end, the next line, padding)
// only make two shapes differ where the lines alone would not, which costs a look, never a
// line missed.
[[gnu::always_inline]] inline bool lineShape(PaddedLine line, __m128i& shape) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.text().data()));
  const __m128i offsets = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets);
  const __m128i zeroAfter =
      _mm_andnot_si128(_mm_slli_si128(digits, 1), _mm_cmpeq_epi8(offsets, _mm_setzero_si128()));
  shape = _mm_or_si128(_mm_andnot_si128(digits, bytes), zeroAfter);
  return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('G'))) == 0;
}
#endif

std::size_t DrillReader::takeDrillLines(char first, void (*see)(void* context, PaddedLine line),
                                        void* context) {
  std::size_t count = 0;
#ifdef __SSE2__
  __m128i lastShape = _mm_setzero_si128();
  std::size_t lastSize = 0;  // no line has the empty shape: the first byte is no digit
  // Whether the line's shape is that of the line before; keeps it for the next.
  const auto repeatsShape = [&](PaddedLine line) {
    __m128i shape;
    if (line.size() > 16 || !lineShape(line, shape)) {
      lastSize = 0;
      return false;
    }
    const bool same =
        line.size() == lastSize && _mm_movemask_epi8(_mm_cmpeq_epi8(shape, lastShape)) == 0xFFFF;
    lastShape = shape;
    lastSize = line.size();
    return same;
  };
#endif
  while (!atEnd() && lineStart() == first) {
    ++count;
    ++linesTaken_;
#ifdef __SSE2__
    // The usual short line, ended by CR LF or LF within the 16 bytes from its start (or by a CR
    // at the 16th and the LF after it), is taken from one load; any other goes the general way.
    if (filled_ - next_ >= 16) {
      const char* begin = block_.get() + next_;
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
      const __m128i highestStop = _mm_set1_epi8(kEndOfFileByte);
      const auto low = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highestStop), bytes)));
      if (low != 0) {
        const auto size = static_cast<std::size_t>(std::countr_zero(low));
        const char stop = begin[size];
        const bool lineFeed = stop == '\n';
        if (lineFeed || (stop == '\r' && size + 1 < filled_ - next_ && begin[size + 1] == '\n')) {
          next_ += size + (lineFeed ? 1 : 2);
          const PaddedLine line(std::string_view(begin, size));
          if (!repeatsShape(line)) {
            see(context, line);
          }
          continue;
        }
      }
    }
#endif
    PaddedLine line;
    std::size_t markAt = 0;
    if (!takeLineInBlock(kNoMark, line, markAt)) {
      line = gatherLine();
    }
#ifdef __SSE2__
    if (repeatsShape(line)) {
      continue;
    }
#endif
    see(context, line);
  }
  return count;
}

std::size_t DrillReader::skipDrillLines(char counted, char until) {
  // One loop for a run of lines: most of a drill file is hole lines between a few tool lines.
  std::size_t count = 0;
  while (!atEnd() && lineStart() != until) {
    count += lineStart() == counted ? 1 : 0;
    ++linesTaken_;
    takeLine();
  }
  return count;
}

}  // namespace drillpdif
