/*
 * Feeds short drill texts to the tool scan and compares what it leaves behind: the rows of the
 * tool table, the current tool, the number format and the record of lines not read. The table
 * outlives a scan, so it is reset before each one, in scanText or by the test itself. The rules
 * are held as tables of cases, which a loop scans and checks one after the other. The console
 * tests use a fixture that collects the output in a string, and the last tests go through a file
 * in a scratch folder, so that opening it, or failing to, is covered as well.
 */
#include "drill/tool_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "failure_of.h"
#include "platform/hooks.h"
#include "platform/run_failure.h"
#include "scratch_folder.h"

namespace drillpdif {
namespace {

using namespace std::literals;

// Takes a string_view so that a text with NUL bytes arrives whole: the case that holds them uses
// the sv suffix, where a conversion from a plain literal would end at the first NUL. The reader
// lives only for the scan; results are read afterwards through toolTable() and its neighbours.
void scanText(std::string_view text) {
  resetToolTable();
  DrillReader reader = drillReaderForText(text);
  scanToolLines(reader);
}

// The radius is half of the already rounded diameter, again with halves up: 35 mils give 17.5 and
// so "18". The layer name is compared with its own quotation marks, and both texts are empty for a
// row that only received holes.
struct RowExpectation {
  int row;
  float defined;
  float holeCount;
  float diameterMils;
  std::string radiusText;
  std::string layerName;
};

struct ScanCase {
  const char* label;
  std::string_view drillText;
  // Needs one entry per row, without repeats, because the number of entries is compared with the
  // number of changed rows.
  std::vector<RowExpectation> rows;  // every row that differs from its initial values
  // The number as the tool line gave it, not the row it selects: T3.5 fills row 4 but leaves 3.5
  // here.
  float currentTool;
};

const ScanCase kScanCases[] = {
    {"header defines the tools, the body selects them bare",
     "M48\r\nINCH\r\nT01C0.035F200S65\r\nT02C0.0125\r\n%\r\nT01\r\nX012345Y067890\r\n"
     "X012345Y067891\r\nT02\r\nX1Y2\r\nM30\r\n"sv,
     {{1, 1, 2, 35, "18", "\"XCL1\""}, {2, 1, 1, 13, "7", "\"XCL2\""}},
     2},
    {"bare tool lines without a definition get diameter 0",
     "T01\r\nX1Y2\r\nT12\r\n"sv,
     {{1, 1, 1, 0, "0", "\"XCL1\""}, {12, 1, 0, 0, "0", "\"XCL12\""}},
     12},
    {"a later definition wins and the counts add up",
     "T1C0.035\r\nX1Y2\r\nT1C0.040\r\nX1Y2\r\nT1\r\nX1Y2\r\n"sv,
     {{1, 1, 3, 40, "20", "\"XCL1\""}},
     1},
    {"a fraction selects the rounded row and keeps its layer name",
     "T2.5C0.03\r\nX1Y2\r\nT3.5C0.02\r\n"sv,
     {{2, 1, 1, 30, "15", "\"XCL2.5\""}, {4, 1, 0, 20, "10", "\"XCL3.5\""}},
     3.5f},
    {"the last and first rows of the table",
     "T500.5C0.01\r\nT-0.4\r\n"sv,
     {{500, 1, 0, 10, "5", "\"XCL500.5\""}, {0, 1, 0, 0, "0", "\"XCL-.4\""}},
     -0.4f},
    {"holes before the first tool line count for row 0",
     "X1Y2\r\nX3Y4\r\nT1C.01\r\n"sv,
     {{0, 0, 2, 0, "", ""}, {1, 1, 0, 10, "5", "\"XCL1\""}},
     1},
    {"T00 defines row 0", "T00\r\nX1Y2\r\n"sv, {{0, 1, 1, 0, "0", "\"XCL0\""}}, 0},
    {"X after C counts a hole", "T3CX1\r\n"sv, {{3, 1, 1, 0, "0", "\"XCL3\""}}, 3},
    {"X right after T counts a hole for row 0",
     "T1C0.035\r\nTX012345Y067890\r\n"sv,
     {{1, 1, 0, 35, "18", "\"XCL1\""}, {0, 1, 1, 0, "0", "\"XCL0\""}},
     0},
    {"lower case and leading blanks are skipped, a lower-case c is no C",
     "t1c0.035\r\nx1y2\r\n T1C0.035\r\n X1Y2\r\nT2c0.035\r\n"sv,
     {{2, 1, 0, 0, "0", "\"XCL2\""}},
     2},
    {"M, G and percent lines are skipped; X without Y and Y without X count",
     "T1C0.035\r\nY1\r\nM30\r\nG05\r\n%\r\nX012345\r\n"sv,
     {{1, 1, 2, 35, "18", "\"XCL1\""}},
     1},
    {"NUL bytes are dropped",
     "T\0"
     "1C0.0\0"
     "35\r\nX\0"
     "1Y2\r\n"sv,
     {{1, 1, 1, 35, "18", "\"XCL1\""}},
     1},
    {"Ctrl-Z ends the file",
     "T1C0.035\r\nX1Y2\r\n\x1a"
     "X3Y4\r\nT2C0.01\r\n"sv,
     {{1, 1, 1, 35, "18", "\"XCL1\""}},
     1},
    {"line feeds alone end lines",
     "T1C0.035\nX1Y2\nX3Y4\n"sv,
     {{1, 1, 2, 35, "18", "\"XCL1\""}},
     1},
    {"carriage returns alone end lines",
     "T1C0.035\rX1Y2\rX3Y4"sv,
     {{1, 1, 2, 35, "18", "\"XCL1\""}},
     1},
    {"an empty file defines nothing", ""sv, {}, 0},
    {"metric tools are mm, to the nearest mil",
     "M48\r\nMETRIC,TZ\r\nT1C0.800\r\nT2F200S65C3.175\r\n%\r\nT1\r\nX1000Y1000\r\n"sv,
     {{1, 1, 1, 31, "16", "\"XCL1\""}, {2, 1, 0, 125, "63", "\"XCL2\""}},
     1},
    {"M71 after the tool lines makes them mm all the same",
     "T1C1.27\r\nM71\r\n"sv,
     {{1, 1, 0, 50, "25", "\"XCL1\""}},
     1},
    {"comments size the tools that no tool line sizes, in mils or mm",
     ";T1 Holesize 1. = 35.000000 Tolerance = +0.000000/-0.000000 PLATED MILS Quantity = 1\r\n"
     ";T2 Holesize 2. = 0.900000 Tolerance = +0.000000/-0.000000 NON_PLATED MM Quantity = 0\r\n"
     ";T3 Holesize 3. = 99.000000 Tolerance = +0.000000/-0.000000 PLATED MILS Quantity = 0\r\n"
     ";T4 Holesize 4. = 99.000000 Tolerance = +0.000000/-0.000000 PLATED MILS Quantity = 0\r\n"
     "T1\r\nX1Y2\r\nT2\r\nT3C0.02\r\n"sv,
     {{1, 1, 1, 35, "18", "\"XCL1\""},
      {2, 1, 0, 35, "18", "\"XCL2\""},
      {3, 1, 0, 20, "10", "\"XCL3\""}},
     3},
    {"repeats add their holes; a count of five digits adds none",
     "T1C0.035\r\nX1Y2\r\nR05X001000\r\nR2Y-5\r\nR\r\nR12345X1\r\n"sv,
     {{1, 1, 8, 35, "18", "\"XCL1\""}},
     1},
};

// Works in two steps for each case: the listed rows are compared field by field, then the whole
// table is searched for changed rows, so that a hole or definition landing in an unexpected row
// fails the case too.
TEST(ScanToolLines, FillsTheToolTableByTheToolAndHoleRules) {
  for (const auto& testCase : kScanCases) {
    scanText(testCase.drillText);
    const ToolTable& tools = toolTable();
    for (const auto& expected : testCase.rows) {
      const ToolRow& row = tools[static_cast<std::size_t>(expected.row)];
      // The checks run in a loop, so without this trace a failure would not say which case and row
      // it belongs to.
      SCOPED_TRACE(std::string(testCase.label) + ", row " + std::to_string(expected.row));
      EXPECT_EQ(row.defined, expected.defined);
      EXPECT_EQ(row.holeCount, expected.holeCount);
      EXPECT_EQ(row.diameterMils, expected.diameterMils);
      EXPECT_EQ(row.radiusText, expected.radiusText);
      EXPECT_EQ(row.layerName, expected.layerName);
    }
    // A row counts as changed when it is defined or has holes. Each expected row therefore needs
    // one of the two, as row 0 does in the case with holes before the first tool line: not
    // defined, but 2 holes.
    std::size_t changedRows = 0;
    for (const ToolRow& row : tools) {
      changedRows += row.defined != 0 || row.holeCount != 0 ? 1 : 0;
    }
    EXPECT_EQ(changedRows, testCase.rows.size()) << testCase.label;
    EXPECT_EQ(currentTool(), testCase.currentTool) << testCase.label;
  }
}

// Routes, slots and pattern copies count by the drill program's rules; the lines that say where
// to drill but draw nothing are counted apart, with the first of them.
TEST(ScanToolLines, CountsRoutesSlotsAndPatternCopiesAndTheLinesNotRead) {
  // The members with defaults come last, so a case can stop after its three counts and then
  // expects no unread line and a file that needs the drill program. A case that expects program to
  // be false has to spell out the members before it.
  struct CountCase {
    const char* label;
    std::string_view drillText;
    float holes;
    float slots;
    float routes;
    std::size_t notRead = 0;
    std::size_t firstNotRead = 0;
    std::string firstLine = {};
    bool program = true;
  };
  // The pattern copy case adds up like this: a hole, a slot, two repeats and a route are 5 marks,
  // one of them a slot and one a route. Two copies before M08 draw them three times in all, which
  // gives 15, 3 and 3; the M02 after M08 adds nothing.
  const CountCase kCases[] = {
      {"a route counts once, its bare continuation lines are cuts",
       "T1C0.035\nG00X1.0Y1.0\nM15\nG01X2.0Y1.0\nX2.0Y2.0\nY3.0\nX3.0Y3.0\nM16\nG05\n"sv, 1, 0, 1},
      {"each route once; one that cuts nothing counts nothing",
       "T1C0.035\nM15\nG01X1.0\nM17\nM15\nM16\nM15\nX2.0\n"sv, 2, 0, 2},
      {"a tool line ends a route: the next bare line is a hole",
       "T1C0.035\nM15\nX1.0\nT1\nX2.0\nX3.0\n"sv, 3, 0, 1},
      {"G85 slots are holes and slots", "T1C0.035\nX1Y1G85X2Y2\nX1Y1\nY2G85X3\n"sv, 3, 2, 0, 0, 0,
       "", false},
      {"slots in runs of hole lines, the first one and those after it",
       "T1C0.035\nX1Y1\nX2Y2\nX1Y1G85X2Y2\nX3Y3\nX4Y4\nX5Y5G85X6Y6\nX7Y7G85X8Y8\n"sv, 7, 3, 0, 0, 0,
       "", false},
      {"a copy counts the pattern's holes, slots and routes again",
       "T1C0.035\nM25\nX1Y1\nX2Y2G85X3Y3\nR2X1\nM15\nG01X5\nM16\nM01\nM02X10\nM02Y10\nM08\n"
       "M02X20\n"sv,
       15, 3, 3},
      {"canned text, canned circles and mirrored copies are not read",
       "T1C0.035\nX1Y1\nM97,A*,$S $N\nG84X1Y1\nM25\nX2Y2\nM01\nM02X5M80\nM98,TEXT\n"sv, 2, 0, 0, 4,
       3, "M97,A*,$S $N"},
      {"an arc without its centre or of radius 0 is not read, but a route all the same",
       "T1C0.035\nM15\nG02X1Y1\nG03X2Y2A0.0\nG03X3Y3A1\nM16\n"sv, 1, 0, 1, 2, 3, "G02X1Y1"},
      {"unknown commands with coordinates are not read; comments and headers never",
       "M48\n;X1Y1 drilled last\nINCH,LZ\nT1C0.035\n%\nG90\nG04X100\nM30X1Y1\nX1Y1\n"sv, 1, 0, 0, 1,
       8, "M30X1Y1", false},
  };
  // Looks at row 1 alone, so each case must drill with tool 1.
  const auto checkCounts = [](const CountCase& testCase) {
    const ToolRow& tool = toolTable()[1];
    EXPECT_EQ(tool.holeCount, testCase.holes);
    EXPECT_EQ(tool.slotCount, testCase.slots);
    EXPECT_EQ(tool.routeCount, testCase.routes);
    EXPECT_EQ(linesNotRead().count, testCase.notRead);
    EXPECT_EQ(linesNotRead().firstLineNumber, testCase.firstNotRead);
    EXPECT_EQ(linesNotRead().firstLine, testCase.firstLine);
    EXPECT_EQ(drillFormat().program, testCase.program);
  };
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.label);
    scanText(testCase.drillText);
    checkCounts(testCase);
  }
  // 10,000 holes drawn 1,701 times: a count stops growing at 2^24, as it would one by one.
  std::string manyCopies = "T1C0.035\nM25\nX1Y1\nR9999\nM01\n";
  // The hole and its 9,999 repeats are one block of 10,000, and each M02 line copies that block
  // once more.
  for (int copy = 0; copy < 1700; ++copy) {
    manyCopies += "M02X1\n";
  }
  scanText(manyCopies);
  // Plain multiplication would give 17,010,000, which a float can hold, so this value proves the
  // stop at 2^24. From there on, adding 1 to a float changes nothing, because 16,777,217 has no
  // float of its own.
  EXPECT_EQ(toolTable()[1].holeCount, 16'777'216.0f);
}

