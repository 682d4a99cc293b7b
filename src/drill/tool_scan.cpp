#include "drill/tool_scan.h"

#include <array>
#include <cmath>
#include <string>

#include "drill/coordinate.h"
#include "drill/line_problem.h"
#include "drill/program_steps.h"
#include "pdif/number_text.h"
#include "pdif/output_line.h"
#include "platform/files.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

ToolTable tools;
float currentToolNumber = 0;  // carried into the hole pass, never reset between the passes
FormatClues clues;
DrillFormat format;
LinesNotRead notRead;

// What a tool line or comment gave for a row's diameter, kept until the scan knows the unit.
struct DiameterSource {
  // The diameter after "C" of the row's last defining line read in mm, and whether it could be:
  // read at once, so that the line's text, of any length, need not be kept.
  float toolLineMetricMils = 0;
  bool toolLineMetricRead = true;
  bool fromToolLine = false;
  std::size_t toolLineNumber = 0;  // that line, for the words of a diameter that cannot be held
  std::string toolLineQuoted;      // its first kQuotedLineLength bytes
  float commentMils = 0;           // from a tool comment, used where no tool line gives a diameter
  bool fromComment = false;
};
std::array<DiameterSource, kMaxToolNumber + 1> diameterSources;

// Repeat counts beyond this are no drill program; such a line is left to the hole pass.
constexpr std::size_t kMostRepeatDigits = 4;

// The Not read line fits the console's line without wrapping.
constexpr std::size_t kMostNotReadColumns = 79;

constexpr std::string_view kSizeTooLarge = "a tool size too large for any tool";

// Inches to whole mils, halves up. Evaluated in extended precision from the double value of the
// text, so that halves go the way their binary value lies: 0.0075 gives 7, 0.0125 gives 13.
// Raises Overflow, naming the line, for a size beyond single precision.
float diameterMilsFor(std::string_view diameterText, std::size_t lineNumber,
                      std::string_view line) {
  double inches = 0;
  const bool read = readTextValue(diameterText, inches);
  const Extended mils = std::floor(static_cast<Extended>(inches) * 1000 + 0.5L);
  if (!read || !fitsSingle(mils)) {
    raiseLineProblem(Condition::Overflow, lineNumber, kSizeTooLarge, line);
  }
  return toSingle(mils);
}

std::string radiusTextFor(float diameterMils) {
  const Extended diameter = diameterMils;
  const bool even = diameter == 2 * std::floor(diameter / 2);
  return trimmedNumberText(toSingle(even ? diameter / 2 : (diameter + 1) / 2));
}

