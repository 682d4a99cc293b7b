#include "drill/hole_pass.h"

#include <array>
#include <cstring>
#include <span>
#include <string>

#include "drill/coordinate.h"
#include "drill/decimal_hole.h"
#include "drill/line_problem.h"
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
  std::string widthText;  // the tool's diameter, the width of a slot's line
  RecordTexts holes;      // fixed texts with the hole's "x y" between each two of them
};

// One coordinate of a hole as its records write it, with room behind it to be copied as a
// block, and its exact value when its text reads as a number (a text copied by the plain rule
// need not).
struct Axis {
  static constexpr std::size_t kRoom = 32;
  std::array<char, kRoom + kCoordinateBlockSize> shortText{'0'};
  std::string longText;  // a text beyond kRoom, then room of its own
  std::size_t size = 1;
  ExactValue value = 0;
  bool known = true;

  const char* data() const { return size <= kRoom ? shortText.data() : longText.data(); }
  CoordinateBlock block() const { return {data(), size}; }
  std::string_view view() const { return {data(), size}; }
  // from has kCoordinateBlockSize readable bytes from its start, as a piece of a drill line.
  void assign(std::string_view from) {
    size = from.size();
    if (size <= kCoordinateBlockSize) {
      std::memcpy(shortText.data(), from.data(), kCoordinateBlockSize);
    } else if (size <= kRoom) {
      std::memcpy(shortText.data(), from.data(), size);
    } else {
      // Room first: grown by the append, the text would be held twice over while it moves.
      longText.reserve(size + kCoordinateBlockSize);
      longText.assign(from).append(kCoordinateBlockSize, '\0');
    }
  }
};

// A line of the drill file and its number, for the words of a failure about it.
struct NumberedLine {
  std::string_view text;
  std::size_t number = 0;
};

