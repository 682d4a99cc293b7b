// Whole runs with --svg: the picture read back as XML against the holes of the drill file itself,
// and rendered by a real SVG renderer into a PNG whose pixels show the holes where they are.
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "file_contents.h"
#include "fixed_clock_run.h"
#include "scratch_folder.h"

namespace drillpdif::test {
namespace {

namespace fs = std::filesystem;

// Runs the built program with --svg and checks the picture from two sides: as XML and as rendered
// pixels. The fixture's convert copies a drill file into the work directory and starts the run
// there. holesOf then reads the expected holes from the drill file itself, while readPicture
// gathers those drawn; both return sorted lists, so the order of drawing does not matter. For the
// pixel check, runRenderer turns the SVG into a PNG, and the placement found by readPicture maps
// each hole to a pixel. The last test checks a run that must stop before it writes.
const fs::path kCases = RUN_CASES;
const std::string kRenderer = SVG_RENDERER;

constexpr int kMostTools = 500;

// A hole by tool number and whole mils, as the drill file gives it.
using Hole = std::tuple<int, long, long>;

// The drill files here write inches in 2.4 with leading zeros: the last digit of each coordinate
// is dropped to give mils. Tool lines select the tool whose holes follow.
std::vector<Hole> holesOf(const std::string& drill) {
  // The selected tool stays in force until the next T line. Under tool 1, "X010000Y024000" becomes
  // (1, 1000, 2400): "010000" loses its last digit and "01000" is read as 1000 mils. An X line
  // must carry a Y as well.
  std::vector<Hole> holes;
  std::istringstream lines(drill);
  std::string line;
  int tool = 0;
  while (std::getline(lines, line)) {
    // getline leaves the carriage return of a CR LF file in place. The last character is dropped
    // below, so without this step that would be the '\r' and Y would come out ten times too large.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.starts_with('T')) {
      // atoi stops at the first character that is not a digit, so text after the tool number does
      // no harm.
      tool = std::atoi(line.c_str() + 1);
    } else if (line.starts_with('X')) {
      const std::size_t y = line.find('Y');
      const std::string x = line.substr(1, y - 1);
      const std::string rest = line.substr(y + 1);
      holes.emplace_back(tool, std::stol(x.substr(0, x.size() - 1)),
                         std::stol(rest.substr(0, rest.size() - 1)));
    }
  }
  // Equal holes stay in the list, so one drawn twice or left out still shows in a comparison.
  std::sort(holes.begin(), holes.end());
  return holes;
}

// Searches direct children only, not deeper levels. Attribute with a value gives null both when
// the attribute is absent and when it differs.
const tinyxml2::XMLElement* elementWithId(const tinyxml2::XMLElement* parent, const char* name,
                                          const char* id) {
  for (auto* child = parent->FirstChildElement(name); child != nullptr;
       child = child->NextSiblingElement(name)) {
    if (child->Attribute("id", id) != nullptr) {
      return child;
    }
  }
  return nullptr;
}

// What the PDIF file's annotation section draws, read as any reader of it would: a tool's
// circles (at whole mils, y up), its slot lines and its labels, and every record.
struct PdifDrawing {
  std::vector<Hole> circles;
  std::map<int, int> lines;
  std::map<int, int> labels;
  std::vector<std::string> tableTexts;
  int records = 0;
};

long wholeMils(const std::string& text) {
  return std::lround(std::stod(text));
}

PdifDrawing pdifDrawing(const std::string& pdif) {
  PdifDrawing drawing;
  std::istringstream lines(pdif);
  std::string line;
  bool annotate = false;
  std::string layer;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    annotate = (annotate && line != "}") || line == "{ANNOTATE";
    if (!annotate) {
      continue;
    }
    if (line.starts_with("[Ly \"")) {
      layer = line.substr(5, line.find('"', 5) - 5);
    }
    if (!line.starts_with("{C ") && !line.starts_with("{L ") && !line.starts_with("{T ")) {
      continue;
    }
    ++drawing.records;
    const int tool = layer.starts_with("XCL") ? std::atoi(layer.c_str() + 3) : 0;
    std::istringstream fields(line.substr(3, line.size() - 4));
    if (line[1] == 'C') {
      std::string x, y;
      fields >> x >> y;
      drawing.circles.emplace_back(tool, wholeMils(x), wholeMils(y));
    } else if (line[1] == 'L' && tool > 0) {
      ++drawing.lines[tool];
    } else if (line[1] == 'T') {
      const std::string text = line.substr(4, line.find('"', 4) - 4);
      if (layer == "XCTTAB") {
        ++drawing.labels[std::stoi(text)];
      } else if (layer == "DRLTAB") {
        drawing.tableTexts.push_back(text);
      }
    }
  }
  std::sort(drawing.circles.begin(), drawing.circles.end());
  return drawing;
}

