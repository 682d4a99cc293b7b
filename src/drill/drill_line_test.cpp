#include "drill/drill_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "scratch_folder.h"

namespace drillpdif {
namespace {

using namespace std::literals;
using Lines = std::vector<std::string>;

Lines readAllLines(DrillReader& reader) {
  Lines lines;
  while (!reader.atEnd()) {
    lines.emplace_back(reader.readDrillLine());
  }
  return lines;
}

struct LineCase {
  const char* label;
  std::string_view text;
  Lines lines;
};

const LineCase kLineCases[] = {
    {"CR LF ends a line", "T01\r\nX1Y2\r\n"sv, {"T01", "X1Y2"}},
    {"LF alone ends a line", "T01\nX1Y2\n"sv, {"T01", "X1Y2"}},
    {"CR alone ends a line", "T01\rX1Y2\r"sv, {"T01", "X1Y2"}},
    {"mixed line ends", "A\r\nB\nC\rD\r\n"sv, {"A", "B", "C", "D"}},
    {"LF CR is two line ends", "A\n\rB"sv, {"A", "", "B"}},
    {"CR CR is two line ends", "A\r\rB"sv, {"A", "", "B"}},
    {"empty lines are lines", "\r\n\nA\r\n\r\n"sv, {"", "", "A", ""}},
    {"last line needs no terminator", "A\r\nB"sv, {"A", "B"}},
    {"empty file", ""sv, {}},
    {"NUL bytes dropped",
     "T\0"
     "01\r\n\0X1\0Y2\0"sv,
     {"T01", "X1Y2"}},
    {"NUL between CR and LF", "A\r\0\nB"sv, {"A", "B"}},
    {"file of NUL bytes", "\0\0\0\0"sv, {}},
    {"Ctrl-Z after a line end ends the file",
     "A\r\n\x1a"
     "B\r\n"sv,
     {"A"}},
    {"Ctrl-Z mid-line ends line and file",
     "AB\x1a"
     "CD\r\nE\r\n"sv,
     {"AB"}},
    {"Ctrl-Z first",
     "\x1a"
     "A\r\n"sv,
     {}},
    {"Ctrl-Z after NUL",
     "A\r\n\0\x1a"
     "B"sv,
     {"A"}},
    {"tabs, blanks and high bytes are ordinary", "\tA B\xff\x80\x7f\r\n"sv, {"\tA B\xff\x80\x7f"}},
    {"long words pass the word scan",
     "0123456789abcdefghij\r\n0123456789abcdefghij"sv,
     {"0123456789abcdefghij", "0123456789abcdefghij"}},
    {"a tab inside a long line", "0123\t56789abcdefgh\t\r\nX"sv, {"0123\t56789abcdefgh\t", "X"}},
    {"control bytes that belong to the line, then its end",
     "A\tB\x01\x19"
     "C\r\n0123456789abcdef"sv,
     {"A\tB\x01\x19"
      "C",
      "0123456789abcdef"}},
    {"high bytes fill whole words",
     "\xff\xfe\x80\x81\xa0\xc3\xa9\xf0\x9f\r\n"sv,
     {"\xff\xfe\x80\x81\xa0\xc3\xa9\xf0\x9f"}},
};

TEST(ReadDrillLine, SplitsLinesByEveryRule) {
  for (const auto& testCase : kLineCases) {
    DrillReader reader = drillReaderForText(testCase.text);
    EXPECT_EQ(readAllLines(reader), testCase.lines) << testCase.label;
  }
}

// Every rule must hold wherever a block boundary falls, a CR LF split in two included.
TEST(ReadDrillLine, GivesTheSameLinesForEveryBlockSize) {
  for (const auto& testCase : kLineCases) {
    for (std::size_t blockSize = 1; blockSize <= testCase.text.size() + 1; ++blockSize) {
      DrillReader reader = drillReaderForText(testCase.text, blockSize);
      EXPECT_EQ(readAllLines(reader), testCase.lines)
          << testCase.label << ", block size " << blockSize;
    }
  }
}

// A failure names its line by this count, so every rule that ends a line counts one.
TEST(ReadDrillLine, CountsEveryLineItHandsOut) {
  for (const auto& testCase : kLineCases) {
    for (std::size_t blockSize = 1; blockSize <= testCase.text.size() + 1; ++blockSize) {
      DrillReader reader = drillReaderForText(testCase.text, blockSize);
      std::size_t read = 0;
      while (!reader.atEnd()) {
        reader.readDrillLine();
        EXPECT_EQ(reader.lineNumber(), ++read) << testCase.label << ", block size " << blockSize;
      }
      EXPECT_EQ(read, testCase.lines.size()) << testCase.label;
    }
  }
}

// Runs of lines, skipped lines and lines taken by shape count as single reads do. The hole lines
// differ in shape, so that takeDrillLines shows each of them.
TEST(ReadDrillLine, CountsLinesTakenInRunsAsSingleLines) {
  const std::string text = "M48\r\nT1C0.035\r\nX1Y1\r\nX22Y2\nX3Y333\rX4Y4\r\n" +
                           std::string(70000, '9') + "\r\nY5\r\nX6Y6\r\nX77Y7\r\nM30\r\n";
  for (const std::size_t blockSize : {std::size_t{7}, std::size_t{64}, kDrillBlockSize}) {
    DrillReader reader = drillReaderForText(text, blockSize);
    reader.skipDrillLine();
    EXPECT_EQ(reader.lineNumber(), 1u);
    EXPECT_EQ(reader.skipDrillLines('T', 'X'), 1u);
    EXPECT_EQ(reader.lineNumber(), 2u);
    std::array<MarkedLine, 3> run;
    std::size_t taken = 0;
    while (taken < run.size()) {
      const std::size_t count = reader.readDrillLines('X', 'Y', std::span(run).subspan(taken));
      ASSERT_GT(count, 0u) << blockSize;
      taken += count;
      EXPECT_EQ(reader.lineNumber(), 2 + taken) << blockSize;
    }
    std::vector<std::size_t> seen;
    std::pair<DrillReader*, std::vector<std::size_t>*> context{&reader, &seen};
    const auto see = [](void* context, PaddedLine) {
      auto& numbers = *static_cast<std::pair<DrillReader*, std::vector<std::size_t>*>*>(context);
      numbers.second->push_back(numbers.first->lineNumber());
    };
    EXPECT_EQ(reader.takeDrillLines('X', see, &context), 1u);
    EXPECT_EQ(reader.lineNumber(), 6u);
    reader.readDrillLine();  // the long line of nines
    EXPECT_EQ(reader.lineNumber(), 7u);
    EXPECT_EQ(reader.skipDrillLines('Y', 'X'), 1u);
    EXPECT_EQ(reader.takeDrillLines('X', see, &context), 2u);
    EXPECT_EQ(reader.lineNumber(), 10u);
    EXPECT_EQ(seen, (std::vector<std::size_t>{6, 9, 10})) << blockSize;
    reader.readDrillLine();
    EXPECT_EQ(reader.lineNumber(), 11u);
    EXPECT_TRUE(reader.atEnd());
  }
}

// Each line ends exactly where the reader's padding begins at least once here (the end of the
// text, the end of a block); the sanitizer build fails if the promised bytes are not there.
TEST(ReadDrillLine, EveryLineIsFollowedByItsPadding) {
  for (const auto& testCase : kLineCases) {
    for (std::size_t blockSize = 1; blockSize <= testCase.text.size() + 1; ++blockSize) {
      DrillReader reader = drillReaderForText(testCase.text, blockSize);
      while (!reader.atEnd()) {
        const std::string_view line = reader.readDrillLine();
        std::string copy(line.size() + kDrillLinePadding, '\0');
        std::memcpy(copy.data(), line.data(), copy.size());  // the line and its padding
        EXPECT_EQ(std::string_view(copy).substr(0, line.size()), line)
            << testCase.label << ", block size " << blockSize;
      }
    }
  }
}

struct MarkCase {
  const char* label;
  std::string_view text;
  std::vector<std::size_t> marks;  // per line, where its first Y lies
};

constexpr std::size_t kNone = std::string_view::npos;

const MarkCase kMarkCases[] = {
    {"hole lines", "X012345Y067890\r\nX1Y2\r\n"sv, {7, 2}},
    {"none, or first on the line", "X012345\r\nY1\r\n\r\nYY\r\n"sv, {kNone, 0, kNone, 0}},
    {"a Y after the line end belongs to the next line",
     "X1\r\nY2\nX3\rY4\r\n0123456789abcdef"sv,
     {kNone, 0, kNone, 0, kNone}},
    {"a tab and other control bytes before the Y",
     "X\t1\x01Y2\x19\r\n0123456789abcdef"sv,
     {4, kNone}},
    {"far into a long line", "0123456789abcdefghijklmnopqrstuvwxyzY\r\nX"sv, {36, kNone}},
    {"the first of several, past the first sixteen bytes", "X0123456789abcdefY1Y2Y3\r\n"sv, {17}},
    {"lower case is another byte", "Xy1Y2\r\n"sv, {3}},
    {"after a NUL the line is gathered",
     "X0\0"
     "11111Y022222\r\n"sv,
     {7}},
    {"a Ctrl-Z ends the line before its Y",
     "X1\x1a"
     "Y2"sv,
     {kNone}},
};

// The mark is found in the one pass over each line, however the blocks cut the lines.
TEST(ReadDrillLine, FindsTheFirstMarkOfEachLine) {
  for (const auto& testCase : kMarkCases) {
    for (std::size_t blockSize = 1; blockSize <= testCase.text.size() + 1; ++blockSize) {
      DrillReader reader = drillReaderForText(testCase.text, blockSize);
      std::vector<std::size_t> marks;
      while (!reader.atEnd()) {
        std::size_t markAt = 0;
        reader.readDrillLine('Y', markAt);
        marks.push_back(markAt);
      }
      EXPECT_EQ(marks, testCase.marks) << testCase.label << ", block size " << blockSize;
    }
  }
}

// Runs of X lines give the lines and marks of reading one line at a time, and every line of a
// run still reads right when the run is complete, wherever blocks end, NUL bytes fall or a line
// has to be gathered.
TEST(ReadDrillLine, RunsOfLinesMatchLineByLineReading) {
  const std::string text =
      "X1Y2\r\nX012345Y067890\r\nX3\r\nT1\r\nX4Y5\nX6Y7\rX\0"
      "8Y9\r\n\0X10Y11\r\nXY\r\nX0123456789abcdefghijY1\r\nM30\r\nX12Y13\x1a"
      "X14Y15\r\n"s;
  for (std::size_t blockSize = 1; blockSize <= text.size() + 1; ++blockSize) {
    DrillReader byLine = drillReaderForText(text, blockSize);
    Lines expected;
    std::vector<std::size_t> expectedMarks;
    while (!byLine.atEnd()) {
      std::size_t markAt = 0;
      expected.emplace_back(byLine.readDrillLine('Y', markAt));
      expectedMarks.push_back(markAt);
    }
    DrillReader inRuns = drillReaderForText(text, blockSize);
    Lines lines;
    std::vector<std::size_t> marks;
    std::array<MarkedLine, 3> run;
    while (!inRuns.atEnd()) {
      const std::size_t count = inRuns.readDrillLines('X', 'Y', run);
      for (std::size_t i = 0; i < count; ++i) {
        lines.emplace_back(run[i].text);
        marks.push_back(run[i].markAt);
      }
      if (count == 0) {
        EXPECT_NE(inRuns.lineStart(), 'X') << "block size " << blockSize;
        std::size_t markAt = 0;
        lines.emplace_back(inRuns.readDrillLine('Y', markAt));
        marks.push_back(markAt);
      }
    }
    EXPECT_EQ(lines, expected) << "block size " << blockSize;
    EXPECT_EQ(marks, expectedMarks) << "block size " << blockSize;
  }
}

// A run of hole lines for the tool scan: every line counted and the run ended where the lines
// begin otherwise, as line-by-line reading takes them; a line is passed over only when it has
// the shape of the line before it (the bytes other than digits, where they stand, and whether a
// 0 follows each), so that nothing a new shape shows is missed.
TEST(TakeDrillLines, HandsOnEveryLineOfANewShapeAndCountsThemAll) {
  struct RunCase {
    const char* label;
    std::string_view text;
    std::size_t count;
    Lines newShapes;  // the lines that must be seen
    // Only these are seen when every line ends in CR LF in one block; otherwise the bytes past a
    // line may make a shape differ, and a line more is seen.
    bool onlyThese;
  };
  const RunCase cases[] = {
      {"CR LF",
       "X012345Y067890\r\nX022345Y067891\r\nX102345Y067890\r\nX1.2345Y067890\r\n"
       "X012345Y067890G85X1Y1\r\nX012345Y067890G85\r\nX1Y2G86X3Y4\r\nX1Y2G85X3Y4\r\nT1\r\n"
       "X1Y1\r\n"sv,
       8,
       {"X012345Y067890", "X102345Y067890", "X1.2345Y067890", "X012345Y067890G85X1Y1",
        "X012345Y067890G85", "X1Y2G86X3Y4", "X1Y2G85X3Y4"},
       true},
      {"LF, CR alone, a NUL",
       "X012345Y067890\nX012345Y06789\rX012345Y06789\rX0\0"
       "12345Y067890\nX012345Y067890\nM30\n"sv,
       5,
       {"X012345Y067890", "X012345Y06789"},
       false},
      {"a sign in place of a digit",
       "X012345Y067890\r\nX-12345Y067890\r\nX+12345Y067890\r\n"sv,
       3,
       {"X012345Y067890", "X-12345Y067890", "X+12345Y067890"},
       true},
      {"a CR as the 16th byte, with and without its LF",
       "X443.484Y20.193\r\nX443.484Y20.19\r\nX443.484Y20.193\rX1.5Y2.5\r\nM30\r\n"sv,
       4,
       {"X443.484Y20.193", "X443.484Y20.19", "X1.5Y2.5"},
       false},
  };
  for (const auto& testCase : cases) {
    for (const std::size_t blockSize :
         {std::size_t{3}, std::size_t{16}, std::size_t{17}, kDrillBlockSize}) {
      SCOPED_TRACE(std::string(testCase.label) + ", blocks of " + std::to_string(blockSize));
      DrillReader reader = drillReaderForText(testCase.text, blockSize);
      Lines seen;
      const auto see = [](void* context, PaddedLine line) {
        static_cast<Lines*>(context)->emplace_back(line);
      };
      EXPECT_EQ(reader.takeDrillLines('X', see, &seen), testCase.count);
      for (const std::string& line : testCase.newShapes) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), line), seen.end()) << line;
      }
      if (blockSize == kDrillBlockSize && testCase.onlyThese) {
        EXPECT_EQ(seen, testCase.newShapes);
      }
      // The run ends before the first line that does not begin with X.
      DrillReader byLines = drillReaderForText(testCase.text, blockSize);
      Lines all = readAllLines(byLines);
      EXPECT_EQ(readAllLines(reader),
                Lines(all.begin() + static_cast<std::ptrdiff_t>(testCase.count), all.end()));
    }
  }
}

