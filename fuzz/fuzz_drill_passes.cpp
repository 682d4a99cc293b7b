// Fuzzed drill bytes with fuzzed options through the whole conversion in memory: the lines that
// the drill line reader gives, the tool scan and its summary, the document head, the hole pass, the
// drill table and the tail. A run failure is an expected outcome; what the harness checks besides
// "no crash" is worked out from the bytes by plain code of its own.
//
// Files that the plain rule reads are checked record by record against that rule; in the others
// every coordinate that the format reader takes is checked against its digits.
//
// Input: an optional options line "@<mode> <origin x> <origin y> <scale> <repeat>" ended by a
// line feed within the first 64 bytes, then the drill bytes, taken repeat times over (up to
// 64 KiB: the hole records of short lines then pass the output buffer's end). Without it the
// options are B, 0, 0, 1 and 1.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "drill/coordinate.h"
#include "drill/decimal_hole.h"
#include "drill/drill_format.h"
#include "drill/drill_line.h"
#include "drill/hole_pass.h"
#include "drill/tool_scan.h"
#include "pdif/document_skeleton.h"
#include "pdif/drill_table.h"
#include "pdif/number_text.h"
#include "pdif/output_line.h"
#include "platform/hooks.h"
#include "platform/run_failure.h"

namespace drillpdif::fuzz {
namespace {

constexpr std::size_t kOptionsLineLimit = 64;
constexpr char kControlZ = 26;  // ends the drill file
// Lines per tool of the drill table besides the fixed ones: a ruling line and five texts.
constexpr int kTableLinesPerTool = 6;
// Nine header lines, four column separators and the border.
constexpr int kTableFixedLines = 14;

struct FuzzOptions {
  MarkMode markMode = MarkMode::Both;
  DrillTablePlacement placement;
  std::size_t repeat = 1;  // the drill bytes this many times over, for outputs beyond one buffer
};

// The most holes whose records are written to memory and compared.
constexpr float kMostHolesWritten = 200'000;

// Repeated drill bytes stop at this size.
constexpr std::size_t kRepeatedDrillLimit = std::size_t{1} << 16;

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "fuzz_drill_passes: %s\n", what.c_str());
  std::abort();
}

// As the dialog leaves them: an origin floored to a whole single-precision value, a scale
// strictly between 0.009 and 4.01. Out of range or unreadable fields keep their defaults.
std::string_view readOptions(std::string_view input, FuzzOptions& options) {
  if (!input.starts_with('@')) {
    return input;
  }
  const std::size_t end = input.substr(0, kOptionsLineLimit).find('\n');
  if (end == std::string_view::npos) {
    return input;
  }
  const std::string line(input.substr(1, end - 1));
  switch (line.empty() ? 'B' : line[0]) {
    case 'H':
      options.markMode = MarkMode::Holes;
      break;
    case 'T':
      options.markMode = MarkMode::Tools;
      break;
    default:
      options.markMode = MarkMode::Both;
      break;
  }
  const char* at = line.c_str() + (line.empty() ? 0 : 1);
  char* next = nullptr;
  const auto field = [&](double fallback) {
    const double value = std::strtod(at, &next);
    const bool read = next != at;
    at = next;
    return read && std::isfinite(value) ? value : fallback;
  };
  const auto origin = [](double value) {
    const double whole = std::floor(value);
    return std::fabs(whole) <= 3e38 ? static_cast<float>(whole) : 0.0f;
  };
  options.placement.originX = origin(field(0));
  options.placement.originY = origin(field(0));
  const double scale = field(1);
  options.placement.scale = scale > 0.009 && scale < 4.01 ? static_cast<float>(scale) : 1.0f;
  const double repeat = field(1);
  options.repeat = repeat >= 1 && repeat <= 1e6 ? static_cast<std::size_t>(repeat) : 1;
  return input.substr(end + 1);
}

