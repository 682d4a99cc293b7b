/*
 * Collects what a drill file conversion would give and renders it as indented text or as one line
 * of JSON. Record bytes reach it through a sink callback, are joined into lines, and widen a
 * DrawnExtent point by point; separately, the tool table is turned into rows of ready-made text.
 * Both renderers only read a FileFacts that the caller has filled, so the extent and the rows have
 * to be complete before either is called. Number texts are shared by the two forms, and the JSON
 * form alone adjusts them to its grammar.
 */
#include "driver/file_info.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <optional>

#include "pdif/drill_table.h"
#include "pdif/number_text.h"
#include "pdif/record_lines.h"

namespace drillpdif {
namespace {

// The first point sets all four limits. Starting from the zeros of a new DrawnExtent instead would
// pull the origin into a drawing that lies wholly away from it.
void widen(DrawnExtent& extent, double x, double y) {
  if (!extent.any) {
    extent.any = true;
    extent.minX = extent.maxX = x;
    extent.minY = extent.maxY = y;
    return;
  }
  extent.minX = std::min(extent.minX, x);
  extent.maxX = std::max(extent.maxX, x);
  extent.minY = std::min(extent.minY, y);
  extent.maxY = std::max(extent.maxY, y);
}

// Each pair of blank-separated coordinates in fields is a point; pointCount of 0 takes every
// pair.
void widenByPoints(DrawnExtent& extent, std::string_view fields, std::size_t pointCount) {
  // Optional, so that a field that is no number still takes its place: "x 99999 10" pairs x with
  // 99999 and drops both, rather than pairing 99999 with the radius 10.
  std::array<std::optional<double>, 2> pair;
  std::size_t filled = 0;
  std::size_t points = 0;
  while (!fields.empty() && (pointCount == 0 || points < pointCount)) {
    const std::size_t start = fields.find_first_not_of(' ');
    if (start == std::string_view::npos) {
      break;
    }
    fields.remove_prefix(start);
    // The last field has no blank after it; find then returns npos, which min cuts to the length
    // left.
    const std::size_t end = std::min(fields.find(' '), fields.size());
    pair[filled++] = recordNumber(fields.substr(0, end));
    fields.remove_prefix(end);
    if (filled == pair.size()) {
      if (pair[0] && pair[1]) {
        widen(extent, *pair[0], *pair[1]);
      }
      filled = 0;
      // A dropped pair counts too, so a circle's radius is never taken for the X of a second
      // point.
      ++points;
    }
  }
}

// {C x y radius}, {L x1 y1 x2 y2 ...} and {T "label" x y}; attribute lines draw nothing.
void readRecord(DrawnExtent& extent, std::string_view line) {
  // The length test comes first: it makes the indexing valid and keeps size() - 4 below from
  // wrapping. The shortest line accepted has four characters, such as "{C }", and leaves no
  // fields.
  if (line.size() < 4 || line[0] != '{' || line[2] != ' ' || !line.ends_with('}')) {
    return;
  }
  std::string_view fields = line.substr(3, line.size() - 4);
  switch (line[1]) {
    case 'C':
      widenByPoints(extent, fields, 1);
      break;
    case 'L':
      widenByPoints(extent, fields, 0);
      break;
    case 'T': {
      // The label is the tool number between double quotes; the point follows it.
      const std::size_t close = fields.starts_with('"') ? fields.find('"', 1) : fields.npos;
      // With fields of "12" -4000 100, quotes included, close is 3 and the point is read from what
      // follows. A label without its opening or closing quote gives npos and draws nothing.
      if (close != std::string_view::npos) {
        widenByPoints(extent, fields.substr(close + 1), 1);
      }
      break;
    }
    default:
      break;
  }
}

// Has the plain function form that PdifSink takes, so the extent arrives as an untyped context; it
// must be the pointer that drawnExtentSink stored.
void receiveRecords(void* context, std::string_view bytes) {
  DrawnExtent& extent = *static_cast<DrawnExtent*>(context);
  // A call may end in the middle of a record. The unfinished part stays in extent.received, so one
  // extent has to serve the whole stream, with its pieces in order.
  takeRecordBytes(extent.received, bytes, [&extent](std::string_view line, bool tooLong) {
    if (!tooLong) {
      readRecord(extent, line);
    }
  });
}

// The shortest text that reads back as the same value: whole mils without a point.
std::string valueText(double value) {
  // The shortest form of a double takes at most 24 characters, so 32 leave no way for to_chars to
  // run out of room. It picks the shorter of plain and exponent notation: 7000 stays "7000",
  // 100000 becomes "1e+05", which JSON also accepts.
  std::array<char, 32> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return std::string(digits.data(), result.ptr);
}

// A number as the tables write it (".035", "-.5", "1.677722E+07") as JSON takes it.
std::string jsonNumber(std::string_view text) {
  const std::size_t point = text.find('.');
  // JSON wants a digit before the point: ".035" becomes "0.035" and "-.5" becomes "-0.5". In
  // "1.677722E+07" the point is also at 1, but after a digit, so the text stays.
  if (point == 0 || (point == 1 && text.front() == '-')) {
    return std::string(text.substr(0, point)) + "0" + std::string(text.substr(point));
  }
  return std::string(text);
}

// The length of the UTF-8 sequence at the start of text, or 0 when it is not a valid one.
std::size_t utf8Length(std::string_view text) {
  const auto byte = [&text](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  // Reads the first byte unchecked, so text must not be empty.
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would pass U+10FFFF; they
  // keep length 0, as do ASCII and stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
    high = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  }
  // The size test must stand before byte(1). Only the second byte has a range narrowed by the
  // lead; the rest are checked against the full 0x80 to 0xBF.
  if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t index = 2; index < length; ++index) {
    if (byte(index) < 0x80 || byte(index) > 0xBF) {
      return 0;
    }
  }
  return length;
}

void appendEscape(std::string& out, unsigned code) {
  constexpr std::string_view kHex = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += kHex[(code >> shift) & 0xF];
  }
}