// Skipped lines are taken exactly as read ones, so the lines between them come out the same.
TEST(ReadDrillLine, SkippedLinesLeaveTheOthersAsTheyWere) {
  for (const auto& testCase : kLineCases) {
    Lines everyOther;
    for (std::size_t i = 1; i < testCase.lines.size(); i += 2) {
      everyOther.push_back(testCase.lines[i]);
    }
    for (std::size_t blockSize = 1; blockSize <= testCase.text.size() + 1; ++blockSize) {
      DrillReader reader = drillReaderForText(testCase.text, blockSize);
      Lines lines;
      for (bool skip = true; !reader.atEnd(); skip = !skip) {
        if (skip) {
          reader.skipDrillLine();
        } else {
          lines.emplace_back(reader.readDrillLine());
        }
      }
      EXPECT_EQ(lines, everyOther) << testCase.label << ", block size " << blockSize;
    }
  }
}

TEST(ReadDrillLine, LineStartIsTheFirstByteAfterNulBytes) {
  DrillReader reader = drillReaderForText("\0\0X1Y2\r\n\0\r\nT1"sv, 3);
  std::string starts;
  while (!reader.atEnd()) {
    starts += reader.lineStart();
    reader.skipDrillLine();
  }
  EXPECT_EQ(starts, "X\rT");
}