// The lines of the drill bytes by the line rules, read whole: NUL bytes dropped, byte 26 ends
// the file, and CR, LF or CR LF each end a line.
std::vector<std::string> referenceLines(std::string_view bytes) {
  std::string kept;
  for (const char c : bytes) {
    if (c == kControlZ) {
      break;
    }
    if (c != '\0') {
      kept += c;
    }
  }
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const char c = kept[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n') {
        ++i;
      }
    } else {
      line += c;
      open = true;
    }
  }
  if (open) {
    lines.push_back(line);
  }
  return lines;
}

volatile unsigned paddingSink = 0;

// Lines are handed out with kDrillLinePadding readable bytes behind them; the address sanitizer
// reports a read beyond the block or the gathered line.
void touchPadding(std::string_view line) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < kDrillLinePadding; ++i) {
    sum += static_cast<unsigned char>(line.data()[line.size() + i]);
  }
  paddingSink = sum;
}

// Reads the drill bytes with each of the ways the passes use, chosen line by line: the first
// byte alone, skipping, reading, and reading with the place of a mark byte. Every line must be
// the reference line, and the mark where the line holds it first.
void checkLines(std::string_view drill, const std::vector<std::string>& expected,
                std::size_t blockSize) {
  DrillReader reader = drillReaderForText(drill, blockSize);
  const char mark = drill.empty() ? 'Y' : drill[drill.size() / 2];
  const auto lineFault = [&](std::size_t number, const std::string& what) {
    fault("line " + std::to_string(number + 1) + " with blocks of " + std::to_string(blockSize) +
          ": " + what);
  };
  std::size_t count = 0;
  for (; !reader.atEnd(); ++count) {
    if (count >= expected.size()) {
      lineFault(count, "beyond the last line");
    }
    const std::string& line = expected[count];
    const char start = reader.lineStart();
    if (line.empty() ? (start != '\r' && start != '\n') : start != line[0]) {
      lineFault(count, "begins with byte " + std::to_string(start));
    }
    std::string_view text;
    switch ((count + drill.size()) % 3) {
      case 0:
        reader.skipDrillLine();
        continue;
      case 1:
        text = reader.readDrillLine();
        break;
      default: {
        std::size_t markAt = 0;
        text = reader.readDrillLine(mark, markAt);
        if (markAt != line.find(mark)) {
          lineFault(count, "mark " + std::to_string(mark) + " at " + std::to_string(markAt));
        }
      }
    }
    if (text != line) {
      lineFault(count, "reads \"" + std::string(text) + "\"");
    }
    touchPadding(text);
  }
  if (count != expected.size()) {
    fault("read " + std::to_string(count) + " lines, expected " + std::to_string(expected.size()));
  }
}

// Holes that the scan counts: lines that begin with X or Y, tool lines whose diameter text begins
// with X, and the count of a repeat line R<count> of up to four digits.
int scanHoleCount(const std::vector<std::string>& lines) {
  int holes = 0;
  for (const std::string& line : lines) {
    std::string_view text = line;
    if (text.starts_with('R')) {
      const std::size_t digits = text.find_first_not_of("0123456789", 1);
      const std::size_t end = digits == std::string_view::npos ? text.size() : digits;
      if (end - 1 <= 4) {
        holes += end == 1 ? 0 : std::atoi(std::string(text.substr(1, end - 1)).c_str());
      }
      continue;
    }
    holes += text.starts_with('Y') ? 1 : 0;
    if (text.starts_with('T')) {
      text.remove_prefix(1);
      const std::size_t c = text.find('C');
      if (c != std::string_view::npos) {
        text.remove_prefix(c + 1);
      }
    }
    holes += text.starts_with('X') ? 1 : 0;
  }
  return holes;
}

