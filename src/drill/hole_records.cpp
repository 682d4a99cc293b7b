#include "drill/hole_records.h"

#include <span>

#include "pdif/attribute_texts.h"
#include "pdif/number_text.h"

namespace drillpdif {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Labels are never drawn smaller than this, in mils.
constexpr float minLabelTextSize = 50;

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

// True when text is [sign] digits whose value is mils.
bool readsAs(std::string_view text, long long mils) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 18) {
    return false;
  }
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + (c - '0');
  }
  return (negative ? -value : value) == mils;
}

void assignWholeMils(Axis& axis, long long mils) {
  char text[24 + kCoordinateBlockSize];
  axis.assign(std::string_view(text, wholeNumberText(mils, text)));
}

}  // namespace

void selectToolRecords(ToolRecords& records, const ToolRow& tool, float toolNumber,
                       MarkMode markMode) {
  records.labelText = trimmedNumberText(toolNumber);
  records.radiusText = tool.radiusText;
  records.widthText = trimmedNumberText(tool.diameterMils);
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

std::string_view plainText(std::string_view raw) {
  raw.remove_suffix(raw.empty() ? 0 : 1);
  while (!raw.empty() && raw.front() == '0') {
    raw.remove_prefix(1);
  }
  return raw.empty() || isLoneSign(raw) ? std::string_view(kZeroCoordinate.data(), 1) : raw;
}

void setAxis(Axis& axis, std::string_view raw, ExactValue value, const DrillFormat& format) {
  axis.value = value;
  axis.known = true;
  const long long mils = milsOf(value, format.unit);
  const std::string_view plain = plainText(raw);
  if (readsAs(plain, mils)) {
    axis.assign(plain);
    return;
  }
  assignWholeMils(axis, mils);
}

void setWholeMils(Axis& axis, ExactValue value, DrillUnit unit) {
  axis.value = value;
  axis.known = true;
  assignWholeMils(axis, milsOf(value, unit));
}

//   [Wd width] {L x1 y1 x2 y2} [Wd 0]   a line of that width, then back to the hole style
void writeCut(PdifOutput& out, MarkMode markMode, const ToolRecords& records, const Point& from,
              const Point& to, bool labelled) {
  const std::string_view x1 = from.x.view();
  const std::string_view y1 = from.y.view();
  const std::string_view x2 = to.x.view();
  const std::string_view y2 = to.y.view();
  if (drawsHoles(markMode)) {
    writeLine(out, {"{C ", x1, " ", y1, " ", records.radiusText, "}"});
    writeLine(out, {"{C ", x2, " ", y2, " ", records.radiusText, "}"});
    writeLine(out, {"[Wd ", records.widthText, "]"});
    writeLine(out, {"{L ", x1, " ", y1, " ", x2, " ", y2, "}"});
    writeLine(out, {"[Wd 0]"});
  }
  if (!labelled) {
    return;
  }
  if (drawsLabels(markMode)) {
    writeLine(out, {labelLayerText});
    writeLine(out, {"{T \"", records.labelText, "\" ", x1, " ", y1, "}"});
  }
  if (drawsHoles(markMode)) {
    writeLine(out, {records.toolLayerLine});
  }
}

}  // namespace drillpdif
