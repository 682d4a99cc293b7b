/*
 * Checks the fixed frame of the PDIF document, meaning the head, the tail and the time stamp line.
 * The fixture class fills the template rows, fixes the clock and builds the stamp, in that order;
 * its helper then writes head and tail into a string. One test compares that text byte for byte
 * with stored fixtures, while others split it into lines to check the layer lists and the
 * component name. The time stamp tests call timeStampLine directly with chosen times, so they need
 * the month names but no clock.
 */
#include "pdif/document_skeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "failure_of.h"
#include "file_contents.h"
#include "platform/hooks.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

// Gives the stamp "Sep. 7, 1998" and "3:05 p.m.": hour 15 is above 11, so 12 is taken off, and 10
// seconds do not round up into the minute.
const platform::LocalTime kSeptemberAfternoon{1998, 9, 7, 15, 5, 10.0};

// The folder is found from the path of this source file, so the working directory of the test run
// does not matter when that path is absolute.
std::string readFixture(const std::string& name) {
  const auto path = std::filesystem::path(__FILE__).parent_path() / "testdata" / name;
  EXPECT_TRUE(std::filesystem::exists(path)) << "missing fixture " << path;
  return test::readBytes(path);
}

// The lines of a PDIF text; every line must end in CR LF.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Stops once start reaches the end, so a final CR LF adds no empty line: "a\r\n\r\n" gives "a"
  // and "".
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end in CR LF: " << text.substr(start);
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The lines strictly between the first line equal to opening and the next equal to closing.
std::vector<std::string> linesBetween(const std::vector<std::string>& lines,
                                      const std::string& opening, const std::string& closing) {
  // When opening is missing, both searches end at lines.end(), which records a failure and returns
  // an empty list instead of stepping past the end. When only closing is missing, the rest of the
  // lines is returned and the test is already marked as failed.
  const auto first = std::find(lines.begin(), lines.end(), opening);
  const auto last = std::find(first, lines.end(), closing);
  EXPECT_NE(last, lines.end()) << opening << " ... " << closing << " not found";
  return first == lines.end() ? std::vector<std::string>{}
                              : std::vector<std::string>(std::next(first), last);
}

// A tool as the scan and the summary leave it; markMode "T" leaves the list entries empty.
void defineTool(ToolTable& tools, int tool, MarkMode markMode) {
  ToolRow& row = tools[static_cast<std::size_t>(tool)];
  // Set in every mode, so the head calls writeLine for this tool even when its entries are empty.
  row.defined = 1;
  if (drawsHoles(markMode)) {
    row.layerListEntry = "\"XCL" + std::to_string(tool) + "\" 2 ";
    row.lvEntry = "2 ";
  }
}

class DocumentSkeleton : public ::testing::Test {
 protected:
  // The order matters: buildTimeStamp reads both the month names and the clock, so the rows and
  // the fixed time must be in place first.
  void SetUp() override {
    fillTemplateRows();
    platform::platformHooks().transcript = &console;
    platform::platformHooks().fixedClock = kSeptemberAfternoon;
    buildTimeStamp();
  }
  // The hooks outlive each test and hold a pointer to its console string, so they are reset before
  // that string is destroyed.
  void TearDown() override { platform::platformHooks() = platform::PlatformHooks{}; }

  // Head and tail with nothing between them, as a run without holes or drill table writes.
  std::string skeleton(std::string_view outputFileName, MarkMode markMode, const ToolTable& tools) {
    std::string memory;
    PdifOutput out;
    attachPdifMemory(out, memory);
    writeDocumentHead(out, outputFileName, markMode, tools);
    // The tail also closes the output, so the text is complete before it is returned.
    writeDocumentTail(out);
    return memory;
  }

  std::string console;
};