TEST(NotReadLine, SaysHowManyAndShowsTheFirstInSeventyNineColumns) {
  EXPECT_EQ(notReadLine({}), "");
  EXPECT_EQ(notReadLine({1, 57, "M97,A*,$S $N"}), "Not read: 1 line, line 57: M97,A*,$S $N");
  EXPECT_EQ(notReadLine({3, 57, "M97,A*,$S $N"}),
            "Not read: 3 lines, the first line 57: M97,A*,$S $N");
  // The text before the line's content takes 41 characters with these numbers, which leaves 38 of
  // the 104 characters of the long line.
  const std::string longLine = "M97," + std::string(100, 'A');
  const std::string shown = notReadLine({12, 1234, longLine});
  EXPECT_EQ(shown.size(), 79u);
  EXPECT_EQ(shown, "Not read: 12 lines, the first line 1234: " + longLine.substr(0, 79 - 41));
  // A byte that is no printable character is shown as a question mark.
  EXPECT_EQ(notReadLine({1, 2, "M97,\x1b[2J\tX"}), "Not read: 1 line, line 2: M97,?[2J?X");
}

// Inches become whole mils with halves up, evaluated in extended precision on the double value
// of the text: a half whose double lies below it goes down.
TEST(ScanToolLines, RoundsDiametersToWholeMils) {
  // The radius column also shows that the radius is taken from the rounded diameter: 0.0125
  // becomes 13 mils and half of that, 6.5, becomes 7, while half of the unrounded 12.5 would give
  // 6. Halves go up for negative numbers too, so -17.5 becomes -17. The largest diameter,
  // 12345678, is below 2^24 and so exact in a float.
  struct DiameterCase {
    std::string_view toolLine;
    float diameterMils;
    std::string radiusText;
  };
  const DiameterCase cases[] = {
      {"T1C0.035", 35, "18"},    {"T1C.0125F200S100", 13, "7"},
      {"T1C0.0075", 7, "4"},     {"T1C0.0045", 4, "2"},
      {"T1C0.040", 40, "20"},    {"T1C0.0004", 0, "0"},
      {"T1C1.25", 1250, "625"},  {"T1C0", 0, "0"},
      {"T1C-0.035", -35, "-17"}, {"T1C12345.678", 12345678, "6172839"},
  };
  for (const auto& testCase : cases) {
    scanText(testCase.toolLine);
    EXPECT_EQ(toolTable()[1].diameterMils, testCase.diameterMils) << testCase.toolLine;
    EXPECT_EQ(toolTable()[1].radiusText, testCase.radiusText) << testCase.toolLine;
  }
}