// True when the plain rule reads every hole line of a file that it reads: none begins with Y or
// R, and every X line has a Y with text on both sides. Such a file's records are the plain
// rule's, byte for byte.
bool onlyPlainHoleLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    std::string_view text = line;
    if (text.starts_with('Y') || text.starts_with('R')) {
      return false;
    }
    if (text.starts_with('T')) {
      text.remove_prefix(1);
    }
    if (text.starts_with('X') && text.find('Y') == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// Every number after an X or Y of the hole lines, read by the format that the scan found, gives
// whole mils m cut toward zero: m <= |value| in mils < m + 1, checked by multiplying back with
// the number's own digits, placed by the format here, rather than by the reader's division.
void checkCoordinates(const std::vector<std::string>& lines, const DrillFormat& format) {
  for (const std::string& line : lines) {
    if (line.empty() || (line[0] != 'X' && line[0] != 'Y' && line[0] != 'R')) {
      continue;
    }
    for (std::size_t at = 0; at < line.size(); ++at) {
      if (line[at] != 'X' && line[at] != 'Y') {
        continue;
      }
      std::string_view text = std::string_view(line).substr(at + 1);
      const std::string_view before = text;
      ExactValue value = 0;
      if (!readCoordinate(text, format, value)) {
        continue;
      }
      std::string_view number = before.substr(0, before.size() - text.size());
      const bool negative = number.starts_with('-');
      if (number.starts_with('-') || number.starts_with('+')) {
        number.remove_prefix(1);
      }
      // The digits as one whole number and how many of them are decimals.
      std::string digits;
      long decimals = 0;
      const std::size_t point = number.find('.');
      if (point != std::string_view::npos) {
        digits = std::string(number.substr(0, point)) + std::string(number.substr(point + 1));
        decimals = static_cast<long>(number.size() - point - 1);
      } else if (format.zeros == ZeroMode::LeadingKept) {
        digits = std::string(number);
        decimals = static_cast<long>(number.size()) - format.integerDigits;
      } else {
        digits = std::string(number);
        decimals = format.decimalDigits;
      }
      digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
      if (decimals > 12) {  // the reader cuts past twelve decimals
        const auto cut = static_cast<std::size_t>(decimals - 12);
        digits = digits.size() > cut ? digits.substr(0, digits.size() - cut) : "";
        decimals = 12;
      }
      ExactValue whole = 0;
      for (const char digit : digits) {
        whole = whole * 10 + (digit - '0');
      }
      for (; decimals < 0; ++decimals) {
        whole *= 10;
      }
      ExactValue scale = 1;
      for (long i = 0; i < decimals; ++i) {
        scale *= 10;
      }
      const long long mils = milsOf(value, format.unit);
      const ExactValue magnitude = mils < 0 ? -ExactValue{mils} : ExactValue{mils};
      if (mils != 0 && (mils < 0) != negative) {
        fault("coordinate " + std::string(before.substr(0, before.size() - text.size())) +
              " gives mils of the wrong sign");
      }
      // inch: mils / 1000 inch; mm: mils * 0.0254 mm = mils * 254 / 10000.
      const ExactValue perMil = format.unit == DrillUnit::Metric ? 254 : 10;
      const ExactValue scaled = whole * 10000;
      if (magnitude * perMil * scale > scaled || scaled >= (magnitude + 1) * perMil * scale) {
        fault("coordinate " + std::string(before.substr(0, before.size() - text.size())) +
              " gives " + std::to_string(mils) + " mils");
      }
    }
  }
}

// The tool scan passes over a hole line at once where it would show nothing new: from clues that
// have seen a point, with or without numbers before, every hole line gives the shapes that the
// full look at its bytes gives.
void checkQuickLook(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (!line.starts_with('X') && !line.starts_with('Y') && !line.starts_with('R')) {
      continue;
    }
    for (const bool numbersBefore : {false, true}) {
      FormatClues full;
      full.numbers.anyPoint = true;
      if (numbersBefore) {
        full.numbers.anyWithoutPoint = true;
        full.numbers.length = 6;
        full.numbers.zeroLedLength = 6;
      }
      FormatClues quick = full;
      noteHoleNumbers(full, std::string_view(line));
      DrillReader reader = drillReaderForText(line);
      noteHoleNumbers(quick, reader.readDrillLine());
      const NumberShapes& a = full.numbers;
      const NumberShapes& b = quick.numbers;
      if (a.anyPoint != b.anyPoint || a.anyWithoutPoint != b.anyWithoutPoint ||
          a.length != b.length || a.zeroLedLength != b.zeroLedLength || a.anySlot != b.anySlot) {
        fault("the quick look at " + line + " misses what the full look sees");
      }
    }
  }
}

