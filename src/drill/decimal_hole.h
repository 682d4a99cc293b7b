// The usual decimal hole line, X12.7Y-5.08, read fast: both numbers at once, sixteen bytes at a
// time, into whole mils as text, without the general reader's parse of each field.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "drill/coordinate.h"
#include "drill/drill_line.h"
#include "pdif/output_line.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(_M_X64))
#define DRILLPDIF_DECIMAL_HOLES 1
#include <emmintrin.h>
#else
#define DRILLPDIF_DECIMAL_HOLES 0
#endif

namespace drillpdif {

// Where the processor has no SSE2 every hole goes through the general reader.
inline constexpr bool kReadsDecimalHoles = DRILLPDIF_DECIMAL_HOLES;

// The two numbers of a hole: their exact values, and their whole mils (cut toward zero, as
// milsOf) as texts in words.
struct DecimalHole {
  ExactValue x = 0;
  ExactValue y = 0;
  CoordinateWord xText;
  CoordinateWord yText;
};

// X and Y each [-]digits.digits of 2 to 8 digits in all, at least one on each side of the point,
// and whole mils below 10^7 in magnitude (a sign and seven digits fit a word). False for any
// other texts, which readCoordinate reads. Inline, as the hole pass calls it once per hole.
#if DRILLPDIF_DECIMAL_HOLES

namespace detail {

// By the digits before the point, what turns the eight-digit value into 10^-7 units.
inline constexpr std::array<long long, 8> kUnitScales = {1,      10,      100,       1000,
                                                         10'000, 100'000, 1'000'000, 10'000'000};

// kFirstBytes[n] flags the first n of 16 bytes.
inline constexpr std::array<std::array<unsigned char, 16>, 17> kFirstBytes = [] {
  std::array<std::array<unsigned char, 16>, 17> masks{};
  for (std::size_t count = 0; count <= 16; ++count) {
    for (std::size_t at = 0; at < count; ++at) {
      masks[count][at] = 0xFF;
    }
  }
  return masks;
}();

inline __m128i firstBytes(std::size_t count) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstBytes[count].data()));
}

// [-]digits.digits of 2 to 8 digits: the values of its digits from byte 0 on, the point taken
// out, then zeros; and how many digits stand before the point. False for any other shape; a
// byte other than a digit among the digits is found later, by the caller.
[[gnu::always_inline]] inline bool splitDecimal(PaddedLine text, __m128i& digits,
                                                std::size_t& integerDigits, bool& negative) {
  constexpr std::size_t kMostDigits = 8;
  negative = !text.empty() && text.front() == '-';
  if (negative) {
    text = text.piece(1);
  }
  const std::size_t size = text.size();
  if (size < 3 || size > kMostDigits + 1) {
    return false;
  }
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.text().data()));
  const auto points =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')))) &
      ((1u << size) - 1);
  const auto point = static_cast<std::size_t>(std::countr_zero(points | 0x10000u));
  if (point == 0 || point + 1 >= size) {
    return false;  // no point, or no digit on one side of it
  }
  // The bytes after the point move one place down over it.
  const __m128i before = firstBytes(point);
  const __m128i joined = _mm_or_si128(_mm_and_si128(before, bytes),
                                      _mm_andnot_si128(before, _mm_srli_si128(bytes, 1)));
  digits = _mm_and_si128(_mm_sub_epi8(joined, _mm_set1_epi8('0')), firstBytes(size - 1));
  integerDigits = point;
  return true;
}

// Eight digits in each half of digits, the first the most significant: the two numbers, by
// pairs, then fours, then eights, each step one multiply-add of neighbouring lanes.
[[gnu::always_inline]] inline void eightDigitValues(__m128i digits, long long& first,
                                                    long long& second) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i pairs = _mm_packs_epi32(
      _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), _mm_set1_epi32((1 << 16) | 10)),
      _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), _mm_set1_epi32((1 << 16) | 10)));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32((1 << 16) | 100));
  const __m128i eights =
      _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32((1 << 16) | 10'000));
  first = _mm_cvtsi128_si32(eights);
  second = _mm_cvtsi128_si32(_mm_srli_si128(eights, 4));
}