struct Picture {
  std::vector<Hole> holes;  // every <use> of the drawing, by the tool of its group, y back up
  std::map<int, std::string> toolColours;
  std::map<int, int> labels;            // label texts per tool group
  std::vector<std::string> tableTexts;  // the drill table layer's texts, in order
  int tableLines = 0;
  int elements = 0;                                  // everything drawn
  double left = 0, top = 0, scale = 0;               // the drawing's placement on the page
  std::vector<std::string> legend;                   // the legend's texts outside its rows
  std::vector<std::vector<std::string>> legendRows;  // colour, then the row's texts
};

Picture readPicture(const tinyxml2::XMLDocument& document) {
  Picture picture;
  const tinyxml2::XMLElement* root = document.RootElement();
  const auto* board = elementWithId(root->FirstChildElement("defs"), "g", "board");
  if (board == nullptr) {
    ADD_FAILURE() << "no drawing";
    return picture;
  }
  for (auto* group = board->FirstChildElement("g"); group != nullptr;
       group = group->NextSiblingElement("g")) {
    for (auto* element = group->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
      picture.elements += std::string_view(element->Name()) != "defs" ? 1 : 0;
    }
    const char* tool = group->Attribute("data-tool");
    if (tool == nullptr) {
      EXPECT_STREQ(group->Attribute("data-layer"), "DRLTAB");
      for (auto* text = group->FirstChildElement("text"); text != nullptr;
           text = text->NextSiblingElement("text")) {
        picture.tableTexts.emplace_back(text->GetText());
      }
      for (auto* line = group->FirstChildElement("polyline"); line != nullptr;
           line = line->NextSiblingElement("polyline")) {
        ++picture.tableLines;
      }
      continue;
    }
    const int number = std::atoi(tool);
    picture.toolColours[number] = group->Attribute("fill");
    for (auto* use = group->FirstChildElement("use"); use != nullptr;
         use = use->NextSiblingElement("use")) {
      picture.holes.emplace_back(number, use->IntAttribute("x"), -use->IntAttribute("y"));
    }
    for (auto* text = group->FirstChildElement("text"); text != nullptr;
         text = text->NextSiblingElement("text")) {
      EXPECT_EQ(std::atoi(text->GetText()), number) << "a label in another tool's group";
      ++picture.labels[number];
    }
  }
  std::sort(picture.holes.begin(), picture.holes.end());
  const auto* drawing = elementWithId(root, "use", "drawing");
  EXPECT_NE(drawing, nullptr);
  if (drawing != nullptr) {
    EXPECT_EQ(std::sscanf(drawing->Attribute("transform"), "translate(%lf %lf) scale(%lf)",
                          &picture.left, &picture.top, &picture.scale),
              3);
  }
  for (auto* element = elementWithId(root, "g", "legend")->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    const bool row = element->Attribute("class", "row") != nullptr;
    std::vector<std::string> texts;
    if (row) {
      texts.emplace_back(element->Attribute("fill"));
    }
    if (std::string_view(element->Name()) == "text") {
      texts.emplace_back(element->GetText());
    }
    for (auto* text = element->FirstChildElement("text"); text != nullptr;
         text = text->NextSiblingElement("text")) {
      texts.emplace_back(text->GetText());
    }
    if (row) {
      picture.legendRows.push_back(texts);
    } else {
      picture.legend.insert(picture.legend.end(), texts.begin(), texts.end());
    }
  }
  return picture;
}