// The usual decimal hole, X<number>Y<number>, which the hole pass reads both numbers at once:
// where that reader takes the two numbers, each gives the general reader's exact value and the
// whole mils of milsOf as plain text, in both units.
void checkDecimalHoles(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::size_t yAt = line.find('Y');
    if (!line.starts_with('X') || yAt == std::string::npos) {
      continue;
    }
    DrillReader reader = drillReaderForText(line);
    const PaddedLine padded = reader.readDrillLine();
    for (const DrillUnit unit : {DrillUnit::Inch, DrillUnit::Metric}) {
      DecimalHole hole;
      if (!readDecimalHole(padded.piece(1, yAt - 1), padded.piece(yAt + 1), unit, hole)) {
        continue;
      }
      for (const auto& [text, value, word] :
           {std::tuple{line.substr(1, yAt - 1), hole.x, hole.xText},
            std::tuple{line.substr(yAt + 1), hole.y, hole.yText}}) {
        std::string_view rest = text;
        ExactValue expected = 0;
        DrillFormat format;
        format.unit = unit;
        char digits[sizeof word.bytes];
        std::memcpy(digits, &word.bytes, sizeof digits);
        if (!readCoordinate(rest, format, expected) || !rest.empty() || value != expected ||
            std::string(digits, word.size) != std::to_string(milsOf(expected, unit))) {
          fault("the decimal hole reader reads " + text + " otherwise");
        }
      }
    }
  }
}

// A coordinate text of a hole line: less its last character, then without leading zeros, "0"
// when nothing or a lone sign is left.
std::string coordinate(std::string_view text) {
  text.remove_suffix(1);
  const std::size_t first = text.find_first_not_of('0');
  const std::string kept = first == std::string_view::npos ? "" : std::string(text.substr(first));
  return kept.empty() || kept == "-" || kept == "+" ? "0" : kept;  // a lone sign is no number
}

// The lines that the hole pass writes, worked out line by line from the reference lines and the
// tool table that the scan left, and whether a hole line without a usable Y ends the pass.
struct HolePassLines {
  std::vector<std::string> lines;
  bool fails = false;
};

HolePassLines holePassLines(const std::vector<std::string>& lines, MarkMode markMode,
                            const ToolTable& tools, float tool) {
  HolePassLines pass;
  std::string toolLayerLine;  // empty until the pass meets a tool line
  for (const std::string& line : lines) {
    std::string_view text = line;
    if (text.starts_with('T')) {
      text.remove_prefix(1);
      tool = toSingle(static_cast<Extended>(textValue(text)));
      const ToolRow& row = tools[static_cast<std::size_t>(roundToIndex(tool))];
      toolLayerLine = "[Ly " + row.layerName + "]";
      pass.lines.push_back(drawsHoles(markMode) ? toolLayerLine : "[Ly \"XCTTAB\"]");
      pass.lines.push_back("[Ls \"SOLID\"][Wd 0]");
      const float size = row.diameterMils >= 50 ? row.diameterMils : 50;
      pass.lines.push_back("[Ts " + trimmedNumberText(size) + "][Tj \"CC\"][Tr 0][Tm \"N\"]");
    }
    if (!text.starts_with('X')) {
      continue;
    }
    const std::string_view afterX = text.substr(1);
    const std::size_t y = afterX.find('Y');
    if (y == std::string_view::npos || y == 0 || y + 1 == afterX.size()) {
      pass.fails = true;
      return pass;
    }
    const std::string at = coordinate(afterX.substr(0, y)) + " " + coordinate(afterX.substr(y + 1));
    const ToolRow& row = tools[static_cast<std::size_t>(roundToIndex(tool))];
    if (drawsHoles(markMode)) {
      pass.lines.push_back("{C " + at + " " + row.radiusText + "}");
    }
    if (drawsLabels(markMode)) {
      pass.lines.push_back("[Ly \"XCTTAB\"]");
      pass.lines.push_back("{T \"" + trimmedNumberText(tool) + "\" " + at + "}");
    }
    if (drawsHoles(markMode)) {
      pass.lines.push_back(toolLayerLine);
    }
  }
  return pass;
}

