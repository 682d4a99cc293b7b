// Whole runs of --info: what it shows of each drill file, as text and as JSON, is held to what
// the conversion of the same file writes (its PDIF file's drill table and records, its tool
// summary, its error line), and it writes no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_contents.h"
#include "fixed_clock_run.h"
#include "json_value.h"
#include "scratch_folder.h"

namespace drillpdif::test {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = RUN_CASES;

struct DrillCase {
  const char* caseName;
  const char* fileName;
};

// A classic file, a metric decimal one with slots, one with routes and arcs, one with lines that
// nothing reads, one that fails on a hole line.
const DrillCase kDrillCases[] = {
    {"realistic_board_mode_b", "CONTROL.DRL"},
    {"dialect_decimal_metric_slots", "KIT.DRL"},
    {"route_arcs", "CUTOUT.DRL"},
    {"not_read_canned_text", "MARKED.DRL"},
    {"hole_line_without_y", "BOARD.DRL"},
};

std::vector<std::string> linesOf(const std::string& text, std::string_view end = "\n") {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t stop = text.find(end, start);
    lines.push_back(text.substr(start, stop - start));
    if (stop == std::string::npos) {
      break;
    }
    start = stop + end.size();
  }
  return lines;
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) {
    words.push_back(word);
  }
  return words;
}

// A PDIF coordinate: a sign, leading zeros and all. Anything else fails the test.
double coordinate(const std::string& text) {
  std::size_t used = 0;
  const double value = std::stod(text, &used);
  EXPECT_EQ(used, text.size()) << "not a coordinate: " << text;
  return value;
}

struct ToolWritten {
  std::string count;  // the summary's
  std::string diam;
  std::string sizeText;  // the drill table's, when the file has one
  std::string quantity;
  int lines = 0;  // {L} records on the tool's layer: its slots and the pieces of its routes
};

