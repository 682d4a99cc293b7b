/*
 * Parses a whole text as one finite number with std::from_chars, first taking off a leading plus
 * sign, which that function does not accept.
 */
#include "pdif/record_lines.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace drillpdif {

std::optional<double> recordNumber(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // Without the check for a minus, "+-5" would be read as -5.
    if (text.empty() || text.front() == '-') {
      return std::nullopt;
    }
  }
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace drillpdif
