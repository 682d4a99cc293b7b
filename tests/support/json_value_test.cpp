/*
 * Checks parseJson from both sides: one text with every kind of value must read back exactly, and
 * each refused text must give an empty result.
 */
#include "json_value.h"

#include <gtest/gtest.h>

namespace drillpdif::test {
namespace {

TEST(JsonReader, ReadsEveryKindOfValue) {
  const std::optional<JsonValue> json = parseJson(
      " {\"a\":[1,-0.5,2E+07,true,false,null],\"b\":{\"c\":\"x\\\"\\\\\\/\\u00e4\\ud83d\\ude00\"},"
      "\"d\":[],\"e\":{}}\n");
  ASSERT_TRUE(json);
  const JsonArray& a = (*json)["a"].array();
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a[0].number(), 1);
  EXPECT_EQ(a[1].number(), -0.5);
  EXPECT_EQ(a[2].number(), 2e7);
  EXPECT_EQ(a[2].numberText, "2E+07");
  EXPECT_TRUE(a[3].boolean());
  EXPECT_FALSE(a[4].boolean());
  EXPECT_TRUE(a[5].isNull());
  EXPECT_EQ((*json)["b"]["c"].string(), "x\"\\/\xc3\xa4\xf0\x9f\x98\x80");
  EXPECT_TRUE((*json)["d"].array().empty());
  EXPECT_TRUE((*json)["e"].object().empty());
}

TEST(JsonReader, RefusesWhatIsNotJson) {
  for (const char* text :
       {"", "{", "{\"a\":1,}", "[1,]", "{\"a\" 1}", "{a:1}", ".5", "-.5", "01", "1.", "+1",
        "\"tab\there\"", "\"\\x\"", "\"\\ud800\"", "{\"a\":1,\"a\":2}", "{} {}", "nul", "'a'"}) {
    EXPECT_FALSE(parseJson(text)) << text;
  }
}

}  // namespace
}  // namespace drillpdif::test