// Pixels as three bytes each, row after row from the top with no padding.
struct Png {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<unsigned char> rgb;

  std::tuple<int, int, int> at(double x, double y) const {
    // Fractions are cut off to find the pixel: at width 1280, (10.7, 2.3) gives (2 * 1280 + 10) *
    // 3 = 7710. There is no range check, so callers must stay inside the picture.
    const std::size_t index =
        (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
    return {rgb[index], rgb[index + 1], rgb[index + 2]};
  }
};

Png readPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Png png;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    ADD_FAILURE() << "not a PNG: " << path;
    return png;
  }
  // The format must be chosen before the buffer is sized, because PNG_IMAGE_SIZE works from it.
  image.format = PNG_FORMAT_RGB;
  png.width = image.width;
  png.height = image.height;
  png.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for tightly packed rows, which Png::at relies on.
  EXPECT_NE(png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr), 0);
  return png;
}

// Starts the renderer directly, without a shell, so paths need no quoting. Returns its exit
// status, or -1 when it did not exit normally.
int runRenderer(const fs::path& svg, const fs::path& png) {
  const pid_t child = fork();
  if (child == 0) {
    execl(kRenderer.c_str(), kRenderer.c_str(), "-o", png.c_str(), svg.c_str(),
          static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit ends the child without running the test program's exit
    // handlers or flushing its copied output buffers a second time.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

// The picture with its page made twice as wide and high, so that whatever lies beyond the page
// is rendered too.
std::string withPageDoubled(std::string svg) {
  const std::string page = "width=\"1280\" height=\"1000\" viewBox=\"0 0 1280 1000\"";
  const std::size_t at = svg.find(page);
  if (at == std::string::npos) {
    ADD_FAILURE() << "not a page of 1280 by 1000";
    return svg;
  }
  return svg.replace(at, page.size(), "width=\"2560\" height=\"2000\" viewBox=\"0 0 2560 2000\"");
}

// A drill file of count tools in INCH,LZ, the first half small, those of the second half (up to
// tool 500) from 1 to 9 inches, each with its own number of holes (tool 500 with more than a
// thousand), and tool 3 with two slots.
std::string manyToolsDrill(int count, std::map<int, std::string>& diameters) {
  std::string header = "M48\r\nINCH,LZ\r\n";
  std::string body = "%\r\n";
  for (int index = 0; index < count; ++index) {
    const bool small = index < count / 2;
    const int tool = small ? index + 1 : kMostTools - count + 1 + index;
    char diameter[32];
    std::snprintf(diameter, sizeof diameter, "%d.%03d", small ? 0 : index % 9 + 1,
                  small ? 8 + index % 90 : 100 + index);
    diameters[tool] = diameter;
    header += "T" + std::to_string(tool) + "C" + diameter + "\r\n";
    body += "T" + std::to_string(tool) + "\r\n";
    for (int hole = 0; hole <= index % 7 + (tool == kMostTools ? 1200 : 0); ++hole) {
      char line[64];
      std::snprintf(line, sizeof line, "X%+07dY%+07d\r\n", 1000 * index + 10 * hole,
                    -500 * hole % 20000);
      body += line;
    }
    if (tool == 3) {
      body += "X010000Y010000G85X020000Y010000\r\nX030000Y020000G85X030000Y030000\r\n";
    }
  }
  return header + body + "M30\r\n";
}

// Expects "#rrggbb" and skips the first character: "#ff8000" gives 255, 128, 0.
std::tuple<int, int, int> colourOf(const std::string& hex) {
  return {std::stoi(hex.substr(1, 2), nullptr, 16), std::stoi(hex.substr(3, 2), nullptr, 16),
          std::stoi(hex.substr(5, 2), nullptr, 16)};
}

class SvgPictureRun : public testing::Test {
 protected:
  void SetUp() override { work = folder.folder("work"); }
  void TearDown() override {
    if (HasFailure()) {
      std::cout << "The run's directory is kept: " << folder.keep() << "\n";
    }
  }

  ProgramRun convert(const std::string& caseName, const std::string& drillFile,
                     std::vector<std::string> options) {
    fs::copy_file(kCases / caseName / "given" / drillFile, work / drillFile);
    return convertHere(drillFile, std::move(options));
  }

  ProgramRun convertHere(const std::string& drillFile, std::vector<std::string> options) {
    ProgramStart start;
    start.work = work;
    start.arguments = std::move(options);
    start.arguments.push_back(drillFile);
    start.errorsApart = true;
    return runProgram(start);
  }

  // The legend of a drill file of count tools, read and rendered.
  void checkLegendOfManyTools(int count);

  ScratchFolder folder{"svg"};
  // Initialised from folder, which must therefore stay declared before it.
  const fs::path scratch = folder.path();
  fs::path work;
};

TEST_F(SvgPictureRun, EveryHoleOnceInItsToolsGroupWithItsLabelAndTheTable) {
  const ProgramRun run =
      convert("realistic_board_mode_b", "CONTROL.DRL",
              {"--svg", "control.svg", "--origin", "3200,2400", "--scale", "0.5"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  tinyxml2::XMLDocument document;
  ASSERT_EQ(document.LoadFile((work / "control.svg").c_str()), tinyxml2::XML_SUCCESS);
  const Picture picture = readPicture(document);

  const std::vector<Hole> holes = holesOf(readBytes(work / "CONTROL.DRL"));
  ASSERT_GT(holes.size(), 250u);
  EXPECT_EQ(picture.holes, holes);
  std::map<int, int> holesPerTool;
  for (const auto& [tool, x, y] : holes) {
    ++holesPerTool[tool];
  }
  EXPECT_EQ(picture.labels, holesPerTool);

  // The drill table: its header, a row per tool with the tool's number and count, its lines.
  for (const char* header : {"NP", "QTY", "TOL", "SIZE", "TOOL"}) {
    EXPECT_NE(std::find(picture.tableTexts.begin(), picture.tableTexts.end(), header),
              picture.tableTexts.end())
        << header;
  }
  // Each row's texts run "X", the tool number, its count, its size, the tolerance.
  const std::vector<std::string>& texts = picture.tableTexts;
  for (const auto& [tool, count] : holesPerTool) {
    bool found = false;
    for (std::size_t at = 0; at + 2 < texts.size(); ++at) {
      found = found || (texts[at] == "X" && texts[at + 1] == std::to_string(tool) &&
                        texts[at + 2] == std::to_string(count));
    }
    EXPECT_TRUE(found) << "no table row for tool " << tool << " with " << count << " holes";
  }
  EXPECT_NE(std::find(picture.tableTexts.begin(), picture.tableTexts.end(), ".125"),
            picture.tableTexts.end());
  EXPECT_EQ(picture.tableLines, static_cast<int>(holesPerTool.size()) + 4 + 1);

  EXPECT_EQ(picture.legend.front(), "Tools");
  ASSERT_EQ(picture.legendRows.size(), holesPerTool.size());
  std::size_t row = 0;
  for (const auto& [tool, count] : holesPerTool) {
    const std::vector<std::string>& cells = picture.legendRows[row++];
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(cells[0], picture.toolColours.at(tool));
    EXPECT_EQ(cells[1], "T" + std::to_string(tool));
    EXPECT_EQ(cells[4], std::to_string(count));
    EXPECT_EQ(cells[6], std::to_string(count));
  }
  EXPECT_STREQ(document.RootElement()->FirstChildElement("title")->GetText(),
               "CONTROL.DRL as drawn in CONTROL.PDF");
}

TEST_F(SvgPictureRun, ARendererDrawsEachHoleInItsToolsColourWhereItIs) {
  // A build configured without a renderer fails here instead of passing unnoticed.
  ASSERT_FALSE(kRenderer.empty());
  const ProgramRun run = convert("example_board", "BOARD.DRL", {"-mH", "--svg=board.svg"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  tinyxml2::XMLDocument document;
  ASSERT_EQ(document.LoadFile((work / "board.svg").c_str()), tinyxml2::XML_SUCCESS);
  const Picture picture = readPicture(document);
  ASSERT_EQ(picture.holes.size(), 26u);
  EXPECT_TRUE(picture.labels.empty());

  ASSERT_EQ(runRenderer(work / "board.svg", scratch / "board.png"), 0);
  const Png png = readPng(scratch / "board.png");
  EXPECT_EQ(png.width, 1280u);
  EXPECT_EQ(png.height, 1000u);
  // Must stop the test on a mismatch, since the pixel lookups below index the buffer unchecked.
  ASSERT_EQ(png.rgb.size(), std::size_t{1280} * 1000 * 3);
  // Counts colour bytes, not pixels: a pure red pixel adds two. The bounds are 20000 and half of
  // the 3840000 bytes.
  const auto inked =
      std::count_if(png.rgb.begin(), png.rgb.end(), [](unsigned char c) { return c < 200; });
  EXPECT_GT(inked, 20000) << "hardly anything drawn";
  EXPECT_LT(inked, static_cast<long>(png.rgb.size() / 2)) << "the page is not white";

  // The centre of every hole is painted in its tool's colour; the 125 mil holes of tool 4 are
  // big enough to be sure of it, every other one is at least not white.
  for (const auto& [tool, x, y] : picture.holes) {
    // With left 100, top 900 and scale 0.1, a hole at (1000, 2000) would be looked up at pixel
    // (200, 700).
    const double pageX = picture.left + picture.scale * static_cast<double>(x);
    const double pageY = picture.top - picture.scale * static_cast<double>(y);
    const auto [red, green, blue] = png.at(pageX, pageY);
    SCOPED_TRACE("tool " + std::to_string(tool) + " at " + std::to_string(x) + "," +
                 std::to_string(y));
    EXPECT_LT(red + green + blue, 3 * 240);
    if (tool == 4) {
      const auto [wantRed, wantGreen, wantBlue] = colourOf(picture.toolColours.at(tool));
      EXPECT_NEAR(red, wantRed, 8);
      EXPECT_NEAR(green, wantGreen, 8);
      EXPECT_NEAR(blue, wantBlue, 8);
    }
  }
  // Between the holes the board is white.
  EXPECT_EQ(png.at(picture.left + picture.scale * 1000, picture.top - picture.scale * 1000),
            std::make_tuple(255, 255, 255));
}

// Coordinates that drill files write with signs and leading zeros reach the PDIF file as they
// stand ("+02970", "-00000"); every record is drawn, at its number.
TEST_F(SvgPictureRun, EveryRecordIsDrawnWhateverSignsAndZerosItsCoordinatesKeep) {
  writeBytes(work / "SIGNS.DRL",
             "M48\r\nINCH,LZ\r\nT1C0.035\r\nT2C0.0100\r\n%\r\nT1\r\nX+029706Y+031437\r\n"
             "X-000506Y+000007\r\nX+067000Y-000009\r\nT2\r\nX000100Y-012345\r\nM30\r\n");
  fs::copy_file(kCases / "dialect_repeats_and_signs" / "given" / "PANEL.DRL", work / "PANEL.DRL");
  for (const std::string name : {"SIGNS", "PANEL"}) {
    SCOPED_TRACE(name);
    const ProgramRun run = convertHere(name + ".DRL", {"--svg", name + ".svg"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string pdif = readBytes(work / (name + ".PDF"));
    const PdifDrawing records = pdifDrawing(pdif);
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile((work / (name + ".svg")).c_str()), tinyxml2::XML_SUCCESS);
    const Picture picture = readPicture(document);

    EXPECT_EQ(picture.holes, records.circles);
    EXPECT_EQ(picture.labels, records.labels);
    EXPECT_EQ(picture.tableTexts, records.tableTexts);
    EXPECT_EQ(picture.elements, records.records);
    for (const std::string& text : picture.legend) {
      EXPECT_EQ(text.find("not drawn"), std::string::npos) << text;
    }
  }
  // The PDIF file keeps the texts, and the picture has the drill file's holes.
  const std::string signs = readBytes(work / "SIGNS.PDF");
  for (const char* record :
       {"{C +02970 +03143 18}", "{C -00050 +00000 18}", "{C +06700 -00000 18}"}) {
    EXPECT_NE(signs.find(record), std::string::npos) << record;
  }
  tinyxml2::XMLDocument document;
  ASSERT_EQ(document.LoadFile((work / "SIGNS.svg").c_str()), tinyxml2::XML_SUCCESS);
  const std::vector<Hole> holes = {{1, -50, 0}, {1, 2970, 3143}, {1, 6700, 0}, {2, 10, -1234}};
  EXPECT_EQ(readPicture(document).holes, holes);
  EXPECT_EQ(holesOf(readBytes(work / "SIGNS.DRL")), holes);
}

// The legend of a file with many tools and long size texts: a row per tool of the drill table
// with its size as the table writes it and in mils and what the PDIF file draws of it, in the
// tool's colour, all of it on the page.
TEST_F(SvgPictureRun, TheLegendGivesEveryToolsSizeAndCountsInsideThePage) {
  for (const int count : {60, kMostTools}) {
    SCOPED_TRACE(std::to_string(count) + " tools");
    checkLegendOfManyTools(count);
  }
}

void SvgPictureRun::checkLegendOfManyTools(int count) {
  std::map<int, std::string> diameters;
  const std::string name = "MANY" + std::to_string(count);
  writeBytes(work / (name + ".DRL"), manyToolsDrill(count, diameters));
  const ProgramRun run = convertHere(name + ".DRL", {"--svg", name + ".svg"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const PdifDrawing records = pdifDrawing(readBytes(work / (name + ".PDF")));
  tinyxml2::XMLDocument document;
  ASSERT_EQ(document.LoadFile((work / (name + ".svg")).c_str()), tinyxml2::XML_SUCCESS);
  const Picture picture = readPicture(document);

  // The drill table's rows: "X", the tool, its quantity, its size, its tolerance.
  std::map<int, std::pair<std::string, std::string>> table;  // tool: quantity, size
  for (std::size_t at = 0; at + 4 < records.tableTexts.size(); ++at) {
    if (records.tableTexts[at] == "X") {
      table[std::stoi(records.tableTexts[at + 1])] = {records.tableTexts[at + 2],
                                                      records.tableTexts[at + 3]};
    }
  }
  ASSERT_EQ(table.size(), static_cast<std::size_t>(count));
  std::map<int, int> circles;
  for (const auto& [tool, x, y] : records.circles) {
    ++circles[tool];
  }
  EXPECT_EQ(records.lines.at(3), 2);
  ASSERT_EQ(picture.legendRows.size(), table.size());
  std::size_t row = 0;
  for (const auto& [tool, entry] : table) {
    const auto& [quantity, size] = entry;
    SCOPED_TRACE("tool " + std::to_string(tool));
    // Three decimals, without the zero before the point.
    const std::string& diameter = diameters.at(tool);
    EXPECT_EQ(size, diameter.starts_with("0.") ? diameter.substr(1) : diameter);
    const int slots = records.lines.contains(tool) ? records.lines.at(tool) : 0;
    const int holes = circles[tool] - 2 * slots;
    EXPECT_EQ(holes + slots, std::stoi(quantity));
    // The tool scan keeps sizes in whole mils.
    const std::string milsText = std::to_string(std::lround(std::stod(diameters.at(tool)) * 1000));
    const std::vector<std::string> expected = {picture.toolColours.at(tool),
                                               "T" + std::to_string(tool),
                                               size,
                                               milsText,
                                               std::to_string(holes),
                                               std::to_string(slots),
                                               std::to_string(records.labels.at(tool))};
    EXPECT_EQ(picture.legendRows[row++], expected);
  }

  // Every legend text on the page, at a width no sans-serif face goes below (0.5 em a
  // character), from its anchor on the side that its anchoring says.
  const auto* legend = elementWithId(document.RootElement(), "g", "legend");
  double left = 0, top = 0, scale = 0;
  ASSERT_EQ(std::sscanf(legend->Attribute("transform"), "translate(%lf %lf) scale(%lf)", &left,
                        &top, &scale),
            3);
  const double fontSize = legend->DoubleAttribute("font-size");
  int texts = 0;
  const auto check = [&](const tinyxml2::XMLElement* text, double rowX, double rowY) {
    ++texts;
    const double width = 0.5 * fontSize * static_cast<double>(std::strlen(text->GetText()));
    const double x = left + scale * (rowX + text->DoubleAttribute("x"));
    const double y = top + scale * (rowY + text->DoubleAttribute("y"));
    const bool fromEnd = text->Attribute("text-anchor", "end") != nullptr;
    EXPECT_GE(fromEnd ? x - scale * width : x, 0) << text->GetText();
    EXPECT_LE(fromEnd ? x : x + scale * width, 1280) << text->GetText();
    EXPECT_GE(y - scale * fontSize, 0) << text->GetText();
    EXPECT_LE(y, 1000) << text->GetText();
  };
  for (auto* element = legend->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    if (std::string_view(element->Name()) == "text") {
      check(element, 0, 0);
      continue;
    }
    double rowX = 0, rowY = 0;
    ASSERT_EQ(std::sscanf(element->Attribute("transform"), "translate(%lf %lf)", &rowX, &rowY), 2);
    for (auto* text = element->FirstChildElement("text"); text != nullptr;
         text = text->NextSiblingElement("text")) {
      check(text, rowX, rowY);
    }
  }
  EXPECT_GE(texts, count * 6);

  // Rendered on a page twice the size, nothing lies beyond the picture's own page; on the page,
  // the legend's rows are drawn in their tools' colours.
  writeBytes(scratch / (name + ".svg"), withPageDoubled(readBytes(work / (name + ".svg"))));
  ASSERT_EQ(runRenderer(scratch / (name + ".svg"), scratch / (name + ".png")), 0);
  const Png png = readPng(scratch / (name + ".png"));
  ASSERT_EQ(png.width, 2560u);
  ASSERT_EQ(png.height, 2000u);
  long beyond = 0;
  for (unsigned y = 0; y < png.height; ++y) {
    for (unsigned x = 0; x < png.width; ++x) {
      beyond += (x >= 1280 || y >= 1000) && png.at(x, y) != std::make_tuple(255, 255, 255);
    }
  }
  EXPECT_EQ(beyond, 0) << "pixels drawn beyond the page";
  std::map<std::tuple<int, int, int>, long> legendColours;
  for (unsigned y = 0; y < 1000; ++y) {
    for (unsigned x = static_cast<unsigned>(left); x < 1280; ++x) {
      ++legendColours[png.at(x, y)];
    }
  }
  for (const auto& [tool, colour] : picture.toolColours) {
    EXPECT_GT(legendColours[colourOf(colour)], 10) << "tool " << tool << " in " << colour;
  }
}

TEST_F(SvgPictureRun, APictureNameThatLeadsToTheDrillFileIsRefusedBeforeAnythingIsWritten) {
  // The link is made before convert copies its target, which is allowed for a symbolic link. The
  // two names differ, so a plain comparison of names would not find the clash.
  fs::create_symlink("BOARD.DRL", work / "board.svg");
  const ProgramRun run = convert("example_board", "BOARD.DRL", {"--svg", "board.svg"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errors, "drillpdif: BOARD.DRL: The output file you specified is the drill file.\n");
  EXPECT_EQ(readBytes(work / "BOARD.DRL"),
            readBytes(kCases / "example_board" / "given" / "BOARD.DRL"));
  // The PDIF file's absence shows that the refusal came before the conversion's other output.
  EXPECT_FALSE(fs::exists(work / "BOARD.PDF"));
}

}  // namespace
}  // namespace drillpdif::test
