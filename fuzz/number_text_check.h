// The checks on numberText that the number text fuzz target and the sweep share: the shape of
// the text, the choice of form, and the value that the trimmed text reads back as.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pdif/number_text.h"

namespace drillpdif::fuzz {

inline constexpr int kShownDigits = 7;

inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A number written as digits × 10^exponent, the digits without leading or trailing zeros.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

// The 7 digits that a value should show, and the decimal exponent of its own first digit.
struct ExpectedDigits {
  DecimalDigits shown;
  int valueExponent = 0;
};

// The digits and exponent that a fixed form text ("12.5", ".035", "1000") shows; false when the
// text is not a fixed form: a whole part must not begin with 0, a fraction must not end in 0.
inline bool readFixedForm(std::string_view body, DecimalDigits& shown) {
  const std::size_t point = body.find('.');
  const std::string_view whole = body.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
  if (point != std::string_view::npos && (fraction.empty() || fraction.back() == '0')) {
    return false;
  }
  if (!whole.empty() && whole.front() == '0') {
    return false;
  }
  if (whole.empty() && fraction.empty()) {
    return false;
  }
  std::string all(whole);
  all.append(fraction);
  for (const char c : all) {
    if (!isDigit(c)) {
      return false;
    }
  }
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) {
    return false;  // zero is written "0", and only for a zero value
  }
  const std::size_t last = all.find_last_not_of('0');
  shown.digits = all.substr(first, last - first + 1);
  shown.exponent = static_cast<int>(all.size() - 1 - last) - static_cast<int>(fraction.size());
  return true;
}

// "d", "d.ddd" then "E", a sign and two exponent digits (three only from 100 up); the digits
// must not end in 0.
inline bool readExponentForm(std::string_view body, DecimalDigits& shown) {
  const std::size_t letter = body.find('E');
  const std::string_view mantissa = body.substr(0, letter);
  const std::string_view exponent = body.substr(letter + 1);
  if (mantissa.empty() || mantissa.front() < '1' || mantissa.front() > '9') {
    return false;
  }
  shown.digits = mantissa.substr(0, 1);
  if (mantissa.size() > 1) {
    if (mantissa.size() < 3 || mantissa[1] != '.' || mantissa.back() == '0') {
      return false;
    }
    for (const char c : mantissa.substr(2)) {
      if (!isDigit(c)) {
        return false;
      }
    }
    shown.digits.append(mantissa.substr(2));
  }
  if (exponent.size() < 3 || exponent.size() > 4 || (exponent[0] != '+' && exponent[0] != '-')) {
    return false;
  }
  int leadExponent = 0;
  for (const char c : exponent.substr(1)) {
    if (!isDigit(c)) {
      return false;
    }
    leadExponent = leadExponent * 10 + (c - '0');
  }
  if (exponent.size() == 4 && leadExponent < 100) {
    return false;
  }
  leadExponent = exponent[0] == '-' ? -leadExponent : leadExponent;
  shown.exponent = leadExponent - static_cast<int>(shown.digits.size() - 1);
  return true;
}

// The 7 digits that |value| should show, worked out through printf rather than the code under
// test: 16 significant digits first, then half up on the 8th digit.
inline ExpectedDigits expectedDigits(float value) {
  char expansion[40];
  std::snprintf(expansion, sizeof expansion, "%.15e", std::fabs(static_cast<double>(value)));
  std::string digits = std::string(1, expansion[0]) + std::string(expansion + 2, 15);
  const int valueExponent = std::atoi(expansion + 18);
  int leadExponent = valueExponent;
  const bool roundUp = digits[kShownDigits] >= '5';
  digits.resize(kShownDigits);
  if (roundUp) {
    int at = kShownDigits - 1;
    for (; at >= 0 && digits[static_cast<std::size_t>(at)] == '9'; --at) {
      digits[static_cast<std::size_t>(at)] = '0';
    }
    if (at < 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++leadExponent;
    } else {
      ++digits[static_cast<std::size_t>(at)];
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);
  return {{digits, leadExponent - static_cast<int>(digits.size() - 1)}, valueExponent};
}

// 10^power in extended precision, from a table: powl would cost more than all the rest.
inline long double powerOfTen(int power) {
  constexpr int kLowest = -70;
  constexpr int kHighest = 50;
  static const auto table = [] {
    std::array<long double, kHighest - kLowest + 1> powers{};
    for (int p = kLowest; p <= kHighest; ++p) {
      powers[static_cast<std::size_t>(p - kLowest)] = std::pow(10.0L, p);
    }
    return powers;
  }();
  return table.at(static_cast<std::size_t>(power - kLowest));
}

// Whether the text read back lies within the rounding of |value| to 7 significant digits:
// half a unit of the 7th digit, plus half a unit of the 16th for the first rounding, plus what
// reading and subtracting in extended precision can add.
inline bool readsBackWithinSevenDigits(float value, const std::string& trimmed, int leadExponent) {
  char* end = nullptr;
  const long double readBack = std::strtold(trimmed.c_str(), &end);
  if (end != trimmed.c_str() + trimmed.size()) {
    return false;
  }
  const long double exact = static_cast<long double>(value);
  const long double bound =
      (0.5L * powerOfTen(leadExponent - 6) + 0.5L * powerOfTen(leadExponent - 15)) * (1 + 1e-15L) +
      std::fabs(exact) * 0x1p-62L;
  return std::fabs(readBack - exact) <= bound;
}

// Empty when numberText and trimmedNumberText of a finite value pass every check, otherwise
// what failed.
inline std::string numberTextFault(float value) {
  const std::string text = numberText(value);
  const std::string trimmed = trimmedNumberText(value);
  if (text.size() < 2) {
    return "too short: \"" + text + "\"";
  }
  const char sign = value < 0 ? '-' : ' ';
  if (text[0] != sign) {
    return "sign position: \"" + text + "\"";
  }
  const std::string_view body = std::string_view(text).substr(1);
  if (trimmed != (value < 0 ? text : std::string(body))) {
    return "trimmed text \"" + trimmed + "\" of \"" + text + "\"";
  }
  if (value == 0) {
    return body == "0" ? "" : "zero: \"" + text + "\"";
  }
  DecimalDigits shown;
  const bool exponentForm = body.find('E') != std::string_view::npos;
  if (!(exponentForm ? readExponentForm(body, shown) : readFixedForm(body, shown))) {
    return "malformed: \"" + text + "\"";
  }
  const int count = static_cast<int>(shown.digits.size());
  if (count > kShownDigits) {
    return "more than 7 digits: \"" + text + "\"";
  }
  const bool fixedFits = shown.exponent >= -7 && count + shown.exponent <= kShownDigits;
  if (fixedFits == exponentForm) {
    return "wrong form: \"" + text + "\"";
  }
  const ExpectedDigits expected = expectedDigits(value);
  if (!readsBackWithinSevenDigits(value, trimmed, expected.valueExponent)) {
    return "reads back beyond 7 digits: \"" + text + "\"";
  }
  if (shown.digits != expected.shown.digits || shown.exponent != expected.shown.exponent) {
    return "digits \"" + text + "\", expected " + expected.shown.digits + "E" +
           std::to_string(expected.shown.exponent);
  }
  return "";
}

}  // namespace drillpdif::fuzz
