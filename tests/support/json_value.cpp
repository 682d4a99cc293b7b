/*
 * Turns JSON text into a tree of JsonValue by recursive descent, in one forward pass. The first
 * byte of a value picks the routine that reads it, and arrays and objects call back into the same
 * dispatch for their members. All routines share one read position, which each leaves just past
 * what it consumed. The first violation throws, which unwinds the whole descent, and parseJson
 * turns that exception into an empty result with a message.
 */
#include "json_value.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

namespace drillpdif::test {
namespace {

// Holds only a view, so the text must outlive the reader; the values returned own their strings.
// The position never passes the end of the text.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  JsonValue document() {
    JsonValue result = value();
    skipBlanks();
    // Catches leftovers such as the "x" in "truex", since expectWord matches only the word's own
    // length.
    if (at_ != text_.size()) {
      fail("text after the value");
    }
    return result;
  }

 private:
  // The offset counts from 0. After a character taken with next(), it is one past that character:
  // {"a" 1} reports byte 6 for the 1 at byte 5.
  [[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error("at byte " + std::to_string(at_) + ": " + why);
  }

  void skipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  char next() {
    if (at_ >= text_.size()) {
      fail("unexpected end");
    }
    return text_[at_++];
  }

  void expectWord(std::string_view word) {
    // Near the end substr gives a shorter piece, which cannot match, so a cut-off word fails here
    // too.
    if (text_.substr(at_, word.size()) != word) {
      fail("expected " + std::string(word));
    }
    at_ += word.size();
  }

  JsonValue value() {
    skipBlanks();
    if (at_ >= text_.size()) {
      fail("no value");
    }
    switch (text_[at_]) {
      case '{':
        return {object(), {}};
      case '[':
        return {array(), {}};
      case '"':
        return {string(), {}};
      case 't':
        expectWord("true");
        return {true, {}};
      case 'f':
        expectWord("false");
        return {false, {}};
      case 'n':
        expectWord("null");
        return {nullptr, {}};
      default:
        // Any other byte is tried as a number, so a stray one reports "bad number"; that is also
        // how the "]" in [1,] is refused.
        return number();
    }
  }

  JsonObject object() {
    JsonObject members;
    // Steps over the brace that value() has already seen.
    ++at_;
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return members;
    }
    while (true) {
      skipBlanks();
      // Runs again after each comma, so {"a":1,} fails here.
      if (at_ >= text_.size() || text_[at_] != '"') {
        fail("expected a key");
      }
      std::string key = string();
      skipBlanks();
      if (next() != ':') {
        fail("expected ':'");
      }
      // The repeated key's value is read before emplace refuses it, so the reported offset lies
      // after that value.
      if (!members.emplace(key, value()).second) {
        fail("key \"" + key + "\" twice");
      }
      skipBlanks();
      const char c = next();
      if (c == '}') {
        return members;
      }
      if (c != ',') {
        fail("expected ',' or '}'");
      }
    }
  }

  JsonArray array() {
    JsonArray items;
    ++at_;
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return items;
    }
    while (true) {
      items.push_back(value());
      skipBlanks();
      const char c = next();
      if (c == ']') {
        return items;
      }
      if (c != ',') {
        fail("expected ',' or ']'");
      }
    }
  }

  unsigned hexDigits() {
    unsigned code = 0;
    for (int digit = 0; digit < 4; ++digit) {
      const char c = next();
      if (!std::isxdigit(static_cast<unsigned char>(c))) {
        fail("bad \\u escape");
      }
      // Either case of letter works: "F" becomes 'f' - 'a' + 10 = 15.
      code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                   ? c - '0'
                                                   : std::tolower(c) - 'a' + 10);
    }
    return code;
  }

  // Encodes one code point in one to four bytes: 0xE9 gives C3 A9. Surrogates must be joined or
  // refused beforehand, as string() does.
  static void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string string() {
    std::string out;
    ++at_;
    while (true) {
      const char c = next();
      if (c == '"') {
        return out;
      }
      // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
      // as control characters.
      if (static_cast<unsigned char>(c) < 0x20) {
        fail("control character in a string");
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      const char escape = next();
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          out += escape;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned code = hexDigits();
          if (code >= 0xD800 && code < 0xDC00) {
            expectWord("\\u");
            const unsigned low = hexDigits();
            if (low < 0xDC00 || low >= 0xE000) {
              fail("lone surrogate");
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            fail("lone surrogate");
          }
          appendUtf8(out, code);
          break;
        }
        default:
          fail("bad escape");
      }
    }
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  JsonValue number() {
    const std::size_t start = at_;
    const auto digits = [this] {
      const std::size_t from = at_;
      while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
        ++at_;
      }
      return at_ - from;
    };
    if (at_ < text_.size() && text_[at_] == '-') {
      ++at_;
    }
    const std::size_t intStart = at_;
    const std::size_t intDigits = digits();
    // "0" and "-0.5" pass, while "-" has no digit and "01" has a leading zero.
    if (intDigits == 0 || (intDigits > 1 && text_[intStart] == '0')) {
      fail("bad number");
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (digits() == 0) {
        fail("bad number");
      }
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
        ++at_;
      }
      if (digits() == 0) {
        fail("bad number");
      }
    }
    // The written text is kept beside the double, so 1.50 stays distinguishable from 1.5.
    const std::string_view written = text_.substr(start, at_ - start);
    double number = 0;
    std::from_chars(written.data(), written.data() + written.size(), number);
    return {number, std::string(written)};
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// On success error is left untouched, so a caller should look at the result first.
std::optional<JsonValue> parseJson(std::string_view text, std::string* error) {
  try {
    return JsonReader(text).document();
  } catch (const std::runtime_error& failure) {
    if (error != nullptr) {
      *error = failure.what();
    }
    return std::nullopt;
  }
}

}  // namespace drillpdif::test
