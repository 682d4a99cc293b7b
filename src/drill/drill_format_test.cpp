#include "drill/drill_format.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "drill/tool_scan.h"

namespace drillpdif {
namespace {

using namespace std::literals;

constexpr auto kInch = DrillUnit::Inch;
constexpr auto kMm = DrillUnit::Metric;
constexpr auto kLz = ZeroMode::LeadingKept;
constexpr auto kTz = ZeroMode::TrailingKept;
constexpr auto kHeader = FormatSource::Header;
constexpr auto kComment = FormatSource::Comment;
constexpr auto kCode = FormatSource::UnitCode;
constexpr auto kNumbers = FormatSource::Numbers;
constexpr auto kAssumed = FormatSource::Assumed;

struct FormatCase {
  const char* label;
  std::string_view drillText;
  DrillUnit unit;
  FormatSource unitFrom;
  int integerDigits;
  int decimalDigits;
  FormatSource digitsFrom;
  ZeroMode zeros;
  FormatSource zerosFrom;
  std::string_view consoleLine;  // empty: the file reads as ten-thousandths of an inch
};

const FormatCase kFormatCases[] = {
    {"a file that says nothing and writes every digit",
     "T1C0.035\nX012345Y067890\nX002000Y000150\n", kInch, kAssumed, 2, 4, kAssumed, kTz, kAssumed,
     ""},
    {"leading zeros dropped keep the right-aligned reading", "T1C0.035\nX9250Y12345\nX250Y67890\n",
     kInch, kAssumed, 2, 4, kAssumed, kTz, kAssumed, ""},
    {"inch LZ at full length reads as before", "M48\nINCH,LZ\nT1C0.035\n%\nX012345Y067890\n", kInch,
     kHeader, 2, 4, kAssumed, kLz, kHeader, ""},
    {"inch LZ with a short number", "M48\nINCH,LZ\nT1C0.035\n%\nX012345Y0675\n", kInch, kHeader, 2,
     4, kAssumed, kLz, kHeader,
     "Coordinates: inch 2.4, leading zeros kept (file header; digits: assumed)"},
    {"metric with a digit pattern", "M48\nMETRIC,TZ,000.000\nT1C0.8\n%\nX25400Y1270\n", kMm,
     kHeader, 3, 3, kHeader, kTz, kHeader,
     "Coordinates: metric 3.3, trailing zeros kept (file header)"},
    {"metric 4.2 pattern before the zeros", "M48\nMETRIC,0000.00,LZ\n%\nX0254Y01\n", kMm, kHeader,
     4, 2, kHeader, kLz, kHeader, "Coordinates: metric 4.2, leading zeros kept (file header)"},
    {"the header's unit holds over M71", "M48\nM71\nINCH,TZ\n%\nX012345Y067890\n", kInch, kHeader,
     2, 4, kAssumed, kTz, kHeader, ""},
    {"M71 decides where no header names a unit", "M48\nM71\n%\nX25400Y01270\n", kMm, kCode, 3, 3,
     kAssumed, kTz, kAssumed,
     "Coordinates: metric 3.3, trailing zeros kept (M71; digits: assumed)"},
    {"FILE_FORMAT comment", ";FILE_FORMAT=2:5\nM48\nINCH,TZ\n%\nX0123456Y1\n", kInch, kHeader, 2, 5,
     kComment, kTz, kHeader,
     "Coordinates: inch 2.5, trailing zeros kept (file header; digits: comment)"},
    {"FORMAT braces comment with inch digits",
     "M48\n;FORMAT={2:4/ absolute / inch / keep zeros}\n"
     "INCH\n%\nX012345Y067890\n",
     kInch, kHeader, 2, 4, kComment, kTz, kAssumed, ""},
    {"a decimal file",
     "M48\n; FORMAT={-:-/ absolute / metric / decimal}\nMETRIC\nT1C0.8\n%\n"
     "T1\nX12.7Y-5.08\nX0.5Y3\n",
     kMm, kHeader, 2, 0, kComment, kTz, kAssumed,
     "Coordinates: metric, decimal points (file header)"},
    {"every number with a point", "METRIC\nX12.7Y-5.08\nX0.5Y3.\n", kMm, kHeader, 3, 3, kAssumed,
     kTz, kAssumed, "Coordinates: metric, decimal points (file header)"},
    {"decimal points in an inch file of integers", "X1.2345Y2.3456\nX012345Y067890\n", kInch,
     kAssumed, 2, 4, kAssumed, kTz, kAssumed,
     "Coordinates: inch 2.4, trailing zeros kept, points as written (unit assumed)"},
    {"a Format colon comment names unit and digits",
     "; Format : 3.3 / Absolute / MM / Leading\n"
     "M48\n%\nX001270Y000500\n",
     kMm, kComment, 3, 3, kComment, kTz, kAssumed,
     "Coordinates: metric 3.3, trailing zeros kept (comment)"},
    {"leading zeros at different lengths are LZ", "T01C0.035\nX015Y0125\nX0105Y02\n", kInch,
     kAssumed, 2, 4, kAssumed, kLz, kNumbers,
     "Coordinates: inch 2.4, leading zeros kept (unit assumed; zeros: guessed)"},
    {"one-digit zeros do not show LZ", "X0Y012345\nX012345Y0\n", kInch, kAssumed, 2, 4, kAssumed,
     kTz, kAssumed, ""},
    {"stated TZ is not guessed over", "INCH,TZ\nX015Y0125\n", kInch, kHeader, 2, 4, kAssumed, kTz,
     kHeader, ""},
    {"metric at eight digits splits in half", "M48\nM71\n%\nX00254000Y-00127000\n", kMm, kCode, 4,
     4, kNumbers, kTz, kAssumed,
     "Coordinates: metric 4.4, trailing zeros kept (M71; digits: guessed)"},
    {"metric at six digits keeps 3.3", "METRIC\nX025400Y001270\n", kMm, kHeader, 3, 3, kAssumed,
     kTz, kAssumed, "Coordinates: metric 3.3, trailing zeros kept (file header; digits: assumed)"},
    {"a word that begins like a keyword is none", "INCHES\nMETRICAL\nM710\nX012345Y067890\n", kInch,
     kAssumed, 2, 4, kAssumed, kTz, kAssumed, ""},
};

TEST(DrillFormat, TheScanFindsTheFormatByStatementsThenNumbersThenDefaults) {
  for (const auto& testCase : kFormatCases) {
    SCOPED_TRACE(testCase.label);
    resetToolTable();
    DrillReader reader = drillReaderForText(testCase.drillText);
    scanToolLines(reader);
    const DrillFormat& format = drillFormat();
    EXPECT_EQ(format.unit, testCase.unit);
    EXPECT_EQ(format.unitFrom, testCase.unitFrom);
    EXPECT_EQ(format.integerDigits, testCase.integerDigits);
    EXPECT_EQ(format.decimalDigits, testCase.decimalDigits);
    EXPECT_EQ(format.digitsFrom, testCase.digitsFrom);
    EXPECT_EQ(format.zeros, testCase.zeros);
    EXPECT_EQ(format.zerosFrom, testCase.zerosFrom);
    EXPECT_EQ(format.readsAsTenThousandths, testCase.consoleLine.empty());
    EXPECT_EQ(coordinatesLine(format), testCase.consoleLine);
    EXPECT_LE(coordinatesLine(format).size(), 79u);
    if (!testCase.consoleLine.empty()) {
      EXPECT_EQ(formatLine(format), testCase.consoleLine);
    }
  }
}

// A file read as ten-thousandths of an inch shows no line on the console, but its format has one
// all the same, with where each part came from.
TEST(DrillFormat, TheFormatLineNamesTheClassicFormatToo) {
  const struct {
    std::string_view drillText;
    std::string_view line;
  } cases[] = {
      {"T1C0.035\nX012345Y067890\n", "Coordinates: inch 2.4, trailing zeros kept (unit assumed)"},
      {"M48\nINCH,LZ\nT1C0.035\n%\nX012345Y067890\n",
       "Coordinates: inch 2.4, leading zeros kept (file header; digits: assumed)"},
      {"M48\nINCH,TZ\n%\nX12345Y67890\n",
       "Coordinates: inch 2.4, trailing zeros kept (file header; digits: assumed)"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.drillText);
    resetToolTable();
    DrillReader reader = drillReaderForText(testCase.drillText);
    scanToolLines(reader);
    ASSERT_TRUE(drillFormat().readsAsTenThousandths);
    EXPECT_EQ(formatLine(drillFormat()), testCase.line);
  }
}

// A hole line as the reader hands it out is passed over at once only where it would show nothing
// new: the shapes of its numbers come out as the full look at every byte gives them, whatever the
// clues held before and whatever follows the line.
TEST(DrillFormat, HoleLinesPassedOverShowNothingNew) {
  const std::string_view lines[] = {
      "X12.7Y-5.08",
      "X444.373Y21.209",
      "X12.7Y5",
      "X12Y5.08",
      "X12.7",
      "Y-5.08",
      "X-.5Y+.25",
      "X1.5Y2.5G85X3.5Y2.5",
      "X+12.7Y-5.08",
      "X-+12.7Y1.0",
      "X1.2.3Y4.5",
      "X12.7Y5.",
      "XY1.5",
      "X1.5Y",
      "X1.5Y-",
      "X0123.4Y12",
      "X1234567.891Y-1234567.891",
      "X1234567.891Y-123456789012",
      "X1.5Y2.5X3",
      "X12345678901234.5Y12345678901234.5",  // more than 31 bytes: the full look
  };
  NumberShapes before[3];
  before[1].anyPoint = true;
  before[2].anyPoint = true;
  before[2].anyWithoutPoint = true;
  before[2].length = 4;
  before[2].zeroLedLength = 4;
  for (const std::string_view line : lines) {
    for (const NumberShapes& shapes : before) {
      FormatClues byBytes;
      byBytes.numbers = shapes;
      FormatClues asHanded = byBytes;
      noteHoleNumbers(byBytes, line);
      // After the line: its end and a line whose digits and letters a careless look would take.
      std::string text(line);
      text.append("\r\n5X7Y0012\r\n");
      DrillReader reader = drillReaderForText(text);
      noteHoleNumbers(asHanded, reader.readDrillLine());
      const NumberShapes& expected = byBytes.numbers;
      const NumberShapes& found = asHanded.numbers;
      EXPECT_TRUE(
          found.anyPoint == expected.anyPoint &&
          found.anyWithoutPoint == expected.anyWithoutPoint && found.length == expected.length &&
          found.zeroLedLength == expected.zeroLedLength && found.anySlot == expected.anySlot)
          << line << " after anyPoint " << shapes.anyPoint;
    }
  }
}

TEST(DrillFormat, SlotsAreSeenInHoleLines) {
  FormatClues clues;
  noteHoleNumbers(clues, "X012345Y067890");
  EXPECT_FALSE(formatFromClues(clues).slots);
  noteHoleNumbers(clues, "X012345Y067890G85X013345Y067890");
  EXPECT_TRUE(formatFromClues(clues).slots);
}

}  // namespace
}  // namespace drillpdif
