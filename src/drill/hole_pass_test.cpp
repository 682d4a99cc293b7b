/*
 * Sends drill texts through the tool scan and then the hole pass, and compares the PDIF text that
 * comes out with expected lines. The scan leaves its tool table, last tool and format where the
 * second pass fetches them, so a text has to be scanned before its holes are read. Most cases
 * stand in tables of a drill text and its records; other tests build their texts, to reach long
 * coordinates, block ends and the end of the output buffer. Lines that cannot be read are checked
 * for their condition and for the records kept before them.
 */
#include "drill/hole_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "drill/tool_scan.h"
#include "failure_of.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

using namespace std::literals;

// Both passes over one drill text, as a run makes them; the records as one CR LF text.
class HolePass : public ::testing::Test {
 protected:
  // Leaves its results in toolTable(), currentTool() and drillFormat(), which the caller reads
  // afterwards. The table is shared between cases, so it is reset first; a tool left by an earlier
  // case could otherwise show in the records.
  void scan(std::string_view drillText) {
    resetToolTable();
    DrillReader reader = drillReaderForText(drillText);
    scanToolLines(reader);
  }

  // Gives back the whole output as one text. When the pass raises a failure nothing is returned,
  // so a test that wants the records written before a failure has to own the output itself.
  std::string holeRecords(std::string_view drillText, MarkMode markMode,
                          std::size_t blockSize = kDrillBlockSize) {
    scan(drillText);
    std::string written;
    PdifOutput out;
    attachPdifMemory(out, written);
    // A second reader starts the text again, as the scan has used up its own. Only this one takes
    // blockSize; the scan keeps the default, so a difference between block sizes comes from the
    // hole pass.
    DrillReader reader = drillReaderForText(drillText, blockSize);
    // currentTool() is the tool the scan ended on, which is why holes before the first tool line
    // are drawn with a tool that the file names later.
    runHolePass(reader, out, markMode, toolTable(), currentTool(), drillFormat());
    // Closed before the text is returned, since records may still wait in the output's buffer.
    closePdifOutput(out);
    return written;
  }
};

// Each line gets its CR LF, the last one too. An empty string gives an empty line, which is what a
// hole writes for its tool's layer while no tool line has been met.
std::string crlfLines(const std::vector<std::string_view>& lines) {
  std::string text;
  for (const auto line : lines) {
    text.append(line).append("\r\n");
  }
  return text;
}

// The tool number is written as a trimmed number, so T01 and T1 both give XCL1.
constexpr std::string_view kToolOneLayer = "[Ly \"XCL1\"]";
constexpr std::string_view kLineStyle = "[Ls \"SOLID\"][Wd 0]";
// The size for tools of up to 50 mils, as label text is never smaller: a 35 mil tool has 50 here,
// while 0.0625 inch, 62.5 mils, is expected as 63.
constexpr std::string_view kSmallestTextSize = "[Ts 50][Tj \"CC\"][Tr 0][Tm \"N\"]";
constexpr std::string_view kLabelLayer = "[Ly \"XCTTAB\"]";

struct RecordCase {
  const char* label;
  MarkMode markMode;
  // A view that knows its length, made by the sv suffix, so a NUL inside the text does not end it.
  // Where digits follow a NUL, the literal is split after \0, or they would be read as part of the
  // escape.
  std::string_view drillText;
  // One entry for each output line, without its line end.
  std::vector<std::string_view> records;
};