// Rounding comes before the range check: T500.6 becomes row 501 and fails, while T500.5 in the
// table above still fits row 500.
TEST(ScanToolLines, ToolsBeyondTheTableAreUnexpectedErrors) {
  struct FailureCase {
    std::string_view toolLine;
    Condition condition;
  };
  const FailureCase cases[] = {
      {"T501C0.02", Condition::SubscriptOutOfRange},
      {"T-1C0.02", Condition::SubscriptOutOfRange},
      {"T500.6", Condition::SubscriptOutOfRange},
      {"T40000C0.02", Condition::Overflow},  // beyond a 16-bit row number
      {"T1E39", Condition::Overflow},        // beyond single precision
      {"T1C1E40", Condition::Overflow},      // a diameter beyond single precision
      {"T1E400", Condition::Overflow},       // beyond double precision
  };
  for (const auto& testCase : cases) {
    // Does not use scanText, because the scan alone has to run inside failureOf, which hands back
    // the condition that ended it.
    resetToolTable();
    const std::string text =
        "T1C0.035\r\nX1Y2\r\n" + std::string(testCase.toolLine) + "\r\nX1Y2\r\n";
    DrillReader reader = drillReaderForText(text);
    EXPECT_EQ(test::failureOf([&] { scanToolLines(reader); }), testCase.condition)
        << testCase.toolLine;
    // What the scan set before the failing line stays.
    EXPECT_EQ(toolTable()[1].holeCount, 1) << testCase.toolLine;
    // In the T1C1E40 case the failing line addresses this very row, so the check also shows that a
    // refused diameter does not replace the old one. The hole after the failing line is not
    // counted, as the 1 above shows.
    EXPECT_EQ(toolTable()[1].diameterMils, 35) << testCase.toolLine;
  }
}