// The lines of the output, after checking that every line ends in CR LF and that no other CR,
// LF, NUL or 26 stands in it.
std::vector<std::string_view> outputLines(const std::string& output) {
  std::vector<std::string_view> lines;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < output.size(); ++i) {
    const char c = output[i];
    if (c == '\r') {
      if (i + 1 == output.size() || output[i + 1] != '\n') {
        fault("carriage return without line feed in line " + std::to_string(lines.size() + 1));
      }
      lines.push_back(std::string_view(output).substr(lineStart, i - lineStart));
      lineStart = i + 2;
      ++i;
    } else if (c == '\n' || c == '\0' || c == kControlZ) {
      fault("stray control byte " + std::to_string(c) + " in line " +
            std::to_string(lines.size() + 1));
    }
  }
  if (lineStart != output.size()) {
    fault("last line without CR LF");
  }
  return lines;
}

// The document in its parts: the head up to the "{ANNOTATE" line, the hole records, and from
// the drill table's layer line on the table and the tail.
struct DocumentParts {
  std::vector<std::string_view> head;
  std::vector<std::string_view> holes;
  std::vector<std::string_view> tableAndTail;
};

DocumentParts documentParts(const std::vector<std::string_view>& lines) {
  const auto annotate = std::find(lines.begin(), lines.end(), "{ANNOTATE");
  if (annotate == lines.end()) {
    fault("no {ANNOTATE line");
  }
  // No hole record is this line: tool layers are named XCL and a number.
  const auto table = std::find(annotate, lines.end(), "[Ly \"DRLTAB\"]");
  return {{lines.begin(), annotate + 1}, {annotate + 1, table}, {table, lines.end()}};
}

int linesStartingWith(const std::vector<std::string_view>& lines, std::string_view start) {
  return static_cast<int>(std::count_if(
      lines.begin(), lines.end(), [&](std::string_view line) { return line.starts_with(start); }));
}

void expectCount(int actual, int expected, std::string_view what) {
  if (actual != expected) {
    fault(std::string(what) + ": " + std::to_string(actual) + ", expected " +
          std::to_string(expected));
  }
}

void expectCondition(const RunFailure& failure, std::initializer_list<Condition> allowed,
                     std::string_view phase) {
  for (const Condition condition : allowed) {
    if (failure.condition == condition) {
      return;
    }
  }
  fault(std::string(phase) + " raised condition " +
        std::to_string(static_cast<int>(failure.condition)) + " at line " +
        std::to_string(failure.where.line()));
}

int definedTools(const ToolTable& tools) {
  int defined = 0;
  for (int tool = 1; tool <= kMaxToolNumber; ++tool) {
    defined += tools[static_cast<std::size_t>(tool)].defined == 1 ? 1 : 0;
  }
  return defined;
}

float totalHoles(const ToolTable& tools) {
  float holes = 0;
  for (const ToolRow& row : tools) {
    holes += row.holeCount;
  }
  return holes;
}

std::string transcript;

// Where the writing of the document ended.
enum class DocumentEnd { Complete, HolePassFailed, TableFailed };

