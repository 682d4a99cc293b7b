#include "drill/hole_pass.h"

#include <array>
#include <cstring>
#include <string>

#include "pdif/document_skeleton.h"
#include "pdif/number_text.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A fixed text of the hole records, and its start in a block that is copied whole: the texts are
// far shorter than the block but for the most unusual tool texts.
constexpr std::size_t kFixedTextRoom = 64;
struct FixedText {
  std::string text;
  std::array<char, kFixedTextRoom> block{};
};

// The records of one hole: fixed texts with the hole's "x y" between each two of them.
struct HoleRecords {
  std::array<FixedText, 3> texts;
  std::size_t count = 0;
  bool fitsRoom = true;  // every text fits kFixedTextRoom
};

// What the records of the current tool share; made once per tool line, not per hole.
struct ToolRecords {
  std::string layerLine;  // [Ly "XCL<tool>"], empty until the pass meets a tool line
  std::string labelText;  // the tool number as the label shows it
  std::string_view radiusText;
  HoleRecords holes;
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
  HoleRecords& holes = records.holes;
  holes = HoleRecords{};
  auto& texts = holes.texts;
  std::size_t count = 1;
  if (drawsHoles(markMode)) {
    texts[count - 1].text += "{C ";
    texts[count++].text.append(" ").append(records.radiusText).append("}").append(kLineEnd);
  }
  if (drawsLabels(markMode)) {
    texts[count - 1].text.append(labelLayerText).append(kLineEnd);
    texts[count - 1].text.append("{T \"").append(records.labelText).append("\" ");
    texts[count++].text.append("}").append(kLineEnd);
  }
  if (drawsHoles(markMode)) {
    texts[count - 1].text.append(records.layerLine).append(kLineEnd);
  }
  holes.count = count;
  for (std::size_t i = 0; i < count; ++i) {
    holes.fitsRoom = holes.fitsRoom && texts[i].text.size() <= kFixedTextRoom;
    texts[i].text.copy(texts[i].block.data(), kFixedTextRoom);
  }
}

void selectTool(ToolRecords& records, const ToolRow& tool, float toolNumber, MarkMode markMode) {
  records.labelText = trimmedNumberText(toolNumber);
  records.radiusText = tool.radiusText;
  makeHoleRecords(records, markMode);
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

// "0" with room after it, to be copied like a coordinate in the line.
constexpr std::array<char, kDrillLinePadding> kZeroCoordinate = {'0'};

// A coordinate is copied as text less its last character, which turns ten-thousandths of an inch
// with leading zeros into whole mils cut toward zero (012345 gives 1234). Then leading zeros go,
// but a sign or point in front keeps them; nothing left reads "0". Text with no last character
// to drop (a negative length) raises IllegalFunctionCall.
std::string_view coordinateText(std::string_view text) {
  if (text.empty()) {
    raiseFailure(Condition::IllegalFunctionCall);
  }
  text.remove_suffix(1);
  while (!text.empty() && text.front() == '0') {
    text.remove_prefix(1);
  }
  return text.empty() ? std::string_view(kZeroCoordinate.data(), 1) : text;
}

// A short coordinate lies in a drill line or in kZeroCoordinate, with kDrillLinePadding readable
// bytes from its start: it goes as one block of that size.
char* copyPoint(char* at, std::string_view x, std::string_view y) {
  std::memcpy(at, x.data(), kDrillLinePadding);
  at += x.size();
  *at++ = ' ';
  std::memcpy(at, y.data(), kDrillLinePadding);
  return at + y.size();
}

char* copyFixedText(char* at, const FixedText& fixed) {
  std::memcpy(at, fixed.block.data(), kFixedTextRoom);
  return at + fixed.text.size();
}

// What the usual hole may write, as whole blocks: three texts and two points.
constexpr std::size_t kHoleRoom = 3 * kFixedTextRoom + 2 * (2 * kDrillLinePadding + 1);
static_assert(kHoleRoom <= kPdifReserveLimit);

// Long coordinates or texts go piece by piece; they are rare, and kept out of the usual path.
[[gnu::cold]] void writeHoleRecordsPiecewise(PdifOutput& out, const HoleRecords& holes,
                                             std::string_view x, std::string_view y) {
  writeItem(out, holes.texts[0].text, ItemEnd::Join);
  for (std::size_t i = 1; i < holes.count; ++i) {
    writeItem(out, x, ItemEnd::Join);
    writeItem(out, " ", ItemEnd::Join);
    writeItem(out, y, ItemEnd::Join);
    writeItem(out, holes.texts[i].text, ItemEnd::Join);
  }
}

// The records straight into the output buffer, in blocks that may run past each text.
void writeHoleRecords(PdifOutput& out, const HoleRecords& holes, std::string_view x,
                      std::string_view y) {
  if (!holes.fitsRoom || x.size() > kDrillLinePadding || y.size() > kDrillLinePadding) {
    writeHoleRecordsPiecewise(out, holes, x, y);
    return;
  }
  char* at = copyFixedText(reservePdifBytes(out, kHoleRoom), holes.texts[0]);
  at = copyFixedText(copyPoint(at, x, y), holes.texts[1]);
  if (holes.count == 3) {
    at = copyFixedText(copyPoint(at, x, y), holes.texts[2]);
  }
  commitPdifLines(out, at);
}

// A hole line from its "X", and where its first "Y" lies. The X text runs from the "X" to the
// "Y", the Y text from the "Y" to the end of the line: a hole line without a "Y", with the "Y"
// first or with nothing after it raises IllegalFunctionCall.
void writeHole(PdifOutput& out, const ToolRecords& records, std::string_view line,
               std::size_t yAt) {
  if (yAt == std::string_view::npos) {
    raiseFailure(Condition::IllegalFunctionCall);
  }
  const std::string_view x = coordinateText(line.substr(1, yAt - 1));
  const std::string_view y = coordinateText(line.substr(yAt + 1));
  writeHoleRecords(out, records.holes, x, y);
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
  while (!drillAtEnd(reader)) {
    const char first = drillLineStart(reader);
    if (first == 'X') {
      const std::size_t count = readDrillLines(reader, 'X', 'Y', holeLines);
      for (std::size_t i = 0; i < count; ++i) {
        writeHole(out, records, holeLines[i].text, holeLines[i].markAt);
      }
    } else if (first == 'T') {
      // Unlike the scan, the tool text is not cut at "C".
      const std::string_view text = readDrillLine(reader).substr(1);
      const float toolNumber = toSingle(textValue(text));
      const ToolRow& tool = rowOf(tools, toolNumber);
      records.layerLine.assign("[Ly ").append(tool.layerName).append("]");
      selectTool(records, tool, toolNumber, markMode);
      writeToolAttributes(out, markMode, records, tool);
      if (text.starts_with('X')) {
        writeHole(out, records, text, text.find('Y'));
      }
    } else {
      skipDrillLine(reader);
    }
  }
}

}  // namespace drillpdif
