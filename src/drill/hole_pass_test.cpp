#include "drill/hole_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "drill/tool_scan.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

using namespace std::literals;

// Both passes over one drill text, as a run makes them; the records as one CR LF text.
class HolePass : public ::testing::Test {
 protected:
  void scan(std::string_view drillText) {
    resetToolTable();
    DrillReader reader = drillReaderForText(drillText);
    scanToolLines(reader);
  }

  std::string holeRecords(std::string_view drillText, MarkMode markMode,
                          std::size_t blockSize = kDrillBlockSize) {
    scan(drillText);
    std::string written;
    PdifOutput out;
    attachPdifMemory(out, written);
    DrillReader reader = drillReaderForText(drillText, blockSize);
    runHolePass(reader, out, markMode, toolTable(), currentTool());
    closePdifOutput(out);
    return written;
  }
};

std::string crlfLines(const std::vector<std::string_view>& lines) {
  std::string text;
  for (const auto line : lines) {
    text.append(line).append("\r\n");
  }
  return text;
}

constexpr std::string_view kToolOneLayer = "[Ly \"XCL1\"]";
constexpr std::string_view kLineStyle = "[Ls \"SOLID\"][Wd 0]";
constexpr std::string_view kSmallestTextSize = "[Ts 50][Tj \"CC\"][Tr 0][Tm \"N\"]";
constexpr std::string_view kLabelLayer = "[Ly \"XCTTAB\"]";

struct RecordCase {
  const char* label;
  MarkMode markMode;
  std::string_view drillText;
  std::vector<std::string_view> records;
};

const RecordCase kRecordCases[] = {
    {"both: the seven lines of one tool and one hole",
     MarkMode::Both,
     "T01C0.035\r\nX012345Y067890\r\n"sv,
     {kToolOneLayer, kLineStyle, kSmallestTextSize, "{C 1234 6789 18}", kLabelLayer,
      "{T \"1\" 1234 6789}", kToolOneLayer}},
    {"holes: circles on the tool's layer",
     MarkMode::Holes,
     "T01C0.035\r\nX012345Y067890\r\n"sv,
     {kToolOneLayer, kLineStyle, kSmallestTextSize, "{C 1234 6789 18}", kToolOneLayer}},
    {"tools: labels only, on the label layer",
     MarkMode::Tools,
     "T01C0.035\r\nX012345Y067890\r\n"sv,
     {kLabelLayer, kLineStyle, kSmallestTextSize, kLabelLayer, "{T \"1\" 1234 6789}"}},
    {"header tools each write their attributes; bare selections keep the diameter",
     MarkMode::Holes,
     "M48\r\nT01C0.035\r\nT02C0.0625\r\n%\r\nT02\r\nX1Y2\r\nM30\r\n"sv,
     {kToolOneLayer, kLineStyle, kSmallestTextSize, "[Ly \"XCL2\"]", kLineStyle,
      "[Ts 63][Tj \"CC\"][Tr 0][Tm \"N\"]", "[Ly \"XCL2\"]", kLineStyle,
      "[Ts 63][Tj \"CC\"][Tr 0][Tm \"N\"]", "{C 0 0 32}", "[Ly \"XCL2\"]"}},
    {"holes before the first tool line use the tool the scan ended on, under no layer",
     MarkMode::Both,
     "X012345Y067890\r\nT01C0.035\r\n"sv,
     {"{C 1234 6789 18}", kLabelLayer, "{T \"1\" 1234 6789}", "", kToolOneLayer, kLineStyle,
      kSmallestTextSize}},
    {"without tool lines every hole is on row 0",
     MarkMode::Both,
     "X012345Y067890\r\n"sv,
     {"{C 1234 6789 }", kLabelLayer, "{T \"0\" 1234 6789}", ""}},
    {"a tool line beginning with X is a hole of tool 0",
     MarkMode::Both,
     "TX012345Y067890\r\n"sv,
     {"[Ly \"XCL0\"]", kLineStyle, kSmallestTextSize, "{C 1234 6789 0}", kLabelLayer,
      "{T \"0\" 1234 6789}", "[Ly \"XCL0\"]"}},
    {"the tool text is not cut at C, so X after C draws nothing",
     MarkMode::Holes,
     "T3CX012345Y067890\r\n"sv,
     {"[Ly \"XCL3\"]", kLineStyle, kSmallestTextSize}},
    {"a fraction labels with its fraction on the rounded row's layer",
     MarkMode::Both,
     "T2.5C0.03\r\nX1Y2\r\n"sv,
     {"[Ly \"XCL2.5\"]", kLineStyle, kSmallestTextSize, "{C 0 0 15}", kLabelLayer,
      "{T \"2.5\" 0 0}", "[Ly \"XCL2.5\"]"}},
    {"text size lines: at least 50 mils",
     MarkMode::Holes,
     "T1C0.035\r\nT2C0.050\r\nT3C0.062\r\nT4\r\n"sv,
     {kToolOneLayer, kLineStyle, kSmallestTextSize, "[Ly \"XCL2\"]", kLineStyle, kSmallestTextSize,
      "[Ly \"XCL3\"]", kLineStyle, "[Ts 62][Tj \"CC\"][Tr 0][Tm \"N\"]", "[Ly \"XCL4\"]",
      kLineStyle, kSmallestTextSize}},
    {"Y, lower-case and blank-led lines are skipped",
     MarkMode::Both,
     "Y067890\r\nx012345y067890\r\n X012345Y067890\r\nM30\r\n%\r\n"sv,
     {}},
    {"every line end form and a NUL",
     MarkMode::Holes,
     "T01C0.035\nX012345Y067890\rX0\0"
     "11111Y022222\r\n"sv,
     {kToolOneLayer, kLineStyle, kSmallestTextSize, "{C 1234 6789 18}", kToolOneLayer,
      "{C 1111 2222 18}", kToolOneLayer}},
};

