#include "drill/coordinate.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace drillpdif {
namespace {

constexpr int kMostIntegerDigits = 15;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr std::array<std::uint64_t, 16> kPowersOfTen = {1,
                                                        10,
                                                        100,
                                                        1000,
                                                        10000,
                                                        100000,
                                                        1000000,
                                                        10000000,
                                                        100000000,
                                                        1000000000,
                                                        10000000000,
                                                        100000000000,
                                                        1000000000000,
                                                        10000000000000,
                                                        100000000000000,
                                                        1000000000000000};

ExactValue powerOfTen(int exponent) {
  return kPowersOfTen[static_cast<std::size_t>(exponent)];
}

// The digits of a number, split where its integer part ends: padZeros zeros follow the integer
// digits, fractionZeros zeros come before the fraction digits.
struct SplitDigits {
  std::string_view integer;
  int padZeros = 0;
  int fractionZeros = 0;
  std::string_view fraction;
};

// Whole and fraction each fit 64 bits: at most 15 integer digits, 12 decimals.
bool exactValueOf(const SplitDigits& split, ExactValue& value) {
  std::string_view integer = split.integer;
  while (!integer.empty() && integer.front() == '0') {
    integer.remove_prefix(1);
  }
  std::uint64_t whole = 0;
  if (!integer.empty()) {
    if (static_cast<int>(integer.size()) + split.padZeros > kMostIntegerDigits) {
      return false;
    }
    for (const char digit : integer) {
      whole = whole * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    whole *= kPowersOfTen[static_cast<std::size_t>(split.padZeros)];
  }
  std::uint64_t fraction = 0;
  int places = split.fractionZeros < kExactDecimals ? split.fractionZeros : kExactDecimals;
  for (std::size_t i = 0; i < split.fraction.size() && places < kExactDecimals; ++i, ++places) {
    fraction = fraction * 10 + static_cast<std::uint64_t>(split.fraction[i] - '0');
  }
  fraction *= kPowersOfTen[static_cast<std::size_t>(kExactDecimals - places)];
  value = static_cast<ExactValue>(whole) *
              static_cast<ExactValue>(kPowersOfTen[static_cast<std::size_t>(kExactDecimals)]) +
          static_cast<ExactValue>(fraction);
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

// The diameter in whole mils; false for a number too long for the exact value, which is beyond
// any diameter. No digit reads as 0.
bool readDiameterMils(std::string_view text, ExactValue unitsPerMil, float& mils) {
  text = withoutBlanks(text);
  std::string_view rest = text;
  ExactValue value = 0;
  mils = 0;
  if (readLiteral(rest, value)) {
    mils = static_cast<float>(nearestWhole(value, unitsPerMil));
    return true;
  }
  std::string_view digits = text.substr(!text.empty() && (text[0] == '-' || text[0] == '+'));
  if (!digits.empty() && digits.front() == '.') {
    digits.remove_prefix(1);
  }
  return digits.empty() || !isDigit(digits.front());
}

// 10^-12 mm per mil is 25.4 * 10^9.
constexpr ExactValue kMetricUnitsPerMil = ExactValue{254} * 100'000'000;
constexpr ExactValue kInchUnitsPerMil = 1'000'000'000;

enum class ShortRead { Read, NoNumber, TooLong };

// The usual number, of up to 18 digits after its leading zeros, in one pass: its digits as one
// whole number and how many of them are decimals under the format.
// 10^0 to 10^27: the scales of a number of up to 18 digits into 10^-12 units.
constexpr std::array<ExactValue, 28> kExactPowers = [] {
  std::array<ExactValue, 28> powers{};
  ExactValue power = 1;
  for (ExactValue& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

std::uint64_t readDigitRun(const char*& at, const char* end, std::uint64_t number) {
  while (at != end) {
    const auto digit = static_cast<unsigned char>(*at - '0');
    if (digit > 9) {
      break;
    }
    number = number * 10 + digit;
    ++at;
  }
  return number;
}

// The usual number, of up to 18 digits after its leading zeros, in one pass: its digits as one
// whole number and how many of them are decimals under the format.
ShortRead readShortCoordinate(std::string_view& text, const DrillFormat& format,
                              ExactValue& value) {
  const char* at = text.data();
  const char* end = at + text.size();
  bool negative = false;
  if (at != end && (*at == '-' || *at == '+')) {
    negative = *at == '-';
    ++at;
  }
  const char* first = at;
  std::uint64_t number = readDigitRun(at, end, 0);
  auto digits = static_cast<int>(at - first);
  int decimals =
      format.zeros == ZeroMode::LeadingKept ? digits - format.integerDigits : format.decimalDigits;
  if (at != end && *at == '.') {
    const char* fraction = ++at;
    number = readDigitRun(at, end, number);
    decimals = static_cast<int>(at - fraction);
    digits += decimals;
  }
  if (digits == 0) {
    return ShortRead::NoNumber;
  }
  if (digits > 18) {
    // Leading zeros, with a point among them, are no significant digits.
    int significant = digits;
    for (const char* zero = first; zero != at && (*zero == '0' || *zero == '.'); ++zero) {
      significant -= *zero == '0' ? 1 : 0;
    }
    if (significant > 18) {
      return ShortRead::TooLong;
    }
  }
  ExactValue exact = number;
  if (decimals > kExactDecimals) {
    // Decimals past the twelfth are cut.
    for (int shift = decimals - kExactDecimals; shift > 0 && exact != 0; shift -= 15) {
      exact /= powerOfTen(shift < 15 ? shift : 15);
    }
  } else {
    exact *= kExactPowers[static_cast<std::size_t>(kExactDecimals - decimals)];
  }
  // At most 15 integer digits.
  if (exact >= kExactPowers[27]) {
    return ShortRead::NoNumber;
  }
  value = negative ? -exact : exact;
  text.remove_prefix(static_cast<std::size_t>(at - text.data()));
  return ShortRead::Read;
}

}  // namespace

bool readCoordinate(std::string_view& text, const DrillFormat& format, ExactValue& value) {
  const ShortRead read = readShortCoordinate(text, format, value);
  if (read != ShortRead::TooLong) {
    return read == ShortRead::Read;
  }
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
  // Drill coordinates fit 64 bits, where a division by a constant is a multiplication.
  constexpr ExactValue kLimit = ExactValue{1} << 62;
  if (value < kLimit && value > -kLimit) {
    const auto small = static_cast<long long>(value);
    return unit == DrillUnit::Metric ? small / static_cast<long long>(kMetricUnitsPerMil)
                                     : small / static_cast<long long>(kInchUnitsPerMil);
  }
  return static_cast<long long>(
      value / (unit == DrillUnit::Metric ? kMetricUnitsPerMil : kInchUnitsPerMil));
}

bool readMetricDiameterMils(std::string_view text, float& mils) {
  return readDiameterMils(text, kMetricUnitsPerMil, mils);
}

bool readMilsDiameterMils(std::string_view text, float& mils) {
  return readDiameterMils(text, powerOfTen(kExactDecimals), mils);
}

std::size_t wholeNumberText(long long value, char* out) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // Written from the end of the first 24 bytes; the second 24 let the copy be of a fixed size.
  char digits[48];
  char* at = digits + 24;
  // Through the unsigned magnitude, so that the most negative value has one too.
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  while (magnitude >= 100) {
    const auto pair = static_cast<std::size_t>(magnitude % 100) * 2;
    magnitude /= 100;
    *--at = kPairs[pair + 1];
    *--at = kPairs[pair];
  }
  if (magnitude >= 10) {
    const auto pair = static_cast<std::size_t>(magnitude) * 2;
    *--at = kPairs[pair + 1];
    *--at = kPairs[pair];
  } else {
    *--at = static_cast<char>('0' + magnitude);
  }
  if (value < 0) {
    *--at = '-';
  }
  std::memcpy(out, at, 24);
  return static_cast<std::size_t>(digits + 24 - at);
}

}  // namespace drillpdif
