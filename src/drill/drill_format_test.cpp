#include "drill/drill_format.h"

#include <gtest/gtest.h>

#include <optional>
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
constexpr auto kM70 = FormatSource::FormatOneCode;
constexpr auto kToolSizes = FormatSource::ToolSizes;
constexpr auto kSideFile = FormatSource::SideFile;
constexpr auto kCommandLine = FormatSource::CommandLine;

// One drill text and the format expected of it. Rows fill the fields by position, so a field added
// in the middle shifts the values of every row. The text is a literal, which lives long enough for
// the reader that only views it.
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
    {"M70 is inch in a format-1 file", "M48\nFMAT,1\nM70\nT01C0.035\n%\nX015Y0125\nX0105Y02\n",
     kInch, kM70, 2, 4, kAssumed, kLz, kNumbers, "Coordinates: inch 2.4, leading zeros kept (M70)"},
    {"M70 before FMAT,1 is inch too", "M48\nM70\nFMAT,1\n%\nX015Y0125\nX0105Y02\n", kInch, kM70, 2,
     4, kAssumed, kLz, kNumbers, "Coordinates: inch 2.4, leading zeros kept (M70)"},
    {"M70 says nothing without FMAT,1", "M48\nFMAT,2\nM70\n%\nX015Y0125\nX0105Y02\n", kInch,
     kAssumed, 2, 4, kAssumed, kLz, kNumbers,
     "Coordinates: inch 2.4, leading zeros kept (unit assumed; zeros: guessed)"},
    {"the first unit code counts in format 1", "M48\nFMAT,1\nM71\nM70\n%\nX25400Y01270\n", kMm,
     kCode, 3, 3, kAssumed, kTz, kAssumed,
     "Coordinates: metric 3.3, trailing zeros kept (M71; digits: assumed)"},
    {"the header's unit holds over M70", "M48\nFMAT,1\nM70\nMETRIC\n%\nX25400Y01270\n", kMm,
     kHeader, 3, 3, kAssumed, kTz, kAssumed,
     "Coordinates: metric 3.3, trailing zeros kept (file header; digits: assumed)"},
    {"one padded shape of tool sizes gives the digits",
     "M48\nMETRIC\nT01C000.40000\nT02C001.20000\n%\nT01\nX825800Y1109228\n", kMm, kHeader, 3, 5,
     kToolSizes, kTz, kAssumed,
     "Coordinates: metric 3.5, trailing zeros kept (file header; digits: tool sizes)"},
    {"tool sizes after F and S, and selections without a size",
     "T1F200S65C00.03500\nT2C00.12500F100\nT1\nX0012345Y0067890\n", kInch, kAssumed, 2, 5,
     kToolSizes, kTz, kAssumed,
     "Coordinates: inch 2.5, trailing zeros kept (unit assumed; digits: tool sizes)"},
    {"a padded inch 2.4 shape reads as before", "T1C00.0350\nT2C00.1250\nX012345Y067890\n", kInch,
     kAssumed, 2, 4, kToolSizes, kTz, kAssumed, ""},
    {"tool sizes win over the metric guess", "M48\nM71\nT1C000.40000\n%\nX00254000Y-00127000\n",
     kMm, kCode, 3, 5, kToolSizes, kTz, kAssumed,
     "Coordinates: metric 3.5, trailing zeros kept (M71; digits: tool sizes)"},
    {"a stated digit pattern wins over the tool sizes",
     "M48\nMETRIC,TZ,000.000\nT1C000.40000\n%\nX25400Y1270\n", kMm, kHeader, 3, 3, kHeader, kTz,
     kHeader, "Coordinates: metric 3.3, trailing zeros kept (file header)"},
    {"mixed tool shapes give nothing", "METRIC\nT1C000.400\nT2C00.8000\nX025400Y001270\n", kMm,
     kHeader, 3, 3, kAssumed, kTz, kAssumed,
     "Coordinates: metric 3.3, trailing zeros kept (file header; digits: assumed)"},
    {"one integer digit is too short to tell", "METRIC\nT1C0.40000\nT2C0.80000\nX025400Y001270\n",
     kMm, kHeader, 3, 3, kAssumed, kTz, kAssumed,
     "Coordinates: metric 3.3, trailing zeros kept (file header; digits: assumed)"},
    {"a size without a point tells nothing", "METRIC\nT1C040\nT2C080\nX025400Y001270\n", kMm,
     kHeader, 3, 3, kAssumed, kTz, kAssumed,
     "Coordinates: metric 3.3, trailing zeros kept (file header; digits: assumed)"},
    {"a size that is not zero-padded tells nothing",
     "METRIC\nT1C10.500\nT2C12.500\nX025400Y001270\n", kMm, kHeader, 3, 3, kAssumed, kTz, kAssumed,
     "Coordinates: metric 3.3, trailing zeros kept (file header; digits: assumed)"},
    {"one unpadded tool among padded ones spoils the shape",
     "METRIC\nT1C000.400\nT2C000.800\nT3C1.200\nX00254000Y00127000\n", kMm, kHeader, 4, 4, kNumbers,
     kTz, kAssumed, "Coordinates: metric 4.4, trailing zeros kept (file header; digits: guessed)"},
};

