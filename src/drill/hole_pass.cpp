#include "drill/hole_pass.h"

#include <array>
#include <cstring>
#include <string>

#include "drill/coordinate.h"
#include "drill/decimal_hole.h"
#include "drill/drill_program.h"
#include "drill/hole_records.h"
#include "drill/line_problem.h"
#include "pdif/number_text.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

static_assert(kDrillLinePadding >= kCoordinateBlockSize,
              "a coordinate in a drill line is copied as one block");

// Hole lines are read in runs, which spares a call per line.
constexpr std::size_t kHoleLinesAtOnce = 64;

const ToolRow& rowOf(const ToolTable& tools, float toolNumber) {
  const int row = roundToIndex(toolNumber);
  if (row < 0 || row > kMaxToolNumber) {
    raiseFailure(Condition::SubscriptOutOfRange);
  }
  return tools[static_cast<std::size_t>(row)];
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
// first or with nothing after it raises IllegalFunctionCall, naming wholeLine (the "T" of a tool
// line included). Inlined into the pass's loop, where a call per hole would cost as much as the
// hole's copies.
[[gnu::always_inline]] inline void writeHole(PdifOutput& out, const ToolRecords& records,
                                             PaddedLine line, std::size_t yAt,
                                             std::string_view wholeLine, std::size_t lineNumber) {
  const CoordinateBlock x = coordinateBlock(line.piece(1, yAt - 1), 'X', wholeLine, lineNumber);
  const CoordinateBlock y = coordinateBlock(line.piece(yAt + 1), 'Y', wholeLine, lineNumber);
  writeBlockRecords(out, records.holes, x, y);
}

// The axis of the usual decimal number: its text is always the whole mils, for the plain rule's
// text of a number with digits after its point keeps the point and so never reads as a number.
void setDecimalAxis(Axis& axis, ExactValue value, CoordinateWord text) {
  axis.value = value;
  axis.known = true;
  std::memcpy(axis.shortText.data(), &text.bytes, sizeof text.bytes);
  axis.size = text.size;
}

// The usual formatted hole line, X<number>Y<number> with the Y where yAt says, read without
// the general parse of its fields; false leaves the line to the drill program, and last as it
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
  writeHoleAt(out, records, last);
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

// What both paths share: the records of the current tool, the drill program that takes the
// lines their quick ways do not, and the file's format.
struct Pass {
  DrillReader& reader;
  PdifOutput& out;
  MarkMode markMode;
  const ToolTable& tools;
  const DrillFormat& format;
  ToolRecords records;
  DrillProgram program;

  Pass(DrillReader& reader, PdifOutput& out, MarkMode markMode, const ToolTable& tools,
       const DrillFormat& format)
      : reader(reader),
        out(out),
        markMode(markMode),
        tools(tools),
        format(format),
        program(out, markMode, records, format) {}

  // A tool line: the tool's records and attribute lines, and the tool goes up. Returns the line
  // after its "T", which the scan did not cut at "C".
  PaddedLine takeToolLine(PaddedLine whole, std::size_t lineNumber) {
    // The scan took this line already, so its tool number holds; it is checked all the same.
    const float toolNumber = toolNumberOf(whole, lineNumber);
    const ToolRow& tool = tools[static_cast<std::size_t>(toolRowOf(toolNumber, lineNumber, whole))];
    records.toolLayerLine.assign("[Ly ").append(tool.layerName).append("]");
    selectToolRecords(records, tool, toolNumber, markMode);
    writeToolAttributes(out, markMode, records, tool);
    program.changeTool();
    return whole.piece(1);
  }
};

// A file that the plain rule reads (ten-thousandths of an inch, no slots, no drill program)
// copies its hole lines' texts as they stand; the program reads only the lines that rule cannot.
void runPlainPath(Pass& pass) {
  DrillReader& reader = pass.reader;
  PdifOutput& out = pass.out;
  const ToolRecords& records = pass.records;
  Point& last = pass.program.position();
  PlainHole plainHole;
  std::array<MarkedLine, kHoleLinesAtOnce> holeLines;
  while (!reader.atEnd()) {
    const char first = reader.lineStart();
    if (first == 'X') {
      const std::size_t count = reader.readDrillLines('X', 'Y', holeLines);
      // The number of the first line of the run; line i is firstLine + i.
      const std::size_t firstLine = reader.lineNumber() + 1 - count;
      for (std::size_t i = 0; i < count; ++i) {
        const MarkedLine& line = holeLines[i];
        if (line.markAt != std::string_view::npos) {
          writeHole(out, records, line.text, line.markAt, line.text, firstLine + i);
          continue;
        }
        // An X without a Y keeps the Y of the hole before.
        if (i > 0 && holeLines[i - 1].markAt != std::string_view::npos) {
          rememberPlainHole(last, holeLines[i - 1].text, holeLines[i - 1].markAt, pass.format);
          plainHole.pending = false;
        }
        takePlainHole(plainHole, last, pass.format);
        pass.program.takeLine(line.text, firstLine + i);
      }
      if (count > 0 && holeLines[count - 1].markAt != std::string_view::npos) {
        keepPlainHole(plainHole, holeLines[count - 1].text, holeLines[count - 1].markAt, last,
                      pass.format);
      }
    } else if (first == 'T') {
      const PaddedLine whole = reader.readDrillLine();
      const std::size_t lineNumber = reader.lineNumber();
      const PaddedLine text = pass.takeToolLine(whole, lineNumber);
      if (text.text().starts_with('X')) {
        const std::size_t yAt = text.text().find('Y');
        if (yAt != std::string_view::npos) {
          writeHole(out, records, text, yAt, whole, lineNumber);
          keepPlainHole(plainHole, text, yAt, last, pass.format);
        } else {
          takePlainHole(plainHole, last, pass.format);
          pass.program.takeLine(text, lineNumber, whole);
        }
      }
    } else if (first == 'Y' || first == 'R') {
      const PaddedLine line = reader.readDrillLine();
      takePlainHole(plainHole, last, pass.format);
      pass.program.takeLine(line, reader.lineNumber());
    } else {
      reader.skipDrillLine();
    }
  }
}

// Every other file: the usual hole line is read on the spot while the program drills plainly,
// every other line by the program.
void runFormattedPath(Pass& pass) {
  DrillReader& reader = pass.reader;
  DrillProgram& program = pass.program;
  PdifOutput& out = pass.out;
  const ToolRecords& records = pass.records;
  const DrillFormat& format = pass.format;
  Point& last = program.position();
  std::array<MarkedLine, kHoleLinesAtOnce> holeLines;
  while (!reader.atEnd()) {
    const char first = reader.lineStart();
    if (first == 'X') {
      const std::size_t count = reader.readDrillLines('X', 'Y', holeLines);
      const std::size_t firstLine = reader.lineNumber() + 1 - count;
      // Only a line that the program takes can change how the next one may be read.
      bool asWritten = program.readsHolesAsWritten();
      for (std::size_t i = 0; i < count; ++i) {
        const MarkedLine& line = holeLines[i];
        if (!asWritten || !writeUsualHole(out, records, line.text, line.markAt, format, last)) {
          program.takeLine(line.text, firstLine + i);
          asWritten = program.readsHolesAsWritten();
        }
      }
    } else if (first == 'T') {
      const PaddedLine whole = reader.readDrillLine();
      const PaddedLine text = pass.takeToolLine(whole, reader.lineNumber());
      if (text.text().starts_with('X')) {
        program.takeLine(text, reader.lineNumber(), whole);
      }
    } else {
      const PaddedLine line = reader.readDrillLine();
      program.takeLine(line, reader.lineNumber());
    }
  }
}

}  // namespace

void runHolePass(DrillReader& reader, PdifOutput& out, MarkMode markMode, const ToolTable& tools,
                 float startTool, const DrillFormat& format) {
  Pass pass(reader, out, markMode, tools, format);
  // Holes before the first tool line of this pass belong to the tool that the scan ended on.
  selectToolRecords(pass.records, rowOf(tools, startTool), startTool, markMode);
  if (format.readsAsTenThousandths && !format.slots && !format.program) {
    runPlainPath(pass);
  } else {
    runFormattedPath(pass);
  }
}

}  // namespace drillpdif