TEST(ReadDrillLine, ReadsALineLongerThanManyBlocks) {
  const std::string longLine(3 * 4096 + 17, '7');
  const std::string text = "T1\r\n" + longLine + "\r\nX1Y2";
  DrillReader reader = drillReaderForText(text, 4096);
  EXPECT_EQ(readAllLines(reader), (Lines{"T1", longLine, "X1Y2"}));
}

class DrillFileTest : public ::testing::Test {
 protected:
  platform::FileHandle writeAndOpen(const std::string& bytes) {
    return platform::openForReading(folder_.write("BOARD.DRL", bytes).string());
  }

  test::ScratchFolder folder_{"drill-line"};
};

// The file is read in blocks of kDrillBlockSize: the CR ends the first block and its LF begins
// the second, and the next line spans a whole block.
TEST_F(DrillFileTest, ReadsAcrossBlockBoundariesOfARealFile) {
  const std::string first(kDrillBlockSize - 1, 'A');
  const std::string second(kDrillBlockSize + 10, 'B');
  const platform::FileHandle file = writeAndOpen(first + "\r\n" + second + "\r\nX1Y2");
  DrillReader reader = drillReaderForFile(file);
  EXPECT_EQ(readAllLines(reader), (Lines{first, second, "X1Y2"}));
  platform::closeFile(file);
}

}  // namespace
}  // namespace drillpdif