// In the first case X012345 loses its last character and then its leading zero, which leaves 1234,
// and Y067890 leaves 6789 the same way. The tool of 0.035 inch is 35 mils wide, and its circle has
// radius 18. With labels alone the label layer comes twice, once among the tool's attributes and
// once with the hole.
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
    {"a line that begins with Y is a hole at the origin's X before any hole; lower-case and "
     "blank-led lines are skipped",
     MarkMode::Both,
     "Y067890\r\nx012345y067890\r\n X012345Y067890\r\nM30\r\n%\r\n"sv,
     {"{C 0 6789 }", kLabelLayer, "{T \"0\" 0 6789}", ""}},
    {"every line end form and a NUL",
     MarkMode::Holes,
     "T01C0.035\nX012345Y067890\rX0\0"
     "11111Y022222\r\n"sv,
     {kToolOneLayer, kLineStyle, kSmallestTextSize, "{C 1234 6789 18}", kToolOneLayer,
      "{C 1111 2222 18}", kToolOneLayer}},
    // Files with a drill program go the program's way as a whole.
    {"a route in a classic file: its holes keep their texts, the route is a slot",
     MarkMode::Holes,
     "T01C0.035\r\nX012345Y067890\r\nG00X010000Y010000\r\nM15\r\nG01X020000\r\nM16\r\n"
     "X012300Y045600\r\n"sv,
     {kToolOneLayer, kLineStyle, kSmallestTextSize, "{C 1234 6789 18}", kToolOneLayer,
      "{C 1000 1000 18}", "{C 2000 1000 18}", "[Wd 35]", "{L 1000 1000 2000 1000}", "[Wd 0]",
      kToolOneLayer, "{C 1230 4560 18}", kToolOneLayer}},
    {"decimal holes are read on the spot until G91 makes them increments",
     MarkMode::Holes,
     "METRIC\r\nT01C0.889\r\nX25.4Y2.54\r\nG91\r\nX25.4Y2.54\r\nG90\r\nX2.54Y2.54\r\n"sv,
     {kToolOneLayer, kLineStyle, kSmallestTextSize, "{C 1000 100 18}", kToolOneLayer,
      "{C 2000 200 18}", kToolOneLayer, "{C 100 100 18}", kToolOneLayer}},
    {"a pattern copy in a tool's records, with a tool line between",
     MarkMode::Holes,
     "T01C0.035\r\nM25\r\nX010000Y010000\r\nM01\r\nT02C0.035\r\nM02X010000\r\n"sv,
     {kToolOneLayer, kLineStyle, kSmallestTextSize, "{C 1000 1000 18}", kToolOneLayer,
      "[Ly \"XCL2\"]", kLineStyle, kSmallestTextSize, "{C 2000 1000 18}", "[Ly \"XCL2\"]"}},
};

