#include "drill/tool_scan.h"

#include <cmath>
#include <string>

#include "pdif/number_text.h"
#include "pdif/output_line.h"
#include "platform/files.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

ToolTable tools;
float currentToolNumber = 0;  // carried into the hole pass, never reset between the passes

// The table row of a tool number; tools beyond the table are an unexpected error.
int toolRow(float toolNumber) {
  const int row = roundToIndex(toolNumber);
  if (row < 0 || row > kMaxToolNumber) {
    raiseFailure(Condition::SubscriptOutOfRange);
  }
  return row;
}

// Inches to whole mils, halves up. Evaluated in extended precision from the double value of the
// text, so that halves go the way their binary value lies: 0.0075 gives 7, 0.0125 gives 13.
float diameterMilsFor(std::string_view diameterText) {
  const double inches = textValue(diameterText);
  return floorToSingle(static_cast<Extended>(inches) * 1000 + 0.5L);
}

std::string radiusTextFor(float diameterMils) {
  const Extended diameter = diameterMils;
  const bool even = diameter == 2 * std::floor(diameter / 2);
  return trimmedNumberText(toSingle(even ? diameter / 2 : (diameter + 1) / 2));
}

// A tool line: names the tool, and with "C" defines its diameter. Returns the text that the
// hole test looks at next, the diameter text.
std::string_view scanToolLine(std::string_view toolText, int& row) {
  currentToolNumber = toSingle(textValue(toolText));
  row = toolRow(currentToolNumber);
  ToolRow& tool = tools[static_cast<std::size_t>(row)];
  tool.defined = 1;
  const std::size_t diameterAt = toolText.find('C');
  std::string_view diameterText = toolText;
  if (diameterAt != std::string_view::npos) {
    diameterText.remove_prefix(diameterAt + 1);
    tool.diameterMils = diameterMilsFor(diameterText);
  }
  // A bare selection (T01 in the body of the file) keeps the diameter that the header gave;
  // a tool never defined keeps 0 and gets the radius of 0.
  tool.radiusText = radiusTextFor(tool.diameterMils);
  tool.layerName = "\"XCL" + trimmedNumberText(currentToolNumber) + "\"";
  return diameterText;
}

// Adding 1 to a single-precision count is exact before the one rounding, so the sum in single
// precision is the extended sum stored; it cannot overflow.
void countHole(ToolRow& tool) {
  tool.holeCount += 1.0f;
}

void printSummaryLine(std::string_view tool, std::string_view count, std::string_view diameter,
                      std::string_view radius) {
  printItem(tool, ItemEnd::ZoneAdvance);
  printItem(count, ItemEnd::ZoneAdvance);
  printItem(diameter, ItemEnd::ZoneAdvance);
  printItem(radius, ItemEnd::LineEnd);
}

}  // namespace

void resetToolTable() {
  tools.fill(ToolRow{});
  currentToolNumber = 0;
}

void runToolScan(std::string_view inputFileName) {
  printItem(">>Reading .DRL file to find tool sizes<<", ItemEnd::LineEnd);
  const platform::FileHandle file = platform::openForReading(inputFileName);
  DrillReader reader = drillReaderForFile(file);
  scanToolLines(reader);
  platform::closeFile(file);
}

void scanToolLines(DrillReader& reader) {
  int row = toolRow(currentToolNumber);
  while (!reader.atEnd()) {
    if (reader.lineStart() != 'T') {
      // Only the first character tells a hole line; the coordinates wait for the hole pass, so
      // the lines up to the next tool line are passed over unread. Each hole still counts on its
      // own, as the stored count would.
      for (std::size_t holes = reader.skipDrillLines('X', 'T'); holes > 0; --holes) {
        countHole(tools[static_cast<std::size_t>(row)]);
      }
      continue;
    }
    const std::string_view text = scanToolLine(reader.readDrillLine().text().substr(1), row);
    if (text.starts_with('X')) {
      countHole(tools[static_cast<std::size_t>(row)]);  // the diameter text begins with X
    }
  }
}

void printToolSummary(MarkMode markMode) {
  printItem("", ItemEnd::LineEnd);
  printSummaryLine("Tool", "Count", "Diam", "Radius");
  printSummaryLine("----", "-----", "----", "------");
  for (int number = 1; number <= kMaxToolNumber; ++number) {
    ToolRow& tool = tools[static_cast<std::size_t>(number)];
    if (tool.defined != 1) {
      continue;
    }
    printNumber(static_cast<float>(number), ItemEnd::ZoneAdvance);
    printNumber(tool.holeCount, ItemEnd::ZoneAdvance);
    printNumber(tool.diameterMils, ItemEnd::ZoneAdvance);
    printItem(tool.radiusText, ItemEnd::LineEnd);
    if (drawsHoles(markMode)) {
      // The tool's entries in the {Lyrstr and {Lv layer lists of the document head.
      tool.layerListEntry = "\"XCL" + trimmedNumberText(static_cast<float>(number)) + "\" 2 ";
      tool.lvEntry = "2 ";
    }
  }
  printItem("", ItemEnd::LineEnd);
}

const ToolTable& toolTable() {
  return tools;
}

float currentTool() {
  return currentToolNumber;
}

}  // namespace drillpdif
