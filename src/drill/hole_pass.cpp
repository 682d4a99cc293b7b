#include "drill/hole_pass.h"

#include <array>
#include <span>
#include <string>

#include "pdif/attribute_texts.h"
#include "pdif/number_text.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Labels are never drawn smaller than this, in mils.
constexpr float minLabelTextSize = 50;

// What the records of the current tool share; made once per tool line, not per hole.
struct ToolRecords {
  std::string toolLayerLine;  // [Ly "XCL<tool>"], empty until the pass meets a tool line
  std::string labelText;      // the tool number as the label shows it
  std::string_view radiusText;
  RecordTexts holes;  // fixed texts with the hole's "x y" between each two of them
};

const ToolRow& rowOf(const ToolTable& tools, float toolNumber) {
  const int row = roundToIndex(toolNumber);
  if (row < 0 || row > kMaxToolNumber) {
    raiseFailure(Condition::SubscriptOutOfRange);
  }
  return tools[static_cast<std::size_t>(row)];
}

// The records of a hole, each on its own line, as markMode asks for them:
//   {C x y radius}     a circle: centre, radius     (holes)
//   [Ly "XCTTAB"]      the label layer              (labels)
//   {T "label" x y}    a text at a point            (labels)
//   [Ly "XCL<tool>"]   back to the tool's layer     (holes)
// A record that holds the hole's "x y" ends one fixed text there and begins the next.
void makeHoleRecords(ToolRecords& records, MarkMode markMode) {
  std::array<std::string, RecordTexts::kMostTexts> texts;
  std::size_t count = 1;
  if (drawsHoles(markMode)) {
    texts[count - 1] += "{C ";
    texts[count++].append(" ").append(records.radiusText).append("}").append(kLineEnd);
  }
  if (drawsLabels(markMode)) {
    texts[count - 1].append(labelLayerText).append(kLineEnd);
    texts[count - 1].append("{T \"").append(records.labelText).append("\" ");
    texts[count++].append("}").append(kLineEnd);
  }
  if (drawsHoles(markMode)) {
    texts[count - 1].append(records.toolLayerLine).append(kLineEnd);
  }
  records.holes.assign(std::span(texts).first(count));
}

void selectTool(ToolRecords& records, const ToolRow& tool, float toolNumber, MarkMode markMode) {
  records.labelText = trimmedNumberText(toolNumber);
  records.radiusText = tool.radiusText;
  makeHoleRecords(records, markMode);
}

// [Ly ...] switches the layer, [Ls ...][Wd ...] sets the line style, [Ts ...] the label text
// size, which never goes below minLabelTextSize.
void writeToolAttributes(PdifOutput& out, MarkMode markMode, const ToolRecords& records,
                         const ToolRow& tool) {
  writeLine(out, {drawsHoles(markMode) ? std::string_view(records.toolLayerLine) : labelLayerText});
  writeLine(out, {lineStyleText});
  const float size = tool.diameterMils >= minLabelTextSize ? tool.diameterMils : minLabelTextSize;
  writeLine(out, {"[Ts ", trimmedNumberText(size), "]", labelStyleText});
}

// "0" with room after it, to be copied like a coordinate in the line.
constexpr std::array<char, kCoordinateBlockSize> kZeroCoordinate = {'0'};
static_assert(kDrillLinePadding >= kCoordinateBlockSize,
              "a coordinate in a drill line is copied as one block");

// A coordinate is copied as text less its last character, which turns ten-thousandths of an inch
// with leading zeros into whole mils cut toward zero (012345 gives 1234). Then leading zeros go,
// but a sign or point in front keeps them; nothing left reads "0". Text with no last character
// to drop (a negative length) raises IllegalFunctionCall.
[[gnu::always_inline]] inline CoordinateBlock coordinateBlock(PaddedLine text) {
  if (text.empty()) {
    raiseFailure(Condition::IllegalFunctionCall);
  }
  text.removeSuffix(1);
  while (!text.empty() && text.front() == '0') {
    text.removePrefix(1);
  }
  if (text.empty()) {
    return {kZeroCoordinate.data(), 1};
  }
  return {text.text().data(), text.size()};
}

// A hole line from its "X", and where its first "Y" lies. The X text runs from the "X" to the
// "Y", the Y text from the "Y" to the end of the line: a hole line without a "Y", with the "Y"
// first or with nothing after it raises IllegalFunctionCall. Inlined into the pass's loop, where a
// call per hole would cost as much as the hole's copies.
[[gnu::always_inline]] inline void writeHole(PdifOutput& out, const ToolRecords& records,
                                             PaddedLine line, std::size_t yAt) {
  if (yAt == std::string_view::npos) {
    raiseFailure(Condition::IllegalFunctionCall);
  }
  const CoordinateBlock x = coordinateBlock(line.piece(1, yAt - 1));
  const CoordinateBlock y = coordinateBlock(line.piece(yAt + 1));
  writeBlockRecords(out, records.holes, x, y);
}

// Hole lines are read in runs, which spares a call per line.
constexpr std::size_t kHoleLinesAtOnce = 64;

}  // namespace

void runHolePass(DrillReader& reader, PdifOutput& out, MarkMode markMode, const ToolTable& tools,
                 float startTool) {
  // Holes before the first tool line of this pass belong to the tool that the scan ended on.
  ToolRecords records;
  selectTool(records, rowOf(tools, startTool), startTool, markMode);
  std::array<MarkedLine, kHoleLinesAtOnce> holeLines;
  while (!reader.atEnd()) {
    const char first = reader.lineStart();
    if (first == 'X') {
      const std::size_t count = reader.readDrillLines('X', 'Y', holeLines);
      for (std::size_t i = 0; i < count; ++i) {
        writeHole(out, records, holeLines[i].text, holeLines[i].markAt);
      }
    } else if (first == 'T') {
      // Unlike the scan, the tool text is not cut at "C".
      const PaddedLine text = reader.readDrillLine().piece(1);
      const float toolNumber = toSingle(textValue(text));
      const ToolRow& tool = rowOf(tools, toolNumber);
      records.toolLayerLine.assign("[Ly ").append(tool.layerName).append("]");
      selectTool(records, tool, toolNumber, markMode);
      writeToolAttributes(out, markMode, records, tool);
      if (text.text().starts_with('X')) {
        writeHole(out, records, text, text.text().find('Y'));
      }
    } else {
      reader.skipDrillLine();
    }
  }
}

}  // namespace drillpdif