// Each dialect's hole lines, after the tool's three attribute lines, in mode H unless named.
const RecordCase kDialectCases[] = {
    {"metric 3.3 right-aligned: 25.4 mm is 1000 mil, cut toward zero",
     MarkMode::Holes,
     "M48\r\nMETRIC,TZ,000.000\r\n%\r\nT1C1.27\r\nX25400Y-1269\r\n"sv,
     {"{C 1000 -49 25}", kToolOneLayer}},
    {"LZ guessed from the numbers: the first two digits are inches",
     MarkMode::Holes,
     "T1C0.035\r\nX015Y0125\r\nX0105Y02\r\n"sv,
     {"{C 1500 1250 18}", kToolOneLayer, "{C 1050 2000 18}", kToolOneLayer}},
    {"decimal mm, and a number without a point in a decimal file",
     MarkMode::Holes,
     "M48\r\n; FORMAT={-:-/ absolute / metric / decimal}\r\nMETRIC\r\nT1C0.8\r\n%\r\n"
     "X12.7Y-5.08\r\nX0.5Y3\r\n"sv,
     {"{C 500 -200 16}", kToolOneLayer, "{C 19 118 16}", kToolOneLayer}},
    {"the plain rule's text stands wherever it gives the same mils",
     MarkMode::Holes,
     "INCH,TZ\r\nT1C0.035\r\nX-012345Y+0123\r\nX1.5Y0\r\n"sv,
     {"{C -01234 +012 18}", kToolOneLayer, "{C 1500 0 18}", kToolOneLayer}},
    {"modal coordinates: a left-out axis is the hole before's, as its record wrote it",
     MarkMode::Holes,
     "T1C0.035\r\nX012345Y067890\r\nX022345\r\nY077890\r\nX1Y2\r\nY3\r\n"sv,
     {"{C 1234 6789 18}", kToolOneLayer, "{C 2234 6789 18}", kToolOneLayer, "{C 2234 7789 18}",
      kToolOneLayer, "{C 0 0 18}", kToolOneLayer, "{C 0 0 18}", kToolOneLayer}},
    {"an axis taken from a long plain line kept past the run of lines it came in",
     MarkMode::Holes,
     "T1C0.035\r\nX1234567890123456Y67890\r\nM00\r\nX5\r\n"sv,
     {"{C 123456789012345 6789 18}", kToolOneLayer, "{C 0 6789 18}", kToolOneLayer}},
    {"modal coordinates in a metric file",
     MarkMode::Holes,
     "METRIC,TZ\r\nT1C1.27\r\nX25400Y1270\r\nY2540\r\nX0\r\n"sv,
     {"{C 1000 50 25}", kToolOneLayer, "{C 1000 100 25}", kToolOneLayer, "{C 0 100 25}",
      kToolOneLayer}},
    {"repeats step from the hole before, either axis left out",
     MarkMode::Holes,
     "T1C0.035\r\nX010000Y010000\r\nR02X001000\r\nR1Y-000500\r\n"sv,
     {"{C 1000 1000 18}", kToolOneLayer, "{C 1100 1000 18}", kToolOneLayer, "{C 1200 1000 18}",
      kToolOneLayer, "{C 1200 950 18}", kToolOneLayer}},
    {"repeats in mm",
     MarkMode::Holes,
     "METRIC,TZ\r\nT1C1.27\r\nX0Y0\r\nR3X1270\r\n"sv,
     {"{C 0 0 25}", kToolOneLayer, "{C 50 0 25}", kToolOneLayer, "{C 100 0 25}", kToolOneLayer,
      "{C 150 0 25}", kToolOneLayer}},
    {"a slot: both ends, a line of the tool's width, one label",
     MarkMode::Both,
     "T1C0.035\r\nX010000Y010000G85X020000Y010000\r\nX030000\r\n"sv,
     {"{C 1000 1000 18}", "{C 2000 1000 18}", "[Wd 35]", "{L 1000 1000 2000 1000}", "[Wd 0]",
      kLabelLayer, "{T \"1\" 1000 1000}", kToolOneLayer, "{C 3000 1000 18}", kLabelLayer,
      "{T \"1\" 3000 1000}", kToolOneLayer}},
    {"a slot whose end leaves out an axis, labels only",
     MarkMode::Tools,
     "M71\r\nT1C1.27\r\nX-2540Y2540G85Y5080\r\n"sv,
     {kLabelLayer, "{T \"1\" -100 100}"}},
};

// In the 3.3 metric case X25400 is 25.4 mm, 1000 mils, and Y-1269 is -1.269 mm, -49.96 mils, cut
// to -49. Where the plain rule's text has the right value it stays as it is: -012345 gives -01234,
// with its zero, and not -1234.
TEST_F(HolePass, ReadsEachDialectByTheFormatTheScanFound) {
  for (const auto& testCase : kDialectCases) {
    // Every case has one tool line, for tool 1 at no more than 50 mils, so these three lines fit
    // them all. Only the layer depends on the mode: labels alone start on the label layer. A case
    // with another tool or a larger size would need its own attribute lines.
    std::vector<std::string_view> expected = {
        drawsHoles(testCase.markMode) ? kToolOneLayer : kLabelLayer, kLineStyle, kSmallestTextSize};
    expected.insert(expected.end(), testCase.records.begin(), testCase.records.end());
    EXPECT_EQ(holeRecords(testCase.drillText, testCase.markMode), crlfLines(expected))
        << testCase.label;
  }
}