// The hole before: a line that leaves out an axis takes it from here. Before the first hole
// the drill stands at the origin.
struct Point {
  Axis x;
  Axis y;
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

// "0" with room after it, to be copied like a coordinate in the line.
constexpr std::array<char, kCoordinateBlockSize> kZeroCoordinate = {'0'};
static_assert(kDrillLinePadding >= kCoordinateBlockSize,
              "a coordinate in a drill line is copied as one block");

// A sign with no digit after it is no number.
[[gnu::always_inline]] inline bool isLoneSign(std::string_view text) {
  return text.size() == 1 && (text.front() == '-' || text.front() == '+');
}

// A coordinate with no last character to drop (a negative length) cannot be copied.
// Given by value, so that a hole that does not fail stores nothing for it.
[[noreturn, gnu::cold, gnu::noinline]] void raiseEmptyCoordinate(
    char axis, std::string_view line, std::size_t lineNumber,
    std::source_location where = std::source_location::current()) {
  raiseLineFailure(Condition::IllegalFunctionCall, lineNumber, axisWithoutNumber(axis, line),
                   where);
}

// A coordinate is copied as text less its last character, which turns ten-thousandths of an inch
// with leading zeros into whole mils cut toward zero (012345 gives 1234). Then leading zeros go,
// but a sign or point in front keeps them; nothing left reads "0", and neither does a lone sign
// (-6 is -0.6 mil, whose whole mils are 0). Text with no last character to drop raises
// IllegalFunctionCall, naming the line.
[[gnu::always_inline]] inline CoordinateBlock coordinateBlock(PaddedLine text, char axis,
                                                              std::string_view line,
                                                              std::size_t lineNumber) {
  if (text.empty()) [[unlikely]] {
    raiseEmptyCoordinate(axis, line, lineNumber);
  }
  text.removeSuffix(1);
  while (!text.empty() && text.front() == '0') {
    text.removePrefix(1);
  }
  // A sign sorts below the digits: only a text that begins below "0" can be a lone sign.
  if (text.empty() || (text.front() < '0' && isLoneSign(text))) {
    return {kZeroCoordinate.data(), 1};
  }
  return {text.text().data(), text.size()};
}

// A hole line from its "X", and where its first "Y" lies (there is one). The X text runs from
// the "X" to the "Y", the Y text from the "Y" to the end of the line: a hole line with the "Y"
// first or with nothing after it raises IllegalFunctionCall, naming the line (whole, the "T" of
// a tool line included). Inlined into the pass's loop, where a call per hole would cost as much
// as the hole's copies.
[[gnu::always_inline]] inline void writeHole(PdifOutput& out, const ToolRecords& records,
                                             PaddedLine line, std::size_t yAt,
                                             std::string_view whole, std::size_t lineNumber) {
  const CoordinateBlock x = coordinateBlock(line.piece(1, yAt - 1), 'X', whole, lineNumber);
  const CoordinateBlock y = coordinateBlock(line.piece(yAt + 1), 'Y', whole, lineNumber);
  writeBlockRecords(out, records.holes, x, y);
}

// Hole lines are read in runs, which spares a call per line.
constexpr std::size_t kHoleLinesAtOnce = 64;

// The plain rule's text of a coordinate: less its last character, less its leading zeros; "0"
// for nothing left or a lone sign, as coordinateBlock gives.
std::string_view plainText(std::string_view raw) {
  raw.remove_suffix(raw.empty() ? 0 : 1);
  while (!raw.empty() && raw.front() == '0') {
    raw.remove_prefix(1);
  }
  return raw.empty() || isLoneSign(raw) ? std::string_view(kZeroCoordinate.data(), 1) : raw;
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

// The axis of a number read as raw: the records keep the plain rule's text wherever it gives
// the same whole mils, so that files the plain rule reads convert as they always have; otherwise
// they hold the mils as a whole number.
void setAxis(Axis& axis, std::string_view raw, ExactValue value, const DrillFormat& format) {
  axis.value = value;
  axis.known = true;
  const long long mils = milsOf(value, format.unit);
  const std::string_view plain = plainText(raw);
  if (readsAs(plain, mils)) {
    axis.assign(plain);
    return;
  }
  char text[24 + kCoordinateBlockSize];
  axis.assign(std::string_view(text, wholeNumberText(mils, text)));
}

// The axis of the usual decimal number: its text is always the whole mils, for the plain rule's
// text of a number with digits after its point keeps the point and so never reads as a number.
void setDecimalAxis(Axis& axis, ExactValue value, CoordinateWord text) {
  axis.value = value;
  axis.known = true;
  std::memcpy(axis.shortText.data(), &text.bytes, sizeof text.bytes);
  axis.size = text.size;
}

// The axis letter's number at the front of rest, taken off it. A letter without a number raises
// IllegalFunctionCall, as a hole line without a usable "Y" does.
void readAxis(std::string_view& rest, char letter, const DrillFormat& format, Axis& axis,
              const NumberedLine& line) {
  const std::string_view before = rest;
  ExactValue value = 0;
  if (!readCoordinate(rest, format, value)) {
    raiseLineFailure(Condition::IllegalFunctionCall, line.number,
                     axisWithoutNumber(letter, line.text));
  }
  setAxis(axis, before.substr(0, before.size() - rest.size()), value, format);
}

// X and Y, either or both, in that order or the other; a missing one stays as in point. False
// when rest begins with neither.
bool readPoint(std::string_view& rest, const DrillFormat& format, Point& point,
               const NumberedLine& line) {
  bool any = false;
  for (int field = 0; field < 2; ++field) {
    if (!rest.empty() && (rest.front() == 'X' || rest.front() == 'Y')) {
      const char letter = rest.front();
      rest.remove_prefix(1);
      readAxis(rest, letter, format, letter == 'X' ? point.x : point.y, line);
      any = true;
    }
  }
  return any;
}

// Blanks may end a line; anything else that is left cannot be read.
void expectLineEnd(std::string_view rest, const NumberedLine& line) {
  if (!rest.empty() && rest.find_first_not_of(" \t") != std::string_view::npos) {
    raiseLineProblem(Condition::IllegalFunctionCall, line.number, "text after the coordinates",
                     line.text);
  }
}

// A slot, drawn so that its whole extent shows: a circle at each end, a line of the tool's
// width between the centres, the label once at the first centre.
//   [Wd width] {L x1 y1 x2 y2} [Wd 0]   a line of that width, then back to the hole style
void writeSlot(PdifOutput& out, MarkMode markMode, const ToolRecords& records, const Point& from,
               const Point& to) {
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
  if (drawsLabels(markMode)) {
    writeLine(out, {labelLayerText});
    writeLine(out, {"{T \"", records.labelText, "\" ", x1, " ", y1, "}"});
  }
  if (drawsHoles(markMode)) {
    writeLine(out, {records.toolLayerLine});
  }
}

// R<count>[X<step>][Y<step>]: count more holes, each the step beyond the one before.
// The tool scan counted no holes for a count it could not read, so such a line fails.
[[gnu::noinline]] void writeRepeats(PdifOutput& out, const ToolRecords& records,
                                    const NumberedLine& line, const DrillFormat& format,
                                    Point& last) {
  std::string_view rest = line.text.substr(1);
  long long count = 0;
  std::size_t digits = 0;
  while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
    if (digits < 4) {
      count = count * 10 + (rest.front() - '0');  // a longer count fails below
    }
    rest.remove_prefix(1);
    ++digits;
  }
  if (digits == 0) {
    raiseLineProblem(Condition::IllegalFunctionCall, line.number, "a repeat without a count",
                     line.text);
  }
  if (digits > 4) {
    raiseLineProblem(Condition::IllegalFunctionCall, line.number,
                     "a repeat count of more than four digits", line.text);
  }
  Point step;
  if (!rest.empty() && !readPoint(rest, format, step, line)) {
    raiseLineProblem(Condition::IllegalFunctionCall, line.number, "text after the repeat count",
                     line.text);
  }
  expectLineEnd(rest, line);
  if (!last.x.known || !last.y.known) {
    raiseLineProblem(Condition::IllegalFunctionCall, line.number,
                     "a repeat of a hole whose coordinates are no numbers", line.text);
  }
  for (long long i = 0; i < count; ++i) {
    for (auto [axis, by] : {std::pair{&last.x, &step.x}, std::pair{&last.y, &step.y}}) {
      axis->value += by->value;
      char text[24 + kCoordinateBlockSize];
      axis->assign(std::string_view(text, wholeNumberText(milsOf(axis->value, format.unit), text)));
    }
    writeBlockRecords(out, records.holes, last.x.block(), last.y.block());
  }
}

// A hole line read by the file's format: X and Y in either order, either one left out, and a
// G85 slot to a second point.
// text is the line from its "X" or "Y": the whole line, or a tool line's text after the "T".
[[gnu::noinline]] void writeFormattedHole(PdifOutput& out, MarkMode markMode,
                                          const ToolRecords& records, std::string_view text,
                                          const NumberedLine& line, const DrillFormat& format,
                                          Point& last) {
  std::string_view rest = text;
  readPoint(rest, format, last, line);  // text begins with an axis letter
  if (rest.starts_with("G85")) {
    rest.remove_prefix(3);
    Point to = last;
    if (!readPoint(rest, format, to, line)) {
      raiseLineProblem(Condition::IllegalFunctionCall, line.number, "no X or Y after G85",
                       line.text);
    }
    expectLineEnd(rest, line);
    writeSlot(out, markMode, records, last, to);
    last = to;
    return;
  }
  expectLineEnd(rest, line);
  writeBlockRecords(out, records.holes, last.x.block(), last.y.block());
}

// The usual formatted hole line, X<number>Y<number> with the Y where yAt says, read without
// the general parse of its fields; false leaves the line to writeFormattedHole, and last as it
// was.
bool writeUsualHole(PdifOutput& out, const ToolRecords& records, PaddedLine line, std::size_t yAt,
                    const DrillFormat& format, Point& last) {
  if (yAt == std::string_view::npos || yAt < 2 || yAt + 1 == line.size()) {
    return false;
  }
  const PaddedLine rawX = line.piece(1, yAt - 1);
  const PaddedLine rawY = line.piece(yAt + 1);
  DecimalHole hole;
  if (readDecimalHole(rawX, rawY, format.unit, hole)) {
    setDecimalAxis(last.x, hole.x, hole.xText);
    setDecimalAxis(last.y, hole.y, hole.yText);
    writeBlockRecords(out, records.holes, hole.xText, hole.yText);
    return true;
  }
  std::string_view x = rawX;
  std::string_view y = rawY;
  ExactValue xValue = 0;
  ExactValue yValue = 0;
  if (!readCoordinate(x, format, xValue) || !x.empty() || !readCoordinate(y, format, yValue) ||
      !y.empty()) {
    return false;
  }
  setAxis(last.x, rawX, xValue, format);
  setAxis(last.y, rawY, yValue, format);
  writeBlockRecords(out, records.holes, last.x.block(), last.y.block());
  return true;
}

// The hole that a plain-rule line wrote, so that a line after it can take an axis from it.
[[gnu::noinline]] void rememberPlainHole(Point& last, std::string_view line, std::size_t yAt,
                                         const DrillFormat& format) {
  const std::string_view rawX = line.substr(1, yAt - 1);
  const std::string_view rawY = line.substr(yAt + 1);
  for (auto [axis, raw] : {std::pair{&last.x, rawX}, std::pair{&last.y, rawY}}) {
    axis->assign(plainText(raw));
    std::string_view rest = raw;
    axis->known = readCoordinate(rest, format, axis->value) && rest.empty();
  }
}

// The last plain-rule hole line, kept past the run of lines it came in.
struct PlainHole {
  std::string line;  // the line, then room, so that its coordinates copy as blocks
  std::size_t size = 0;
  std::size_t yAt = 0;
  bool pending = false;  // not yet taken into the last point
};

[[gnu::noinline]] void takePlainHole(PlainHole& plain, Point& last, const DrillFormat& format) {
  if (plain.pending) {
    rememberPlainHole(last, std::string_view(plain.line.data(), plain.size), plain.yAt, format);
    plain.pending = false;
  }
}

// A longer line is taken into the last point at once: kept as well, it would be held three times
// over when a later line takes the point (the reader's line, the kept copy, the point's texts).
constexpr std::size_t kMostKeptLine = 4096;

// line has kCoordinateBlockSize readable bytes after it, as a drill line.
[[gnu::noinline]] void keepPlainHole(PlainHole& plain, std::string_view line, std::size_t yAt,
                                     Point& last, const DrillFormat& format) {
  if (line.size() > kMostKeptLine) {
    rememberPlainHole(last, line, yAt, format);
    plain.pending = false;
    return;
  }
  plain.line.reserve(kMostKeptLine + kCoordinateBlockSize);
  plain.line.assign(line).append(kCoordinateBlockSize, '\0');
  plain.size = line.size();
  plain.yAt = yAt;
  plain.pending = true;
}

}  // namespace