TEST_F(HolePass, WritesTheRecordsOfEachMarkMode) {
  for (const auto& testCase : kRecordCases) {
    EXPECT_EQ(holeRecords(testCase.drillText, testCase.markMode), crlfLines(testCase.records))
        << testCase.label;
  }
}

// Coordinates are copied as text: the last character dropped, then leading zeros removed.
TEST_F(HolePass, CopiesCoordinatesAsText) {
  struct CoordinateCase {
    std::string_view holeLine;
    std::string_view circle;
  };
  const CoordinateCase cases[] = {
      {"X012345Y067890", "{C 1234 6789 18}"},
      {"X1Y2", "{C 0 0 18}"},
      {"X000000Y000000", "{C 0 0 18}"},
      {"X12345Y6789", "{C 1234 678 18}"},
      {"X-012345Y-067890", "{C -01234 -06789 18}"},
      {"X+012345Y067890", "{C +01234 6789 18}"},
      {"X1.2345Y2.3456", "{C 1.234 2.345 18}"},
      {"X0.5Y0.5", "{C . . 18}"},
      {"X012345Y067890T02", "{C 1234 67890T0 18}"},
      {"X012345Y067890 ", "{C 1234 67890 18}"},
      {"X012345 Y067890", "{C 12345 6789 18}"},
      {"X1Y2Y3", "{C 0 2Y 18}"},
      {"X0012345678901234567890Y00987654321098765432100",
       "{C 1234567890123456789 98765432109876543210 18}"},
      {"X12345678901234567Y1234567890123456", "{C 1234567890123456 123456789012345 18}"},
  };
  for (const auto& testCase : cases) {
    const std::string drillText = "T01C0.035\r\n" + std::string(testCase.holeLine) + "\r\n";
    EXPECT_EQ(
        holeRecords(drillText, MarkMode::Holes),
        crlfLines({kToolOneLayer, kLineStyle, kSmallestTextSize, testCase.circle, kToolOneLayer}))
        << testCase.holeLine;
  }
}

// Coordinates too long for one stretch of the output buffer are written piece by piece.
TEST_F(HolePass, CopiesCoordinatesLongerThanAnyRecordRoom) {
  const std::string x(3000, '7');
  const std::string y(5000, '8');
  const std::string drillText = "T01C0.035\r\nX" + x + "Y" + y + "\r\nX1Y2\r\n";
  const std::string xText = x.substr(1);
  const std::string yText = y.substr(1);
  EXPECT_TRUE(
      holeRecords(drillText, MarkMode::Both) ==
      crlfLines({kToolOneLayer, kLineStyle, kSmallestTextSize, "{C " + xText + " " + yText + " 18}",
                 kLabelLayer, "{T \"1\" " + xText + " " + yText + "}", kToolOneLayer, "{C 0 0 18}",
                 kLabelLayer, "{T \"1\" 0 0}", kToolOneLayer}));
}

