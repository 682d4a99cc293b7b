// The PDIF records read back as they are written: the lines of the bytes handed to a sink, and
// the numbers in them. The picture and the look at a file (--info) read the records this way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace drillpdif {

// A line longer than this is no record that the writer makes: it is passed over, not kept.
inline constexpr std::size_t kLongestRecord = std::size_t{1} << 16;

// The line being received, up to its line end.
struct RecordLines {
  std::string line;
  bool tooLong = false;
};

// Calls take(line, tooLong) for each line that bytes complete, without its CR LF; the piece
// after the last line end waits for the next bytes. A line longer than kLongestRecord comes as
// an empty text with tooLong set.
template <typename Take>
void takeRecordBytes(RecordLines& lines, std::string_view bytes, Take take) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (lines.line.size() + piece.size() > kLongestRecord) {
      lines.tooLong = true;
      lines.line.clear();
    } else if (!lines.tooLong) {
      lines.line.append(piece);
    }
    if (end == std::string_view::npos) {
      return;
    }
    bytes.remove_prefix(end + 1);
    std::string_view line = lines.line;
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    take(line, lines.tooLong);
    lines.line.clear();
    lines.tooLong = false;
  }
}

// A number as the PDIF file holds it, the whole text: a sign ("+" as well: coordinates copied
// from a drill file keep theirs), leading zeros, a point, an exponent. None for any other text
// and for a value that is not finite.
std::optional<double> recordNumber(std::string_view text);

}  // namespace drillpdif
