// Arbitrary bytes as a text for textValue: the result is finite or Overflow was raised, and it
// agrees with strtod on the number that a plain reading of the text collects.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pdif/number_text.h"
#include "platform/run_failure.h"

namespace {

constexpr std::size_t kWindow = 128;
constexpr int kSignificantDigits = 19;

// What a plain reading of the text finds: the number as strtod takes it, and whether digits
// beyond the 19th significant one (which textValue drops) would change it.
struct ReadNumber {
  std::string text = "0";
  bool cut = false;
};

// The first 128 characters after the leading blanks, without blanks, tabs and line ends, in
// upper case.
std::string cleanedWindow(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') {
    ++start;
  }
  std::string cleaned;
  for (const char c : text.substr(start, kWindow)) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      continue;
    }
    cleaned += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return cleaned;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

ReadNumber referenceNumber(std::string_view text) {
  const std::string s = cleanedWindow(text);
  std::size_t at = 0;
  std::string number;
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    number += s[at++];
  }
  std::string digits;
  bool point = false;
  for (; at < s.size() && (isDigit(s[at]) || (s[at] == '.' && !point)); ++at) {
    point = point || s[at] == '.';
    digits += s[at] == '.' ? "" : std::string(1, s[at]);
    number += s[at];
  }
  ReadNumber read;
  if (digits.empty()) {
    return read;  // no digit: the value is 0
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first != std::string::npos && digits.size() - first > kSignificantDigits) {
    read.cut = digits.find_first_not_of('0', first + kSignificantDigits) != std::string::npos;
  }
  if (at < s.size() && (s[at] == 'E' || s[at] == 'D')) {
    std::size_t exponentAt = at + 1;
    std::string exponent = "E";
    if (exponentAt < s.size() && (s[exponentAt] == '+' || s[exponentAt] == '-')) {
      exponent += s[exponentAt++];
    }
    const std::size_t digitsAt = exponentAt;
    for (; exponentAt < s.size() && isDigit(s[exponentAt]); ++exponentAt) {
      exponent += s[exponentAt];
    }
    if (exponentAt > digitsAt) {
      number += exponent;  // a letter without digits behind it leaves the value as it is
    }
  }
  read.text = number;
  return read;
}

[[noreturn]] void fault(std::string_view text, const std::string& what) {
  std::fprintf(stderr, "textValue(\"%.*s\"): %s\n", static_cast<int>(text.size()), text.data(),
               what.c_str());
  std::abort();
}

std::string shown(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ReadNumber read = referenceNumber(text);
  errno = 0;
  const double expected = std::strtod(read.text.c_str(), nullptr);
  const bool overflows = errno == ERANGE && std::isinf(expected);

  double value = 0;
  try {
    value = drillpdif::textValue(text);
  } catch (const drillpdif::RunFailure& failure) {
    if (failure.condition != drillpdif::Condition::Overflow) {
      fault(text, "raised condition " + std::to_string(static_cast<int>(failure.condition)));
    }
    if (!overflows && !read.cut) {
      fault(text, "Overflow raised, but " + read.text + " is " + shown(expected));
    }
    return 0;
  }
  if (!std::isfinite(value)) {
    fault(text, "not finite: " + shown(value));
  }
  if (overflows) {
    fault(text, "no Overflow for " + read.text + ", gave " + shown(value));
  }
  if (read.cut) {
    // Dropping digits beyond the 19th changes the value by less than half a unit in the last
    // place of a double: at worst it gives the neighbour of the nearest value.
    const bool neighbour =
        value == std::nextafter(expected, 0.0) || value == std::nextafter(expected, 2 * expected);
    if (value != expected && !neighbour) {
      fault(text, "gave " + shown(value) + ", " + read.text + " is " + shown(expected));
    }
  } else if (value != expected) {
    fault(text, "gave " + shown(value) + ", " + read.text + " is " + shown(expected));
  }
  return 0;
}