// The whole document written to memory; a run failure ends it, and may only be the failure
// that the bytes or the options call for.
DocumentEnd writeDocument(std::string_view drill, const FuzzOptions& options,
                          std::string& document) {
  const ToolTable& tools = toolTable();
  PdifOutput out;
  attachPdifMemory(out, document);
  writeDocumentHead(out, "FUZZ.PDF", options.markMode, tools);
  DocumentEnd end = DocumentEnd::Complete;
  try {
    DrillReader reader = drillReaderForText(drill);
    runHolePass(reader, out, options.markMode, tools, currentTool(), drillFormat());
    end = DocumentEnd::TableFailed;
    writeDrillTable(out, options.placement, tools);
    end = DocumentEnd::Complete;
    writeDocumentTail(out);
    return end;
  } catch (const RunFailure& failure) {
    if (end == DocumentEnd::TableFailed) {
      // Only an origin near the end of single precision's range overflows the table.
      expectCondition(failure, {Condition::Overflow}, "drill table");
    } else {
      expectCondition(failure, {Condition::IllegalFunctionCall}, "hole pass");
      end = DocumentEnd::HolePassFailed;
    }
  }
  closePdifOutput(out);  // what was written before the failure stays
  return end;
}

// An arc of a huge radius is drawn with up to 65536 pieces: a file of more lines that may cut
// arcs than this is left at the scan, as one of too many holes is.
constexpr int kMostArcLinesWritten = 16;

int arcLines(const std::vector<std::string>& lines) {
  int arcs = 0;
  for (const std::string& line : lines) {
    arcs += line.find_first_of("AIJ") != std::string::npos ? 1 : 0;
  }
  return arcs;
}

float totalOf(const ToolTable& tools, float ToolRow::*count) {
  float total = 0;
  for (const ToolRow& row : tools) {
    total += row.*count;
  }
  return total;
}

// Both passes agree on what a drill program draws: every hole, slot and route the scan counted
// carries one label, and every slot and route a line of the tool's width; a hole or the first
// piece of a route comes with its label and nothing is labelled twice. Tool lines whose text
// after "T" or after "C" begins with X are told apart by the two passes and so left out.
void checkProgramCounts(const std::vector<std::string>& lines,
                        const std::vector<std::string_view>& holes, MarkMode markMode) {
  if (!drillFormat().program) {
    return;
  }
  for (const std::string& line : lines) {
    if (line.starts_with('T') && line.find('X') != std::string::npos) {
      return;
    }
  }
  const ToolTable& tools = toolTable();
  const float marks = totalOf(tools, &ToolRow::holeCount);
  if (marks >= 1 << 24) {
    return;
  }
  if (drawsLabels(markMode)) {
    expectCount(linesStartingWith(holes, "{T "), static_cast<int>(marks), "labels");
  }
  const float slots = totalOf(tools, &ToolRow::slotCount);
  const float routes = totalOf(tools, &ToolRow::routeCount);
  if (slots + routes > marks) {
    fault("more slots and routes than marks");
  }
  if (drawsHoles(markMode) && static_cast<int>(slots + routes) > linesStartingWith(holes, "{L ")) {
    fault("fewer lines drawn than slots and routes counted");
  }
}