// A JSON text for a code of 0x80 to 0xFF: the character of that code, in UTF-8.
void appendLatin1(std::string& out, unsigned char code) {
  // 0xE4 gives 0xC3 from its top two bits and 0xA4 from its low six.
  out += static_cast<char>(0xC0 | (code >> 6));
  out += static_cast<char>(0x80 | (code & 0x3F));
}

struct TextColumn {
  std::string_view heading;
  std::string ToolFacts::*value;
};

// The order here is the order of the printed columns. factsJson writes its keys itself, so a
// column added here does not reach the JSON.
constexpr std::array<TextColumn, 5> kToolColumns = {{
    {"Size mil", &ToolFacts::sizeMils},
    {"Size in", &ToolFacts::sizeInches},
    {"Holes", &ToolFacts::holes},
    {"Slots", &ToolFacts::slots},
    {"Routes", &ToolFacts::routes},
}};

std::string rightAligned(std::string_view text, std::size_t width) {
  // Text wider than the cell is returned whole; the test keeps the unsigned subtraction from
  // wrapping.
  std::string cell(width > text.size() ? width - text.size() : 0, ' ');
  cell += text;
  return cell;
}

// A table with one row per tool, each column as wide as its widest entry.
std::string toolTableText(const std::vector<ToolFacts>& tools) {
  std::vector<std::string> numbers;
  std::size_t numberWidth = std::string_view("Tool").size();
  for (const ToolFacts& tool : tools) {
    numbers.push_back(std::to_string(tool.number));
    numberWidth = std::max(numberWidth, numbers.back().size());
  }
  // All widths must be known before the heading row is written, hence a pass over the tools ahead
  // of the output.
  std::array<std::size_t, kToolColumns.size()> widths{};
  for (std::size_t column = 0; column < kToolColumns.size(); ++column) {
    widths[column] = kToolColumns[column].heading.size();
    for (const ToolFacts& tool : tools) {
      widths[column] = std::max(widths[column], (tool.*kToolColumns[column].value).size());
    }
  }
  std::string text = "  " + rightAligned("Tool", numberWidth);
  for (std::size_t column = 0; column < kToolColumns.size(); ++column) {
    text += "  " + rightAligned(kToolColumns[column].heading, widths[column]);
  }
  text += '\n';
  for (std::size_t row = 0; row < tools.size(); ++row) {
    text += "  " + rightAligned(numbers[row], numberWidth);
    for (std::size_t column = 0; column < kToolColumns.size(); ++column) {
      text += "  " + rightAligned(tools[row].*kToolColumns[column].value, widths[column]);
    }
    text += '\n';
  }
  return text;
}

// "Label: rest" as "rest"; the JSON keys name what the line is.
std::string_view afterLabel(std::string_view line) {
  const std::size_t colon = line.find(": ");
  return colon == std::string_view::npos ? line : line.substr(colon + 2);
}

}  // namespace

// The sink keeps the address of extent, which therefore has to stay in place for as long as bytes
// are sent.
PdifSink drawnExtentSink(DrawnExtent& extent) {
  return PdifSink{receiveRecords, &extent};
}