void runHolePass(DrillReader& reader, PdifOutput& out, MarkMode markMode, const ToolTable& tools,
                 float startTool, const DrillFormat& format) {
  // Holes before the first tool line of this pass belong to the tool that the scan ended on.
  ToolRecords records;
  selectTool(records, rowOf(tools, startTool), startTool, markMode);
  // A file that the plain rule reads (ten-thousandths of an inch, no slots) copies its hole
  // lines' texts as they stand; the format is read only for the lines that rule cannot read.
  const bool plain = format.readsAsTenThousandths && !format.slots;
  Point last;
  PlainHole plainHole;
  std::array<MarkedLine, kHoleLinesAtOnce> holeLines;
  while (!reader.atEnd()) {
    const char first = reader.lineStart();
    if (first == 'X') {
      const std::size_t count = reader.readDrillLines('X', 'Y', holeLines);
      // The number of the first line of the run; line i is firstLine + i.
      const std::size_t firstLine = reader.lineNumber() + 1 - count;
      if (!plain) {
        for (std::size_t i = 0; i < count; ++i) {
          if (!writeUsualHole(out, records, holeLines[i].text, holeLines[i].markAt, format, last)) {
            writeFormattedHole(out, markMode, records, holeLines[i].text,
                               {holeLines[i].text, firstLine + i}, format, last);
          }
        }
        continue;
      }
      for (std::size_t i = 0; i < count; ++i) {
        if (holeLines[i].markAt != std::string_view::npos) {
          writeHole(out, records, holeLines[i].text, holeLines[i].markAt, holeLines[i].text,
                    firstLine + i);
          continue;
        }
        // An X without a Y keeps the Y of the hole before.
        if (i > 0 && holeLines[i - 1].markAt != std::string_view::npos) {
          rememberPlainHole(last, holeLines[i - 1].text, holeLines[i - 1].markAt, format);
          plainHole.pending = false;
        }
        takePlainHole(plainHole, last, format);
        writeFormattedHole(out, markMode, records, holeLines[i].text,
                           {holeLines[i].text, firstLine + i}, format, last);
      }
      if (count > 0 && holeLines[count - 1].markAt != std::string_view::npos) {
        keepPlainHole(plainHole, holeLines[count - 1].text, holeLines[count - 1].markAt, last,
                      format);
      }
    } else if (first == 'T') {
      // Unlike the scan, the tool text is not cut at "C". The scan took this line already, so
      // its tool number holds; it is checked all the same.
      const PaddedLine whole = reader.readDrillLine();
      const NumberedLine line{whole, reader.lineNumber()};
      const PaddedLine text = whole.piece(1);
      const float toolNumber = toolNumberOf(whole, line.number);
      const ToolRow& tool =
          tools[static_cast<std::size_t>(toolRowOf(toolNumber, line.number, whole))];
      records.toolLayerLine.assign("[Ly ").append(tool.layerName).append("]");
      selectTool(records, tool, toolNumber, markMode);
      writeToolAttributes(out, markMode, records, tool);
      if (text.text().starts_with('X')) {
        const std::size_t yAt = text.text().find('Y');
        if (plain && yAt != std::string_view::npos) {
          writeHole(out, records, text, yAt, whole, line.number);
          keepPlainHole(plainHole, text, yAt, last, format);
        } else {
          takePlainHole(plainHole, last, format);
          writeFormattedHole(out, markMode, records, text, line, format, last);
        }
      }
    } else if (first == 'Y' || first == 'R') {
      const PaddedLine text = reader.readDrillLine();
      const NumberedLine line{text, reader.lineNumber()};
      takePlainHole(plainHole, last, format);
      if (first == 'Y') {
        writeFormattedHole(out, markMode, records, text, line, format, last);
      } else {
        writeRepeats(out, records, line, format, last);
      }
    } else {
      reader.skipDrillLine();
    }
  }
}

}  // namespace drillpdif