void runPasses(std::string_view drill, const FuzzOptions& options,
               const std::vector<std::string>& lines, std::size_t blockSize) {
  resetToolTable();
  try {
    DrillReader reader = drillReaderForText(drill, blockSize);
    scanToolLines(reader);
  } catch (const RunFailure& failure) {
    expectCondition(failure, {Condition::SubscriptOutOfRange, Condition::Overflow}, "tool scan");
    return;
  }
  // Single-precision counts stop growing at 2^24, which repeat lines can reach. A file with a
  // drill program counts by its steps; both passes are held to each other below.
  const bool program = drillFormat().program;
  if (!program && scanHoleCount(lines) < (1 << 24) &&
      totalHoles(toolTable()) != static_cast<float>(scanHoleCount(lines))) {
    fault("scan counted " + std::to_string(totalHoles(toolTable())) + " holes, expected " +
          std::to_string(scanHoleCount(lines)));
  }
  printToolSummary(options.markMode);
  // Repeat lines multiply the holes (R9999 in a few bytes): the document is written to memory,
  // so a file of more holes than this is left at the scan.
  if (totalHoles(toolTable()) > kMostHolesWritten || arcLines(lines) > kMostArcLinesWritten) {
    return;
  }

  std::string document;
  const DocumentEnd end = writeDocument(drill, options, document);
  const DocumentParts parts = documentParts(outputLines(document));
  const int defined = definedTools(toolTable());
  expectCount(linesStartingWith(parts.head, "\"XCL"), drawsHoles(options.markMode) ? defined : 0,
              "layer list entries");

  if (end == DocumentEnd::Complete) {
    checkProgramCounts(lines, parts.holes, options.markMode);
  }
  checkCoordinates(lines, drillFormat());
  checkDecimalHoles(lines);
  checkQuickLook(lines);
  const DrillFormat& format = drillFormat();
  if (!format.readsAsTenThousandths || format.slots || format.program ||
      !onlyPlainHoleLines(lines)) {
    return;  // read by the format: the coordinates are checked above, the records' shape by the
             // whole-run cases
  }
  const HolePassLines expected = holePassLines(lines, options.markMode, toolTable(), currentTool());
  if (expected.fails != (end == DocumentEnd::HolePassFailed)) {
    fault(expected.fails ? "hole pass took a hole line without a usable Y"
                         : "hole pass failed on a file without a bad hole line");
  }
  for (std::size_t i = 0; i < std::max(parts.holes.size(), expected.lines.size()); ++i) {
    if (i >= parts.holes.size() || i >= expected.lines.size() ||
        parts.holes[i] != expected.lines[i]) {
      fault("hole pass line " + std::to_string(i + 1) + " is \"" +
            (i < parts.holes.size() ? std::string(parts.holes[i]) : "(none)") + "\", expected \"" +
            (i < expected.lines.size() ? expected.lines[i] : "(none)") + "\"");
    }
  }
  if (end == DocumentEnd::Complete) {
    const auto tableLines =
        static_cast<std::size_t>(kTableFixedLines + kTableLinesPerTool * defined);
    if (parts.tableAndTail.size() <= tableLines ||
        parts.tableAndTail[tableLines] != "}") {  // the tail closes {ANNOTATE first
      fault("drill table of " + std::to_string(defined) + " tools is not " +
            std::to_string(tableLines) + " lines");
    }
  }
}

}  // namespace
}  // namespace drillpdif::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace drillpdif;
  platform::platformHooks().transcript = &fuzz::transcript;
  platform::platformHooks().fixedClock = platform::LocalTime{1996, 3, 29, 14, 5, 9.5};
  fillTemplateRows();
  buildTimeStamp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drillpdif::fuzz;
  transcript.clear();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FuzzOptions options;
  std::string_view drill = readOptions(input, options);
  std::string repeated;
  for (std::size_t i = 1; i < options.repeat && !drill.empty() &&
                          repeated.size() + drill.size() <= kRepeatedDrillLimit;
       ++i) {
    repeated.append(drill);
  }
  if (!repeated.empty()) {
    repeated.append(drill);
    drill = repeated;
  }
  const std::vector<std::string> lines = referenceLines(drill);
  // Small blocks put block boundaries inside lines and between CR and LF; repeated bytes are
  // there for the output and are read in whole blocks.
  const std::size_t blockSize =
      repeated.empty() ? 1 + drill.size() % 64 : drillpdif::kDrillBlockSize;
  checkLines(drill, lines, blockSize);
  runPasses(drill, options, lines, blockSize);
  return 0;
}
