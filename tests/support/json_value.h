// A reader of JSON text for the tests that check what the program prints as JSON: strict, so that
// a text that is not valid JSON fails the test rather than reading as something.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace drillpdif::test {

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::map<std::string, JsonValue>;

struct JsonValue {
  // null, true/false, a number (with the text it was written as), a string, an array, an object.
  std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> value;
  std::string numberText;

  bool isNull() const { return std::holds_alternative<std::nullptr_t>(value); }
  bool boolean() const { return std::get<bool>(value); }
  double number() const { return std::get<double>(value); }
  const std::string& string() const { return std::get<std::string>(value); }
  const JsonArray& array() const { return std::get<JsonArray>(value); }
  const JsonObject& object() const { return std::get<JsonObject>(value); }
  // The member of an object; throws std::out_of_range when it has none of that name.
  const JsonValue& operator[](const std::string& key) const { return object().at(key); }
};

// The one value that text holds, blanks around it allowed; nothing when text is not valid JSON
// (a key twice in one object counts as invalid). error then says where and why.
std::optional<JsonValue> parseJson(std::string_view text, std::string* error = nullptr);

}  // namespace drillpdif::test