// A tool line: names the tool, and with "C" defines its diameter. Returns the text that the
// hole test looks at next, the diameter text.
std::string_view scanToolLine(std::string_view line, std::size_t lineNumber, int& row) {
  const std::string_view toolText = line.substr(1);
  currentToolNumber = toolNumberOf(line, lineNumber);
  row = toolRowOf(currentToolNumber, lineNumber, line);
  ToolRow& tool = tools[static_cast<std::size_t>(row)];
  tool.defined = 1;
  const std::size_t diameterAt = toolText.find('C');
  std::string_view diameterText = toolText;
  if (diameterAt != std::string_view::npos) {
    diameterText.remove_prefix(diameterAt + 1);
    tool.diameterMils = diameterMilsFor(diameterText, lineNumber, line);
    DiameterSource& source = diameterSources[static_cast<std::size_t>(row)];
    source.toolLineMetricRead = readMetricDiameterMils(diameterText, source.toolLineMetricMils);
    source.fromToolLine = true;
    source.toolLineNumber = lineNumber;
    source.toolLineQuoted = line.substr(0, kQuotedLineLength);
    noteToolSize(clues, diameterText);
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

// A count after that many single counts at once: a single-precision count stops growing at 2^24,
// where adding 1 no longer changes it. A pattern's copies may add more than any file could count
// one by one.
void addCounts(float& count, std::size_t added) {
  constexpr float kLargestCount = 16'777'216;
  const double sum = static_cast<double>(count) + static_cast<double>(added);
  count = count <= kLargestCount && sum >= static_cast<double>(kLargestCount)
              ? kLargestCount
              : static_cast<float>(sum);
}

// What a pattern adds to its tool's counts each time it is drawn again.
struct PatternCounts {
  std::size_t holes = 0;  // every hole, slot and route, as holeCount counts them
  std::size_t slots = 0;
  std::size_t routes = 0;
};

// The counts of the drill program's marks: each hole, slot and route counts for the tool, and
// for the pattern while one is recorded.
struct MarkCounter {
  ToolRow* tool = nullptr;
  PatternCounts pattern;
  bool recording = false;

  void hole(bool slot) {
    countHole(*tool);
    tool->slotCount += slot ? 1.0f : 0.0f;
    if (recording) {
      ++pattern.holes;
      pattern.slots += slot ? 1 : 0;
    }
  }
  void route() {
    countHole(*tool);
    tool->routeCount += 1.0f;
    if (recording) {
      ++pattern.holes;
      ++pattern.routes;
    }
  }
  // A run of hole lines that the tool's count took already, slots among them.
  void holesInRun(std::size_t holes, std::size_t slots) {
    for (std::size_t i = 0; i < slots; ++i) {
      tool->slotCount += 1.0f;
    }
    if (recording) {
      pattern.holes += holes;
      pattern.slots += slots;
    }
  }
  // The pattern drawn again for the current tool: its marks count as that many single ones.
  void repeatPattern() {
    addCounts(tool->holeCount, pattern.holes);
    addCounts(tool->slotCount, pattern.slots);
    addCounts(tool->routeCount, pattern.routes);
  }
};

bool holdsSlot(std::string_view line) {
  return line.find("G85") != std::string_view::npos;
}

// R<count>: how many more holes the line adds; 0 for a count that cannot be read.
int repeatCount(std::string_view line) {
  std::size_t digits = 1;
  int count = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
    if (digits <= kMostRepeatDigits) {
      count = count * 10 + (line[digits] - '0');
    }
    ++digits;
  }
  return digits - 1 > kMostRepeatDigits ? 0 : count;
}

// ;T1 Holesize 1. = 35.000000 Tolerance = +0.000000/-0.000000 PLATED MILS Quantity = 12: a tool's
// size written only as a comment, in mils or mm.
void noteToolComment(std::string_view line, std::size_t lineNumber) {
  const std::string_view comment = line.substr(1);
  if (comment.size() < 2 || comment[0] != 'T' || comment[1] < '0' || comment[1] > '9') {
    return;
  }
  const std::size_t sizeAt = comment.find("Holesize");
  const std::size_t equalsAt = comment.find('=', sizeAt);
  if (sizeAt == std::string_view::npos || equalsAt == std::string_view::npos) {
    return;
  }
  const bool mils = comment.find(" MILS") != std::string_view::npos;
  const bool mm = comment.find(" MM") != std::string_view::npos;
  if (mils == mm) {
    return;  // no unit, or both: not a size that can be read
  }
  double toolNumber = 0;
  if (!readTextValue(comment.substr(1), toolNumber) || !fitsSingle(toolNumber) ||
      !fitsIndex(static_cast<float>(toolNumber))) {
    raiseLineProblem(Condition::Overflow, lineNumber, "a tool number too large for any tool", line);
  }
  const int row = roundToIndex(static_cast<float>(toolNumber));
  if (row < 0 || row > kMaxToolNumber) {
    return;
  }
  const std::string_view sizeText = comment.substr(equalsAt + 1);
  DiameterSource& source = diameterSources[static_cast<std::size_t>(row)];
  if (!(mils ? readMilsDiameterMils(sizeText, source.commentMils)
             : readMetricDiameterMils(sizeText, source.commentMils))) {
    raiseLineProblem(Condition::Overflow, lineNumber, kSizeTooLarge, line);
  }
  source.fromComment = true;
}

// Once the unit is known: metric tool lines give mm, and rows that no tool line gave a diameter
// take their comment's.
void settleDiameters() {
  for (std::size_t row = 0; row <= kMaxToolNumber; ++row) {
    ToolRow& tool = tools[row];
    const DiameterSource& source = diameterSources[row];
    if (source.fromToolLine && format.unit == DrillUnit::Metric) {
      if (!source.toolLineMetricRead) {
        raiseLineProblem(Condition::Overflow, source.toolLineNumber, kSizeTooLarge,
                         source.toolLineQuoted);
      }
      tool.diameterMils = source.toolLineMetricMils;
    } else if (!source.fromToolLine && source.fromComment && tool.defined == 1) {
      tool.diameterMils = source.commentMils;
    } else {
      continue;
    }
    tool.radiusText = radiusTextFor(tool.diameterMils);
  }
}

// The side file's longest text; a parameter file is a few hundred bytes, and anything far beyond
// that is not one.
constexpr std::size_t kLongestSideFile = 64 * 1024;

// The format that a side file beside the drill file gives; nothing when there is none or it
// cannot be read, which is no failure of the run.
std::optional<OutsideFormat> formatBesideFile(std::string_view inputFileName) {
  const std::optional<std::string> text = platform::readFileIfReadable(
      platform::nameBeside(inputFileName, kSideFileName), kLongestSideFile);
  if (!text) {
    return std::nullopt;
  }
  return sideFileFormat(*text);
}

// The quick run of hole lines: each line's numbers, and the slots among them (a line passed over
// repeats the shape of the one before and holds no G).
struct HoleLines {
  FormatClues* clues = nullptr;
  std::size_t slots = 0;
};

void noteHoleLine(void* context, PaddedLine line) {
  HoleLines& lines = *static_cast<HoleLines*>(context);
  const bool slotsBefore = lines.clues->numbers.anySlot;
  noteHoleNumbers(*lines.clues, line);
  // The clues note the first slot; only after it is each line looked at for one.
  if (lines.clues->numbers.anySlot && (!slotsBefore || holdsSlot(line))) {
    ++lines.slots;
  }
}

// G00 to G03, G93, M02 and M15 to M17: lines whose X and Y are points in the file's format.
bool holdsProgramPoint(std::string_view line) {
  if (line.size() < 3 || (line[0] != 'G' && line[0] != 'M')) {
    return false;
  }
  const std::string_view code = line.substr(0, 3);
  return (code >= "G00" && code <= "G03") || code == "G93" || code == "M02" ||
         (code >= "M15" && code <= "M17");
}

void noteNotRead(std::string_view line, std::size_t lineNumber) {
  if (notRead.count++ == 0) {
    notRead.firstLineNumber = lineNumber;
    notRead.firstLine = line;
  }
}

// A line of the drill program that is not a tool line or a comment: what it counts, and what its
// numbers show of the format.
void scanProgramLine(ProgramSteps& steps, MarkCounter& counter, std::string_view line,
                     std::size_t lineNumber) {
  // The numbers of hole, repeat and slot lines show the format, and so do the points of routes,
  // origins and pattern copies; the other lines may state it.
  if (line.starts_with('X') || line.starts_with('Y') || line.starts_with('R')) {
    noteHoleNumbers(clues, line);
  } else {
    noteFormatLine(clues, line);
    if (holdsProgramPoint(line)) {
      noteHoleNumbers(clues, line);
    }
  }
  const ProgramStep step = steps.take(line);
  counter.recording = steps.recording();
  switch (step.step) {
    case Step::Hole:
      counter.hole(holdsSlot(line));
      return;
    case Step::Repeat:
      // Each repeated hole counts on its own, as a hole line's does.
      for (int holes = repeatCount(line); holes > 0; --holes) {
        counter.hole(false);
      }
      return;
    case Step::Straight:
    case Step::Arc:
      if (step.beginsRoute) {
        counter.route();
      }
      return;
    case Step::NotRead:
    case Step::NotReadMove:
      noteNotRead(line, lineNumber);
      return;
    case Step::PatternBegin:
    case Step::PatternForget:
      counter.pattern = PatternCounts{};
      return;
    case Step::PatternRepeat:
      counter.repeatPattern();
      return;
    case Step::Nothing:
    case Step::Move:
    case Step::Origin:
    case Step::PatternEnd:
      return;
  }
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
  clues = FormatClues{};
  format = DrillFormat{};
  notRead = LinesNotRead{};
  diameterSources.fill(DiameterSource{});
}

void runToolScan(std::string_view inputFileName, const std::optional<OutsideFormat>& givenFormat) {
  printItem(">>Reading .DRL file to find tool sizes<<", ItemEnd::LineEnd);
  std::optional<OutsideFormat> outside = givenFormat;
  if (!outside) {
    outside = formatBesideFile(inputFileName);
  }
  const platform::FileHandle file = platform::openForReading(inputFileName);
  DrillReader reader = drillReaderForFile(file);
  scanToolLines(reader, outside);
  platform::closeFile(file);
}

void scanToolLines(DrillReader& reader, const std::optional<OutsideFormat>& outside) {
  // The scan starts at row 0 and leaves currentTool on a row it checked.
  int row = roundToIndex(currentToolNumber);
  // Counting needs no number read: the steps are told from the lines' letters.
  ProgramSteps steps(false);
  MarkCounter counter;
  counter.tool = &tools[static_cast<std::size_t>(row)];
  HoleLines holeLines{&clues, 0};
  while (!reader.atEnd()) {
    const char first = reader.lineStart();
    if (first == 'X' && !steps.toolDown()) {
      // Each hole counts on its own, as the stored count would; a line that repeats the shape of
      // the one before it shows nothing new about the format.
      holeLines.slots = 0;
      const std::size_t count = reader.takeDrillLines('X', noteHoleLine, &holeLines);
      ToolRow& tool = *counter.tool;
      for (std::size_t i = 0; i < count; ++i) {
        countHole(tool);
      }
      counter.holesInRun(count, holeLines.slots);
      continue;
    }
    const std::string_view line = reader.readDrillLine().text();
    if (first == 'T') {
      const std::string_view text = scanToolLine(line, reader.lineNumber(), row);
      counter.tool = &tools[static_cast<std::size_t>(row)];
      steps.changeTool();
      if (text.starts_with('X')) {
        counter.hole(holdsSlot(text));  // the diameter text begins with X
        noteHoleNumbers(clues, text);
      }
    } else if (first == ';') {
      noteFormatLine(clues, line);
      noteToolComment(line, reader.lineNumber());
    } else {
      scanProgramLine(steps, counter, line, reader.lineNumber());
    }
  }
  format = formatFromClues(clues, outside);
  format.program = steps.programSeen() || format.incremental;
  settleDiameters();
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
  // A format other than ten-thousandths of an inch is shown, so that a wrong guess is seen.
  const std::string coordinates = coordinatesLine(format);
  if (!coordinates.empty()) {
    printItem(coordinates, ItemEnd::LineEnd);
  }
  const std::string notReadText = notReadLine(notRead);
  if (!notReadText.empty()) {
    printItem(notReadText, ItemEnd::LineEnd);
  }
}

std::string notReadLine(const LinesNotRead& lines) {
  if (lines.count == 0) {
    return {};
  }
  char number[24];
  const std::string first(number,
                          wholeNumberText(static_cast<long long>(lines.firstLineNumber), number));
  std::string text;
  if (lines.count == 1) {
    text = "Not read: 1 line, line " + first + ": ";
  } else {
    const std::string count(number, wholeNumberText(static_cast<long long>(lines.count), number));
    text = "Not read: " + count + " lines, the first line " + first + ": ";
  }
  // Bytes that are no printable character would move the cursor or show as more than one
  // column; the line is shown as a drill file's text would be.
  for (const char c : lines.firstLine) {
    text += c >= ' ' && c <= '~' ? c : '?';
  }
  if (text.size() > kMostNotReadColumns) {
    text.resize(kMostNotReadColumns);
  }
  return text;
}

const LinesNotRead& linesNotRead() {
  return notRead;
}

const ToolTable& toolTable() {
  return tools;
}

float currentTool() {
  return currentToolNumber;
}

const DrillFormat& drillFormat() {
  return format;
}

}  // namespace drillpdif