std::vector<ToolFacts> toolFacts(const ToolTable& tools) {
  std::vector<ToolFacts> facts;
  // The table is indexed by tool number, so row 0 is passed over and the facts come out in
  // ascending order.
  for (int number = 1; number <= kMaxToolNumber; ++number) {
    const ToolRow& row = tools[static_cast<std::size_t>(number)];
    if (row.defined != 1) {
      continue;
    }
    facts.push_back({number, trimmedNumberText(row.diameterMils), drillSizeText(row.diameterMils),
                     trimmedNumberText(row.holeCount), trimmedNumberText(row.slotCount),
                     trimmedNumberText(row.routeCount)});
  }
  return facts;
}

std::string factsText(const FileFacts& facts) {
  std::string text = facts.fileName + "\n";
  if (facts.toolsRead) {
    text += "  " + facts.coordinates + "\n";
    if (facts.tools.empty()) {
      text += "  Tools: none\n";
    } else {
      text += toolTableText(facts.tools);
    }
  }
  // Tested apart from toolsRead; "nothing drawn" is claimed only when the tools were read.
  if (facts.extent.any) {
    text += "  Extent: X " + valueText(facts.extent.minX) + " to " + valueText(facts.extent.maxX) +
            ", Y " + valueText(facts.extent.minY) + " to " + valueText(facts.extent.maxY) +
            " mil\n";
  } else if (facts.toolsRead) {
    text += "  Extent: nothing drawn\n";
  }
  if (!facts.notRead.empty()) {
    text += "  " + facts.notRead + "\n";
  }
  text += "  " + (facts.failure.empty() ? std::string("converts") : facts.failure) + "\n";
  return text;
}

// The keys are the same whatever is known, with null or an empty list for what is not. An empty
// tools list alone does not tell "none" from "not read"; coordinates being null does.
std::string factsJson(const FileFacts& facts) {
  std::string json = "{\"file\":" + jsonString(facts.fileName);
  json += ",\"converts\":";
  json += facts.failure.empty() ? "true" : "false";
  json += ",\"error\":" + (facts.failure.empty() ? std::string("null") : jsonString(facts.failure));
  json += ",\"coordinates\":" +
          (facts.toolsRead ? jsonString(afterLabel(facts.coordinates)) : std::string("null"));
  json += ",\"tools\":[";
  for (std::size_t index = 0; index < facts.tools.size(); ++index) {
    const ToolFacts& tool = facts.tools[index];
    json += index == 0 ? "{" : ",{";
    json += "\"tool\":" + std::to_string(tool.number);
    json += ",\"size_mils\":" + jsonNumber(tool.sizeMils);
    // Stays a string, so the table's spelling, such as "1.250", keeps its last zero.
    json += ",\"size_inches\":" + jsonString(tool.sizeInches);
    json += ",\"holes\":" + jsonNumber(tool.holes);
    json += ",\"slots\":" + jsonNumber(tool.slots);
    json += ",\"routes\":" + jsonNumber(tool.routes);
    json += "}";
  }
  json += "],\"extent\":";
  if (facts.extent.any) {
    json += "{\"min_x\":" + valueText(facts.extent.minX) +
            ",\"max_x\":" + valueText(facts.extent.maxX) +
            ",\"min_y\":" + valueText(facts.extent.minY) +
            ",\"max_y\":" + valueText(facts.extent.maxY) + "}";
  } else {
    json += "null";
  }
  json += ",\"not_read\":";
  // The count decides here, while factsText goes by the notRead text, so whoever fills the facts
  // has to set both.
  if (facts.notReadCount == 0) {
    json += "null";
  } else {
    json += "{\"lines\":" + std::to_string(facts.notReadCount) +
            ",\"first_line_number\":" + std::to_string(facts.firstNotReadNumber) +
            ",\"first_line\":" + jsonString(facts.firstNotRead) + "}";
  }
  json += "}\n";
  return json;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const auto code = static_cast<unsigned char>(text.front());
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code < 0x20 || code == 0x7F) {
      // Line ends are escaped here too, which keeps the object of factsJson on one line.
      appendEscape(out, code);
    } else if (code >= 0x80) {
      // A valid sequence is copied whole. Otherwise just one byte is consumed and the next is
      // judged afresh, so 0xC0 0xAF comes out as two characters.
      if (const std::size_t length = utf8Length(text)) {
        out.append(text.substr(0, length));
        text.remove_prefix(length);
        continue;
      }
      appendLatin1(out, code);
    } else {
      out += static_cast<char>(code);
    }
    text.remove_prefix(1);
  }
  out += '"';
  return out;
}

}  // namespace drillpdif
