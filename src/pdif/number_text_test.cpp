/*
 * Checks the conversions between numbers and text, and the rounding that goes with them, mostly
 * through tables of inputs and exact expected results. Number formatting is also checked a second
 * way: a sweep over the float range compares the digits that spelled reads back from numberText
 * with those that expansionRule works out on its own from the standard library's 16-digit
 * expansion. A raised failure is turned into a short text by raisedCondition, so the overflow
 * tests compare it like an ordinary result. The floor tests at the end use inputs for which
 * extended and narrower precision give different whole numbers.
 */
#include "pdif/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run_failure.h"

namespace drillpdif {
namespace {

// The condition that call raises, or a note that it raised none.
template <typename Call>
std::string raisedCondition(Call call) {
  // Only a RunFailure becomes a text; an exception of another type passes through and fails the
  // calling test.
  try {
    call();
  } catch (const RunFailure& failure) {
    return "condition " + std::to_string(static_cast<int>(failure.condition));
  }
  return "no failure";
}

// Must match the text raisedCondition builds, so it depends on the numeric value of the condition:
// renumbering the conditions breaks the overflow tests.
const std::string kOverflowRaised = "condition 6";

struct NumberTextCase {
  const char* label;
  float value;
  const char* text;
  const char* trimmed;
};

// Below 1 the rows stay fixed as long as seven places after the point hold all the digits:
// .0001234 needs seven and stays, while 0.00012345 would need eight and becomes 1.2345E-04.
// Rounding looks at the 8th digit of the 16-digit expansion, not at the decimal in the source:
// 1.0000005f is held as 1.00000047..., so its 8th digit is 4 and the text is 1.
const NumberTextCase kNumberTextCases[] = {
    {"zero", 0.0f, " 0", "0"},
    {"one", 1.0f, " 1", "1"},
    {"minus one", -1.0f, "-1", "-1"},
    {"half has no leading 0", 0.5f, " .5", ".5"},
    {"minus half", -0.5f, "-.5", "-.5"},
    {"typical drill size", 0.035f, " .035", ".035"},
    {"one and a half", 1.5f, " 1.5", "1.5"},
    {"five digits", 12345.0f, " 12345", "12345"},
    {"seven digits", 1234567.0f, " 1234567", "1234567"},
    {"largest fixed whole number", 9999999.0f, " 9999999", "9999999"},
    {"ten million switches to exponent form", 10000000.0f, " 1E+07", "1E+07"},
    {"eight digits round to seven", 12345678.0f, " 1.234568E+07", "1.234568E+07"},
    {"half at the 8th digit rounds up", 1234567.5f, " 1234568", "1234568"},
    {"ten thousandth", 0.0001f, " .0001", ".0001"},
    {"expansion 1.4999999627E-05 rounds up", 0.000015f, " .000015", ".000015"},
    {"smallest fixed power", 0.0000001f, " .0000001", ".0000001"},
    {"below 1E-07 takes exponent form", 0.00000001f, " 1E-08", "1E-08"},
    {"four digits at 1E-04 stay fixed", 0.0001234f, " .0001234", ".0001234"},
    {"five digits at 1E-04 take exponent form", 0.00012345f, " 1.2345E-04", "1.2345E-04"},
    {"one third", 1.0f / 3.0f, " .3333333", ".3333333"},
    {"two thirds", 2.0f / 3.0f, " .6666667", ".6666667"},

    {"negative zero has a blank sign", -0.0f, " 0", "0"},
    {"half at the 8th digit rounds up, not to even", 1234568.5f, " 1234569", "1234569"},
    {"9999999.5 is stored as ten million", 9999999.5f, " 1E+07", "1E+07"},
    {"carry through the nines", 199999.984375f, " 200000", "200000"},
    {"carry from the largest value below 2", 1.99999988f, " 2", "2"},
    {"no carry at the 8th digit 3", 99999.953125f, " 99999.95", "99999.95"},
    {".0099999997765 carries up to .01", 0.01f, " .01", ".01"},
    {"seven nines at 1E-02 take exponent form", 0.099999994f, " 9.999999E-02", "9.999999E-02"},
    {"largest value below 1", 0.99999994f, " .9999999", ".9999999"},
    {"16-digit expansion ...4768 rounds down", 1.0000005f, " 1", "1"},
    {"16-digit expansion ...3457 rounds down", 1.0000035f, " 1.000003", "1.000003"},
    {"whole number padded with zeros", 1500.0f, " 1500", "1500"},
    {"fraction with a whole part", 123.456f, " 123.456", "123.456"},
    {"seven digits at 1E-02 take exponent form", 0.01234567f, " 1.234567E-02", "1.234567E-02"},
    {"five digits at 1E-02 stay fixed", 0.012345f, " .012345", ".012345"},
    {"seven digits below 1 stay fixed", 0.1234567f, " .1234567", ".1234567"},
    {"seven digits times ten", 12345670.0f, " 1.234567E+07", "1.234567E+07"},
    {"negative exponent form", -0.00000001f, "-1E-08", "-1E-08"},
    {"ten to the ten", 1e10f, " 1E+10", "1E+10"},
    {"largest float", std::numeric_limits<float>::max(), " 3.402823E+38", "3.402823E+38"},
    {"smallest normal float", std::numeric_limits<float>::min(), " 1.175494E-38", "1.175494E-38"},
    {"smallest denormal", std::numeric_limits<float>::denorm_min(), " 1.401298E-45",
     "1.401298E-45"},
    {"infinity does not crash", std::numeric_limits<float>::infinity(), " INF", "INF"},
    {"minus infinity does not crash", -std::numeric_limits<float>::infinity(), "-INF", "-INF"},
};

TEST(NumberText, GivesSignPositionAndSevenDigits) {
  for (const auto& row : kNumberTextCases) {
    EXPECT_EQ(numberText(row.value), row.text) << row.label;
    EXPECT_EQ(trimmedNumberText(row.value), row.trimmed) << row.label;
  }
}

TEST(NumberText, NotANumberGivesAShortTextWithoutCrashing) {
  const std::string text = numberText(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(text, " NAN");
  EXPECT_EQ(trimmedNumberText(std::numeric_limits<float>::quiet_NaN()), "NAN");
}

// A shown number as its first 7 significant digits (padded with zeros) and the power of ten of
// the first digit.
struct SevenDigits {
  // Either 0 or a value from 1000000 to 9999999, so that equal numbers have one representation
  // only. The text " .035" becomes digits 3500000 with leadExponent -2.
  std::int64_t digits = 0;
  int leadExponent = 0;
  bool operator==(const SevenDigits&) const = default;
};

// What the 16-digit expansion gives under the 8th-digit rule, worked out on the expansion text.
SevenDigits expansionRule(float value) {
  // The longest text here has 21 characters: one digit, the point, 15 digits and an exponent such
  // as e-45. to_chars writes no terminating zero, so the end pointer is needed to read the
  // exponent.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, std::fabs(static_cast<double>(value)),
                                 std::chars_format::scientific, 15)
                       .ptr;
  std::int64_t sixteen = text[0] - '0';
  // Index 1 holds the point and indexes 2 to 16 the 15 further digits; index 17 is the e, so the
  // signed exponent starts at 18.
  for (int i = 2; i < 17; ++i) {
    sixteen = sixteen * 10 + (text[i] - '0');
  }
  SevenDigits seven{sixteen / 1'000'000'000, std::stoi(std::string(text + 18, end))};
  // Only the 8th digit decides, and a 5 goes up whatever follows it. For 1234567.5 the expansion
  // is 1234567500000000: the first seven digits are 1234567, the next is 5, and the result is
  // 1234568.
  if (sixteen / 100'000'000 % 10 >= 5) {
    ++seven.digits;
  }
  // Rounding up seven nines gives eight digits, so the number is brought back to seven and the
  // exponent raised. 0.01f expands to 9.9999997...E-03, which gives 10000000 and then 1000000 with
  // exponent -2.
  if (seven.digits == 10'000'000) {
    seven = {1'000'000, seven.leadExponent + 1};
  }
  return seven;
}

// The digits and lead exponent that a numberText spells, fixed or exponent form.
SevenDigits spelled(const std::string& text) {
  // Without an E, find returns npos, which min turns into the text's length, so the digit loop
  // below runs to the end in fixed form.
  const std::size_t exponentAt = std::min(text.find('E'), text.size());
  int exponent = exponentAt < text.size() ? std::stoi(text.substr(exponentAt + 1)) : 0;
  std::int64_t digits = 0;
  bool afterPoint = false;
  // Starts at 1 because the first character is the sign position, which the sweep test compares
  // separately.
  for (std::size_t i = 1; i < exponentAt; ++i) {
    if (text[i] == '.') {
      afterPoint = true;
    } else {
      digits = digits * 10 + (text[i] - '0');
      exponent -= afterPoint ? 1 : 0;
    }
  }
  // Zero has to leave here: multiplying it by ten never reaches seven digits, so the loop below
  // would not end.
  if (digits == 0) {
    return {};
  }
  // Pads to seven digits while keeping the value. For " .035" the digits are 35 and the exponent
  // -3; five steps give 3500000 and -8, and adding 6 for the places behind the lead digit gives
  // -2.
  for (; digits < 1'000'000; digits *= 10) {
    --exponent;
  }
  return {digits, exponent + 6};
}

TEST(NumberText, AgreesWithTheExpansionRuleAcrossTheFloatRange) {
  std::vector<float> values;
  // Walks the bit patterns of the positive floats from the smallest denormal up to, but not
  // including, infinity. The odd step keeps the low bits changing, so the significands vary along
  // with the exponents.
  for (std::uint32_t bits = 1; bits < 0x7f800000u; bits += 3001) {
    values.push_back(std::bit_cast<float>(bits));
  }
  // Around every power of ten, where the nines carry and the lead digit changes.
  for (int power = -45; power <= 38; ++power) {
    float value = static_cast<float>(std::pow(10.0, power));
    // Steps back 300 floats so that the 600 collected next lie on both sides of the power. Near
    // 1E-45 the walk stops at 0, so zero is among the values too.
    for (int step = 0; step < 300; ++step) {
      value = std::nextafter(value, 0.0f);
    }
    for (int step = 0; step < 600; ++step) {
      values.push_back(value);
      value = std::nextafter(value, std::numeric_limits<float>::infinity());
    }
  }
  int mismatches = 0;
  for (const float value : values) {
    for (const float signedValue : {value, -value}) {
      const std::string text = numberText(signedValue);
      // Negative zero does not compare below 0, so a blank sign is expected for it, as in the
      // table.
      if (spelled(text) != expansionRule(signedValue) || text[0] != (signedValue < 0 ? '-' : ' ')) {
        ADD_FAILURE() << std::hexfloat << signedValue << " gives " << text;
        // Stops after ten reports, so that a broken conversion does not flood the output with
        // hundreds of thousands of lines.
        if (++mismatches == 10) {
          return;
        }
      }
    }
  }
}

struct TextValueCase {
  const char* label;
  // A string rather than a character pointer, so that rows can build long runs of zeros and
  // blanks.
  std::string text;
  double value;
};

// Two limits shape the long rows. Digits past the 19th significant one are cut:
// 1.00000000000000011103 is read as 1.000000000000000111, just below the midpoint, and gives 1.
// Reading also stops 128 characters after the leading blanks: 126 zeros, the 5 and the E fill that
// window, so the 3 is lost and the result is 5 instead of 5000.
const TextValueCase kTextValueCases[] = {
    {"tool text stops at C", "01C0.035", 1},
    {"no 0 before the point", ".035", 0.035},
    {"feed and speed end the number", "0.0350F200S65", 0.035},
    {"letter first gives 0", "C0.035", 0},
    {"blank inside the digits", "12 5", 125},
    {"E exponent", "1E3", 1000},
    {"D exponent", "1D3", 1000},
    {"lower-case E", "1e3", 1000},
    {"lower-case D", "1d-3", 0.001},
    {"letters end the number", "12ABC", 12},
    {"diameter after the tool number", "2.5C0.03", 2.5},
    {"empty text", "", 0},
    {"blank after the sign", "- 5", -5},
    {"blanks around the exponent", "1 E - 2", 0.01},
    {"tabs and line ends inside", "\t1\r\n2\t.\n5", 12.5},
    {"exponent letter without digits", "1E", 1},
    {"exponent sign without digits", "1E+", 1},
    {"only a point", ".", 0},
    {"only a sign", "-", 0},
    {"plus sign and point", "+.5", 0.5},
    {"negative mantissa with exponent", "-.5E1", -5},
    {"a second point ends the number", "1.2.3", 1.2},
    {"a second sign ends the number", "+-1", 0},
    {"other bases are not read", "&H10", 0},
    {"leading blanks", "      42", 42},
    {"leading zeros are not significant", "000000000000000000000000000001", 1},
    {"zeros after the point are not significant", ".0000000000000000000000001234", 1.234e-25},
    // The midpoint of 1 and the next double is 1.00000000000000011102230246...
    {"the 19th significant digit counts", "1.000000000000000112", 1.0000000000000002},
    {"digits beyond the 19th are dropped, not rounded", "1.00000000000000011103", 1},
    {"dropped digits before the point count as places", "12345678901234567890123",
     1234567890123456789e4},
    {"zero mantissa with a huge exponent", "0E999", 0},
    {"below the double range gives 0", "1E-400", 0},
    {"huge negative exponent gives 0", "1E-99999999999", 0},
    {"smallest denormal", "4.9E-324", std::numeric_limits<double>::denorm_min()},
    {"largest double", "1.7976931348623157E308", std::numeric_limits<double>::max()},
    {"128 characters are read", "1" + std::string(127, '0'), 1e127},
    {"the 129th character is not read", "1" + std::string(128, '0'), 1e127},
    {"leading blanks do not use up the 128", std::string(20, ' ') + "1" + std::string(127, '0'),
     1e127},
    {"the window cuts the exponent digits", std::string(126, '0') + "5E3", 5},
};

TEST(TextValue, ReadsTheLongestLeadingNumber) {
  for (const auto& row : kTextValueCases) {
    // Compares exactly, without a tolerance, because several rows differ from their neighbours by
    // a single double.
    EXPECT_EQ(textValue(row.text), row.value) << row.label;
  }
}

TEST(TextValue, RaisesOverflowBeyondTheDoubleRange) {
  // The range is judged after rounding to double: a significand ending in 57 in the table above
  // still gives the largest double, while the one ending in 59 here lies past the halfway point to
  // the next power of two. The last text shows that blanks before the exponent are skipped, so it
  // reads as 1D309.
  const std::string texts[] = {"1E400", "-1E400", "1.7976931348623159E308", "1E99999999999",
                               "1" + std::string(20, ' ') + "D309"};
  for (const std::string& text : texts) {
    EXPECT_EQ(raisedCondition([&] { textValue(text); }), kOverflowRaised) << text;
  }
}

TEST(RoundToIndex, SendsHalvesToTheEvenNeighbour) {
  // The range applies to the rounded result: -32768.5 lies outside it but goes to the even -32768
  // and is accepted.
  const struct {
    float value;
    int index;
  } cases[] = {{2.5f, 2},        {3.5f, 4},         {-2.5f, -2},         {-3.5f, -4},
               {0.5f, 0},        {0.49f, 0},        {0.51f, 1},          {500.0f, 500},
               {2.5001f, 3},     {32767.0f, 32767}, {-32768.0f, -32768}, {-32768.5f, -32768},
               {32767.4f, 32767}};
  for (const auto& row : cases) {
    EXPECT_EQ(roundToIndex(row.value), row.index) << row.value;
  }
}

TEST(RoundToIndex, RaisesOverflowOutsideTheSixteenBitRange) {
  // 32767.5 is a tie whose even neighbour is 32768, one too many, and -32768.51 rounds to -32769.
  // Infinity and not-a-number have no index and must raise as well.
  const float values[] = {32767.5f,
                          32768.0f,
                          -32768.51f,
                          -32769.0f,
                          1e10f,
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  for (const float value : values) {
    EXPECT_EQ(raisedCondition([&] { roundToIndex(value); }), kOverflowRaised) << value;
  }
}

TEST(ToSingle, RoundsToNearestAndRaisesOverflowBeyondTheRange) {
  EXPECT_EQ(toSingle(0.1L), 0.1f);
  // A value too small for single precision becomes 0 without a failure; only the upper end of the
  // range raises.
  EXPECT_EQ(toSingle(1e-50L), 0.0f);
  // Just above the largest float, still nearer to it than to the next power of two.
  EXPECT_EQ(toSingle(static_cast<Extended>(std::numeric_limits<float>::max()) * 1.00000001L),
            std::numeric_limits<float>::max());
  for (const Extended value : {1e39L, -1e39L, std::numeric_limits<Extended>::infinity()}) {
    EXPECT_EQ(raisedCondition([&] { toSingle(value); }), kOverflowRaised)
        << static_cast<double>(value);
  }
}

TEST(FloorToSingle, FloorsTheUnroundedProduct) {
  // A scale typed as 1.3 is stored as 1.2999999523...; its product with 100 is not rounded to
  // single precision before the floor.
  const float scale = toSingle(textValue("1.3"));
  // The extended product is 129.99999523..., which floors to 129. Floats near 130 are about
  // 0.000015 apart, so the same product in single precision becomes exactly 130.
  EXPECT_EQ(floorToSingle(static_cast<Extended>(scale) * 100), 129.0f);
  EXPECT_EQ(std::floor(scale * 100.0f), 130.0f) << "single-precision product rounds up to 130";

  // The floor goes towards minus infinity; cutting off the fraction would give 0.
  EXPECT_EQ(floorToSingle(-0.5L), -1.0f);
  EXPECT_EQ(floorToSingle(16777217.0L), 16777216.0f) << "stored as the nearest single";
}

// floor(v × 1000 + 0.5) for a diameter text, in extended and in double precision.
float extendedMils(const char* text) {
  // The text is rounded to double first and only then widened, so the product carries the double's
  // own error instead of rounding it away.
  return floorToSingle(static_cast<Extended>(textValue(text)) * 1000 + 0.5L);
}
double doubleMils(const char* text) {
  // The product has to be rounded to double before 0.5 is added: for 0.0075 it becomes exactly
  // 7.5, and the floor of the sum is 8.
  volatile double product = textValue(text) * 1000;  // kept in double precision
  return std::floor(product + 0.5);
}

TEST(FloorToSingle, HalfwayDiametersFollowTheirExtendedValue) {
  // The first two rows are the ones that tell the precisions apart: the double nearest to 0.0075
  // lies slightly below it, so the extended sum stays just under 8 and floors to 7. Doing this
  // arithmetic in double would change those results, while the last two rows would not notice.
  const struct {
    const char* text;
    float extended;
    double inDouble;
  } cases[] = {
      {"0.0075", 7, 8},
      {"0.0045", 4, 5},
      {"0.0125", 13, 13},
      {"0.035", 35, 35},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(extendedMils(row.text), row.extended) << row.text;
    EXPECT_EQ(doubleMils(row.text), row.inDouble) << row.text;
  }
}

}  // namespace
}  // namespace drillpdif