// What one conversion wrote: on the console, on standard error, and in its PDIF file.
struct Written {
  int exitStatus = -1;
  std::string coordinatesLine;  // empty when the console shows none
  std::string notReadLine;      // likewise
  std::string errorLine;        // empty when the file converted
  std::map<int, ToolWritten> tools;
  bool anyPoint = false;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

void readSummary(const std::string& console, Written& written) {
  bool inTable = false;
  for (const std::string& line : linesOf(console)) {
    if (line.starts_with("Coordinates: ")) {
      written.coordinatesLine = line;
    }
    if (line.starts_with("Not read: ")) {
      written.notReadLine = line;
    }
    if (line.starts_with("----")) {
      inTable = true;
      continue;
    }
    if (inTable && line.empty()) {
      inTable = false;
    }
    if (inTable) {
      const std::vector<std::string> words = wordsOf(line);
      ASSERT_EQ(words.size(), 4u) << line;
      written.tools[std::stoi(words[0])] = {words[1], words[2], "", "", 0};
    }
  }
}

void widen(Written& written, double x, double y) {
  if (!written.anyPoint) {
    written.anyPoint = true;
    written.minX = written.maxX = x;
    written.minY = written.maxY = y;
  }
  written.minX = std::min(written.minX, x);
  written.maxX = std::max(written.maxX, x);
  written.minY = std::min(written.minY, y);
  written.maxY = std::max(written.maxY, y);
}

// The points of the hole records (before the drill table) and the drill table's rows, whose
// texts stand at x 200 (tool), 700 (size) and 1800 (quantity) at the default origin and scale.
void readPdif(const std::string& pdif, Written& written) {
  bool inAnnotate = false;
  bool inDrillTable = false;
  std::string layer;
  std::map<std::string, std::map<std::string, std::string>> rowTexts;  // y, then x: text
  for (const std::string& line : linesOf(pdif, "\r\n")) {
    if (!inAnnotate) {
      inAnnotate = line == "{ANNOTATE";
      continue;
    }
    if (line == "[Ly \"DRLTAB\"]") {
      inDrillTable = true;
    }
    if (line.starts_with("[Ly \"XCL")) {
      layer = line.substr(8, line.find('"', 8) - 8);
    }
    if (!line.starts_with("{") || line.size() < 4) {
      continue;
    }
    std::string fields = line.substr(3, line.size() - 4);
    std::string text;
    if (line[1] == 'T') {
      const std::size_t close = fields.find('"', 1);
      text = fields.substr(1, close - 1);
      fields = fields.substr(close + 1);
    }
    const std::vector<std::string> words = wordsOf(fields);
    if (inDrillTable) {
      if (line[1] == 'T') {
        rowTexts[words[1]][words[0]] = text;
      }
      continue;
    }
    if (line[1] == 'C' || line[1] == 'T') {
      widen(written, coordinate(words[0]), coordinate(words[1]));
    } else if (line[1] == 'L') {
      ++written.tools[std::stoi(layer)].lines;
      for (std::size_t index = 0; index + 1 < words.size(); index += 2) {
        widen(written, coordinate(words[index]), coordinate(words[index + 1]));
      }
    }
  }
  for (auto& [y, texts] : rowTexts) {
    if (texts["200"] == "TOOL") {
      continue;
    }
    ToolWritten& tool = written.tools[std::stoi(texts["200"])];
    tool.sizeText = texts["700"];
    tool.quantity = texts["1800"];
  }
}

std::string plain(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

class InfoRun : public testing::Test {
 protected:
  void SetUp() override {
    work = folder.folder("work");
    for (const DrillCase& drill : kDrillCases) {
      fs::copy_file(kCases / drill.caseName / "given" / drill.fileName, work / drill.fileName);
      drillFiles.insert(drill.fileName);
    }
  }

  void TearDown() override {
    if (HasFailure()) {
      std::cout << "The run's directory is kept: " << folder.keep() << "\n";
    }
  }

  ProgramRun run(std::vector<std::string> arguments) {
    ProgramStart start;
    start.work = work;
    start.arguments = std::move(arguments);
    start.errorsApart = true;
    return runProgram(start);
  }

  // The conversion of the file with the default options, in a folder of its own.
  Written converted(const DrillCase& drill) {
    const fs::path own = folder.folder(std::string("convert-") + drill.fileName);
    fs::copy_file(work / drill.fileName, own / drill.fileName);
    ProgramStart start;
    start.work = own;
    start.arguments = {drill.fileName};
    start.errorsApart = true;
    const ProgramRun conversion = runProgram(start);
    Written written;
    written.exitStatus = conversion.exitStatus;
    if (!conversion.errors.empty()) {
      EXPECT_TRUE(conversion.errors.ends_with('\n'));
      written.errorLine = conversion.errors.substr(0, conversion.errors.size() - 1);
    }
    readSummary(conversion.console, written);
    const std::string pdfName =
        std::string(drill.fileName).replace(std::string(drill.fileName).find(".DRL"), 4, ".PDF");
    readPdif(readBytes(own / pdfName), written);
    return written;
  }

  ScratchFolder folder{"info"};
  fs::path work;
  std::set<std::string> drillFiles;
};

// One file's lines of the text form.
void checkText(const std::vector<std::string>& block, const DrillCase& drill,
               const Written& written) {
  ASSERT_GE(block.size(), 5u);
  EXPECT_EQ(block[0], drill.fileName);
  EXPECT_TRUE(block[1].starts_with("  Coordinates: ")) << block[1];
  if (!written.coordinatesLine.empty()) {
    EXPECT_EQ(block[1], "  " + written.coordinatesLine);
  }
  EXPECT_EQ(wordsOf(block[2]), (std::vector<std::string>{"Tool", "Size", "mil", "Size", "in",
                                                         "Holes", "Slots", "Routes"}));
  std::size_t row = 3;
  for (const auto& [number, tool] : written.tools) {
    ASSERT_LT(row, block.size());
    const std::vector<std::string> words = wordsOf(block[row++]);
    ASSERT_EQ(words.size(), 6u) << block[row - 1];
    EXPECT_EQ(words[0], std::to_string(number));
    EXPECT_EQ(words[1], tool.diam);
    if (!tool.sizeText.empty()) {
      EXPECT_EQ(words[2], tool.sizeText);
      EXPECT_EQ(words[3], tool.quantity);
    }
    EXPECT_EQ(words[3], tool.count);
    if (words[5] == "0") {
      EXPECT_EQ(words[4], std::to_string(tool.lines));
    } else {
      EXPECT_LE(std::stoi(words[4]) + std::stoi(words[5]), tool.lines);
    }
  }
  const std::size_t rest = written.notReadLine.empty() ? 2 : 3;
  ASSERT_EQ(block.size(), row + rest) << "the extent, Not read and the verdict follow the tools";
  if (!written.notReadLine.empty()) {
    EXPECT_EQ(block[row + 1], "  " + written.notReadLine);
  }
  ASSERT_TRUE(written.anyPoint);
  EXPECT_EQ(block[row], "  Extent: X " + plain(written.minX) + " to " + plain(written.maxX) +
                            ", Y " + plain(written.minY) + " to " + plain(written.maxY) + " mil");
  EXPECT_EQ(block.back(),
            "  " + (written.errorLine.empty() ? std::string("converts") : written.errorLine));
}

void checkJson(const JsonValue& json, const DrillCase& drill, const Written& written) {
  std::set<std::string> keys;
  for (const auto& [key, value] : json.object()) {
    keys.insert(key);
  }
  EXPECT_EQ(keys, (std::set<std::string>{"file", "converts", "error", "coordinates", "tools",
                                         "extent", "not_read"}));
  EXPECT_EQ(json["file"].string(), drill.fileName);
  EXPECT_EQ(json["converts"].boolean(), written.errorLine.empty());
  if (written.errorLine.empty()) {
    EXPECT_TRUE(json["error"].isNull());
  } else {
    EXPECT_EQ(json["error"].string(), written.errorLine);
  }
  if (!written.coordinatesLine.empty()) {
    EXPECT_EQ("Coordinates: " + json["coordinates"].string(), written.coordinatesLine);
  }
  const JsonArray& tools = json["tools"].array();
  ASSERT_EQ(tools.size(), written.tools.size());
  std::size_t index = 0;
  for (const auto& [number, tool] : written.tools) {
    const JsonValue& row = tools[index++];
    EXPECT_EQ(row["tool"].number(), number);
    EXPECT_EQ(row["size_mils"].number(), std::stod(tool.diam));
    EXPECT_EQ(row["holes"].number(), std::stod(tool.count));
    if (!tool.sizeText.empty()) {
      EXPECT_EQ(row["size_inches"].string(), tool.sizeText);
      EXPECT_EQ(row["holes"].number(), std::stod(tool.quantity));
    }
    // Each slot is one line record; a route is one or more.
    if (row["routes"].number() == 0) {
      EXPECT_EQ(row["slots"].number(), tool.lines);
    } else {
      EXPECT_LE(row["slots"].number() + row["routes"].number(), tool.lines);
    }
  }
  ASSERT_TRUE(written.anyPoint);
  const JsonValue& extent = json["extent"];
  EXPECT_EQ(extent["min_x"].number(), written.minX);
  EXPECT_EQ(extent["max_x"].number(), written.maxX);
  EXPECT_EQ(extent["min_y"].number(), written.minY);
  EXPECT_EQ(extent["max_y"].number(), written.maxY);
  if (written.notReadLine.empty()) {
    EXPECT_TRUE(json["not_read"].isNull());
  } else {
    // "Not read: 3 lines, the first line 57: ..." or "Not read: 1 line, line 57: ...".
    const JsonValue& notRead = json["not_read"];
    const std::string& line = written.notReadLine;
    EXPECT_EQ(notRead["lines"].number(), std::stod(line.substr(std::string("Not read: ").size())));
    const std::string number =
        std::to_string(static_cast<long long>(notRead["first_line_number"].number()));
    // The console line may cut the text short.
    EXPECT_NE(line.find("line " + number + ": " + notRead["first_line"].string().substr(0, 20)),
              std::string::npos)
        << line;
  }
}

TEST_F(InfoRun, TextAndJsonShowWhatTheConversionWritesAndNoFileIsWritten) {
  std::vector<std::string> arguments;
  for (const DrillCase& drill : kDrillCases) {
    arguments.push_back(drill.fileName);
  }
  arguments.push_back("MISSING.DRL");
  std::vector<std::string> textArguments = arguments;
  textArguments.insert(textArguments.begin(), "--info");
  const ProgramRun text = run(textArguments);
  std::vector<std::string> jsonArguments = arguments;
  jsonArguments.insert(jsonArguments.begin(), "--info=json");
  const ProgramRun json = run(jsonArguments);
  EXPECT_EQ(filesUnder(work), drillFiles);

  for (const ProgramRun* info : {&text, &json}) {
    EXPECT_EQ(info->exitStatus, 1);
    EXPECT_EQ(info->errors, "") << "the verdicts are part of the facts";
  }
  // Each file's lines begin with its name, the only line not indented.
  std::vector<std::vector<std::string>> blocks;
  for (const std::string& line : linesOf(text.console)) {
    if (!line.starts_with(' ')) {
      blocks.emplace_back();
    }
    ASSERT_FALSE(blocks.empty()) << line;
    blocks.back().push_back(line);
  }
  const std::vector<std::string> jsonLines = linesOf(json.console);
  ASSERT_EQ(blocks.size(), arguments.size()) << text.console;
  ASSERT_EQ(jsonLines.size(), arguments.size()) << json.console;

  for (std::size_t index = 0; index < std::size(kDrillCases); ++index) {
    const DrillCase& drill = kDrillCases[index];
    SCOPED_TRACE(drill.fileName);
    const Written written = converted(drill);
    EXPECT_EQ(written.exitStatus, written.errorLine.empty() ? 0 : 1);
    checkText(blocks[index], drill, written);
    std::string error;
    const std::optional<JsonValue> object = parseJson(jsonLines[index], &error);
    ASSERT_TRUE(object) << error << "\n" << jsonLines[index];
    checkJson(*object, drill, written);
  }

  // A file that is not there has nothing but its verdict.
  const std::string missing = "drillpdif: MISSING.DRL: The specified file does not exist.";
  EXPECT_EQ(blocks.back(), (std::vector<std::string>{"MISSING.DRL", "  " + missing}));
  const std::optional<JsonValue> object = parseJson(jsonLines.back());
  ASSERT_TRUE(object);
  EXPECT_FALSE((*object)["converts"].boolean());
  EXPECT_EQ((*object)["error"].string(), missing);
  for (const char* unknown : {"coordinates", "extent", "not_read"}) {
    EXPECT_TRUE((*object)[unknown].isNull()) << unknown;
  }
  EXPECT_TRUE((*object)["tools"].array().empty());
}

TEST_F(InfoRun, ExitStatusIsThatOfTheConversionAndQuietLeavesOnlyTheErrorLines) {
  EXPECT_EQ(run({"--info", "CONTROL.DRL", "KIT.DRL"}).exitStatus, 0);
  const ProgramRun quiet = run({"-q", "--info=json", "CONTROL.DRL", "BOARD.DRL"});
  EXPECT_EQ(quiet.exitStatus, 1);
  EXPECT_EQ(quiet.console, "");
  EXPECT_TRUE(quiet.errors.starts_with("drillpdif: BOARD.DRL:")) << quiet.errors;
  EXPECT_EQ(linesOf(quiet.errors).size(), 1u) << quiet.errors;
  // A format given on the command line reads the file as the conversion would read it.
  const ProgramRun given = run({"--info=json", "--format=metric", "BOARD.DRL"});
  const std::optional<JsonValue> json = parseJson(given.console);
  ASSERT_TRUE(json) << given.console;
  EXPECT_EQ((*json)["coordinates"].string(), "metric 3.3, trailing zeros kept (command line)");
  // Options that write a file are refused before any file is read.
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"--info", "-o", "X.PDF", "CONTROL.DRL"},
        std::vector<std::string>{"--info=json", "--svg=x.svg", "CONTROL.DRL"},
        std::vector<std::string>{"--dcb", "--info", "CONTROL.DRL"},
        std::vector<std::string>{"--info=yaml", "CONTROL.DRL"}}) {
    const ProgramRun usage = run(refused);
    EXPECT_EQ(usage.exitStatus, 2) << refused.front();
    EXPECT_EQ(usage.console, "");
    EXPECT_TRUE(usage.errors.ends_with("Try 'drillpdif --help' for more information.\n"));
  }
  EXPECT_EQ(filesUnder(work), drillFiles);
}

}  // namespace
}  // namespace drillpdif::test
