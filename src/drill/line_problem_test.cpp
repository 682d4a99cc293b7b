// Every failure that the two passes raise about a line of the drill file names that line, as the
// reader counts lines, and says in words what is wrong with it.
#include "drill/line_problem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drill/hole_pass.h"
#include "drill/tool_scan.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

using namespace std::literals;

// Both passes over one drill text, as a conversion makes them; the failure that ends them.
std::optional<RunFailure> failureOfPasses(std::string_view drillText, std::size_t blockSize) {
  resetToolTable();
  try {
    DrillReader scanReader = drillReaderForText(drillText, blockSize);
    scanToolLines(scanReader);
    std::string written;
    PdifOutput out;
    attachPdifMemory(out, written);
    DrillReader holeReader = drillReaderForText(drillText, blockSize);
    runHolePass(holeReader, out, MarkMode::Both, toolTable(), currentTool(), drillFormat());
    closePdifOutput(out);
  } catch (const RunFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

struct LineFailureCase {
  const char* label;
  std::vector<std::string> header;  // lines before the filler: the file's format
  std::vector<std::string> before;  // lines right before the failing one
  std::string line;                 // the failing line
  Condition condition;
  std::string problem;
};

const std::string kSixtyDigits(60, '1');

const LineFailureCase kLineFailureCases[] = {
    // Hole lines copied by the plain rule.
    {"no X number",
     {},
     {},
     "XY067890",
     Condition::IllegalFunctionCall,
     R"(the X of "XY067890" has no number)"},
    {"no Y number",
     {},
     {},
     "X012345Y",
     Condition::IllegalFunctionCall,
     R"(the Y of "X012345Y" has no number)"},
    {"a lone X", {}, {}, "X", Condition::IllegalFunctionCall, R"(the X of "X" has no number)"},
    {"a lone Y", {}, {}, "Y", Condition::IllegalFunctionCall, R"(the Y of "Y" has no number)"},
    {"a tool line's hole without a Y number",
     {},
     {},
     "TX012345Y",
     Condition::IllegalFunctionCall,
     R"(the Y of "TX012345Y" has no number)"},
    {"a long line, quoted to 40 characters",
     {},
     {},
     "X" + kSixtyDigits + "Y",
     Condition::IllegalFunctionCall,
     "the Y of \"X" + kSixtyDigits.substr(0, 39) + "\" has no number"},
    // Hole lines read by the format.
    {"text after the coordinates",
     {"METRIC,TZ"},
     {},
     "X12.7Y-5.08T02",
     Condition::IllegalFunctionCall,
     R"(text after the coordinates ("X12.7Y-5.08T02"))"},
    {"no Y number by the format",
     {"METRIC,TZ"},
     {},
     "X25400Y",
     Condition::IllegalFunctionCall,
     R"(the Y of "X25400Y" has no number)"},
    {"a slot without its end",
     {"METRIC,TZ"},
     {},
     "X25400Y1270G85",
     Condition::IllegalFunctionCall,
     R"(no X or Y after G85 ("X25400Y1270G85"))"},
    {"a slot end without a number",
     {"METRIC,TZ"},
     {},
     "X25400Y1270G85Y",
     Condition::IllegalFunctionCall,
     R"(the Y of "X25400Y1270G85Y" has no number)"},
    // Repeats.
    {"a repeat without a count",
     {},
     {},
     "R",
     Condition::IllegalFunctionCall,
     R"(a repeat without a count ("R"))"},
    {"a repeat count of five digits",
     {},
     {},
     "R123456X0010",
     Condition::IllegalFunctionCall,
     R"(a repeat count of more than four digits ("R123456X0010"))"},
    {"a repeat step without a number",
     {},
     {},
     "R2X",
     Condition::IllegalFunctionCall,
     R"(the X of "R2X" has no number)"},
    {"a repeat with a letter after its count",
     {},
     {},
     "R2Z5",
     Condition::IllegalFunctionCall,
     R"(text after the repeat count ("R2Z5"))"},
    {"a repeat with text after its step",
     {"METRIC,TZ"},
     {},
     "R2X1270Q",
     Condition::IllegalFunctionCall,
     R"(text after the coordinates ("R2X1270Q"))"},
    // Tool lines, in the tool scan.
    {"tool 501",
     {},
     {},
     "T501C0.02",
     Condition::SubscriptOutOfRange,
     R"(tool 501 is outside 0 to 500 ("T501C0.02"))"},
    {"tool -1",
     {},
     {},
     "T-1C0.02",
     Condition::SubscriptOutOfRange,
     R"(tool -1 is outside 0 to 500 ("T-1C0.02"))"},
    {"a tool that rounds to 501",
     {},
     {},
     "T500.6",
     Condition::SubscriptOutOfRange,
     R"(tool 500.6 is outside 0 to 500 ("T500.6"))"},
    {"a tool beyond a 16-bit row",
     {},
     {},
     "T40000C0.02",
     Condition::Overflow,
     R"(tool 40000 is outside 0 to 500 ("T40000C0.02"))"},
    {"a tool beyond single precision",
     {},
     {},
     "T1E39",
     Condition::Overflow,
     R"(a tool number too large for any tool ("T1E39"))"},
    {"a tool beyond double precision",
     {},
     {},
     "T1E400C0.02",
     Condition::Overflow,
     R"(a tool number too large for any tool ("T1E400C0.02"))"},
    {"a size beyond single precision",
     {},
     {},
     "T1C1E40",
     Condition::Overflow,
     R"(a tool size too large for any tool ("T1C1E40"))"},
    {"a size beyond double precision",
     {},
     {},
     "T1C1E400",
     Condition::Overflow,
     R"(a tool size too large for any tool ("T1C1E400"))"},
    // Known to be in mm only when the scan has ended: the tool line is named all the same.
    {"a size in mm of 17 integer digits",
     {"METRIC,TZ"},
     {},
     "T2C12345678901234567",
     Condition::Overflow,
     R"(a tool size too large for any tool ("T2C12345678901234567"))"},
    {"a comment's size of 17 integer digits",
     {},
     {},
     ";T2 Holesize 1. = 12345678901234567 PLATED MILS",
     Condition::Overflow,
     R"(a tool size too large for any tool (";T2 Holesize 1. = 12345678901234567 PLAT"))"},
    {"a comment's tool beyond double precision",
     {},
     {},
     ";T1E400 Holesize 1. = 35 PLATED MILS",
     Condition::Overflow,
     R"(a tool number too large for any tool (";T1E400 Holesize 1. = 35 PLATED MILS"))"},
};

// What stands between the header and the failing line, and how lines end: each changes how the
// reader comes to the line, never its number.
struct Surrounding {
  const char* label;
  std::string lineEnd;
  std::vector<std::string> filler;
  std::size_t blockSize = kDrillBlockSize;
};

std::vector<Surrounding> surroundings() {
  const std::vector<std::string> someLines = {"M48", "T01C0.035", "%", "T01", "X012345Y067890"};
  std::vector<std::string> holeRun = {"T01C0.035"};
  holeRun.insert(holeRun.end(), 150, "X012345Y067890");
  return {
      {"CR LF", "\r\n", someLines},
      {"LF", "\n", someLines},
      {"CR", "\r", someLines},
      {"empty lines", "\r\n", {"", "T01C0.035", "", "", "X012345Y067890", ""}},
      {"NUL bytes inside lines and alone",
       "\r\n",
       {"\0M48"s,
        "T01C0.0\0"
        "35"s,
        "\0\0"s,
        "X0123\0"
        "45Y067890"s}},
      {"a line longer than a block",
       "\r\n",
       {"T01C0.035", ";" + std::string(3 * kDrillBlockSize, 'x'), "X012345Y067890"}},
      {"after a run of more hole lines than the pass reads at once", "\r\n", holeRun},
      {"blocks of 7 bytes", "\r\n", someLines, 7},
  };
}

TEST(DrillLineFailure, NamesTheLineAndSaysWhatIsWrong) {
  for (const Surrounding& around : surroundings()) {
    for (const LineFailureCase& testCase : kLineFailureCases) {
      std::vector<std::string> lines = testCase.header;
      lines.insert(lines.end(), around.filler.begin(), around.filler.end());
      lines.insert(lines.end(), testCase.before.begin(), testCase.before.end());
      lines.push_back(testCase.line);
      const std::size_t lineNumber = lines.size();
      lines.insert(lines.end(), {"X1Y2", "T01", "M30"});
      std::string drillText;
      for (const std::string& line : lines) {
        drillText += line + around.lineEnd;
      }
      const std::optional<RunFailure> failure = failureOfPasses(drillText, around.blockSize);
      if (!failure) {
        ADD_FAILURE() << testCase.label << ", " << around.label << ": no failure";
        continue;
      }
      EXPECT_EQ(failure->condition, testCase.condition) << testCase.label << ", " << around.label;
      EXPECT_EQ(failure->lineNumber, lineNumber) << testCase.label << ", " << around.label;
      EXPECT_EQ(failure->problem, testCase.problem) << testCase.label << ", " << around.label;
    }
  }
}

// The failing line last in the file, without a line end, a bad line inside a run of hole lines,
// which the pass takes many at a time, and a failure that depends on the lines before it.
TEST(DrillLineFailure, CountsTheLastLineAndEachLineOfARun) {
  struct Case {
    const char* label;
    std::string drillText;
    std::size_t lineNumber;
    std::string problem;
  };
  std::string run = "T01C0.035\r\n";
  for (int hole = 0; hole < 100; ++hole) {
    run += hole == 70 ? "X012345Y\r\n" : "X012345Y067890\r\n";
  }
  const Case cases[] = {
      {"the last line without an end", "T01C0.035\r\nX1Y2\r\nX012345Y", 3,
       R"(the Y of "X012345Y" has no number)"},
      {"the last line before a Ctrl-Z", "T01C0.035\r\nX012345Y\x1aX1Y2\r\n", 2,
       R"(the Y of "X012345Y" has no number)"},
      {"the 71st of 100 hole lines", run, 72, R"(the Y of "X012345Y" has no number)"},
      // Read by the plain rule, the hole before gives no numbers to step from.
      {"a repeat of a hole copied as text", "T01C0.035\r\nX012345Y067890T02\r\nR2\r\n", 3,
       R"(a repeat of a hole whose coordinates are no numbers ("R2"))"},
      {"a formatted hole inside a run", "METRIC,TZ\nT01C1.27\nX1Y2\nX3Y4\nX5Y6Q\nX7Y8\n", 5,
       R"(text after the coordinates ("X5Y6Q"))"},
  };
  for (const Case& testCase : cases) {
    const std::optional<RunFailure> failure = failureOfPasses(testCase.drillText, kDrillBlockSize);
    ASSERT_TRUE(failure.has_value()) << testCase.label;
    EXPECT_EQ(failure->lineNumber, testCase.lineNumber) << testCase.label;
    EXPECT_EQ(failure->problem, testCase.problem) << testCase.label;
  }
}

}  // namespace
}  // namespace drillpdif