void expectFormat(const FormatCase& testCase, const std::optional<OutsideFormat>& outside) {
  SCOPED_TRACE(testCase.label);
  resetToolTable();
  DrillReader reader = drillReaderForText(testCase.drillText);
  scanToolLines(reader, outside);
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

TEST(DrillFormat, TheScanFindsTheFormatByStatementsThenNumbersThenDefaults) {
  for (const auto& testCase : kFormatCases) {
    expectFormat(testCase, std::nullopt);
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

OutsideFormat sideFile(auto change) {
  OutsideFormat side;
  side.from = kSideFile;
  change(side);
  return side;
}

OutsideFormat commandLine(auto change) {
  OutsideFormat given;
  given.from = kCommandLine;
  change(given);
  return given;
}

// A change that gives every part: the unit, the zeros and the digits 2.5.
auto everyPart(DrillUnit unit, ZeroMode zeros) {
  return [=](OutsideFormat& f) {
    f.unit = unit;
    f.zeros = zeros;
    f.digitsGiven = true;
    f.integerDigits = 2;
    f.decimalDigits = 5;
  };
}

struct OutsideCase {
  FormatCase expected;
  OutsideFormat outside;
};

const OutsideCase kOutsideCases[] = {
    {{"the side file gives what the file leaves open", "T1C0.035\nX0123456Y02\n", kMm, kSideFile, 2,
      5, kSideFile, kLz, kSideFile, "Coordinates: metric 2.5, leading zeros kept (nc_param.txt)"},
     sideFile(everyPart(kMm, kLz))},
    {{"the file's header wins over the side file part by part", "INCH,TZ\nX0123456Y02\n", kInch,
      kHeader, 2, 5, kSideFile, kTz, kHeader,
      "Coordinates: inch 2.5, trailing zeros kept (file header; digits: nc_param.txt)"},
     sideFile(everyPart(kMm, kLz))},
    {{"a side file's digits win over the tool sizes and its zeros over the guess",
      "T1C000.40000\nX015Y0125\nX0105Y02\n", kInch, kSideFile, 2, 5, kSideFile, kTz, kSideFile,
      "Coordinates: inch 2.5, trailing zeros kept (nc_param.txt)"},
     sideFile(everyPart(kInch, kTz))},
    {{"a side file's unit alone leaves the digits to the tool sizes",
      "T1C000.40000\nX825800Y1109228\n", kMm, kSideFile, 3, 5, kToolSizes, kTz, kAssumed,
      "Coordinates: metric 3.5, trailing zeros kept (nc_param.txt; digits: tool sizes)"},
     sideFile([](OutsideFormat& f) { f.unit = kMm; })},
    {{"the command line stands for the tool sizes and the guesses",
      "T1C000.40000\nX00254000Y00127000\nX0105Y02\n", kMm, kCommandLine, 3, 3, kCommandLine, kTz,
      kCommandLine, "Coordinates: metric 3.3, trailing zeros kept (command line)"},
     commandLine([](OutsideFormat& f) { f.unit = kMm; })},
    {{"the command line gives every part it names", "X0123456Y02\n", kInch, kCommandLine, 2, 5,
      kCommandLine, kLz, kCommandLine, "Coordinates: inch 2.5, leading zeros kept (command line)"},
     commandLine(everyPart(kInch, kLz))},
    {{"the file's statement wins over the command line", "M48\nMETRIC,000.000\n%\nX25400Y1270\n",
      kMm, kHeader, 3, 3, kHeader, kLz, kCommandLine,
      "Coordinates: metric 3.3, leading zeros kept (file header; zeros: command line)"},
     commandLine(everyPart(kInch, kLz))},
    {{"digits the command line leaves out are those of the unit the file is read in",
      "M48\nMETRIC,LZ\n%\nX25400Y1270\n", kMm, kHeader, 3, 3, kCommandLine, kLz, kHeader,
      "Coordinates: metric 3.3, leading zeros kept (file header; digits: command line)"},
     commandLine([](OutsideFormat& f) { f.unit = kInch; })},
    {{"too many sources for one line name those from outside the file", "METRIC\nX25400Y1270\n",
      kMm, kHeader, 2, 5, kCommandLine, kLz, kCommandLine,
      "Coordinates: metric 2.5, leading zeros kept (digits, zeros: command line)"},
     commandLine(everyPart(kInch, kLz))},
    {{"a line too long names its sources briefly before it drops one from beside the file",
      "METRIC\nX825800Y1109228\n", kMm, kHeader, 3, 5, kSideFile, kTz, kAssumed,
      "Coordinates: metric 3.5, trailing zeros kept (header; digits: nc_param.txt)"},
     sideFile([](OutsideFormat& f) {
       f.digitsGiven = true;
       f.integerDigits = 3;
       f.decimalDigits = 5;
     })},
    {{"the classic format from the command line shows no line", "X12345Y2\nX012345Y067890\n", kInch,
      kCommandLine, 2, 4, kCommandLine, kTz, kCommandLine, ""},
     commandLine([](OutsideFormat& f) { f.unit = kInch; })},
};

TEST(DrillFormat, WhatTheFileLeavesOpenComesFromOutsideBeforeTheToolSizesAndTheGuesses) {
  for (const OutsideCase& testCase : kOutsideCases) {
    expectFormat(testCase.expected, testCase.outside);
  }
}

TEST(DrillFormat, IncrementalIsStatedInTheFileElseGivenBesideIt) {
  struct Case {
    const char* label;
    std::string_view drillText;
    std::optional<bool> sideFileSays;
    bool incremental;
    std::string_view consoleLine;  // increments are always shown, with where they came from
  };
  const Case cases[] = {
      {"ICI,ON", "M48\nICI,ON\n%\nX1Y1\n", std::nullopt, true,
       "Coordinates: inch 2.4, trailing zeros kept, incremental (unit assumed)"},
      {"ICI,OFF", "M48\nICI,OFF\n%\nX1Y1\n", std::nullopt, false, ""},
      {"nothing", "M48\n%\nX1Y1\n", std::nullopt, false, ""},
      {"the first statement counts", "M48\nICI,ON\nICI,OFF\n%\nX1Y1\n", std::nullopt, true,
       "Coordinates: inch 2.4, trailing zeros kept, incremental (unit assumed)"},
      {"a word that only begins like it", "M48\nICI,ONE\n%\nX1Y1\n", std::nullopt, false, ""},
      {"the side file, where the file says nothing", "M48\n%\nX1Y1\n", true, true,
       "Coordinates: inch 2.4, trailing zeros kept, incremental (nc_param.txt)"},
      {"the file's ICI,OFF over the side file", "M48\nICI,OFF\n%\nX1Y1\n", true, false, ""},
      {"the file's ICI,ON with its unit over the side file", "M48\nINCH,TZ\nICI,ON\n%\nX1Y1\n",
       false, true, "Coordinates: inch 2.4, trailing zeros kept, incremental (file header)"},
  };
  for (const Case& c : cases) {
    resetToolTable();
    DrillReader reader = drillReaderForText(c.drillText);
    std::optional<OutsideFormat> outside;
    if (c.sideFileSays) {
      outside = sideFile([&c](OutsideFormat& f) { f.incremental = c.sideFileSays; });
    }
    scanToolLines(reader, outside);
    EXPECT_EQ(drillFormat().incremental, c.incremental) << c.label;
    EXPECT_EQ(coordinatesLine(drillFormat()), c.consoleLine) << c.label;
    EXPECT_LE(coordinatesLine(drillFormat()).size(), 79u) << c.label;
  }
}

struct SideFileCase {
  const char* label;
  std::string_view text;
  std::optional<DrillUnit> unit;
  std::optional<ZeroMode> zeros;
  int integerDigits;  // 0 and 0: no digits
  int decimalDigits;
  std::optional<bool> incremental;
};

const SideFileCase kSideFileCases[] = {
    {"every key, with the other keys a writer puts there",
     "FILE_TYPE=NCDRILL_PARAMETERS;\r\nOFFSET-X  0.00000\r\nINTEGER-PLACES  2\r\n"
     "DECIMAL-PLACES  5\r\nCOORDINATES  ABSOLUTE\r\nOUTPUT-UNITS  ENGLISH\r\n"
     "TOOL-ORDER  INCREASING\r\nSUPPRESS-LEAD-ZEROES  YES\r\nSUPPRESS-TRAIL-ZEROES  NO\r\n",
     kInch, kTz, 2, 5, false},
    {"metric, incremental, tabs and LF", "OUTPUT-UNITS\tMETRIC\nCOORDINATES\t\tINCREMENTAL\n", kMm,
     std::nullopt, 0, 0, true},
    {"lower-case keys and values, blanks around them",
     "  integer-places 3 \n decimal-places\t3\noutput-units metric\r", kMm, std::nullopt, 3, 3,
     std::nullopt},
    {"suppressed trailing zeros keep the leading ones",
     "SUPPRESS-LEAD-ZEROES NO\nSUPPRESS-TRAIL-ZEROES YES\n", std::nullopt, kLz, 0, 0, std::nullopt},
    {"suppressed trailing zeros alone", "SUPPRESS-TRAIL-ZEROES yes\n", std::nullopt, kLz, 0, 0,
     std::nullopt},
    {"suppressed leading zeros alone", "SUPPRESS-LEAD-ZEROES Yes\n", std::nullopt, kTz, 0, 0,
     std::nullopt},
    {"neither suppressed: every digit, right-aligned",
     "SUPPRESS-LEAD-ZEROES NO\nSUPPRESS-TRAIL-ZEROES NO\n", std::nullopt, kTz, 0, 0, std::nullopt},
    {"both suppressed tell nothing", "SUPPRESS-LEAD-ZEROES YES\nSUPPRESS-TRAIL-ZEROES YES\n",
     std::nullopt, std::nullopt, 0, 0, std::nullopt},
    {"one key saying NO tells nothing", "SUPPRESS-LEAD-ZEROES NO\n", std::nullopt, std::nullopt, 0,
     0, std::nullopt},
    {"keys without values", "INTEGER-PLACES\nDECIMAL-PLACES 4\nOUTPUT-UNITS\nCOORDINATES \n",
     std::nullopt, std::nullopt, 0, 0, std::nullopt},
    {"places given on one side only", "DECIMAL-PLACES 4\n", std::nullopt, std::nullopt, 0, 0,
     std::nullopt},
    {"values that cannot be read",
     "INTEGER-PLACES two\nDECIMAL-PLACES 12\nOUTPUT-UNITS FURLONGS\nCOORDINATES RELATIVE\n"
     "SUPPRESS-LEAD-ZEROES MAYBE\nOUTPUT-UNITS ENGLISH INCH\nINTEGER-PLACES=2\n",
     std::nullopt, std::nullopt, 0, 0, std::nullopt},
    {"no places at all", "INTEGER-PLACES 0\nDECIMAL-PLACES 0\n", std::nullopt, std::nullopt, 0, 0,
     std::nullopt},
    {"the first value that reads counts",
     "INTEGER-PLACES x\nINTEGER-PLACES 3\nINTEGER-PLACES 2\nDECIMAL-PLACES 04\n"
     "OUTPUT-UNITS METRIC\nOUTPUT-UNITS ENGLISH\n",
     kMm, std::nullopt, 3, 4, std::nullopt},
    {"junk lines and bytes are passed over",
     "\xef\xbb\xbf\n=====\n\x01\x02 \xff\nPARAMETER VALUE\n\0\nOUTPUT-UNITS ENGLISH\n"sv, kInch,
     std::nullopt, 0, 0, std::nullopt},
    {"an empty file", "", std::nullopt, std::nullopt, 0, 0, std::nullopt},
};

TEST(DrillFormat, TheSideFileGivesEachPartItsLinesCanRead) {
  for (const SideFileCase& c : kSideFileCases) {
    SCOPED_TRACE(c.label);
    const OutsideFormat side = sideFileFormat(c.text);
    EXPECT_EQ(side.from, kSideFile);
    EXPECT_EQ(side.unit, c.unit);
    EXPECT_EQ(side.zeros, c.zeros);
    EXPECT_EQ(side.digitsGiven, c.integerDigits + c.decimalDigits > 0);
    if (side.digitsGiven) {
      EXPECT_EQ(side.integerDigits, c.integerDigits);
      EXPECT_EQ(side.decimalDigits, c.decimalDigits);
    }
    EXPECT_EQ(side.incremental, c.incremental);
  }
}

// A hole line as the reader hands it out is passed over at once only where it would show nothing
// new: the shapes of its numbers come out as the full look at every byte gives them, whatever the
// clues held before and whatever follows the line.
TEST(DrillFormat, HoleLinesPassedOverShowNothingNew) {
  // The lines mix numbers with and without points, doubled signs, second points, and letters with
  // no digits after them. In X1234567.891Y-123456789012 the number without a point runs past the
  // first 16 bytes.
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
  // Three starting states: nothing seen, a point seen, and a point seen along with numbers of four
  // digits without one. From the last, the single digit of X12.7Y5 must turn length from 4 to -1,
  // so a line wrongly passed over shows up.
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
      // Copied before either call, so both start from the same shapes.
      FormatClues asHanded = byBytes;
      // A string_view argument picks the full look; the PaddedLine further down picks the form
      // that may pass a line over.
      noteHoleNumbers(byBytes, line);
      // After the line: its end and a line whose digits and letters a careless look would take.
      std::string text(line);
      // The 7 and 0012 have no point, so a look that ran past the CR would set anyWithoutPoint.
      text.append("\r\n5X7Y0012\r\n");
      DrillReader reader = drillReaderForText(text);
      // The CR LF lies in the block, so the line is handed out where it stands, with these further
      // bytes right behind it instead of NUL padding. It points into the reader's block, so the
      // reader must still be alive here.
      noteHoleNumbers(asHanded, reader.readDrillLine());
      const NumberShapes& expected = byBytes.numbers;
      const NumberShapes& found = asHanded.numbers;
      // Compared field by field: a field added to NumberShapes has to be added here too.
      EXPECT_TRUE(
          found.anyPoint == expected.anyPoint &&
          found.anyWithoutPoint == expected.anyWithoutPoint && found.length == expected.length &&
          found.zeroLedLength == expected.zeroLedLength && found.anySlot == expected.anySlot)
          << line << " after anyPoint " << shapes.anyPoint;
    }
  }
}

// The same clues take both lines, and the format is made anew after each: the flag must stay false
// for a plain hole and turn true once a G85 joins two points.
TEST(DrillFormat, SlotsAreSeenInHoleLines) {
  FormatClues clues;
  noteHoleNumbers(clues, "X012345Y067890");
  EXPECT_FALSE(formatFromClues(clues).slots);
  noteHoleNumbers(clues, "X012345Y067890G85X013345Y067890");
  EXPECT_TRUE(formatFromClues(clues).slots);
}

}  // namespace
}  // namespace drillpdif