// Collects the console output of a test. The hook is global while the string belongs to the
// fixture, so SetUp and TearDown have to stay a pair.
class ConsoleTranscript : public ::testing::Test {
 protected:
  void SetUp() override { platform::platformHooks().transcript = &transcript_; }
  // Without this the hook would keep pointing at a string that is destroyed with the fixture, and
  // later console output would be written through it.
  void TearDown() override { platform::platformHooks().transcript = nullptr; }

  std::string transcript_;
};

using PrintToolSummary = ConsoleTranscript;

// The transcript is already on during the scan, so the comparison also shows that scanning text
// prints nothing by itself. Tool 12 has 2 holes because its bare second selection adds to the
// first count.
TEST_F(PrintToolSummary, ListsDefinedToolsInAscendingOrderInPrintZones) {
  // Tool 12 is defined first and again later; row 0 and the undefined row 5 are not listed.
  scanText("T12C1.25\r\nX1Y2\r\nT01C0.035\r\nX1Y2\r\nX3Y4\r\nT12\r\nX5Y6\r\nT0\r\nX7Y8\r\n"sv);
  printToolSummary(MarkMode::Both);
  EXPECT_EQ(transcript_,
            "\n"
            "Tool          Count         Diam          Radius\n"
            "----          -----         ----          ------\n"
            // The numbers keep their sign blank: digits at columns 1, 15 and 29, radius at 42.
            " 1             2             35           18\n"
            " 12            2             1250         625\n"
            "\n");
}