// The records do not depend on where the blocks of the drill file end: a hole line split
// anywhere, a CR LF split in two, NUL bytes and a Ctrl-Z included.
TEST_F(HolePass, WritesTheSameRecordsForEveryBlockSize) {
  const std::string drillText =
      "M48\r\nINCH,LZ\r\nT01C0.035\r\nT12C0.0625F200S30\r\n%\r\nT01\r\nX012345Y067890\r\n"
      "X0012345678901234567890Y1\r\nX1Y00000000000000000000000000002\nX-0100Y+0200\r"
      "X0\0"
      "5Y\0"
      "06\r\nT12\r\nX170900Y007300\r\nX1Y2\r\nM30\r\n\x1a"
      "X9Y9\r\n"s;
  for (const MarkMode markMode : {MarkMode::Holes, MarkMode::Tools, MarkMode::Both}) {
    const std::string whole = holeRecords(drillText, markMode);
    EXPECT_NE(whole.find(" 17090 730"), std::string::npos);
    for (std::size_t blockSize = 1; blockSize <= drillText.size(); ++blockSize) {
      EXPECT_EQ(holeRecords(drillText, markMode, blockSize), whole)
          << "mode " << static_cast<char>(markMode) << ", block size " << blockSize;
    }
  }
}

// Enough holes to fill the output buffer several times: records that meet its end go out whole
// and in order.
TEST_F(HolePass, RecordsAcrossTheOutputBufferEndStayWhole) {
  std::string drillText = "T07C0.0135\r\n";
  std::string expected = crlfLines({"[Ly \"XCL7\"]", kLineStyle, kSmallestTextSize});
  for (int hole = 0; hole < 40000; ++hole) {
    // Coordinates of 1 to 7 digits, so that the records change length.
    const std::string x = std::to_string(hole * 37 % 10000000);
    const std::string y = std::to_string(hole % 1000);
    drillText += "X" + x + "5Y" + y + "0\r\n";
    expected += crlfLines({"{C " + x + " " + y + " 7}", kLabelLayer,
                           "{T \"7\" " + x + " " + y + "}", "[Ly \"XCL7\"]"});
  }
  const std::string written = holeRecords(drillText, MarkMode::Both);
  EXPECT_GT(written.size(), 3 * kPdifBufferSize);
  EXPECT_TRUE(written == expected);
}

// Tool texts too long for the copied blocks of the records: a table filled by hand.
TEST(HolePassTexts, LongToolTextsStillMakeWholeRecords) {
  ToolTable tools;
  ToolRow& tool = tools[3];
  tool.defined = 1;
  tool.diameterMils = 35;
  tool.radiusText = std::string(70, 'r');
  tool.layerName = "\"" + std::string(80, 'L') + "\"";
  const std::string layer = "[Ly " + tool.layerName + "]";
  std::string written;
  PdifOutput out;
  attachPdifMemory(out, written);
  DrillReader reader = drillReaderForText("T3\r\nX012345Y067890\r\n");
  runHolePass(reader, out, MarkMode::Both, tools, 0);
  closePdifOutput(out);
  EXPECT_EQ(written, crlfLines({layer, kLineStyle, kSmallestTextSize,
                                "{C 1234 6789 " + tool.radiusText + "}", kLabelLayer,
                                "{T \"3\" 1234 6789}", layer}));
}

TEST_F(HolePass, AHoleLineWithoutAUsableYFailsAndKeepsTheRecordsBefore) {
  for (const std::string_view badLine : {"X012345"sv, "XY067890"sv, "X012345Y"sv, "X"sv}) {
    const std::string drillText =
        "T01C0.035\r\nX012345Y067890\r\n" + std::string(badLine) + "\r\nX1Y2\r\n";
    scan(drillText);
    std::string written;
    PdifOutput out;
    attachPdifMemory(out, written);
    DrillReader reader = drillReaderForText(drillText);
    try {
      runHolePass(reader, out, MarkMode::Both, toolTable(), currentTool());
      ADD_FAILURE() << badLine << " was accepted";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.condition, Condition::IllegalFunctionCall) << badLine;
    }
    closePdifOutput(out);
    EXPECT_EQ(written, crlfLines({kToolOneLayer, kLineStyle, kSmallestTextSize, "{C 1234 6789 18}",
                                  kLabelLayer, "{T \"1\" 1234 6789}", kToolOneLayer}))
        << badLine;
  }
}

}  // namespace
}  // namespace drillpdif
