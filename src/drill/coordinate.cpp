#include "drill/coordinate.h"

#include "platform/run_failure.h"

namespace drillpdif {
namespace {

constexpr int kMostIntegerDigits = 15;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

ExactValue powerOfTen(int exponent) {
  ExactValue value = 1;
  for (int i = 0; i < exponent; ++i) {
    value *= 10;
  }
  return value;
}

// The digits of a number, split where its integer part ends: padZeros zeros follow the integer
// digits, fractionZeros zeros come before the fraction digits.
struct SplitDigits {
  std::string_view integer;
  int padZeros = 0;
  int fractionZeros = 0;
  std::string_view fraction;
};

bool exactValueOf(const SplitDigits& split, ExactValue& value) {
  std::string_view integer = split.integer;
  while (!integer.empty() && integer.front() == '0') {
    integer.remove_prefix(1);
  }
  if (!integer.empty() && static_cast<int>(integer.size()) + split.padZeros > kMostIntegerDigits) {
    return false;
  }
  ExactValue whole = 0;
  for (const char digit : integer) {
    whole = whole * 10 + (digit - '0');
  }
  if (!integer.empty()) {
    whole *= powerOfTen(split.padZeros);
  }
  ExactValue fraction = 0;
  int places = 0;
  for (; places < split.fractionZeros && places < kExactDecimals; ++places) {
    fraction *= 10;
  }
  for (std::size_t i = 0; i < split.fraction.size() && places < kExactDecimals; ++i, ++places) {
    fraction = fraction * 10 + (split.fraction[i] - '0');
  }
  value = whole * powerOfTen(kExactDecimals) + fraction * powerOfTen(kExactDecimals - places);
  return true;
}

std::string_view leadingDigits(std::string_view& text) {
  std::size_t count = 0;
  while (count < text.size() && isDigit(text[count])) {
    ++count;
  }
  const std::string_view digits = text.substr(0, count);
  text.remove_prefix(count);
  return digits;
}

// [sign] digits [. digits] read as written.
bool readLiteral(std::string_view& text, ExactValue& value) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    text.remove_prefix(1);
  }
  SplitDigits split;
  split.integer = leadingDigits(text);
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    split.fraction = leadingDigits(text);
  }
  if (split.integer.empty() && split.fraction.empty()) {
    return false;
  }
  if (!exactValueOf(split, value)) {
    return false;
  }
  value = negative ? -value : value;
  return true;
}

// Halves up: floor(value / divisor + 1/2) for a positive divisor.
long long nearestWhole(ExactValue value, ExactValue divisor) {
  const ExactValue twice = 2 * value + divisor;
  ExactValue quotient = twice / (2 * divisor);
  if (twice % (2 * divisor) != 0 && twice < 0) {
    --quotient;  // the quotient is cut toward zero; the floor lies below it
  }
  return static_cast<long long>(quotient);
}

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  return text;
}

float diameterMils(std::string_view text, ExactValue unitsPerMil) {
  text = withoutBlanks(text);
  std::string_view rest = text;
  ExactValue value = 0;
  if (readLiteral(rest, value)) {
    return static_cast<float>(nearestWhole(value, unitsPerMil));
  }
  // No digit reads as 0; a number too long for the exact value is beyond any diameter.
  std::string_view digits = text.substr(!text.empty() && (text[0] == '-' || text[0] == '+'));
  if (!digits.empty() && digits.front() == '.') {
    digits.remove_prefix(1);
  }
  if (!digits.empty() && isDigit(digits.front())) {
    raiseFailure(Condition::Overflow);
  }
  return 0;
}

// 10^-12 mm per mil is 25.4 * 10^9.
constexpr ExactValue kMetricUnitsPerMil = ExactValue{254} * 100'000'000;
constexpr ExactValue kInchUnitsPerMil = 1'000'000'000;

}  // namespace

bool readCoordinate(std::string_view& text, const DrillFormat& format, ExactValue& value) {
  std::string_view rest = text;
  const bool negative = !rest.empty() && rest.front() == '-';
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    rest.remove_prefix(1);
  }
  const std::string_view digits = leadingDigits(rest);
  if (!rest.empty() && rest.front() == '.') {
    return readLiteral(text, value);
  }
  if (digits.empty()) {
    return false;
  }
  SplitDigits split;
  const int count = static_cast<int>(digits.size());
  if (format.zeros == ZeroMode::LeadingKept) {
    const int integerDigits = format.integerDigits;
    const int taken = count < integerDigits ? count : integerDigits;
    split.integer = digits.substr(0, static_cast<std::size_t>(taken));
    split.padZeros = integerDigits - taken;
    split.fraction = digits.substr(static_cast<std::size_t>(taken));
  } else {
    const int decimalDigits = format.decimalDigits;
    const int integerCount = count > decimalDigits ? count - decimalDigits : 0;
    split.integer = digits.substr(0, static_cast<std::size_t>(integerCount));
    split.fractionZeros = decimalDigits - (count - integerCount);
    split.fraction = digits.substr(static_cast<std::size_t>(integerCount));
  }
  if (!exactValueOf(split, value)) {
    return false;
  }
  value = negative ? -value : value;
  text = rest;
  return true;
}

long long milsOf(ExactValue value, DrillUnit unit) {
  return static_cast<long long>(
      value / (unit == DrillUnit::Metric ? kMetricUnitsPerMil : kInchUnitsPerMil));
}

float metricDiameterMils(std::string_view text) {
  return diameterMils(text, kMetricUnitsPerMil);
}

float milsDiameterMils(std::string_view text) {
  return diameterMils(text, powerOfTen(kExactDecimals));
}

std::size_t wholeNumberText(long long value, char* out) {
  char digits[24];
  std::size_t count = 0;
  // Through the unsigned magnitude, so that the most negative value has one too.
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t length = 0;
  if (value < 0) {
    out[length++] = '-';
  }
  while (count > 0) {
    out[length++] = digits[--count];
  }
  return length;
}

}  // namespace drillpdif