// The M97 and G33 lines are the two not read, and the metric header is what brings in the
// coordinates line. That line is built by coordinatesLine here, so this test fixes its place in
// the output and not its wording.
TEST_F(PrintToolSummary, EndsWithTheNotReadLineAfterTheCoordinatesLine) {
  scanText("METRIC,TZ\nT1C0.8\nX1.0Y1.0\nM97,A*,$S $N\nG33X1Y1\n"sv);
  printToolSummary(MarkMode::Both);
  EXPECT_EQ(transcript_,
            "\n"
            "Tool          Count         Diam          Radius\n"
            "----          -----         ----          ------\n"
            " 1             1             31           16\n"
            "\n" +
                coordinatesLine(drillFormat()) +
                "\n"
                "Not read: 2 lines, the first line 4: M97,A*,$S $N\n");
}

// The hole falls to row 0, which the summary does not list.
TEST_F(PrintToolSummary, WithoutToolsShowsOnlyTheHeading) {
  scanText("X1Y2\r\n"sv);
  printToolSummary(MarkMode::Both);
  EXPECT_EQ(transcript_,
            "\n"
            "Tool          Count         Diam          Radius\n"
            "----          -----         ----          ------\n"
            "\n");
}

// T7.4 selects row 7 and T0 row 0. Row 0 stays without an entry although it is defined, and row 1
// because it is not.
TEST_F(PrintToolSummary, SetsTheLayerListEntriesOnlyWhenHolesAreDrawn) {
  struct ModeCase {
    MarkMode markMode;
    std::string layerListEntry;
    std::string lvEntry;
  };
  const ModeCase cases[] = {
      {MarkMode::Holes, "\"XCL7\" 2 ", "2 "},
      {MarkMode::Both, "\"XCL7\" 2 ", "2 "},
      {MarkMode::Tools, "", ""},
  };
  // The rescan resets the table for each mode; otherwise the entries set for Both would still be
  // there when Tools expects empty ones.
  for (const auto& testCase : cases) {
    scanText("T0C0.01\r\nT7.4C0.02\r\n"sv);
    printToolSummary(testCase.markMode);
    const ToolTable& tools = toolTable();
    // The mode's letter, shown only when a check fails.
    const char mode = static_cast<char>(testCase.markMode);
    EXPECT_EQ(tools[7].layerListEntry, testCase.layerListEntry) << mode;
    EXPECT_EQ(tools[7].lvEntry, testCase.lvEntry) << mode;
    // The lists take the row number, even where the layer name keeps a fraction.
    EXPECT_EQ(tools[7].layerName, "\"XCL7.4\"") << mode;
    EXPECT_EQ(tools[0].layerListEntry, "") << mode;
    EXPECT_EQ(tools[1].layerListEntry, "") << mode;
  }
}

