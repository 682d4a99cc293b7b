#include "drill/decimal_hole.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace drillpdif {
namespace {

constexpr DrillUnit kInch = DrillUnit::Inch;
constexpr DrillUnit kMm = DrillUnit::Metric;

// The usual decimal hole as the hole pass hands it over: its two numbers as pieces of one drill
// line, with the "Y" between them and bytes after the line that the reader must leave alone.
struct DecimalRead {
  bool read = false;
  DecimalHole hole;
};

DecimalRead decimalHole(std::string_view x, std::string_view y, DrillUnit unit) {
  std::string line = "X";
  line.append(x).append("Y").append(y);
  // After the line's end: a point, digits and a letter, where a careless read would take them.
  const std::string text = std::string(line).append("\r\n.5-9Y").append(40, '7');
  DrillReader reader = drillReaderForText(text);
  const PaddedLine padded = reader.readDrillLine();
  DecimalRead result;
  result.read =
      readDecimalHole(padded.piece(1, x.size()), padded.piece(x.size() + 2), unit, result.hole);
  return result;
}

std::string wordText(CoordinateWord word) {
  char text[sizeof word.bytes];
  std::memcpy(text, &word.bytes, sizeof word.bytes);
  return std::string(text, word.size);
}

// Where it reads, the pair reader gives what the general reader gives: the exact value, and
// the whole mils cut toward zero as plain text, for both numbers and in both units.
void expectAsTheGeneralReader(std::string_view x, std::string_view y) {
  for (const DrillUnit unit : {kMm, kInch}) {
    const DecimalRead result = decimalHole(x, y, unit);
    ASSERT_TRUE(result.read) << x << " " << y;
    for (const auto& [text, value, word] : {std::tuple{x, result.hole.x, result.hole.xText},
                                            std::tuple{y, result.hole.y, result.hole.yText}}) {
      std::string_view rest = text;
      ExactValue expected = 0;
      DrillFormat format;
      format.unit = unit;
      ASSERT_TRUE(readCoordinate(rest, format, expected)) << text;
      EXPECT_TRUE(value == expected) << text;
      EXPECT_EQ(wordText(word), std::to_string(milsOf(expected, unit))) << text;
    }
  }
}

TEST(ReadDecimalHole, AgreesWithTheGeneralReaderOnTheTextsItTakes) {
  if (!kReadsDecimalHoles) {
    GTEST_SKIP() << "no SSE2: every hole goes through the general reader";
  }
  const std::string_view texts[] = {"443.484",   "-5.08",     "12.7",      "0.0254",    "0.025399",
                                    "-0.025399", "-0.0254",   "25.4",      "1.000001",  "-1.27",
                                    "0.0",       "-0.000001", "9999.9999", "-9999.999", "7.5",
                                    "1234.5678", "0000001.5", "9.87654",   "1020.3040", "1.2700000",
                                    "-0.1",      "253.9999",  "254.0"};
  for (const std::string_view x : texts) {
    for (const std::string_view y : {std::string_view("21.209"), std::string_view("-0.5")}) {
      expectAsTheGeneralReader(x, y);
      expectAsTheGeneralReader(y, x);
    }
  }
  // Whole mils cut toward zero on both sides of 0.
  const DecimalRead cut = decimalHole("-1.269999", "1.27", kMm);
  EXPECT_EQ(wordText(cut.hole.xText), "-49");
  EXPECT_EQ(wordText(cut.hole.yText), "50");
}

// Every other shape goes to the general reader, which reads it or fails the line, as do numbers
// of 10^7 whole mils or more (1234567.8 and -999999.9 in either unit).
TEST(ReadDecimalHole, LeavesEveryOtherShapeToTheGeneralReader) {
  if (!kReadsDecimalHoles) {
    GTEST_SKIP() << "no SSE2: every hole goes through the general reader";
  }
  for (const std::string_view text :
       {"",           "-",          ".",          "12345",     "12.",      ".5",   "-.5",
        "+1.5",       "--1.5",      "1.2.3",      "1.5Y",      "1.5 ",     " 1.5", "123456789.1",
        "1.12345678", "00000001.5", "1,5",        "1.5-",      "1/.5",     "1:.5", "12345678",
        "12345678.",  "1.-5",       "1.00000000", "1234567.8", "-999999.9"}) {
    for (const DrillUnit unit : {kMm, kInch}) {
      EXPECT_FALSE(decimalHole(text, "1.5", unit).read) << text;
      EXPECT_FALSE(decimalHole("1.5", text, unit).read) << text;
    }
  }
}

// The texts are made four digits to a lane: every value of one lane with the others held, and
// both sides of each change of length, cover every digit a text can hold.
TEST(ReadDecimalHole, WritesEveryWholeMilAsPlainText) {
  if (!kReadsDecimalHoles) {
    GTEST_SKIP() << "no SSE2: every hole goes through the general reader";
  }
  std::vector<long long> mils;
  for (long long low = 0; low < 10'000; ++low) {
    mils.insert(mils.end(), {low, -low, 765 * 10'000 + low, -123 * 10'000 - low});
  }
  for (long long high = 0; high < 1'000; ++high) {
    mils.insert(mils.end(), {high * 10'000 + 3'210, -high * 10'000 - 9'999});
  }
  for (const long long mil : {9'999'999LL, -9'999'999LL, 1'000'000LL, -1'000'000LL}) {
    mils.push_back(mil);
  }
  for (std::size_t at = 0; at + 1 < mils.size(); at += 2) {
    // An inch number of mils as written with four decimals: 1234 mils is 1.2340.
    const auto inches = [](long long mil) {
      const long long magnitude = mil < 0 ? -mil : mil;
      std::string text = mil < 0 ? "-" : "";
      text.append(std::to_string(magnitude / 1000)).append(".");
      return text.append(std::to_string(magnitude % 1000 + 1000).substr(1)).append("0");
    };
    const DecimalRead result = decimalHole(inches(mils[at]), inches(mils[at + 1]), kInch);
    ASSERT_TRUE(result.read) << mils[at];
    ASSERT_EQ(wordText(result.hole.xText), std::to_string(mils[at]));
    ASSERT_EQ(wordText(result.hole.yText), std::to_string(mils[at + 1]));
  }
}

}  // namespace
}  // namespace drillpdif