TEST_F(DocumentSkeleton, WholeSkeletonMatchesTheFixtureForEachMarkMode) {
  struct Case {
    const char* label;
    MarkMode markMode;
    const char* outputFileName;
    const char* fixture;
  };
  const Case cases[] = {
      {"both, drive and directory kept", MarkMode::Both, "C:\\PCB\\BOARD.PDF",
       "skeleton_both.pdif"},
      {"holes", MarkMode::Holes, "BOARD.PDF", "skeleton_holes.pdif"},
      {"tools", MarkMode::Tools, "BOARD.PDF", "skeleton_tools.pdif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ToolTable tools{};
    // Defined out of order on purpose: the entries must follow the row number, tool 1 before tool
    // 3.
    defineTool(tools, 3, c.markMode);
    defineTool(tools, 1, c.markMode);
    const std::string expected = readFixture(c.fixture);
    // The fixture itself: 36 sections opened and closed, the last "}" ending in CR LF.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '{'), 36);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '}'), 36);
    EXPECT_TRUE(expected.ends_with("}\r\n"));
    EXPECT_EQ(skeleton(c.outputFileName, c.markMode, tools), expected);
  }
}

TEST_F(DocumentSkeleton, LayerListsRunInStepForEachMarkMode) {
  struct Case {
    const char* label;
    MarkMode markMode;
    std::vector<int> definedTools;
    std::vector<std::string> layerList;
    std::vector<std::string> visibleList;
  };
  const Case cases[] = {
      {"both, no tools", MarkMode::Both, {}, {"\"XCTTAB\" 3 ", "\"DRLTAB\" 1 "}, {"2 ", "2 "}},
      {"holes, no tools", MarkMode::Holes, {}, {"\"DRLTAB\" 1 "}, {"2 "}},
      {"tools, no tools", MarkMode::Tools, {}, {"\"XCTTAB\" 3 ", "\"DRLTAB\" 1 "}, {"2 ", "2 "}},
      {"ascending, tool 500 the last, row 0 never",
       MarkMode::Holes,
       {500, 0, 2, 499},
       {"\"XCL2\" 2 ", "\"XCL499\" 2 ", "\"XCL500\" 2 ", "\"DRLTAB\" 1 "},
       {"2 ", "2 ", "2 ", "2 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ToolTable tools{};
    // In the last case tools are defined as 500, 0, 2, 499 but listed as 2, 499, 500, because the
    // writer walks rows 1 to 500. The three tools plus the drill table layer make four visible
    // entries.
    for (const int tool : c.definedTools) {
      defineTool(tools, tool, c.markMode);
    }
    const auto lines = splitLines(skeleton("BOARD.PDF", c.markMode, tools));
    EXPECT_EQ(linesBetween(lines, "{Lyrstr", "\"$$NULL\" 0}"), c.layerList);
    // The list ends at the first "}" after its opening, which is the first row of the body texts.
    EXPECT_EQ(linesBetween(lines, "{Lv 1 ", "}"), c.visibleList);
  }
}

TEST_F(DocumentSkeleton, LongOutputNameGivesOneComponentLine) {
  // The directory is 194 characters long, which makes a component line of 215 that must not be
  // wrapped or cut.
  const std::string directory = "D:\\" + std::string(40, 'A') + "\\" + std::string(150, 'B');
  const auto lines = splitLines(skeleton(directory + "\\BOARD.PDF", MarkMode::Both, ToolTable{}));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "{COMPONENT " + directory + "\\BOARD.DCB");
  // Head row 1 is an empty text, so a blank line follows the component line.
  EXPECT_EQ(lines[1], "");
}

TEST_F(DocumentSkeleton, HeadShowsTheProgressLineOnTheConsole) {
  skeleton("BOARD.PDF", MarkMode::Both, ToolTable{});
  ASSERT_TRUE(console.starts_with(">>Generating .PDF file<<")) << console;
  // 24 is the length of the progress text, so what remains is just the line end, in either form.
  const std::string rest = console.substr(24);
  EXPECT_TRUE(rest == "\n" || rest == "\r\n") << "after the progress line: " << rest;
}

TEST(TimeStamp, DateAndTimeTexts) {
  struct Case {
    const char* label;
    platform::LocalTime time;
    const char* date;
    const char* clock;
  };
  const Case cases[] = {
      {"day without leading zero, just past midnight",
       {1999, 3, 1, 0, 7, 0},
       "Mar. 1, 1999",
       "0:07 a.m."},
      {"two-digit day, last minute before noon",
       {1999, 10, 10, 11, 59, 0},
       "Oct. 10, 1999",
       "11:59 a.m."},
      {"May with its full stop, noon as 0 p.m.",
       {1999, 5, 31, 12, 0, 0},
       "May. 31, 1999",
       "0:00 p.m."},
      {"first month", {2000, 1, 5, 12, 45, 0}, "Jan. 5, 2000", "0:45 p.m."},
      {"last month, last minute", {2000, 12, 25, 23, 59, 0}, "Dec. 25, 2000", "11:59 p.m."},
      {"half a second or more carries into the minute",
       {1999, 3, 1, 10, 14, 59.6},
       "Mar. 1, 1999",
       "10:15 a.m."},
      {"less than half a second is dropped",
       {1999, 3, 1, 10, 14, 59.49},
       "Mar. 1, 1999",
       "10:14 a.m."},
      {"carry into the hour crosses noon", {1999, 3, 1, 11, 59, 59.5}, "Mar. 1, 1999", "0:00 p.m."},
      {"carry past midnight keeps the date as read",
       {1999, 12, 31, 23, 59, 59.5},
       "Dec. 31, 1999",
       "0:00 a.m."},
  };
  fillTemplateRows();
  // For 10:14:59.6 the second rounds to 60, making 36900 seconds of the day, or 10:15. For
  // 23:59:59.5 the sum is 86400, which wraps to 0 and gives 0:00 a.m. under the old date.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(timeStampLine(c.time),
              std::string("{DBtime \"") + c.date + "         " + c.clock + "         \"}");
  }
}

TEST(TimeStamp, MonthOutsideTheYearIsARunFailure) {
  fillTemplateRows();
  // These are the nearest values outside the valid range. Month 0 matters because the name table
  // has an unused empty entry there, which would otherwise give a date without a month.
  for (const int month : {0, 13}) {
    EXPECT_EQ(test::failureOf([&] {
                timeStampLine({1999, month, 1, 0, 0, 0});
              }),
              Condition::SubscriptOutOfRange);
  }
}

}  // namespace
}  // namespace drillpdif
