#include "pdif/output_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "failure_of.h"
#include "file_contents.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "scratch_folder.h"

namespace drillpdif {
namespace {

std::string blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

// What write leaves in a PDIF output attached to memory, once closed.
std::string pdifWritten(const std::function<void(PdifOutput&)>& write) {
  std::string memory;
  PdifOutput out;
  attachPdifMemory(out, memory);
  write(out);
  closePdifOutput(out);
  return memory;
}

TEST(PdifOutput, ZoneAdvanceAlwaysMovesToTheNextMultipleOfFourteen) {
  const struct {
    const char* label;
    std::string item;
    int blankCount;
  } cases[] = {
      {"column 7", "{L 0 0 ", 7},
      {"column 26", std::string(26, 'x'), 2},
      {"column 28 opens a whole zone", std::string(28, 'x'), 14},
      {"column 13", std::string(13, 'x'), 1},
      {"empty item at the line start", "", 14},
      {"far beyond any console width", std::string(200, 'x'), 10},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(pdifWritten([&](PdifOutput& out) { writeItem(out, row.item, ItemEnd::ZoneAdvance); }),
              row.item + blanks(row.blankCount))
        << row.label;
  }
}

TEST(PdifOutput, ColumnCountsPrintableCharactersSinceTheLastCarriageReturn) {
  const struct {
    const char* label;
    std::string item;
    int column;
  } cases[] = {
      {"carriage return starts again", "abcdef\r\nab", 2},
      {"line feed alone does not reset", "abc\ndef", 6},
      {"tab does not count", "a\tb", 2},
      {"escape does not count", "\x1b[0m", 3},
      {"bytes above 127 count", "\xb0\xb1\xb2", 3},
      {"carriage return at the end", "abc\r", 0},
  };
  for (const auto& row : cases) {
    const std::string written = pdifWritten([&](PdifOutput& out) {
      writeItem(out, row.item, ItemEnd::Join);
      EXPECT_EQ(out.column, row.column) << row.label;
      writeItem(out, "", ItemEnd::ZoneAdvance);
    });
    EXPECT_EQ(written, row.item + blanks(kPrintZoneWidth - row.column)) << row.label;
  }
}

TEST(PdifOutput, BorderLineIsBuiltFromThreeItems) {
  const struct {
    const char* label;
    const char* pieces[3];
    const char* line;
  } cases[] = {
      {"scale 1 at the origin",
       {"{L 0 0 ", "0 -600 2200 ", "-600 2200 0 0 0}"},
       "{L 0 0        0 -600 2200   -600 2200 0 0 0}\r\n"},
      {"scale 0.5 at 1000,5000",
       {"{L 1000 5000 ", "1000 4700 2100 ", "4700 2100 5000 1000 5000}"},
       "{L 1000 5000  1000 4700 2100              4700 2100 5000 1000 5000}\r\n"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(pdifWritten([&](PdifOutput& out) {
                writeItem(out, row.pieces[0], ItemEnd::ZoneAdvance);
                writeItem(out, row.pieces[1], ItemEnd::ZoneAdvance);
                writeItem(out, row.pieces[2], ItemEnd::LineEnd);
              }),
              row.line)
        << row.label;
  }
}

TEST(PdifOutput, OpenLineCarriesItsColumnUntilALineEnd) {
  EXPECT_EQ(pdifWritten([](PdifOutput& out) {
              writeItem(out, "abc", ItemEnd::Join);
              writeItem(out, "defg", ItemEnd::ZoneAdvance);
              writeItem(out, "h", ItemEnd::LineEnd);
              writeItem(out, "x", ItemEnd::ZoneAdvance);
            }),
            "abcdefg" + blanks(7) + "h\r\nx" + blanks(13));
}

TEST(PdifOutput, WriteLineEndsTheOpenLineAndResetsTheColumn) {
  EXPECT_EQ(pdifWritten([](PdifOutput& out) {
              writeItem(out, "{L ", ItemEnd::Join);
              writeLine(out, {"1", " ", "2", "}"});
              writeLine(out, {});
              writeItem(out, "ab", ItemEnd::ZoneAdvance);
            }),
            "{L 1 2}\r\n\r\nab" + blanks(12));
}

// Short records around one piece larger than the whole buffer, several megabytes in all.
void writeLargeDocument(PdifOutput& out, const std::string& hugePiece) {
  for (int hole = 0; hole < 60000; ++hole) {
    writeLine(out, {"{C ", std::to_string(hole), " 6789 18}"});
  }
  writeLine(out, {"[", hugePiece, "]"});
  for (int hole = 0; hole < 60000; ++hole) {
    writeItem(out, "{T \"1\" " + std::to_string(hole), ItemEnd::Join);
    writeItem(out, " 6789}", ItemEnd::LineEnd);
  }
}

std::string expectedLargeDocument(const std::string& hugePiece) {
  std::string expected;
  for (int hole = 0; hole < 60000; ++hole) {
    expected += "{C " + std::to_string(hole) + " 6789 18}\r\n";
  }
  expected += "[" + hugePiece + "]\r\n";
  for (int hole = 0; hole < 60000; ++hole) {
    expected += "{T \"1\" " + std::to_string(hole) + " 6789}\r\n";
  }
  return expected;
}

const std::string kHugePiece(3 << 20, 'h');

TEST(PdifOutput, KeepsTheOrderOfEverythingWrittenPastTheBuffer) {
  const std::string written =
      pdifWritten([](PdifOutput& out) { writeLargeDocument(out, kHugePiece); });
  EXPECT_TRUE(written == expectedLargeDocument(kHugePiece));
  EXPECT_GT(written.size(), std::size_t{5} << 20);
}

TEST(PdifOutput, FileLargerThanTheBufferHoldsEveryByte) {
  const test::ScratchFolder folder("output-line");
  const std::filesystem::path path = folder.path() / "LARGE.PDF";
  PdifOutput out;
  attachPdifFile(out, platform::createForWriting(path.string()));
  writeLargeDocument(out, kHugePiece);
  closePdifOutput(out);

  const std::string contents = test::readBytes(path);
  EXPECT_EQ(contents.size(), expectedLargeDocument(kHugePiece).size());
  EXPECT_TRUE(contents == expectedLargeDocument(kHugePiece));
}

// The picture draws from what the sink sees, so it must see exactly what the file receives, in
// order: buffered lines, pieces larger than the whole buffer, and what closing writes out.
TEST(PdifOutput, SinkSeesEveryByteInTheOrderTheOutputReceivesThem) {
  std::string memory;
  std::string seen;
  int deliveries = 0;
  PdifOutput out;
  attachPdifMemory(out, memory);
  out.sink = {[](void* context, std::string_view bytes) {
                auto& [text, count] = *static_cast<std::pair<std::string*, int*>*>(context);
                text->append(bytes);
                ++*count;
              },
              nullptr};
  std::pair<std::string*, int*> context{&seen, &deliveries};
  out.sink.context = &context;
  writeLargeDocument(out, kHugePiece);
  closePdifOutput(out);
  EXPECT_TRUE(seen == expectedLargeDocument(kHugePiece));
  EXPECT_TRUE(memory == seen);
  EXPECT_GT(deliveries, 3);
  // A new attachment starts without a sink.
  attachPdifMemory(out, memory);
  EXPECT_EQ(out.sink.receive, nullptr);
}

// The file has a flush's bytes before the sink sees them. When the sink fails then (the picture's
// own file cannot be written), the close after the failure must not write those bytes again.
TEST(PdifOutput, BytesTheFileHasAreNotWrittenAgainAfterTheSinkFails) {
  std::string memory;
  PdifOutput out;
  attachPdifMemory(out, memory);
  out.sink = {[](void*, std::string_view) { raiseFailure(Condition::DiskFull); }, nullptr};
  writeItem(out, "{ANNOTATE", ItemEnd::LineEnd);
  EXPECT_EQ(test::failureOf([&] { flushPdifOutput(out); }), Condition::DiskFull);
  out.sink = {};
  writeItem(out, "}", ItemEnd::LineEnd);
  closePdifOutput(out);
  EXPECT_EQ(memory, "{ANNOTATE\r\n}\r\n");
}

// Each piece is copied as its whole block: bytes after a piece inside its block (here what longer
// texts and coordinates left there) never reach the output, and a run that no longer fits behind
// what is buffered sends the buffer out first, so the records follow it in order, whichever side
// of the buffer's end the blocks would reach.
TEST(PdifOutput, BlockRecordsKeepOnlyTheirPiecesAndFollowWhatWasBuffered) {
  RecordTexts texts;
  const std::string longer(kTextBlockSize, '?');
  texts.assign(std::array<std::string, 3>{longer, longer, longer});
  texts.assign(std::array<std::string, 3>{"{C ", " 18}\r\n", "[Ly \"XCL1\"]\r\n"});
  std::array<char, kCoordinateBlockSize> x{};
  std::array<char, kCoordinateBlockSize> y{};
  std::fill(x.begin(), x.end(), '?');
  std::fill(y.begin(), y.end(), '?');
  std::string_view("1234").copy(x.data(), 4);
  std::string_view("67").copy(y.data(), 2);
  constexpr std::string_view kRecords = "{C 1234 67 18}\r\n1234 67[Ly \"XCL1\"]\r\n";
  constexpr std::size_t kRoom = 3 * kTextBlockSize + 2 * (2 * kCoordinateBlockSize + 1);
  for (const std::size_t freeBytes : {std::size_t{0}, std::size_t{1}, kRecords.size(), kRoom - 1,
                                      kRoom, kRoom + 1, std::size_t{4000}}) {
    // A filler line takes the buffer to exactly freeBytes short of full.
    const std::string filler(kPdifBufferSize - freeBytes - 2, 'f');
    const std::string written = pdifWritten([&](PdifOutput& out) {
      writeItem(out, "ab", ItemEnd::Join);  // an open line, which the records end
      writeLine(out, {filler.substr(2)});
      writeBlockRecords(out, texts, {x.data(), 4}, {y.data(), 2});
      writeItem(out, "x", ItemEnd::ZoneAdvance);  // the column starts again after the records
    });
    EXPECT_TRUE(written ==
                "ab" + filler.substr(2) + "\r\n" + std::string(kRecords) + "x" + blanks(13))
        << freeBytes << " bytes free";
  }
}

// Texts or coordinates longer than their blocks go piece by piece, whole, in the same order.
TEST(PdifOutput, BlockRecordsWithLongPiecesKeepEveryByte) {
  const std::string longText = "[Ly \"" + std::string(kTextBlockSize, 'L') + "\"]\r\n";
  const std::string longX(kCoordinateBlockSize + 1, '7');
  const std::array<char, kCoordinateBlockSize> shortX{'3'};
  const std::array<char, kCoordinateBlockSize> y{'5'};
  struct Case {
    const char* label;
    std::string text;
    CoordinateBlock x;
    std::string expected;
  };
  const Case cases[] = {
      {"long text", longText, {shortX.data(), 1}, "ab{C 3 5" + longText + "x"},
      {"long coordinate", "}\r\n", {longX.data(), longX.size()}, "ab{C " + longX + " 5}\r\nx"},
  };
  for (const Case& testCase : cases) {
    RecordTexts texts;
    texts.assign(std::array<std::string, 2>{"{C ", testCase.text});
    const std::string written = pdifWritten([&](PdifOutput& out) {
      writeItem(out, "ab", ItemEnd::Join);
      writeBlockRecords(out, texts, testCase.x, {y.data(), 1});
      writeItem(out, "x", ItemEnd::ZoneAdvance);
    });
    EXPECT_EQ(written, testCase.expected + blanks(13)) << testCase.label;
  }
}

// A coordinate made in a word is written as the same coordinate copied from a line, with the
// texts in their blocks and with a text too long for its block.
TEST(PdifOutput, BlockRecordsTakeCoordinatesMadeInWords) {
  const std::array<char, kCoordinateBlockSize> x{'-', '1', '2', '7'};
  const std::array<char, kCoordinateBlockSize> y{'5', '0'};
  CoordinateWord xWord{0, 4};
  CoordinateWord yWord{0, 2};
  std::memcpy(&xWord.bytes, x.data(), sizeof xWord.bytes);
  std::memcpy(&yWord.bytes, y.data(), sizeof yWord.bytes);
  const std::string longText = "[Ly \"" + std::string(kTextBlockSize, 'L') + "\"]\r\n";
  for (const std::string& last : {std::string("[Ly \"XCL1\"]\r\n"), longText}) {
    RecordTexts texts;
    texts.assign(std::array<std::string, 3>{"{C ", " 18}\r\n", last});
    const std::string fromWords =
        pdifWritten([&](PdifOutput& out) { writeBlockRecords(out, texts, xWord, yWord); });
    EXPECT_EQ(fromWords, "{C -127 50 18}\r\n-127 50" + last);
  }
}

// Console output captured from column 0 through the transcript hook.
class ConsoleItems : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string scratch;
    platform::platformHooks().transcript = &scratch;
    platform::consoleNewLine();  // column 0 whatever earlier tests left
    newLine_.clear();
    platform::platformHooks().transcript = &newLine_;
    platform::consoleNewLine();
    platform::platformHooks().transcript = &screen_;
  }
  void TearDown() override { platform::platformHooks().transcript = nullptr; }

