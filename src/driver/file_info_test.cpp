#include "driver/file_info.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace drillpdif {
namespace {

// The bytes handed to the sink in pieces of every size, so that records split anywhere, even
// between CR and LF, read the same.
DrawnExtent extentOf(std::string_view bytes, std::size_t piece) {
  DrawnExtent extent;
  const PdifSink sink = drawnExtentSink(extent);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    sink.receive(sink.context, bytes.substr(at, piece));
  }
  return extent;
}

TEST(DrawnExtent, EveryDrawnPointCountsWhereverTheBytesAreSplit) {
  const std::string_view records =
      "[Ly \"XCL1\"]\r\n"
      "{C 1234 6789 18}\r\n"
      "{C +02970 -00050 10}\r\n"  // signs and leading zeros, as read by a format
      "[Wd 35]\r\n"
      "{L 100 200 -300 250}\r\n"     // a slot: both ends
      "{L 50 60 70 80 90 7000}\r\n"  // a route through three points
      "[Ly \"XCTTAB\"]\r\n"
      "{T \"12\" -4000 100}\r\n"  // a label's anchor, not its text
      "{C x 99999 10}\r\n"        // not a number: no point
      "{C 99999 - 10}\r\n"        // a lone sign is no number either
      "{C 1.5.9 0 10}\r\n";       // two points make no number
  for (std::size_t piece = 1; piece <= records.size(); ++piece) {
    SCOPED_TRACE(piece);
    const DrawnExtent extent = extentOf(records, piece);
    ASSERT_TRUE(extent.any);
    EXPECT_EQ(extent.minX, -4000);
    EXPECT_EQ(extent.maxX, 2970);
    EXPECT_EQ(extent.minY, -50);
    EXPECT_EQ(extent.maxY, 7000);
  }
}

TEST(DrawnExtent, AttributesAndTextsAloneDrawNothing) {
  const DrawnExtent extent = extentOf("[Ly \"XCL1\"]\r\n[Ts 50][Tj \"CC\"]\r\n{T \"1\"}\r\n", 7);
  EXPECT_FALSE(extent.any);
}

TEST(FileFacts, JsonStringsEscapeWhatJsonRequiresAndKeepUtf8) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"BOARD.DRL", "\"BOARD.DRL\""},
      {"a \"b\" c\\d", "\"a \\\"b\\\" c\\\\d\""},
      {std::string_view("\t\r\n\x1f\x7f", 5), "\"\\u0009\\u000d\\u000a\\u001f\\u007f\""},
      {std::string_view("\0", 1), "\"\\u0000\""},
      {"pl\xc3\xa4tte \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"pl\xc3\xa4tte \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // Bytes that are no UTF-8 become the characters of their codes.
      {"\xe4x", "\"\xc3\xa4x\""},
      {"\xc3", "\"\xc3\x83\""},                          // a sequence cut short
      {"\xc0\xaf", "\"\xc3\x80\xc2\xaf\""},              // an overlong form
      {"\xed\xa0\x80", "\"\xc3\xad\xc2\xa0\xc2\x80\""},  // a surrogate
  };
  for (const auto& [text, json] : cases) {
    EXPECT_EQ(jsonString(text), json);
  }
}

FileFacts sampleFacts() {
  FileFacts facts;
  facts.fileName = "KIT.DRL";
  facts.toolsRead = true;
  facts.coordinates = "Coordinates: metric, decimal points (file header)";
  facts.tools = {{1, "31", ".031", "12", "0", "0"}, {12, "1250", "1.250", "3", "2", "1"}};
  facts.extent.any = true;
  facts.extent.minX = -200;
  facts.extent.maxX = 5000;
  facts.extent.minY = 0;
  facts.extent.maxY = 1234;
  return facts;
}

TEST(FileFacts, TextListsEachFactUnderTheNameAndEndsWithTheVerdict) {
  FileFacts facts = sampleFacts();
  EXPECT_EQ(factsText(facts),
            "KIT.DRL\n"
            "  Coordinates: metric, decimal points (file header)\n"
            "  Tool  Size mil  Size in  Holes  Slots  Routes\n"
            "     1        31     .031     12      0       0\n"
            "    12      1250    1.250      3      2       1\n"
            "  Extent: X -200 to 5000, Y 0 to 1234 mil\n"
            "  converts\n");
  facts.tools.clear();
  facts.extent = {};
  facts.notRead = "Not read: 2 lines";
  facts.failure = "drillpdif: KIT.DRL:9: what is wrong";
  EXPECT_EQ(factsText(facts),
            "KIT.DRL\n"
            "  Coordinates: metric, decimal points (file header)\n"
            "  Tools: none\n"
            "  Extent: nothing drawn\n"
            "  Not read: 2 lines\n"
            "  drillpdif: KIT.DRL:9: what is wrong\n");
  // A file whose tools were never read shows nothing but its verdict.
  facts.toolsRead = false;
  facts.notRead.clear();
  EXPECT_EQ(factsText(facts), "KIT.DRL\n  drillpdif: KIT.DRL:9: what is wrong\n");
}

TEST(FileFacts, JsonHasEveryKeyOnOneLineAndNullsWhatIsNotKnown) {
  FileFacts facts = sampleFacts();
  facts.tools[0].sizeMils = ".5";  // the tables' text, not yet a JSON number
  facts.tools[0].sizeInches = ".000";
  facts.tools[1].holes = "1.677722E+07";
  EXPECT_EQ(factsJson(facts),
            "{\"file\":\"KIT.DRL\",\"converts\":true,\"error\":null,"
            "\"coordinates\":\"metric, decimal points (file header)\","
            "\"tools\":[{\"tool\":1,\"size_mils\":0.5,\"size_inches\":\".000\",\"holes\":12,"
            "\"slots\":0,\"routes\":0},{\"tool\":12,\"size_mils\":1250,\"size_inches\":\"1.250\","
            "\"holes\":1.677722E+07,\"slots\":2,\"routes\":1}],"
            "\"extent\":{\"min_x\":-200,\"max_x\":5000,\"min_y\":0,\"max_y\":1234},"
            "\"not_read\":null}\n");
  facts.notRead = "Not read: 2 lines, the first line 7: G81";
  facts.notReadCount = 2;
  facts.firstNotReadNumber = 7;
  facts.firstNotRead = "M97,A*,\"$S\"";
  const std::string json = factsJson(facts);
  EXPECT_TRUE(
      json.ends_with(",\"not_read\":{\"lines\":2,\"first_line_number\":7,"
                     "\"first_line\":\"M97,A*,\\\"$S\\\"\"}}\n"))
      << json;
  FileFacts failed;
  failed.fileName = "GONE.DRL";
  failed.failure = "drillpdif: GONE.DRL: The specified file does not exist.";
  EXPECT_EQ(factsJson(failed),
            "{\"file\":\"GONE.DRL\",\"converts\":false,"
            "\"error\":\"drillpdif: GONE.DRL: The specified file does not exist.\","
            "\"coordinates\":null,\"tools\":[],\"extent\":null,\"not_read\":null}\n");
}

}  // namespace
}  // namespace drillpdif
