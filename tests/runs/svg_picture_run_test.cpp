// Whole runs with --svg: the picture read back as XML against the holes of the drill file itself,
// and rendered by a real SVG renderer into a PNG whose pixels show the holes where they are.
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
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

// What the tests need from the SVG. A hole at (x, y) mils lies on the page at (left + scale * x,
// top - scale * y).
struct Picture {
  std::vector<Hole> holes;  // every <use> of the drawing, by the tool of its group, y back up
  std::map<int, std::string> toolColours;
  std::map<int, int> labels;            // label texts per tool group
  std::vector<std::string> tableTexts;  // the drill table layer's texts, in order
  int tableLines = 0;
  double left = 0, top = 0, scale = 0;  // the drawing's placement on the page
  std::vector<std::string> legend;
};

// Sorts the board's groups by data-tool: a group that has it holds one tool's holes and labels,
// and one without it must be the drill table layer. Mismatches are recorded as test failures while
// reading goes on, except that a missing board returns an empty picture.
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
      // SVG's y grows downwards, so the drawing holds negated values: y="-2400" is a hole at 2400
      // mils.
      picture.holes.emplace_back(number, use->IntAttribute("x"), -use->IntAttribute("y"));
    }
    for (auto* text = group->FirstChildElement("text"); text != nullptr;
         text = text->NextSiblingElement("text")) {
      EXPECT_EQ(std::atoi(text->GetText()), number) << "a label in another tool's group";
      // An entry appears only when a label is found, so a picture without labels leaves the map
      // empty.
      ++picture.labels[number];
    }
  }
  std::sort(picture.holes.begin(), picture.holes.end());
  const auto* drawing = elementWithId(root, "use", "drawing");
  EXPECT_NE(drawing, nullptr);
  if (drawing != nullptr) {
    // sscanf returns how many numbers it converted. Anything but translate, two numbers parted by
    // blanks, then scale gives fewer than 3, and the values not reached stay 0.
    EXPECT_EQ(std::sscanf(drawing->Attribute("transform"), "translate(%lf %lf) scale(%lf)",
                          &picture.left, &picture.top, &picture.scale),
              3);
  }
  for (auto* text = elementWithId(root, "g", "legend")->FirstChildElement("text"); text != nullptr;
       text = text->NextSiblingElement("text")) {
    picture.legend.emplace_back(text->GetText());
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

  // The drill file is named without a folder because the run starts in work, and it follows the
  // options. copy_file throws if the target exists, so a test can convert a given drill file only
  // once.
  ProgramRun convert(const std::string& caseName, const std::string& drillFile,
                     std::vector<std::string> options) {
    fs::copy_file(kCases / caseName / "given" / drillFile, work / drillFile);
    ProgramStart start;
    start.work = work;
    start.arguments = std::move(options);
    start.arguments.push_back(drillFile);
    // The refusal test compares the error text exactly, so it must not be mixed with console
    // output.
    start.errorsApart = true;
    return runProgram(start);
  }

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
  // Guards the comparison below, which two empty lists would also pass.
  ASSERT_GT(holes.size(), 250u);
  EXPECT_EQ(picture.holes, holes);
  std::map<int, int> holesPerTool;
  for (const auto& [tool, x, y] : holes) {
    ++holesPerTool[tool];
  }
  // Equal maps mean one label for each hole, counted tool by tool.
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
    // Written as at + 2 < size because size - 2 would wrap round to a huge number for a list of
    // fewer than two texts.
    for (std::size_t at = 0; at + 2 < texts.size(); ++at) {
      found = found || (texts[at] == "X" && texts[at + 1] == std::to_string(tool) &&
                        texts[at + 2] == std::to_string(count));
    }
    EXPECT_TRUE(found) << "no table row for tool " << tool << " with " << count << " holes";
  }
  EXPECT_NE(std::find(picture.tableTexts.begin(), picture.tableTexts.end(), ".125"),
            picture.tableTexts.end());
  // The number of polylines follows the number of tools: with three tools, 3 + 4 + 1 = 8.
  EXPECT_EQ(picture.tableLines, static_cast<int>(holesPerTool.size()) + 4 + 1);

  EXPECT_EQ(picture.legend.front(), "Tools");
  EXPECT_EQ(picture.legend.size(), holesPerTool.size() + 1);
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
