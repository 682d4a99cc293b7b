#include "pdif/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <system_error>

#include "platform/run_failure.h"

namespace drillpdif {
namespace {

constexpr int kExpansionDigits = 16;
constexpr int kShownDigits = 7;
constexpr std::uint64_t kSevenDigitsLow = 1'000'000;
constexpr std::uint64_t kSevenDigitsHigh = 10'000'000;
constexpr int kFixedMinExponent = -7;
constexpr std::size_t kTextValueWindow = 128;
constexpr int kSignificantReadDigits = 19;
// Far beyond any exponent that could still give a finite, non-zero double.
constexpr int kExponentCap = 100000;

// Up to 7 significant digits of a positive value as D × 10^exponent, D without trailing zeros.
struct ShownDigits {
  char digits[kExpansionDigits] = {};
  int count = 0;
  int exponent = 0;
};

int dropTrailingZeros(const char* digits, int count) {
  while (count > 1 && digits[count - 1] == '0') {
    --count;
  }
  return count;
}

// The rule as the format states it: the exact decimal expansion rounded to 16 significant
// digits, then the 8th digit decides (5 or more rounds up), with carries through nines.
ShownDigits expandedDigits(float magnitude) {
  // "d.ddddddddddddddde+XX" (or three exponent digits): exact to 16 digits, no locale.
  char expansion[32];
  const auto written =
      std::to_chars(expansion, expansion + sizeof expansion, static_cast<double>(magnitude),
                    std::chars_format::scientific, kExpansionDigits - 1);
  ShownDigits shown;
  shown.digits[0] = expansion[0];
  for (int i = 1; i < kExpansionDigits; ++i) {
    shown.digits[i] = expansion[i + 1];  // skips the point after the first digit
  }
  const char* exponentSign = expansion + kExpansionDigits + 2;  // after the "e"
  int leadExponent = 0;
  std::from_chars(exponentSign + 1, written.ptr, leadExponent);
  if (*exponentSign == '-') {
    leadExponent = -leadExponent;
  }

  shown.count = dropTrailingZeros(shown.digits, kExpansionDigits);
  if (shown.count > kShownDigits) {
    const bool roundUp = shown.digits[kShownDigits] >= '5';
    shown.count = kShownDigits;
    if (roundUp) {
      int position = kShownDigits - 1;
      while (position >= 0 && shown.digits[position] == '9') {
        shown.digits[position] = '0';
        --position;
      }
      if (position >= 0) {
        ++shown.digits[position];
      } else {
        // All nines: the carry makes a 1 one place further up.
        shown.digits[0] = '1';
        ++leadExponent;
      }
    }
    shown.count = dropTrailingZeros(shown.digits, shown.count);
  }
  shown.exponent = leadExponent - (shown.count - 1);
  return shown;
}

constexpr std::uint64_t kPowersOfFive[] = {
    1,         5,          25,         125,         625,          3125,
    15625,     78125,      390625,     1953125,     9765625,      48828125,
    244140625, 1220703125, 6103515625, 30517578125, 152587890625, 762939453125};
constexpr int kMaxScalePlaces = 17;  // 5^17 times a 24-bit significand stays below 2^64

// floor(log10(2^power)) for the exponents of single precision.
int floorLog10OfPowerOfTwo(int power) {
  return (power * 78913) >> 18;
}

// significand × 2^binaryExponent × 10^places, as its whole part and whether the fraction is a
// half or more; false when that does not fit in 64 bits.
bool scaleByPowerOfTen(std::uint64_t significand, int binaryExponent, int places,
                       std::uint64_t& whole, bool& halfOrMore) {
  // 10^places = 5^places × 2^places, so only the power of five multiplies.
  const int shift = -(binaryExponent + places);
  if (places < 0 || places > kMaxScalePlaces || shift < 0 || shift > 63) {
    return false;
  }
  const std::uint64_t product = significand * kPowersOfFive[places];
  whole = product >> shift;
  halfOrMore = shift > 0 && ((product >> (shift - 1)) & 1) != 0;
  return true;
}

// The same digits as expandedDigits, from the exact value rounded half up at the 8th digit,
// for the normal values below ten million. For single precision the 16-digit step never moves
// a value across an 8th-digit half (every float was checked), so the exact value decides alone.
bool scaledDigits(float magnitude, ShownDigits& shown) {
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const int biasedExponent = static_cast<int>(bits >> 23);
  if (biasedExponent == 0) {
    return false;  // denormal
  }
  const std::uint64_t significand = (bits & 0x7fffffu) | 0x800000u;
  const int binaryExponent = biasedExponent - 150;
  // The lead digit's exponent is this estimate or one more.
  int places = kShownDigits - 1 - floorLog10OfPowerOfTwo(binaryExponent + 23);
  std::uint64_t whole = 0;
  bool halfOrMore = false;
  if (!scaleByPowerOfTen(significand, binaryExponent, places, whole, halfOrMore)) {
    return false;
  }
  if (whole >= kSevenDigitsHigh) {
    --places;
    if (!scaleByPowerOfTen(significand, binaryExponent, places, whole, halfOrMore)) {
      return false;
    }
  }
  if (whole < kSevenDigitsLow || whole >= kSevenDigitsHigh) {
    return false;
  }
  int leadExponent = kShownDigits - 1 - places;
  whole += halfOrMore ? 1 : 0;
  if (whole == kSevenDigitsHigh) {
    whole = kSevenDigitsLow;  // all nines carried
    ++leadExponent;
  }
  for (int position = kShownDigits - 1; position >= 0; --position) {
    shown.digits[position] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  }
  shown.count = dropTrailingZeros(shown.digits, kShownDigits);
  shown.exponent = leadExponent - (shown.count - 1);
  return true;
}

ShownDigits shownDigits(float magnitude) {
  ShownDigits shown;
  if (!scaledDigits(magnitude, shown)) {
    shown = expandedDigits(magnitude);
  }
  return shown;
}

char* appendChars(char* out, char c, int times) {
  for (int i = 0; i < times; ++i) {
    *out++ = c;
  }
  return out;
}

char* appendDigits(char* out, const char* digits, int count) {
  for (int i = 0; i < count; ++i) {
    *out++ = digits[i];
  }
  return out;
}

char* appendFixed(char* out, const ShownDigits& shown) {
  const int wholeDigits = shown.count + shown.exponent;
  if (wholeDigits <= 0) {
    *out++ = '.';  // no 0 before the point
    out = appendChars(out, '0', -wholeDigits);
    return appendDigits(out, shown.digits, shown.count);
  }
  if (shown.exponent >= 0) {
    out = appendDigits(out, shown.digits, shown.count);
    return appendChars(out, '0', shown.exponent);
  }
  out = appendDigits(out, shown.digits, wholeDigits);
  *out++ = '.';
  return appendDigits(out, shown.digits + wholeDigits, shown.count - wholeDigits);
}

char* appendExponentForm(char* out, const ShownDigits& shown) {
  *out++ = shown.digits[0];
  if (shown.count > 1) {
    *out++ = '.';
    out = appendDigits(out, shown.digits + 1, shown.count - 1);
  }
  int exponent = shown.count + shown.exponent - 1;
  *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  exponent = std::abs(exponent);
  if (exponent >= 100) {
    *out++ = static_cast<char>('0' + exponent / 100);
  }
  *out++ = static_cast<char>('0' + exponent / 10 % 10);
  *out++ = static_cast<char>('0' + exponent % 10);
  return out;
}

bool isSkippedInNumber(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

char upperCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the window of a text that textValue looks at, one character at a time, skipping blanks,
// tabs and line ends and folding letters to upper case.
struct NumberReader {
  std::string_view window;
  std::size_t position = 0;

  char peek() {
    while (position < window.size() && isSkippedInNumber(window[position])) {
      ++position;
    }
    return position < window.size() ? upperCase(window[position]) : '\0';
  }
  void take() { ++position; }
};

// A sign: +1 or -1, taking the sign character if one stands next.
int readSign(NumberReader& reader) {
  const char c = reader.peek();
  if (c == '+' || c == '-') {
    reader.take();
    return c == '-' ? -1 : 1;
  }
  return 1;
}

// The significant digits of the mantissa, as a whole number times 10^exponent.
struct Mantissa {
  char digits[kSignificantReadDigits] = {};
  int count = 0;
  int exponent = 0;
};

Mantissa readMantissa(NumberReader& reader) {
  Mantissa mantissa;
  bool afterPoint = false;
  for (char c = reader.peek(); isDigit(c) || (c == '.' && !afterPoint); c = reader.peek()) {
    reader.take();
    if (c == '.') {
      afterPoint = true;
    } else if (mantissa.count == 0 && c == '0') {
      mantissa.exponent -= afterPoint ? 1 : 0;  // leading zeros are not significant
    } else if (mantissa.count < kSignificantReadDigits) {
      mantissa.digits[mantissa.count++] = c;
      mantissa.exponent -= afterPoint ? 1 : 0;
    } else {
      mantissa.exponent += afterPoint ? 0 : 1;  // dropped digits still count as places
    }
  }
  return mantissa;
}

// The exponent after E or D, 0 when there is none or no digit follows the letter.
int readExponent(NumberReader& reader) {
  const char letter = reader.peek();
  if (letter != 'E' && letter != 'D') {
    return 0;
  }
  reader.take();
  const int sign = readSign(reader);
  int exponent = 0;
  for (char c = reader.peek(); isDigit(c); c = reader.peek()) {
    reader.take();
    exponent = std::min(exponent * 10 + (c - '0'), kExponentCap);
  }
  return sign * exponent;
}

// The nearest double to digits × 10^exponent, 0 below the range; false beyond it.
bool nearestDouble(const Mantissa& mantissa, int exponent, double& value) {
  char text[kSignificantReadDigits + 16];
  char* end = appendDigits(text, mantissa.digits, mantissa.count);
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, exponent).ptr;
  value = 0;
  if (std::from_chars(text, end, value).ec == std::errc::result_out_of_range) {
    value = 0;
    return mantissa.count + exponent <= 0;
  }
  return true;
}

// The digits of a whole number below ten million: its fixed form.
char* appendWholeNumber(char* out, std::uint32_t whole) {
  char digits[kShownDigits];
  int count = 0;
  do {
    digits[kShownDigits - 1 - count++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  return appendDigits(out, digits + kShownDigits - count, count);
}

// Longest text: sign, 7 digits, point, "E-45".
constexpr std::size_t kNumberTextCapacity = 16;

// Writes the text of numberText into text and gives its length.
std::size_t writeNumberText(float value, char* text) {
  char* out = text;
  *out++ = std::signbit(value) && value != 0 ? '-' : ' ';
  const float magnitude = std::fabs(value);
  if (magnitude < 1e7f && magnitude == std::trunc(magnitude)) {
    out = appendWholeNumber(out, static_cast<std::uint32_t>(magnitude));  // most coordinates
  } else if (std::isnan(magnitude)) {
    out = appendDigits(out, "NAN", 3);  // never stored, but must not crash
  } else if (std::isinf(magnitude)) {
    out = appendDigits(out, "INF", 3);
  } else {
    const ShownDigits shown = shownDigits(magnitude);
    const bool fixed =
        shown.exponent >= kFixedMinExponent && shown.count + shown.exponent <= kShownDigits;
    out = fixed ? appendFixed(out, shown) : appendExponentForm(out, shown);
  }
  return static_cast<std::size_t>(out - text);
}

}  // namespace

std::string numberText(float value) {
  char text[kNumberTextCapacity];
  return std::string(text, writeNumberText(value, text));
}

std::string trimmedNumberText(float value) {
  // Only the sign position can be a blank: no blank follows the number.
  char text[kNumberTextCapacity];
  const std::size_t length = writeNumberText(value, text);
  return text[0] == ' ' ? std::string(text + 1, length - 1) : std::string(text, length);
}

bool readTextValue(std::string_view text, double& value) {
  const std::size_t start = std::min(text.find_first_not_of(' '), text.size());
  NumberReader reader{text.substr(start, kTextValueWindow)};
  const int sign = readSign(reader);
  const Mantissa mantissa = readMantissa(reader);
  const int exponent = mantissa.exponent + readExponent(reader);
  value = 0;
  if (mantissa.count == 0) {
    return true;
  }
  double magnitude = 0;
  if (!nearestDouble(mantissa, exponent, magnitude)) {
    return false;
  }
  value = magnitude == 0 ? 0.0 : sign * magnitude;
  return true;
}

double textValue(std::string_view text) {
  double value = 0;
  if (!readTextValue(text, value)) {
    raiseFailure(Condition::Overflow);
  }
  return value;
}

bool fitsIndex(float value) {
  // The default rounding mode sends exact halves to the even neighbour.
  const float nearest = std::nearbyint(value);
  return nearest >= -32768.0f && nearest <= 32767.0f;
}

int roundToIndex(float value) {
  if (!fitsIndex(value)) {
    raiseFailure(Condition::Overflow);
  }
  return static_cast<int>(std::nearbyint(value));
}

bool fitsSingle(Extended value) {
  return std::isfinite(static_cast<float>(value));
}

float toSingle(Extended value) {
  if (!fitsSingle(value)) {
    raiseFailure(Condition::Overflow);
  }
  return static_cast<float>(value);
}

float floorToSingle(Extended value) {
  return toSingle(std::floor(value));
}

}  // namespace drillpdif