// METRIC,TZ has the lines read by the format, where text after the coordinates is a failure. In a
// file that states nothing, the same T02 is copied into the record as part of Y.
TEST_F(HolePass, AFormattedHoleLineThatCannotBeReadFails) {
  // Besides trailing text and axis letters without a number, the list has a slot without its end
  // and repeat counts of more than four digits, one of them far longer than an integer could hold.
  for (const std::string_view badLine :
       {"X25400Y1270T02"sv, "X25400Y"sv, "X25400Y1270G85"sv, "R2X1Y"sv, "R12345X1"sv,
        "R0311111111111111111111111111111X012700"sv}) {
    const std::string drillText = "METRIC,TZ\r\nT01C1.27\r\n" + std::string(badLine) + "\r\n";
    try {
      holeRecords(drillText, MarkMode::Holes);
      // Notes the failure and goes on, so that one accepted line does not hide the others.
      ADD_FAILURE() << badLine << " was accepted";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.condition, Condition::IllegalFunctionCall) << badLine;
    }
  }
}

TEST_F(HolePass, WritesTheRecordsOfEachMarkMode) {
  for (const auto& testCase : kRecordCases) {
    // The whole text is compared, so a missing, extra or misplaced line fails a case just as a
    // wrong one does.
    EXPECT_EQ(holeRecords(testCase.drillText, testCase.markMode), crlfLines(testCase.records))
        << testCase.label;
  }
}

// In a file that states nothing, coordinates are copied as text: the last character dropped,
// then leading zeros removed. A number with a point is read as written, in inches, and numbers
// that begin with 0 at different lengths show leading zeros kept (LZ).
TEST_F(HolePass, CopiesCoordinatesAsText) {
  struct CoordinateCase {
    std::string_view holeLine;
    // X runs up to the first Y and Y to the end of the line, so the dropped character need not be
    // a digit: 067890T02 gives 67890T0, and X1Y2Y3 gives 0 and 2Y. A sign shields the zeros behind
    // it, so -012345 gives -01234. With a point, 1.2345 inches is 1234.5 mils, cut to 1234. Read
    // with leading zeros kept, 0012345678901234567890 is 00.123 inch and more, so 123 mils.
    std::string_view circle;
  };
  const CoordinateCase cases[] = {
      {"X012345Y067890", "{C 1234 6789 18}"},
      {"X1Y2", "{C 0 0 18}"},
      {"X000000Y000000", "{C 0 0 18}"},
      {"X12345Y6789", "{C 1234 678 18}"},
      {"X-012345Y-067890", "{C -01234 -06789 18}"},
      {"X+012345Y067890", "{C +01234 6789 18}"},
      {"X1.2345Y2.3456", "{C 1234 2345 18}"},
      {"X0.5Y0.5", "{C 500 500 18}"},
      {"X012345Y067890T02", "{C 1234 67890T0 18}"},
      {"X012345Y067890 ", "{C 1234 67890 18}"},
      {"X012345 Y067890", "{C 12345 6789 18}"},
      {"X1Y2Y3", "{C 0 2Y 18}"},
      {"X0012345678901234567890Y00987654321098765432100", "{C 123 987 18}"},
      {"X12345678901234567Y1234567890123456", "{C 1234567890123456 123456789012345 18}"},
  };
  // Each hole line has a file of its own, because the guess about leading zeros is made from the
  // numbers in the file: together, the lengths of one line could change how another is read.
  for (const auto& testCase : cases) {
    const std::string drillText = "T01C0.035\r\n" + std::string(testCase.holeLine) + "\r\n";
    EXPECT_EQ(
        holeRecords(drillText, MarkMode::Holes),
        crlfLines({kToolOneLayer, kLineStyle, kSmallestTextSize, testCase.circle, kToolOneLayer}))
        << testCase.holeLine;
  }
}

