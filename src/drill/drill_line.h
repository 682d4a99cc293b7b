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

class DrillReader;

// Reads the open file in blocks of kDrillBlockSize; the caller closes the file.
DrillReader drillReaderForFile(platform::FileHandle file);
// Serves text in blocks of blockSize, so that tests can put a block boundary anywhere. The text
// must outlive the reader.
DrillReader drillReaderForText(std::string_view text, std::size_t blockSize = kDrillBlockSize);

// A line of the drill file, or a piece of one, with at least kDrillLinePadding readable bytes
// from its start: a short piece can be copied as one fixed-size block. Only the reader makes
// one from bytes; pieces of one keep the promise.
class PaddedLine {
 public:
  // The empty line, over padding of its own.
  PaddedLine() = default;

  std::string_view text() const { return text_; }
  operator std::string_view() const { return text_; }  // NOLINT: read as the text it is
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char front() const { return text_.front(); }
  // The bytes from `from` on, at most count of them, as std::string_view::substr takes them.
  PaddedLine piece(std::size_t from, std::size_t count = std::string_view::npos) const {
    return PaddedLine(text_.substr(from, count));
  }
  void removePrefix(std::size_t count) { text_.remove_prefix(count); }
  // Bytes dropped at the end stay readable, so the promise still holds.
  void removeSuffix(std::size_t count) { text_.remove_suffix(count); }

 private:
  friend class DrillReader;
  static constexpr char kOwnPadding[kDrillLinePadding] = {};

  explicit PaddedLine(std::string_view text) : text_(text) {}

  std::string_view text_{kOwnPadding, 0};
};

// A line and where its first mark byte lies (npos when there is none).
struct MarkedLine {
  PaddedLine text;
  std::size_t markAt = std::string_view::npos;
};

// Reads the drill file, or a text, line by line in large blocks; memory stays at one block plus
// the longest line.
class DrillReader {
 public:
  // The end-of-file test: true when no byte is left or the next one is 26 (Ctrl-Z). NUL bytes
  // count as absent. Nothing after a 26 is ever taken.
  bool atEnd() {
    if (next_ < filled_) {
      const char byte = block_[next_];
      if (byte != '\0' && byte != kEndOfFileByte) {
        return false;  // the usual case, decided without a call
      }
    }
    return atEndOfBlock();
  }
  // The first byte of the next line (its terminator when the line is empty), without taking it.
  // Only after atEnd returned false, which has passed over the NUL bytes before it.
  char lineStart() const { return block_[next_]; }

  // The next line without its terminator (CR, LF or CR LF), NUL bytes dropped; a 26 ends it
  // without being taken. The line lies in the block or in a gathered copy, valid until the next
  // call; nothing is allocated per line. Raises what reading the file raises.
  PaddedLine readDrillLine();
  // The same, and where the first mark byte lies in the line (npos when there is none), found in
  // the same pass over the line.
  PaddedLine readDrillLine(char mark, std::size_t& markAt);
  // Reads a run of lines that begin with first (not NUL or 26), each as readDrillLine with mark
  // would, up to lines.size() of them; returns how many, 0 at the end of the file or when the
  // next line begins otherwise. The lines stay valid until the next call that reads.
  std::size_t readDrillLines(char first, char mark, std::span<MarkedLine> lines);
  // Takes the next line as readDrillLine would, without handing it out.
  void skipDrillLine();
  // Takes the lines before the next one that begins with until, or all that are left, as
  // skipDrillLine would; returns how many of them begin with counted.
  std::size_t skipDrillLines(char counted, char until);
  // Takes a run of lines that begin with first (not NUL or 26), as readDrillLine would, and hands
  // each to see(context, line), but for a line of at most 16 bytes that repeats the shape of the
  // line before it: the same length, the same bytes other than digits in the same places, the
  // same digits 0 or not right after them, and no "G". Returns how many lines it took.
  std::size_t takeDrillLines(char first, void (*see)(void* context, PaddedLine line),
                             void* context);

  // How many lines have been taken so far: the number of the line handed out last, counted from 1
  // (CR LF, LF and CR each end a line; so does the end of the file or a 26 after a last line
  // without an end). Within a run of readDrillLines, line i of n is lineNumber() - n + 1 + i; in
  // takeDrillLines' see, it is the number of the line seen.
  std::size_t lineNumber() const { return linesTaken_; }

  // The file read, not attached when the reader serves a text; the caller closes it.
  platform::FileHandle file() const { return file_; }

 private:
  friend DrillReader drillReaderForFile(platform::FileHandle file);
  friend DrillReader drillReaderForText(std::string_view text, std::size_t blockSize);

  explicit DrillReader(std::size_t blockSize);

  bool atEndOfBlock();
  bool fillBlock();
  bool peekByte(char& byte);
  void takeLineFeedAfterReturn();
  inline bool takeLineInBlock(char mark, PaddedLine& text, std::size_t& markAt);
  PaddedLine gatherLine();
  inline void takeLine();

  platform::FileHandle file_;
  std::string_view memory_;  // the source when no file is attached (tests, fuzzing), not yet seen
  std::unique_ptr<char[]> block_;  // blockSize_ bytes, then kDrillLinePadding bytes of NUL
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  std::size_t blockSize_ = kDrillBlockSize;
  bool sourceDone_ = false;
  std::size_t linesTaken_ = 0;
  std::string line_;  // a gathered line, then its padding
};

}  // namespace drillpdif
