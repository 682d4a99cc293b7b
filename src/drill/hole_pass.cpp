#include "drill/hole_pass.h"

#include <string>

#include "pdif/document_skeleton.h"
#include "pdif/number_text.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

// What the records of the current tool share; made once per tool line, not per hole.
struct ToolRecords {
  std::string layerLine;  // [Ly "XCL<tool>"], empty until the pass meets a tool line
  std::string labelText;  // the tool number as the label shows it
  std::string_view radiusText;
};

const ToolRow& rowOf(const ToolTable& tools, float toolNumber) {
  const int row = roundToIndex(toolNumber);
  if (row < 0 || row > kMaxToolNumber) {
    raiseFailure(Condition::SubscriptOutOfRange);
  }
  return tools[static_cast<std::size_t>(row)];
}

void selectTool(ToolRecords& records, const ToolRow& tool, float toolNumber) {
  records.labelText = trimmedNumberText(toolNumber);
  records.radiusText = tool.radiusText;
}

// [Ly ...] switches the layer, [Ls ...][Wd ...] sets the line style, [Ts ...] the label text
// size, which never goes below kMinLabelTextSize.
void writeToolAttributes(PdifOutput& out, MarkMode markMode, const ToolRecords& records,
                         const ToolRow& tool) {
  writeLine(out, {drawsHoles(markMode) ? std::string_view(records.layerLine) : labelLayerText});
  writeLine(out, {lineStyleText});
  const float size = tool.diameterMils >= kMinLabelTextSize ? tool.diameterMils : kMinLabelTextSize;
  writeLine(out, {"[Ts ", trimmedNumberText(size), "]", labelStyleText});
}

// Leading zeros go, but a sign or point in front keeps them; nothing left reads "0".
std::string_view coordinateText(std::string_view text) {
  const std::size_t first = text.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view("0") : text.substr(first);
}

// The text after the "X" of a hole line. Each coordinate is copied as text less its last
// character, which turns ten-thousandths of an inch with leading zeros into whole mils cut toward
// zero (012345 gives 1234). Raises IllegalFunctionCall when there is no "Y", when the "Y" comes
// first, or when nothing follows it.
void writeHole(PdifOutput& out, MarkMode markMode, const ToolRecords& records,
               std::string_view afterX) {
  const std::size_t yAt = afterX.find('Y');
  if (yAt == std::string_view::npos || yAt == 0 || yAt + 1 == afterX.size()) {
    raiseFailure(Condition::IllegalFunctionCall);
  }
  const std::string_view x = coordinateText(afterX.substr(0, yAt - 1));
  const std::string_view afterY = afterX.substr(yAt + 1);
  const std::string_view y = coordinateText(afterY.substr(0, afterY.size() - 1));
  if (drawsHoles(markMode)) {
    writeLine(out, {"{C ", x, " ", y, " ", records.radiusText, "}"});  // circle: centre, radius
  }
  if (drawsLabels(markMode)) {
    writeLine(out, {labelLayerText});
    writeLine(out, {"{T \"", records.labelText, "\" ", x, " ", y, "}"});  // text at a point
  }
  if (drawsHoles(markMode)) {
    writeLine(out, {records.layerLine});  // back to the tool's layer after the label
  }
}

}  // namespace

void runHolePass(DrillReader& reader, PdifOutput& out, MarkMode markMode, const ToolTable& tools,
                 float startTool) {
  // Holes before the first tool line of this pass belong to the tool that the scan ended on.
  ToolRecords records;
  selectTool(records, rowOf(tools, startTool), startTool);
  while (!drillAtEnd(reader)) {
    std::string_view text = readDrillLine(reader);
    if (text.starts_with('T')) {
      text.remove_prefix(1);  // unlike the scan, the tool text is not cut at "C"
      const float toolNumber = toSingle(textValue(text));
      const ToolRow& tool = rowOf(tools, toolNumber);
      selectTool(records, tool, toolNumber);
      records.layerLine.assign("[Ly ").append(tool.layerName).append("]");
      writeToolAttributes(out, markMode, records, tool);
    }
    if (text.starts_with('X')) {
      writeHole(out, markMode, records, text.substr(1));
    }
  }
}

}  // namespace drillpdif