// A one-digit signed coordinate loses its only digit: what is left is a lone sign, which is no
// number, so the record holds its whole mils, 0, as a coordinate read by the format does; a hole
// line that leaves the axis out takes the same 0.
TEST_F(HolePass, ALoneSignIsWrittenAsItsWholeMils) {
  // -6 and +6 lose their digit and give 0, while -60 keeps -6. X100 and Y1 each leave out the axis
  // that was a lone sign just before, and show that the 0 is carried on in place of the sign.
  const std::string drillText =
      "INCH,TZ\r\nT01C0.035\r\nX525Y-6\r\nX+6Y12345\r\nX525Y-6\r\nX100\r\n"
      "T01\r\nX+6Y-60\r\nY1\r\n";
  const std::string_view tool[] = {kToolOneLayer, kLineStyle, kSmallestTextSize};
  // The tool's three lines are expected twice, since the second T01 writes its attributes again
  // although the tool is the same.
  EXPECT_EQ(
      holeRecords(drillText, MarkMode::Holes),
      crlfLines({tool[0], tool[1], tool[2], "{C 52 0 18}", kToolOneLayer, "{C 0 1234 18}",
                 kToolOneLayer, "{C 52 0 18}", kToolOneLayer, "{C 10 0 18}", kToolOneLayer, tool[0],
                 tool[1], tool[2], "{C 0 -6 18}", kToolOneLayer, "{C 0 0 18}", kToolOneLayer}));
}

// Coordinates too long for one stretch of the output buffer are written piece by piece.
TEST_F(HolePass, CopiesCoordinatesLongerThanAnyRecordRoom) {
  // All digits of a number are alike, so dropping the first one below gives the same text as the
  // pass, which drops the last.
  const std::string x(3000, '7');
  const std::string y(5000, '8');
  // The short hole after the long one shows that nothing of the long texts stays behind in the
  // coordinates.
  const std::string drillText = "T01C0.035\r\nX" + x + "Y" + y + "\r\nX1Y2\r\n";
  const std::string xText = x.substr(1);
  const std::string yText = y.substr(1);
  // Compared inside EXPECT_TRUE, so a failure does not print thousands of digits.
  EXPECT_TRUE(
      holeRecords(drillText, MarkMode::Both) ==
      crlfLines({kToolOneLayer, kLineStyle, kSmallestTextSize, "{C " + xText + " " + yText + " 18}",
                 kLabelLayer, "{T \"1\" " + xText + " " + yText + "}", kToolOneLayer, "{C 0 0 18}",
                 kLabelLayer, "{T \"1\" 0 0}", kToolOneLayer}));
}

// The records do not depend on where the blocks of the drill file end: a hole line split
// anywhere, a CR LF split in two, NUL bytes and a Ctrl-Z included.
TEST_F(HolePass, WritesTheSameRecordsForEveryBlockSize) {
  // The s suffix keeps the NUL bytes in the string, and the literal is split after each \0 so that
  // the digits behind it stay digits. Without the NULs that line reads X05Y006.
  const std::string drillText =
      "M48\r\nINCH,LZ\r\nT01C0.035\r\nT12C0.0625F200S30\r\n%\r\nT01\r\nX012345Y067890\r\n"
      "X0012345678901234567890Y1\r\nX1Y00000000000000000000000000002\nX-0100Y+0200\r"
      "X0\0"
      "5Y\0"
      "06\r\nT12\r\nX170900Y007300\r\nX1Y2\r\nM30\r\n\x1a"
      "X9Y9\r\n"s;
  for (const MarkMode markMode : {MarkMode::Holes, MarkMode::Tools, MarkMode::Both}) {
    const std::string whole = holeRecords(drillText, markMode);
    // Makes sure that the text the others are measured against has holes in it, as equal but empty
    // outputs would pass. With leading zeros kept, X170900 is 17.09 inches, 17090 mils, and
    // Y007300 is 730. The blank in front fits both the circle and the label, so the search works
    // in every mode.
    EXPECT_NE(whole.find(" 17090 730"), std::string::npos);
    // From one byte up to the whole text, so each position in the text is the end of a first block
    // once.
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
    // The added 5 and 0 are the characters that the plain rule drops, so x and y are the expected
    // texts: hole 2 writes X745Y20 and gives 74 and 2. The only numbers that begin with 0 are 05
    // and 00, of equal length, so the file does not pass for one with leading zeros kept.
    drillText += "X" + x + "5Y" + y + "0\r\n";
    expected += crlfLines({"{C " + x + " " + y + " 7}", kLabelLayer,
                           "{T \"7\" " + x + " " + y + "}", "[Ly \"XCL7\"]"});
  }
  const std::string written = holeRecords(drillText, MarkMode::Both);
  // Guards the purpose of the test: with a larger buffer or fewer holes the records might not meet
  // its end at all.
  EXPECT_GT(written.size(), 3 * kPdifBufferSize);
  EXPECT_TRUE(written == expected);
}

