/*
 * Works out from two small PDIF texts how the file grows with each further unit, writes the drill
 * files for such runs, and checks a large PDIF file against that pattern. repetitionOf supplies
 * the head, unit and tail; isRepetition compares the start of the file in memory with its time
 * stamp masked, then streams the rest through FileComparison. The time stamp line has to lie in
 * the head, because units and tail are compared as raw bytes.
 */
#include "pdif_growth.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <vector>

#include "file_contents.h"

namespace drillpdif::test {
namespace fs = std::filesystem;

std::optional<Repetition> repetitionOf(const std::string& once, const std::string& twice) {
  if (twice.size() < once.size()) {
    return std::nullopt;
  }
  const std::size_t unitSize = twice.size() - once.size();
  // The head holds the time stamp line, which the comparison allows to differ.
  const std::size_t timeStamp = once.find(kTimeStampLine);
  if (timeStamp == std::string::npos) {
    return std::nullopt;
  }
  // Tries each place where the first unit could end, from the earliest that leaves room for a
  // whole unit and the full time stamp line. Time stamp aside, "HUT" and "HUUT" give a unit size
  // of 1: end 1 fails, as "U" is not "H", and end 2 gives head "HU", unit "U" and tail "T".
  for (std::size_t end = std::max(unitSize, timeStamp + kTimeStampLine.size()); end <= once.size();
       ++end) {
    const std::string_view unit = std::string_view(once).substr(end - unitSize, unitSize);
    if (twice.compare(0, end, once, 0, end) == 0 &&
        twice.compare(end, unitSize, unit.data(), unitSize) == 0 &&
        twice.compare(end + unitSize, std::string::npos, once, end) == 0) {
      return Repetition{once.substr(0, end), std::string(unit), once.substr(end)};
    }
  }
  return std::nullopt;
}

void writeRepeatedDrillFile(const fs::path& path, std::string_view holeLine, std::int64_t holes,
                            std::string_view lastLine) {
  constexpr int kBlockLines = 65536;
  std::ofstream out(path, std::ios::binary);
  std::string block;
  for (int line = 0; line < kBlockLines; ++line) {
    block += holeLine;
  }
  // 8,000,000 holes go out as 122 blocks and 4,608 single lines; with zero holes only the last
  // line is written.
  std::int64_t left = holes;
  for (; left >= kBlockLines; left -= kBlockLines) {
    out << block;
  }
  for (; left > 0; --left) {
    out << holeLine;
  }
  out << lastLine;
}

namespace {

// Reads a file in large blocks and compares it with expected pieces in order.
class FileComparison {
 public:
  FileComparison(const fs::path& path, Extent extent)
      : in_(path, std::ios::binary), extent_(extent) {}

  void skip(std::size_t count) {
    while (count > 0 && fill()) {
      const std::size_t taken = std::min(count, filled_ - next_);
      next_ += taken;
      count -= taken;
      offset_ += taken;
    }
  }
  // False at the first byte that differs and at the end of the file, and from then on.
  bool expect(std::string_view piece) {
    while (!piece.empty() && difference_ == 0 && !cutShort_) {
      if (!fill()) {
        // With Prefix the end of the file stops the comparison but leaves difference_ at 0, so it
        // does not count as a mismatch.
        cutShort_ = true;
        if (extent_ == Extent::Whole) {
          difference_ = offset_ + 1;
        }
        return false;
      }
      const std::size_t length = std::min(piece.size(), filled_ - next_);
      const auto [ours, theirs] =
          std::mismatch(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(length),
                        buffer_.begin() + static_cast<std::ptrdiff_t>(next_));
      if (ours != piece.begin() + static_cast<std::ptrdiff_t>(length)) {
        difference_ = offset_ + static_cast<std::size_t>(ours - piece.begin()) + 1;
        break;
      }
      next_ += length;
      offset_ += length;
      piece.remove_prefix(length);
    }
    return difference_ == 0 && !cutShort_;
  }
  bool atEnd() { return !fill(); }
  // 0 when everything matched; otherwise the offset of the first difference, plus 1.
  std::size_t difference() const { return difference_; }
  std::size_t offset() const { return offset_; }

 private:
  // Makes sure an unread byte is in the buffer, reading the next block only once the last is used
  // up; false means the end of the file.
  bool fill() {
    if (next_ < filled_) {
      return true;
    }
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    filled_ = static_cast<std::size_t>(in_.gcount());
    next_ = 0;
    return filled_ > 0;
  }

  std::ifstream in_;
  Extent extent_;
  bool cutShort_ = false;
  std::vector<char> buffer_ = std::vector<char>(std::size_t{1} << 20);
  std::size_t filled_ = 0;
  std::size_t next_ = 0;
  std::size_t offset_ = 0;
  std::size_t difference_ = 0;
};

}  // namespace

testing::AssertionResult isRepetition(const fs::path& path, const Repetition& expected,
                                      std::int64_t more, Extent extent) {
  // The head has to fit in these 64 KiB, since it is compared within this one read.
  std::string start(std::size_t{1} << 16, '\0');
  {
    std::ifstream in(path, std::ios::binary);
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
  }
  const std::string maskedStart = withoutTimeStamp(start);
  if (maskedStart.compare(0, expected.head.size(), expected.head) != 0) {
    const bool cutShort = extent == Extent::Prefix && maskedStart.size() < expected.head.size() &&
                          expected.head.starts_with(maskedStart);
    if (cutShort) {
      return testing::AssertionSuccess() << "cut short in the head";
    }
    return testing::AssertionFailure() << "the head differs from the smaller files' head";
  }
  FileComparison file(path, extent);
  // The head's length is that of masked text, so the change in length from masking is added back:
  // if masking drops 10 bytes, a head of 500 covers 510 bytes of the file.
  file.skip(expected.head.size() + (start.size() - maskedStart.size()));
  for (std::int64_t unit = 0; unit < more && file.expect(expected.unit); ++unit) {
  }
  // After a mismatch or an early end this call changes nothing, so the first difference is the one
  // reported.
  file.expect(expected.tail);
  if (file.difference() != 0) {
    return testing::AssertionFailure() << "first difference at byte " << file.difference() - 1;
  }
  if (!file.atEnd()) {
    return testing::AssertionFailure() << "more bytes follow the tail at byte " << file.offset();
  }
  return testing::AssertionSuccess();
}

}  // namespace drillpdif::test