class RunToolScan : public ConsoleTranscript {
 protected:
  // Has to be declared before path_, whose initial value is built from this folder.
  test::ScratchFolder folder_{"tool-scan"};
  std::filesystem::path path_ = folder_.path() / "BOARD.DRL";
};

TEST_F(RunToolScan, ShowsTheReadingLineAndScansTheNamedFile) {
  // The stream is a temporary that closes at the end of the statement, so the content is on file
  // before the scan opens it. Binary mode keeps the line ends exactly as written here.
  std::ofstream(path_, std::ios::binary)
      << "M48\r\nT01C0.035\r\n%\r\nT01\r\nX012345Y067890\r\nM30\r\n";
  resetToolTable();
  runToolScan(path_.string());
  EXPECT_EQ(transcript_, ">>Reading .DRL file to find tool sizes<<\n");
  EXPECT_EQ(toolTable()[1].holeCount, 1);
  EXPECT_EQ(toolTable()[1].diameterMils, 35);
}

// The reading line is expected in spite of the failure, which fixes the order: it is shown first,
// then the file is opened.
TEST_F(RunToolScan, AMissingFileFailsBeforeAnyRowIsSet) {
  resetToolTable();
  EXPECT_EQ(test::failureOf([&] { runToolScan(path_.string()); }), Condition::FileNotFound);
  EXPECT_EQ(transcript_, ">>Reading .DRL file to find tool sizes<<\n");
}

}  // namespace
}  // namespace drillpdif