// Tool texts too long for the copied blocks of the records: a table filled by hand.
TEST(HolePassTexts, LongToolTextsStillMakeWholeRecords) {
  // The table is handed straight to the pass, without a scan. It has to live until the pass ends,
  // because the tool's records hold only a view of the row's radius text.
  ToolTable tools;
  ToolRow& tool = tools[3];
  tool.defined = 1;
  tool.diameterMils = 35;
  tool.radiusText = std::string(70, 'r');
  // The layer name brings its own quotes, so the layer line adds just the brackets and Ly around
  // it.
  tool.layerName = "\"" + std::string(80, 'L') + "\"";
  const std::string layer = "[Ly " + tool.layerName + "]";
  std::string written;
  PdifOutput out;
  attachPdifMemory(out, written);
  DrillReader reader = drillReaderForText("T3\r\nX012345Y067890\r\n");
  // Starts on tool 0, so it is the T3 line that selects the filled row before the hole is read.
  runHolePass(reader, out, MarkMode::Both, tools, 0);
  closePdifOutput(out);
  EXPECT_EQ(written, crlfLines({layer, kLineStyle, kSmallestTextSize,
                                "{C 1234 6789 " + tool.radiusText + "}", kLabelLayer,
                                "{T \"3\" 1234 6789}", layer}));
}

TEST_F(HolePass, AHoleLineWithoutAUsableYFailsAndKeepsTheRecordsBefore) {
  // R and R2X fail for their own form, as the hole before them has numbers to step from.
  for (const std::string_view badLine :
       {"XY067890"sv, "X012345Y"sv, "X"sv, "Y"sv, "R"sv, "R2X"sv}) {
    const std::string drillText =
        "T01C0.035\r\nX012345Y067890\r\n" + std::string(badLine) + "\r\nX1Y2\r\n";
    // Only the scan is shared with the other tests here: the output is held in the test, so that
    // it can be closed and read after the failure.
    scan(drillText);
    std::string written;
    PdifOutput out;
    attachPdifMemory(out, written);
    DrillReader reader = drillReaderForText(drillText);
    EXPECT_EQ(test::failureOf(
                  [&] { runHolePass(reader, out, MarkMode::Both, toolTable(), currentTool()); }),
              Condition::IllegalFunctionCall)
        << badLine;
    // The failure leaves the output open, and closing it brings out the records made before the
    // bad line.
    closePdifOutput(out);
    // Just the first hole is there: nothing of the bad line has been written, and X1Y2 after it
    // was not reached.
    EXPECT_EQ(written, crlfLines({kToolOneLayer, kLineStyle, kSmallestTextSize, "{C 1234 6789 18}",
                                  kLabelLayer, "{T \"1\" 1234 6789}", kToolOneLayer}))
        << badLine;
  }
}

}  // namespace
}  // namespace drillpdif
