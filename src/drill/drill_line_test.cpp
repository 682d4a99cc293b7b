#include "drill/drill_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace drillpdif {
namespace {

using namespace std::literals;
using Lines = std::vector<std::string>;

Lines readAllLines(DrillReader& reader) {
  Lines lines;
  while (!drillAtEnd(reader)) {
    lines.emplace_back(readDrillLine(reader));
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

TEST(ReadDrillLine, ReadsALineLongerThanManyBlocks) {
  const std::string longLine(3 * 4096 + 17, '7');
  const std::string text = "T1\r\n" + longLine + "\r\nX1Y2";
  DrillReader reader = drillReaderForText(text, 4096);
  EXPECT_EQ(readAllLines(reader), (Lines{"T1", longLine, "X1Y2"}));
}

class DrillFileTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(path_); }

  platform::FileHandle writeAndOpen(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return platform::openForReading(path_.string());
  }

  std::filesystem::path path_ =
      std::filesystem::temp_directory_path() /
      ("drill_line_test_" + std::to_string(std::random_device{}()) + ".DRL");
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
