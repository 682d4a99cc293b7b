#include "picture/svg_picture.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace drillpdif {
namespace {

// PDIF lines as the writer makes them, with records outside the annotation section (which draw
// nothing), a coordinate that is not a number, markup characters in a text, and the drill
// table's border line with its zone blanks.
constexpr std::string_view kPdif =
    "{COMPONENT X.DCB\r\n"
    "{DISPLAY\r\n"
    "[Ls \"SOLID\"][Wd 12]\r\n"
    "[Ts 80][Tj \"LB\"][Tr 0][Tm \"N\"]\r\n"
    "{C 1 2 3}\r\n"
    "{ANNOTATE\r\n"
    "[Ly \"XCL1\"]\r\n"
    "[Ls \"SOLID\"][Wd 0]\r\n"
    "[Ts 50][Tj \"CC\"][Tr 0][Tm \"N\"]\r\n"
    "{C 1234 6789 18}\r\n"
    "[Ly \"XCTTAB\"]\r\n"
    "{T \"1\" 1234 6789}\r\n"
    "[Ly \"XCL1\"]\r\n"
    "{C -01234 +00 18}\r\n"
    "[Ly \"XCTTAB\"]\r\n"
    "{T \"1\" -01234 +00}\r\n"
    "[Ly \"XCL1\"]\r\n"
    "[Ly \"XCL12\"]\r\n"
    "[Ls \"SOLID\"][Wd 0]\r\n"
    "[Ts 62][Tj \"CC\"][Tr 0][Tm \"N\"]\r\n"
    "{C 500 500 31}\r\n"
    "{C 600 500 31}\r\n"
    "[Wd 62]\r\n"
    "{L 500 500 600 500}\r\n"
    "[Wd 0]\r\n"
    "{C 67890T0 5 31}\r\n"
    "[Ly \"DRLTAB\"]\r\n"
    "[Ls \"SOLID\"][Wd 12]\r\n"
    "[Ts 100][Tj \"CC\"][Tr 0][Tm \"N\"]\r\n"
    "{T \"<&>\" 200 -100}\r\n"
    "[Wd 0]\r\n"
    "{L 0 0        0 -200 2200   -200 2200 0 0 0}\r\n"
    "}\r\n"
    "{C 9 9 9}\r\n";

// Tools 1 and 12 as kPdif draws them, and tool 7, which the drill file defines but never uses.
const ToolTable& sampleTools() {
  static const ToolTable tools = [] {
    ToolTable table;
    for (const auto& [tool, diameter] : {std::pair{1, 35.0f}, {7, 1250.0f}, {12, 62.5f}}) {
      table[tool].defined = 1;
      table[tool].diameterMils = diameter;
    }
    return table;
  }();
  return tools;
}

std::string pictureOf(std::string_view pdif, std::size_t pieceSize,
                      const ToolTable& tools = sampleTools()) {
  std::string svg;
  SvgPicture picture;
  beginSvgPictureInMemory(picture, svg, "BOARD.DRL & co");
  const PdifSink sink = pictureSink(picture);
  for (std::size_t at = 0; at < pdif.size(); at += pieceSize) {
    sink.receive(sink.context, pdif.substr(at, pieceSize));
  }
  finishSvgPicture(picture, tools);
  return svg;
}

// Looks at direct children only. Attribute with a second argument returns null unless the value
// matches, and the id is copied into a string because a string_view need not end in a null.
const tinyxml2::XMLElement* childWithId(const tinyxml2::XMLElement* parent, const char* name,
                                        std::string_view id) {
  for (auto* child = parent->FirstChildElement(name); child != nullptr;
       child = child->NextSiblingElement(name)) {
    if (child->Attribute("id", std::string(id).c_str()) != nullptr) {
      return child;
    }
  }
  return nullptr;
}

// One drawn element: the group's tool or layer, the element's name, and what it says.
struct Drawn {
  std::string group;
  std::string element;
  // "#r18 1234,-6789" for a use, "1 1234 near -6770" for a text, and the points with the width for
  // a line.
  std::string detail;
  bool operator==(const Drawn&) const = default;
};

// A missing attribute reads as empty, so that it shows as a failed comparison instead of building
// a string from null.
std::string attribute(const tinyxml2::XMLElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value == nullptr ? "" : value;
}

// Everything inside the drawing's groups, in document order, and the radius of each symbol.
std::vector<Drawn> drawingOf(const tinyxml2::XMLElement* board,
                             std::vector<std::pair<std::string, std::string>>& symbols) {
  std::vector<Drawn> drawn;
  for (auto* group = board->FirstChildElement("g"); group != nullptr;
       group = group->NextSiblingElement("g")) {
    // A group without data-tool is keyed by its layer, which gives keys such as "tool 12" and
    // "layer DRLTAB".
    const std::string key = group->Attribute("data-tool") != nullptr
                                ? "tool " + attribute(group, "data-tool")
                                : "layer " + attribute(group, "data-layer");
    for (auto* element = group->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
      const std::string name = element->Name();
      if (name == "defs") {
        const auto* circle = element->FirstChildElement("circle");
        symbols.emplace_back(attribute(circle, "id"), attribute(circle, "r"));
      } else if (name == "use") {
        drawn.push_back({key, name,
                         attribute(element, "href") + " " + attribute(element, "x") + "," +
                             attribute(element, "y")});
      } else if (name == "text") {
        // Centred texts stand a little below their point: a third of their height at most.
        const int y = std::atoi(element->Attribute("y"));
        // The remainder takes the sign of y, so this rounds towards zero to a ten: -6779 to -6770
        // all give -6770, and 130 to 139 give 130.
        drawn.push_back({key, name,
                         std::string(element->GetText()) + " " + attribute(element, "x") +
                             " near " + std::to_string(y - y % 10)});
      } else {
        // A line's width: the group's (the PDIF width), or one pixel whatever the scale.
        const std::string width = element->Attribute("vector-effect", "non-scaling-stroke")
                                      ? "1 pixel"
                                      : attribute(group, "stroke-width");
        drawn.push_back({key, name, attribute(element, "points") + " width " + width});
      }
    }
  }
  return drawn;
}

// The legend's texts outside its rows (title, headings, notes) and each row's colour and texts.
struct Legend {
  std::vector<std::string> texts;
  std::vector<std::vector<std::string>> rows;  // colour, then the row's texts
};

Legend legendOf(const tinyxml2::XMLElement* root) {
  Legend legend;
  const auto* group = childWithId(root, "g", "legend");
  if (group == nullptr) {
    ADD_FAILURE() << "no legend";
    return legend;
  }
  for (auto* element = group->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    if (std::string_view(element->Name()) == "text") {
      legend.texts.emplace_back(element->GetText());
      continue;
    }
    std::vector<std::string> texts;
    if (element->Attribute("class", "row") != nullptr) {
      texts.push_back(attribute(element, "fill"));
    }
    for (auto* text = element->FirstChildElement("text"); text != nullptr;
         text = text->NextSiblingElement("text")) {
      texts.emplace_back(text->GetText());
    }
    if (element->Attribute("class", "row") != nullptr) {
      legend.rows.push_back(texts);
    } else {
      legend.texts.insert(legend.texts.end(), texts.begin(), texts.end());
    }
  }
  return legend;
}

TEST(SvgPicture, DrawsEachRecordOnceInItsToolsGroupAtItsPlace) {
  const std::string svg = pictureOf(kPdif, kPdif.size());
  tinyxml2::XMLDocument document;
  ASSERT_EQ(document.Parse(svg.c_str()), tinyxml2::XML_SUCCESS) << svg;
  const tinyxml2::XMLElement* root = document.RootElement();
  EXPECT_STREQ(root->Name(), "svg");
  EXPECT_STREQ(root->FirstChildElement("title")->GetText(), "BOARD.DRL & co");
  const tinyxml2::XMLElement* board = childWithId(root->FirstChildElement("defs"), "g", "board");
  ASSERT_NE(board, nullptr) << svg;

  std::vector<std::pair<std::string, std::string>> symbols;
  const std::vector<Drawn> drawn = drawingOf(board, symbols);
  // y is negated so that it points up; labels go with the tool that their text names.
  const std::vector<Drawn> expected = {
      {"tool 1", "use", "#r18 1234,-6789"},
      {"tool 1", "text", "1 1234 near -6770"},
      {"tool 1", "use", "#r18 -1234,0"},
      {"tool 1", "text", "1 -1234 near 10"},
      {"tool 12", "use", "#r31 500,-500"},
      {"tool 12", "use", "#r31 600,-500"},
      {"tool 12", "polyline", "500,-500 600,-500 width 62"},
      {"layer DRLTAB", "text", "<&> 200 near 130"},
      {"layer DRLTAB", "polyline", "0,0 0,200 2200,200 2200,0 0,0 width 1 pixel"},
  };
  EXPECT_EQ(drawn, expected);
  const std::vector<std::pair<std::string, std::string>> expectedSymbols = {{"r18", "18"},
                                                                            {"r31", "31"}};
  EXPECT_EQ(symbols, expectedSymbols);

  // The drawing is placed once, and the legend counts what was drawn.
  ASSERT_NE(childWithId(root, "use", "drawing"), nullptr);
  EXPECT_EQ(attribute(childWithId(root, "use", "drawing"), "href"), "#board");
  // Each tool with its size as the drill table writes it and in mils; a slot's two end circles
  // are not holes.
  const Legend legend = legendOf(root);
  const std::vector<std::string> expectedTexts = {
      "Tools", "Tool", "Size", "Mils", "Holes", "Slots", "Labels", "1 record not drawn (not read)"};
  EXPECT_EQ(legend.texts, expectedTexts);
  const std::vector<std::vector<std::string>> expectedRows = {
      {"#1f77b4", "T1", ".035", "35", "2", "0", "2"},
      {"#17becf", "T7", "1.250", "1250", "0", "0", "0"},
      {"#d62728", "T12", ".062", "62.5", "0", "1", "0"},
  };
  EXPECT_EQ(legend.rows, expectedRows);
}

// Coordinates as the PDIF file holds them, copied from drill files with their signs and zeros
// or written by the converter; those that no reader takes as a number are counted, not drawn.
TEST(SvgPicture, ReadsEachCoordinateAsTheNumberItIs) {
  struct Case {
    std::string_view text;
    std::string_view drawnAt;  // the page's x, or empty when the record is not drawn
  };
  const Case cases[] = {
      {"+02970", "2970"}, {"-00050", "-50"}, {"+6700", "6700"}, {"-0", "0"},    {"+0", "0"},
      {"00", "0"},        {"12.6", "13"},    {"+.5", "1"},      {"-1.5", "-2"}, {"1E+03", "1000"},
      {"-", ""},          {"+", ""},         {"+-5", ""},       {"++5", ""},    {"--5", ""},
      {"5-", ""},         {"1,5", ""},       {"inf", ""},       {"+nan", ""},   {"0x10", ""},
      {"1e999", ""},
  };
  for (const Case& row : cases) {
    const std::string pdif = "{ANNOTATE\r\n[Ly \"XCL1\"]\r\n{C " + std::string(row.text) + " 7 " +
                             "5}\r\n{C 1 " + std::string(row.text) + " 5}\r\n}\r\n";
    const std::string svg = pictureOf(pdif, pdif.size());
    if (row.drawnAt.empty()) {
      EXPECT_EQ(svg.find("<use href=\"#r5"), std::string::npos) << row.text;
      EXPECT_NE(svg.find(">2 records not drawn"), std::string::npos) << row.text;
    } else {
      // Both axes read alike; y points up.
      EXPECT_NE(svg.find("x=\"" + std::string(row.drawnAt) + "\" y=\"-7\""), std::string::npos)
          << row.text;
      std::string y(row.drawnAt);
      if (y.starts_with('-')) {
        y.erase(0, 1);
      } else if (y != "0") {
        y = std::string("-").append(row.drawnAt);
      }
      EXPECT_NE(svg.find("x=\"1\" y=\"" + y + "\""), std::string::npos) << row.text;
      EXPECT_EQ(svg.find("not drawn"), std::string::npos) << row.text;
    }
  }
}

TEST(SvgPicture, RecordsSplitAnywhereGiveTheSamePicture) {
  const std::string whole = pictureOf(kPdif, kPdif.size());
  // Pieces of one byte cut between every two bytes, even inside a CR LF pair; the other sizes cut
  // the records at varying places.
  for (const std::size_t pieceSize : {1, 2, 7, 64}) {
    EXPECT_EQ(pictureOf(kPdif, pieceSize), whole) << pieceSize;
  }
}

TEST(SvgPicture, ALineTooLongForARecordIsSkippedAndTheNextOneDrawn) {
  // 1 << 17 is 131072 digits, so at 4096 bytes a piece this one line spans more than 32 pieces.
  std::string pdif =
      "{ANNOTATE\r\n[Ly \"XCL1\"]\r\n{C 1 " + std::string(1 << 17, '7') + " 5}\r\n{C 10 20 5}\r\n";
  const std::string svg = pictureOf(pdif, 4096);
  // The circle after it is drawn as usual: 10 20 5 gives x 10, y -20 and the symbol r5.
  EXPECT_NE(svg.find("<use href=\"#r5\" x=\"10\" y=\"-20\"/>"), std::string::npos);
  EXPECT_EQ(svg.find("777"), std::string::npos);
  // The skipped line is still counted, so the legend tells that something is missing.
  EXPECT_NE(svg.find("1 record not drawn"), std::string::npos);
}

}  // namespace
}  // namespace drillpdif