// The texts of two whole numbers below 10^8 in magnitude, 8 digits each with leading zeros, in
// the two halves: fours by a division by 10^4, then pairs, then digits, each step a
// multiplication by a reciprocal (exact in these ranges) in every lane at once.
[[gnu::always_inline]] inline __m128i eightDigitTexts(std::uint32_t first, std::uint32_t second) {
  const __m128i values = _mm_set_epi32(0, static_cast<int>(second), 0, static_cast<int>(first));
  // v / 10^4 = (v * 0xD1B71759) >> 45 for every 32-bit v.
  const __m128i high =
      _mm_srli_epi64(_mm_mul_epu32(values, _mm_set1_epi32(static_cast<int>(0xD1B7'1759u))), 45);
  const __m128i low = _mm_sub_epi64(values, _mm_mul_epu32(high, _mm_set1_epi32(10'000)));
  // 16-bit lanes: first's high four, its low four, second's high four, its low four.
  const __m128i fours =
      _mm_shuffle_epi32(_mm_or_si128(high, _mm_slli_epi64(low, 16)), _MM_SHUFFLE(3, 1, 2, 0));
  // g / 100 = (g * 5243) >> 19 below 10^4.
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
  const __m128i rest = _mm_sub_epi16(fours, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100)));
  const __m128i pairs = _mm_unpacklo_epi16(hundreds, rest);
  // t / 10 = (t * 6554) >> 16 below 100.
  const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  const __m128i units = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
  return _mm_or_si128(tens, _mm_slli_epi16(units, 8));
}

// One of the texts: its eight digits less the leading zeros (the last digit stays), and a sign.
inline CoordinateWord wholeText(std::uint64_t digits, unsigned zeroDigits, bool negative) {
  const auto zeros = static_cast<unsigned>(std::countr_one(zeroDigits & 0x7F));
  CoordinateWord text{(digits + 0x3030'3030'3030'3030ULL) >> (8 * zeros), 8 - zeros};
  if (negative) {
    text.bytes = (text.bytes << 8) | '-';
    ++text.size;
  }
  return text;
}

}  // namespace detail

[[gnu::always_inline]] inline bool readDecimalHole(PaddedLine x, PaddedLine y, DrillUnit unit,
                                                   DecimalHole& hole) {
  using namespace detail;
  __m128i xDigits;
  __m128i yDigits;
  std::size_t xIntegers = 0;
  std::size_t yIntegers = 0;
  bool xNegative = false;
  bool yNegative = false;
  if (!splitDecimal(x, xDigits, xIntegers, xNegative) ||
      !splitDecimal(y, yDigits, yIntegers, yNegative)) {
    return false;
  }
  const __m128i digits = _mm_unpacklo_epi64(xDigits, yDigits);
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits)) != 0xFFFF) {
    return false;
  }
  long long xValue = 0;
  long long yValue = 0;
  eightDigitValues(digits, xValue, yValue);
  // In 10^-7 of the unit: the first of the eight digits stands for 10^(integers - 1) units.
  xValue *= kUnitScales[xIntegers - 1];
  yValue *= kUnitScales[yIntegers - 1];
  // 10^-7 mm per mil is 254000, 10^-7 inch per mil 10^4; whole mils cut toward zero.
  const long long xMils = unit == DrillUnit::Metric ? xValue / 254'000 : xValue / 10'000;
  const long long yMils = unit == DrillUnit::Metric ? yValue / 254'000 : yValue / 10'000;
  // A sign and seven digits fit the word.
  if (xMils >= 10'000'000 || yMils >= 10'000'000) {
    return false;
  }
  const __m128i texts =
      eightDigitTexts(static_cast<std::uint32_t>(xMils), static_cast<std::uint32_t>(yMils));
  const auto zeroDigits =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(texts, _mm_setzero_si128())));
  // Less than a mil below zero is 0 mils, written without a sign.
  hole.xText = wholeText(static_cast<std::uint64_t>(_mm_cvtsi128_si64(texts)), zeroDigits,
                         xNegative && xMils != 0);
  hole.yText =
      wholeText(static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(texts, texts))),
                zeroDigits >> 8, yNegative && yMils != 0);
  constexpr ExactValue kExactPerTenMillionth = 100'000;  // 10^-12 units in 10^-7
  hole.x = (xNegative ? -ExactValue{xValue} : ExactValue{xValue}) * kExactPerTenMillionth;
  hole.y = (yNegative ? -ExactValue{yValue} : ExactValue{yValue}) * kExactPerTenMillionth;
  return true;
}

#else

inline bool readDecimalHole(PaddedLine, PaddedLine, DrillUnit, DecimalHole&) {
  return false;
}

#endif

}  // namespace drillpdif
