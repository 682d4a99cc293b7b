/*
 * Runs tables of texts through the number readers and the integer writer and compares the results
 * with values worked out by hand or given by the standard library. Coordinates take two steps, as
 * in use: readCoordinate turns the front of a text into an exact value and shortens the view, then
 * milsOf cuts that value to whole mils. Diameters go through both unit readers, which round where
 * coordinates cut. No state passes from one test to another.
 */
#include "drill/coordinate.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace drillpdif {
namespace {

// Fields not set here keep the defaults of DrillFormat.
DrillFormat formatOf(DrillUnit unit, ZeroMode zeros, int integerDigits, int decimalDigits) {
  DrillFormat format;
  format.unit = unit;
  format.zeros = zeros;
  format.integerDigits = integerDigits;
  format.decimalDigits = decimalDigits;
  return format;
}

constexpr DrillUnit kInch = DrillUnit::Inch;
constexpr DrillUnit kMm = DrillUnit::Metric;
// Kept leading zeros fix the first digit's place, so digits count from the left; kept trailing
// zeros fix the last digit's place, so they count from the right.
constexpr ZeroMode kLz = ZeroMode::LeadingKept;
constexpr ZeroMode kTz = ZeroMode::TrailingKept;

struct CoordinateCase {
  const char* label;
  std::string_view text;
  DrillFormat format;
  long long mils;
  std::string_view rest;  // what the reader leaves of the text
};

// The same digits differ by mode: in 2.4 inch, "015" under LZ is 01.5 inch, 1500 mil, while "5"
// under TZ is 0.0005 inch, half a mil, cut to 0. Negative values are cut toward zero too: "-1269"
// in 3.3 mm is -1.269 mm, about -49.96 mil, so -49 and not -50.
const CoordinateCase kCoordinateCases[] = {
    {"TZ 2.4 inch, every digit", "012345", formatOf(kInch, kTz, 2, 4), 1234, ""},
    {"TZ 2.4 inch, leading zeros dropped", "9250", formatOf(kInch, kTz, 2, 4), 925, ""},
    {"TZ 2.4 inch, longer than the format", "1234567", formatOf(kInch, kTz, 2, 4), 123456, ""},
    {"TZ 2.4 inch, a plus sign", "+67000", formatOf(kInch, kTz, 2, 4), 6700, ""},
    {"TZ 2.4 inch, below a mil", "5", formatOf(kInch, kTz, 2, 4), 0, ""},
    {"TZ 2.3 inch", "1250", formatOf(kInch, kTz, 2, 3), 1250, ""},
    {"TZ 2.5 inch", "123456", formatOf(kInch, kTz, 2, 5), 1234, ""},
    {"LZ 2.4 inch, trailing zeros dropped", "015", formatOf(kInch, kLz, 2, 4), 1500, ""},
    {"LZ 2.4 inch, every digit", "012345", formatOf(kInch, kLz, 2, 4), 1234, ""},
    {"LZ 2.4 inch, longer than the format", "01234567", formatOf(kInch, kLz, 2, 4), 1234, ""},
    {"LZ 2.4 inch, one digit", "1", formatOf(kInch, kLz, 2, 4), 10000, ""},
    {"LZ 2.4 inch, negative", "-0005", formatOf(kInch, kLz, 2, 4), -50, ""},
    {"LZ 2.3 inch", "0125", formatOf(kInch, kLz, 2, 3), 1250, ""},
    {"LZ 2.5 inch", "0000125", formatOf(kInch, kLz, 2, 5), 1, ""},
    {"TZ 3.3 mm, 25.4 mm is 1000 mil", "25400", formatOf(kMm, kTz, 3, 3), 1000, ""},
    {"TZ 3.3 mm, 1.27 mm is 50 mil", "1270", formatOf(kMm, kTz, 3, 3), 50, ""},
    {"TZ 3.3 mm, negative", "-1270", formatOf(kMm, kTz, 3, 3), -50, ""},
    {"TZ 3.3 mm, cut toward zero", "-1269", formatOf(kMm, kTz, 3, 3), -49, ""},
    {"TZ 3.3 mm, shorter than the decimals", "1", formatOf(kMm, kTz, 3, 3), 0, ""},
    {"LZ 3.3 mm, trailing zeros dropped", "0127", formatOf(kMm, kLz, 3, 3), 500, ""},
    {"LZ 3.3 mm, every digit", "001270", formatOf(kMm, kLz, 3, 3), 50, ""},
    {"TZ 4.4 mm", "00254000", formatOf(kMm, kTz, 4, 4), 1000, ""},
    {"LZ 4.4 mm", "0025400", formatOf(kMm, kLz, 4, 4), 1000, ""},
    {"decimal inch", "1.2345", formatOf(kInch, kLz, 2, 4), 1234, ""},
    {"decimal inch, no digit before the point", "-.5", formatOf(kInch, kTz, 2, 4), -500, ""},
    {"decimal inch, no digit after it", "2.", formatOf(kInch, kTz, 2, 4), 2000, ""},
    {"decimal inch, negative cut toward zero", "-0.0015", formatOf(kInch, kTz, 2, 4), -1, ""},
    {"decimal mm", "12.7", formatOf(kMm, kTz, 3, 3), 500, ""},
    {"decimal mm, negative", "-5.08", formatOf(kMm, kLz, 3, 3), -200, ""},
    {"decimal mm, one mil exactly", "0.0254", formatOf(kMm, kTz, 3, 3), 1, ""},
    {"decimal mm, just below one mil", "0.0253999", formatOf(kMm, kTz, 3, 3), 0, ""},
    {"decimal mm, digits past the twelfth cut", "0.02540000000000009", formatOf(kMm, kTz, 3, 3), 1,
     ""},
    {"decimal inch, many leading zeros after the point", "0.00000000000000000000000000005",
     formatOf(kInch, kTz, 2, 4), 0, ""},
    {"LZ 2.4 inch, many digits", "0000000000000000000000000000012", formatOf(kInch, kLz, 2, 4), 0,
     ""},
    {"the reader stops at the next letter", "012345Y067890", formatOf(kInch, kTz, 2, 4), 1234,
     "Y067890"},
    {"fifteen integer digits", "123456789012345.", formatOf(kInch, kTz, 2, 4), 123456789012345000,
     ""},
};

TEST(ReadCoordinate, GivesWholeMilsCutTowardZeroUnderEachFormat) {
  for (const auto& testCase : kCoordinateCases) {
    // A copy, since the reader takes what it reads off the front of the view and the table is
    // const.
    std::string_view text = testCase.text;
    ExactValue value = 0;
    // A refused text ends the test here, as the checks below would compare a value that was never
    // read.
    ASSERT_TRUE(readCoordinate(text, testCase.format, value)) << testCase.label;
    EXPECT_EQ(milsOf(value, testCase.format.unit), testCase.mils) << testCase.label;
    EXPECT_EQ(text, testCase.rest) << testCase.label;
  }
}

TEST(ReadCoordinate, RefusesTextsWithoutADigitOrTooLong) {
  const DrillFormat format = formatOf(kInch, kTz, 2, 4);
  // Both long texts hold 16 integer digits, one more than allowed: the first before its point, the
  // second because 2.4 under TZ takes the last 4 of its 20 digits as decimals.
  for (const std::string_view bad :
       {"", "-", "+", ".", "-.", "Y067890", "1234567890123456.", "12345678901234567890"}) {
    std::string_view text = bad;
    ExactValue value = 0;
    EXPECT_FALSE(readCoordinate(text, format, value)) << bad;
  }
}

TEST(DiameterMils, MetricAndMilTextsToTheNearestMilHalvesUp) {
  struct DiameterCase {
    std::string_view text;
    // The same text is read once as mm and once as mils: "34.5" is about 1358.27 mil from mm, so
    // 1358, but 35 from mils.
    float metric;
    float mils;
  };
  const DiameterCase cases[] = {
      {"0.800", 31, 1},                                              // 31.496 mil
      {"1.27", 50, 1},   {"3.175", 125, 3},       {"0.0127", 1, 0},  // a half goes up
      {"0.01269", 0, 0}, {"35.000000", 1378, 35}, {" 0.9F200", 35, 1}, {"-1.27", -50, -1},
      {"", 0, 0},        {"F200", 0, 0},          {"34.5", 1358, 35},  // a half mil goes up
  };
  for (const auto& testCase : cases) {
    // Starting at -1 shows that the 0 expected for "" and "F200" is written by the reader, not
    // left over.
    float metric = -1;
    float mils = -1;
    EXPECT_TRUE(readMetricDiameterMils(testCase.text, metric)) << testCase.text;
    EXPECT_TRUE(readMilsDiameterMils(testCase.text, mils)) << testCase.text;
    // Exact comparison of floats holds here because these small whole numbers have exact float
    // values.
    EXPECT_EQ(metric, testCase.metric) << testCase.text;
    EXPECT_EQ(mils, testCase.mils) << testCase.text;
  }
  // Beyond 15 integer digits, leading zeros aside, no diameter is read.
  float mils = -1;
  EXPECT_FALSE(readMetricDiameterMils("12345678901234567", mils));
  EXPECT_EQ(mils, 0);
  EXPECT_TRUE(readMilsDiameterMils("000000000000000000001.5", mils));
  EXPECT_EQ(mils, 2);
}

TEST(WholeNumberText, WritesPlainIntegers) {
  // Each side of a change in the number of digits, up to the widest values.
  for (const long long value :
       {0LL, 7LL, -1LL, 9LL, 10LL, -99LL, 100LL, 1234LL, -12345LL, 999999999999999999LL,
        1000000000000000000LL, 9223372036854775807LL, -9223372036854775807LL - 1}) {
    char text[24];
    // The returned length bounds the string, so the writer need not end the text with a zero byte.
    // The longest text here, a sign and 19 digits, takes 20 of the 24 bytes.
    EXPECT_EQ(std::string(text, wholeNumberText(value, text)), std::to_string(value));
  }
}

}  // namespace
}  // namespace drillpdif