  std::string newLine_;
  std::string screen_;
};

TEST_F(ConsoleItems, ZoneItemsStartEveryFourteenColumns) {
  printItem("Tool", ItemEnd::ZoneAdvance);
  printItem("Count", ItemEnd::ZoneAdvance);
  printItem("Diam", ItemEnd::ZoneAdvance);
  printItem("Radius", ItemEnd::LineEnd);
  printNumber(1, ItemEnd::ZoneAdvance);
  printNumber(120, ItemEnd::ZoneAdvance);
  printNumber(35, ItemEnd::ZoneAdvance);
  printItem("18", ItemEnd::LineEnd);
  EXPECT_EQ(screen_, "Tool" + blanks(10) + "Count" + blanks(9) + "Diam" + blanks(10) + "Radius" +
                         newLine_ + " 1 " + blanks(11) + " 120 " + blanks(9) + " 35 " + blanks(10) +
                         "18" + newLine_);
}

TEST_F(ConsoleItems, NumberItemIsNumberTextAndOneBlank) {
  printNumber(1, ItemEnd::Join);
  printNumber(-0.5f, ItemEnd::Join);
  printNumber(1e-8f, ItemEnd::LineEnd);
  EXPECT_EQ(screen_, " 1 -.5  1E-08 " + newLine_);
}

TEST_F(ConsoleItems, ZoneAdvanceEndsTheLineWhenNoFurtherZoneFits) {
  printItem(std::string(55, 'a'), ItemEnd::ZoneAdvance);  // 1 blank to 56, one zone still fits
  printItem("b", ItemEnd::ZoneAdvance);                   // ends at 57: no room for a zone
  printItem("c", ItemEnd::LineEnd);
  for (const char* item : {"1", "2", "3", "4", "5"}) {
    printItem(item, ItemEnd::ZoneAdvance);  // the fifth ends at column 57
  }
  printItem("6", ItemEnd::LineEnd);
  EXPECT_EQ(screen_, std::string(55, 'a') + " b" + newLine_ + "c" + newLine_ + "1" + blanks(13) +
                         "2" + blanks(13) + "3" + blanks(13) + "4" + blanks(13) + "5" + newLine_ +
                         "6" + newLine_);
}

TEST_F(ConsoleItems, ItemThatWouldPassColumnEightyStartsANewLine) {
  printItem(std::string(70, 'a'), ItemEnd::Join);
  printItem(std::string(10, 'b'), ItemEnd::LineEnd);  // ends exactly at column 80
  printItem(std::string(70, 'c'), ItemEnd::Join);
  printItem(std::string(11, 'd'), ItemEnd::LineEnd);  // would end at 81
  printItem(std::string(90, 'e'), ItemEnd::LineEnd);  // longer than a line, at column 0
  EXPECT_EQ(screen_, std::string(70, 'a') + std::string(10, 'b') + newLine_ + std::string(70, 'c') +
                         newLine_ + std::string(11, 'd') + newLine_ + std::string(90, 'e') +
                         newLine_);
}

}  // namespace
}  // namespace drillpdif
