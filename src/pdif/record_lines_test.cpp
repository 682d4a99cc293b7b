/*
 * Checks the number reader against a table of accepted and refused texts, and the line splitter by
 * feeding it one byte string cut at several piece sizes. A RecordLines carries the unfinished line
 * between calls, so each piece size starts with a fresh one.
 */
#include "pdif/record_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace drillpdif {
namespace {

using namespace std::literals;

TEST(RecordNumber, ReadsEveryNumberTheRecordsHoldAndNothingElse) {
  // "inf" and "nan" parse but fail the finite check, while "1e999" is already out of range for
  // std::from_chars.
  const std::pair<std::string_view, std::optional<double>> cases[] = {
      {"1234", 1234},
      {"-1234", -1234},
      {"+02970", 2970},
      {"-00050", -50},
      {"+6700", 6700},
      {"-0", 0},
      {"0", 0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"+.5", 0.5},
      {"1.677722E+07", 16777220},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"++5", std::nullopt},
      {"12 ", std::nullopt},
      {"1x", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1e999", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(recordNumber(text), value) << '"' << text << '"';
  }
}

// The bytes reach a sink in pieces of any size; every line comes out whole, once, in order.
TEST(RecordLines, GivesEachLineWholeWhereverTheBytesAreCut) {
  // The CR counts towards the limit too, so even kLongestRecord characters before a CR LF would be
  // too long.
  const std::string longLine(kLongestRecord + 1, 'x');
  const std::string bytes =
      "{C 1 2 3}\r\n\r\n[Ly \"XCL1\"]\r\n" + longLine + "\r\n{L 1 2 3 4}\r\ntail";
  const std::vector<std::pair<std::string, bool>> expected = {{"{C 1 2 3}", false},
                                                              {"", false},
                                                              {"[Ly \"XCL1\"]", false},
                                                              {"", true},
                                                              {"{L 1 2 3 4}", false}};
  // Size 1 parts each CR from its LF, and 4096 spreads the long line over many calls, so tooLong
  // must hold until its line end.
  for (const std::size_t pieceSize :
       {std::size_t{1}, std::size_t{3}, std::size_t{4096}, bytes.size()}) {
    RecordLines lines;
    std::vector<std::pair<std::string, bool>> taken;
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
      takeRecordBytes(
          lines, std::string_view(bytes).substr(at, pieceSize),
          [&](std::string_view line, bool tooLong) { taken.emplace_back(line, tooLong); });
    }
    EXPECT_EQ(taken, expected) << "pieces of " << pieceSize;
    // The last piece has no line end, so it stays buffered and is never passed to the callback.
    EXPECT_EQ(lines.line, "tail") << "pieces of " << pieceSize;
  }
}

}  // namespace
}  // namespace drillpdif
