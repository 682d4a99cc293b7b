#include "pdif/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

#include "platform/run_failure.h"

namespace drillpdif {
namespace {

// The decimal expansion is taken to 16 significant digits before the 7-digit rounding, so a
// value just below an 8th-digit half can still round up: the double rounding is intended.
constexpr int kExpansionDigits = 16;
constexpr int kShownDigits = 7;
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

ShownDigits shownDigits(float magnitude) {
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

// The nearest double to digits × 10^exponent; Overflow beyond the range, 0 below it.
double nearestDouble(const Mantissa& mantissa, int exponent) {
  char text[kSignificantReadDigits + 16];
  char* end = appendDigits(text, mantissa.digits, mantissa.count);
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, exponent).ptr;
  double value = 0;
  if (std::from_chars(text, end, value).ec == std::errc::result_out_of_range) {
    if (mantissa.count + exponent > 0) {
      raiseFailure(Condition::Overflow);
    }
    return 0;
  }
  return value;
}

}  // namespace

std::string numberText(float value) {
  char text[24];
  char* out = text;
  *out++ = std::signbit(value) && value != 0 ? '-' : ' ';
  const float magnitude = std::fabs(value);
  if (magnitude == 0) {
    *out++ = '0';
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
  return std::string(text, static_cast<std::size_t>(out - text));
}

std::string trimmedNumberText(float value) {
  const std::string text = numberText(value);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

double textValue(std::string_view text) {
  const std::size_t start = std::min(text.find_first_not_of(' '), text.size());
  NumberReader reader{text.substr(start, kTextValueWindow)};
  const int sign = readSign(reader);
  const Mantissa mantissa = readMantissa(reader);
  const int exponent = mantissa.exponent + readExponent(reader);
  if (mantissa.count == 0) {
    return 0;
  }
  const double magnitude = nearestDouble(mantissa, exponent);
  return magnitude == 0 ? 0.0 : sign * magnitude;
}

int roundToIndex(float value) {
  // The default rounding mode sends exact halves to the even neighbour.
  const float nearest = std::nearbyint(value);
  if (!(nearest >= -32768.0f && nearest <= 32767.0f)) {
    raiseFailure(Condition::Overflow);
  }
  return static_cast<int>(nearest);
}

float toSingle(Extended value) {
  const float stored = static_cast<float>(value);
  if (!std::isfinite(stored)) {
    raiseFailure(Condition::Overflow);
  }
  return stored;
}

float floorToSingle(Extended value) {
  return toSingle(std::floor(value));
}

}  // namespace drillpdif
