/*
 * Feeds short drill texts held in memory to a DrillProgram and compares the PDIF records it
 * writes, character for character, with lists put together by small record builders. The table
 * tests go through programRecords, which reads line by line and lifts the tool at each tool line.
 * The failure test runs its own loop instead, because it must still see the output after an
 * exception. The ArcPieces tests call arcPieces directly and measure its chords against the true
 * circle. Inputs are mostly inches or millimetres with a point, while expected records are in
 * whole mils.
 */
#include "drill/drill_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drill/drill_line.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

using namespace std::literals;

// The layer that holes and cuts are drawn on. Expected records go back to it after a label, so it
// must match what toolOne puts in toolLayerLine.
constexpr std::string_view kLayer = "[Ly \"XCL1\"]";
constexpr std::string_view kLabelLayer = "[Ly \"XCTTAB\"]";

// Tool 1 of 35 mils: radius 18. The records keep a view of the row's radius text.
ToolRecords toolOne(MarkMode markMode) {
  // Static, because the returned records go on viewing this row's radiusText after the function
  // has ended; a local row would leave that view dangling.
  static const ToolRow tool = [] {
    ToolRow row;
    row.diameterMils = 35;
    // Half of 35 is 17.5, given here as the text 18. Circles are expected with this text, while
    // the width of a cut is the full diameter, 35.
    row.radiusText = "18";
    return row;
  }();
  ToolRecords records;
  // Set ahead of selectToolRecords, the same order in which the hole pass handles a tool line.
  records.toolLayerLine = kLayer;
  selectToolRecords(records, tool, 1, markMode);
  return records;
}

// Every line of the text through one drill program with tool 1, tool lines changing nothing
// but lifting the tool; the records as one CR LF text.
std::string programRecords(std::string_view text, MarkMode markMode,
                           const DrillFormat& format = DrillFormat{}) {
  const ToolRecords records = toolOne(markMode);
  // Declared before the output that is attached to it, so it is destroyed after that output.
  std::string written;
  PdifOutput out;
  attachPdifMemory(out, written);
  // The program refers to the caller's format. When the default argument is used, its temporary
  // lives until the full expression with the call ends, so it outlasts this local program.
  DrillProgram program(out, markMode, records, format);
  DrillReader reader = drillReaderForText(text);
  try {
    while (!reader.atEnd()) {
      const std::string_view line = reader.readDrillLine();
      // The rest of a tool line is dropped here. The hole pass hands coordinates after the tool
      // number to takeLine, so a case with a hole on its tool line would lose that hole in this
      // helper.
      if (line.starts_with('T')) {
        program.changeTool();
      } else {
        // lineNumber() is asked after the read, so it gives the number of the line just taken.
        program.takeLine(line, reader.lineNumber());
      }
    }
  } catch (...) {
    // The output is closed on this way out too, while the text it writes to still exists; the bare
    // throw then passes on the same exception.
    closePdifOutput(out);
    throw;
  }
  // Closed before the text is returned, so that the result is complete and nothing stays attached
  // to it.
  closePdifOutput(out);
  return written;
}

// The last line gets its CR LF as well, and an empty list gives an empty text, which is what a
// program that draws nothing must match.
std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text.append(line).append("\r\n");
  }
  return text;
}

// The records of one straight piece between two points "x y" in mode H or B.
std::vector<std::string> piece(const std::string& from, const std::string& to) {
  // Two circles make the round ends, then a line of the tool's full width joins them, and the
  // width goes back to 0 so that it does not carry over to later records. From "0 0" to "1000 0"
  // the line record is {L 0 0 1000 0}.
  return {"{C " + from + " 18}", "{C " + to + " 18}", "[Wd 35]", "{L " + from + " " + to + "}",
          "[Wd 0]"};
}

// The records of a route's first piece, or of a slot, in mode B.
std::vector<std::string> labelledPiece(const std::string& from, const std::string& to) {
  std::vector<std::string> lines = piece(from, to);
  // The label stands at the start point of the piece, on the label layer. The layer line after it
  // matters, as the later pieces of a route name no layer and would otherwise land among the
  // labels.
  lines.insert(lines.end(),
               {std::string(kLabelLayer), "{T \"1\" " + from + "}", std::string(kLayer)});
  return lines;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts) {
    lines.insert(lines.end(), part.begin(), part.end());
  }
  return lines;
}

// One drilled hole in mode B: its circle, then the tool number at the same point on the label
// layer, then back to the tool's layer.
std::vector<std::string> hole(const std::string& at) {
  return {"{C " + at + " 18}", std::string(kLabelLayer), "{T \"1\" " + at + "}",
          std::string(kLayer)};
}

// Millimetres in the text, mils in the records: 25.4 comes out as 1000 and -2.54 as -100.
DrillFormat metricFormat() {
  DrillFormat format;
  format.unit = DrillUnit::Metric;
  return format;
}

// Starts a text as if G91 had already been read; a G90 in the text still switches to absolute
// points.
DrillFormat incrementalFormat() {
  DrillFormat format;
  format.incremental = true;
  return format;
}

// One row of a table: a drill text, the records it must give and the format it is read in.
struct RecordCase {
  const char* label;
  std::string_view drillText;
  std::vector<std::string> records;  // in mode B
  // Defaulted so that a row names a format just where it needs metric or incremental reading.
  DrillFormat format = DrillFormat{};
};

// Numbers with a point are read as written: X1.0 is 1000 mils in an inch file.
const RecordCase kRouteCases[] = {
    {"one segment: the records of a slot; G00 and the lifted tool draw nothing",
     "G00X1.0Y1.0\nM15\nG01X2.0Y1.0\nM16\nG05\n"sv, labelledPiece("1000 1000", "2000 1000")},
    {"several segments: the label and the layer line come with the first piece only",
     "G00X1.0Y1.0\nM15\nG01X2.0Y1.0\nG01X2.0Y2.0\nG01X1.0Y1.0\nM16\n"sv,
     joined({labelledPiece("1000 1000", "2000 1000"), piece("2000 1000", "2000 2000"),
             piece("2000 2000", "1000 1000")})},
    {"axes are modal: a left-out axis keeps the position's",
     "G00X1.0Y1.0\nM15\nG01X2.0\nG01Y3.0\nM16\n"sv,
     joined({labelledPiece("1000 1000", "2000 1000"), piece("2000 1000", "2000 3000")})},
    {"bare coordinate lines while the tool is down continue the cut",
     "G00X1.0Y1.0\nM15\nG01X2.0Y1.0\nY2.0\nX1.0Y2.0\nM16\nX5.0Y5.0\n"sv,
     joined({labelledPiece("1000 1000", "2000 1000"), piece("2000 1000", "2000 2000"),
             piece("2000 2000", "1000 2000"), hole("5000 5000")})},
    {"a bare line first after M15 cuts straight", "G00X1.0Y1.0\nM15\nX2.0Y1.0\nM17\n"sv,
     labelledPiece("1000 1000", "2000 1000")},
    {"M15 without a G00 before it lowers the tool at the last hole",
     "X1.0Y1.0\nM15\nG01X2.0Y1.0\nM16\n"sv,
     joined({hole("1000 1000"), labelledPiece("1000 1000", "2000 1000")})},
    {"M15 at the start lowers the tool at 0,0", "M15\nG01X1.0Y0\nM16\n"sv,
     labelledPiece("0 0", "1000 0")},
    {"a route without its M16 before the end of the file keeps its pieces",
     "G00X1.0Y1.0\nM15\nG01X2.0Y1.0\nY2.0\n"sv,
     joined({labelledPiece("1000 1000", "2000 1000"), piece("2000 1000", "2000 2000")})},
    {"the point after M16 moves the position and draws nothing",
     "G00X1.0Y1.0\nM15\nG01X2.0Y1.0\nM16X3.0Y3.0\nM15\nG01X4.0\nM16\n"sv,
     joined({labelledPiece("1000 1000", "2000 1000"), labelledPiece("3000 3000", "4000 3000")})},
    {"an arc while the tool is up only moves, its centre words read and passed over",
     "G02X1.0Y1.0A0.5\nG03X2.0Y1.0I0.5J0\nM15\nG01X3.0\nM16\n"sv,
     labelledPiece("2000 1000", "3000 1000")},
    {"G01 while the tool is up only moves; a tool line, G05 and G81 lift the tool",
     "G01X1.0Y1.0\nM15\nG01X2.0\nT1\nX3.0\nM15\nG01X4.0\nG81\nY4.0\nM15\nY5.0\nG05\nX6.0\n"sv,
     joined({labelledPiece("1000 1000", "2000 1000"), hole("3000 1000"),
             labelledPiece("3000 1000", "4000 1000"), hole("4000 4000"),
             labelledPiece("4000 4000", "4000 5000"), hole("6000 5000")})},
    {"a route that cuts nothing draws nothing", "G00X1.0Y1.0\nM15\nM16\nX2.0Y2.0\n"sv,
     hole("2000 2000")},
    {"signs and the metric unit", "G00X-25.4Y0\nM15\nG01X0Y-2.54\nM16\n"sv,
     labelledPiece("-1000 0", "0 -100"), metricFormat()},
    {"a G85 slot is one labelled piece", "X1.0Y1.0G85X2.0Y1.0\n"sv,
     labelledPiece("1000 1000", "2000 1000")},
    // Radius 2 mils: a quarter turn takes two pieces, three quarters five.
    {"an arc by I/J, counter-clockwise: pieces to whole-mil points on the circle",
     "G00X0.002Y0\nM15\nG03X0Y0.002I-0.002J0\nM16\n"sv,
     joined({labelledPiece("2 0", "1 1"), piece("1 1", "0 2")})},
    {"an arc by I/J, clockwise the long way round", "G00X0.002Y0\nM15\nG02X0Y0.002I-0.002\nM16\n"sv,
     joined({labelledPiece("2 0", "1 -2"), piece("1 -2", "-1 -2"), piece("-1 -2", "-2 -1"),
             piece("-2 -1", "-2 1"), piece("-2 1", "0 2")})},
    {"an arc by A, counter-clockwise: the centre of the shorter way",
     "G00X0.002Y0\nM15\nG03X0Y0.002A0.002\nM16\n"sv,
     joined({labelledPiece("2 0", "1 1"), piece("1 1", "0 2")})},
    {"an arc by A, clockwise: the centre on the other side of the chord",
     "G00X0.002Y0\nM15\nG02X0Y0.002A0.002\nM16\n"sv,
     joined({labelledPiece("2 0", "1 1"), piece("1 1", "0 2")})},
    {"a bare line continues an arc; P = Q by I/J is a whole circle",
     "G00X0.002Y0\nM15\nG03X0Y0.002I-0.002J0\nX0Y0.002I0J-0.002\nM16\n"sv,
     joined({labelledPiece("2 0", "1 1"), piece("1 1", "0 2"), piece("0 2", "-2 1"),
             piece("-2 1", "-2 0"), piece("-2 0", "-1 -2"), piece("-1 -2", "1 -2"),
             piece("1 -2", "2 0"), piece("2 0", "2 1"), piece("2 1", "0 2")})},
    {"an arc without its centre, or of radius 0, draws nothing but moves",
     "G00X1.0Y1.0\nM15\nG02X2.0Y1.0\nG03X3.0Y1.0A0\nG01X3.0Y2.0\nM16\n"sv,
     labelledPiece("3000 1000", "3000 2000")},
};

// For the arcs by A, the chord from 2,0 to 0,2 with radius 2 has two possible centres, 0,0 and
// 2,2. Counter-clockwise takes the first, with its middle at 1.41,1.41; clockwise takes the
// second, with its middle at 0.59,0.59. Both middles round to 1,1, so these two cases expect the
// same records although they follow different arcs.
TEST(DrillProgram, RoutesAndSlotsAreDrawnAsPiecesLabelledOnce) {
  for (const auto& testCase : kRouteCases) {
    SCOPED_TRACE(testCase.label);
    // The tables list records for mode B, hence MarkMode::Both. EXPECT lets the remaining cases
    // run after a mismatch, and the trace names the case that failed.
    EXPECT_EQ(programRecords(testCase.drillText, MarkMode::Both, testCase.format),
              crlfLines(testCase.records));
  }
}

TEST(DrillProgram, EachMarkModeDrawsItsShareOfARoute) {
  const auto text = "G00X1.0Y1.0\nM15\nG01X2.0Y1.0\nX2.0Y2.0\nM16\n"sv;
  // The layer line still follows the first piece when holes are drawn without labels, and it does
  // not come again after the second.
  EXPECT_EQ(programRecords(text, MarkMode::Holes),
            crlfLines(joined({piece("1000 1000", "2000 1000"),
                              {std::string(kLayer)},
                              piece("2000 1000", "2000 2000")})));
  // With labels alone, the route leaves a single label at its start, and no layer line follows it.
  EXPECT_EQ(programRecords(text, MarkMode::Tools),
            crlfLines({std::string(kLabelLayer), "{T \"1\" 1000 1000}"}));
}

// An arc's inner points lie on whole mils near the true circle, in its direction, and every
// chord stays within a mil of the arc it stands for.
TEST(ArcPieces, EveryChordStaysWithinAMilOfTheArc) {
  // Radii below a mil are included because their inner points can round onto one another or onto
  // the centre; the large ones need many pieces.
  for (const double radius : {0.1, 0.3, 1.0, 2.0, 7.5, 37.5, 1000.0, 123456.0}) {
    for (const double sweep : {0.3, std::numbers::pi / 2, std::numbers::pi, 2 * std::numbers::pi}) {
      for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(std::to_string(radius) + " " + std::to_string(sweep) +
                     (clockwise ? " clockwise" : ""));
        // Away from the origin, so that large circles cross both axes and rounding meets both
        // signs: with radius 1000, a whole turn has x from -990 to 1010.
        const double cx = 10.0;
        const double cy = -20.0;
        const double a0 = 0.4;
        // Angles grow counter-clockwise, so a clockwise arc runs down from a0.
        const double a1 = clockwise ? a0 - sweep : a0 + sweep;
        const double fromX = cx + radius * std::cos(a0);
        const double fromY = cy + radius * std::sin(a0);
        // A whole turn ends exactly where it begins.
        const bool whole = sweep == 2 * std::numbers::pi;
        // The start is reused because cos(a0 + 2 pi) may differ from cos(a0) in its last bits, and
        // ends that are not equal could pass for a tiny arc instead of a whole circle.
        const double toX = whole ? fromX : cx + radius * std::cos(a1);
        const double toY = whole ? fromY : cy + radius * std::sin(a1);
        const ArcPieces arc = arcPieces(fromX, fromY, toX, toY, cx, cy, clockwise);
        // innerPoints leaves out both ends, so they are added around it: one inner point, as in a
        // quarter turn of radius 2, makes three points and two pieces.
        std::vector<std::array<double, 2>> points{{fromX, fromY}};
        for (const auto& [x, y] : arc.innerPoints) {
          points.push_back({static_cast<double>(x), static_cast<double>(y)});
        }
        points.push_back({toX, toY});
        const auto pieces = static_cast<double>(points.size() - 1);
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
          const auto [x1, y1] = points[k];
          const auto [x2, y2] = points[k + 1];
          // Samples of the true arc between the piece's angles, against the chord.
          for (int s = 0; s <= 8; ++s) {
            // The fraction of the sweep at sample s of piece k, which takes the pieces to cover
            // equal angles. With 2 pieces, k = 1 and s = 4 give (1 + 0.5) / 2 = 0.75.
            const double t = (static_cast<double>(k) + s / 8.0) / pieces;
            const double a = clockwise ? a0 - t * sweep : a0 + t * sweep;
            const double px = cx + radius * std::cos(a);
            const double py = cy + radius * std::sin(a);
            const double dx = x2 - x1;
            const double dy = y2 - y1;
            // The square of the chord's length, which is what the projection below divides by.
            const double length = dx * dx + dy * dy;
            // How far along the chord its nearest point to the sample lies, from 0 to 1. A chord
            // whose ends coincide would divide by zero, so the distance is then taken from its
            // first point.
            const double along =
                length == 0 ? 0 : std::clamp(((px - x1) * dx + (py - y1) * dy) / length, 0.0, 1.0);
            // Rounding to the nearest whole mil can move a point by 0.71 mil, which leaves about
            // 0.29 for the bulge of the arc over its chord. At radius 2, three quarters of a turn
            // in five pieces bulges 0.22 mil; four pieces would bulge 0.34.
            EXPECT_LE(std::hypot(px - x1 - along * dx, py - y1 - along * dy), 1.0)
                << "piece " << k << " of " << pieces;
          }
        }
      }
    }
  }
}

TEST(ArcPieces, AnArcOfAHugeRadiusIsCutToAFixedNumberOfPieces) {
  // Equal ends ask for a whole circle. Keeping chords within a mil at this radius would take some
  // 70 million pieces, so here the limit on the count wins over the accuracy: 65536 pieces have
  // 65535 points between them.
  const ArcPieces arc = arcPieces(1e15, 0, 1e15, 0, 0, 0, false);
  EXPECT_EQ(arc.innerPoints.size(), 65535u);
}

// The metric offset case shows that the position keeps its exact value and is cut when written. Y
// 25.4 with origin -0.01 is 25.39 mm, or 999.6 mils, written 999. The step of -0.0127 mm is half a
// mil and gives 999.1, again 999; counting on from the written 999 would have given 998.
const RecordCase kCoordinateCases[] = {
    {"G91: each point is added to the position; a left-out axis adds 0; G90 returns",
     "G91\nX1.0Y1.0\nX1.0\nY-0.5\nG90\nX1.0Y1.0\n"sv,
     joined({hole("1000 1000"), hole("2000 1000"), hole("2000 500"), hole("1000 1000")})},
    {"an incremental format from the first line", "X1.0Y1.0\nX0.5Y0.5\nG90\nX0.1Y0.1\n"sv,
     joined({hole("1000 1000"), hole("1500 1500"), hole("100 100")}), incrementalFormat()},
    {"incremental moves and cuts, and a slot's second point from its first",
     "G91\nG00X1.0Y1.0\nM15\nG01X1.0\nY1.0\nM16\nX1.0Y0G85X1.0Y0\n"sv,
     joined({labelledPiece("1000 1000", "2000 1000"), piece("2000 1000", "2000 2000"),
             labelledPiece("3000 2000", "4000 2000")})},
    {"G93 sets the origin of absolute points; a left-out axis of it is 0",
     "G93X1.0Y2.0\nX0.5Y0.5\nG93X1.0\nX0.5Y0.5\nY1.0\n"sv,
     joined({hole("1500 2500"), hole("1500 500"), hole("1500 1000")})},
    {"increments are not moved by the origin", "G93X1.0Y1.0\nX0Y0\nG91\nX0.5Y0\n"sv,
     joined({hole("1000 1000"), hole("1500 1000")})},
    {"an origin of 0,0 keeps the texts; a moved point is written as whole mils",
     "G93X0Y0\nX+12345Y067890\nG93X00001Y0\nX+12345Y067890\n"sv,
     joined({hole("+1234 6789"), hole("1234 6789")})},
    {"metric offsets and increments in whole mils cut toward zero",
     "G93X0.01Y-0.01\nX25.4Y25.4\nG91\nX0.0127Y-0.0127\n"sv,
     joined({hole("1000 999"), hole("1000 999")}), metricFormat()},
    {"repeat steps are offsets in either mode", "G91\nX1.0Y1.0\nR2X0.5\n"sv,
     joined({hole("1000 1000"), hole("1500 1000"), hole("2000 1000")})},
};

// The comparison is of text, so +1234 and 1234 count as different. An unmoved point keeps the sign
// from its line, while one moved by an origin is written anew from its value: 1234.5 + 0.1 mils
// gives 1234.
TEST(DrillProgram, IncrementalAndOffsetPointsComeOutInMils) {
  for (const auto& testCase : kCoordinateCases) {
    SCOPED_TRACE(testCase.label);
    EXPECT_EQ(programRecords(testCase.drillText, MarkMode::Both, testCase.format),
              crlfLines(testCase.records));
  }
}

// In the case of routes crossing the pattern's limits, the first route starts before M25, so even
// its piece cut after M25 is not copied. The second starts inside, so its piece cut after M01 is
// copied too. Copies also move exact values: 1234.5 mils moved by 1 is 1235.5, written 1235.
const RecordCase kPatternCases[] = {
    {"M02 draws the pattern again moved; each M02 moves the original; M08 forgets it",
     "M25\nX1.0Y1.0\nX2.0Y1.0\nM01\nM02X1.0\nM02Y1.0\nM08\nM02X5.0\n"sv,
     joined({hole("1000 1000"), hole("2000 1000"), hole("2000 1000"), hole("3000 1000"),
             hole("1000 2000"), hole("2000 2000")})},
    {"the position after a copy is its last point", "M25\nX1.0Y1.0\nM01\nM02X1.0Y1.0\nY5.0\n"sv,
     joined({hole("1000 1000"), hole("2000 2000"), hole("2000 5000")})},
    {"slots and routes are copied, each labelled once",
     "M25\nX0Y0G85X1.0Y0\nG00X0Y1.0\nM15\nG01X1.0\nX1.0Y2.0\nM16\nM01\nM02X0Y-1.0\n"sv,
     joined({labelledPiece("0 0", "1000 0"), labelledPiece("0 1000", "1000 1000"),
             piece("1000 1000", "1000 2000"), labelledPiece("0 -1000", "1000 -1000"),
             labelledPiece("0 0", "1000 0"), piece("1000 0", "1000 1000")})},
    {"a route belongs to the pattern when it begins in it, all its pieces up to the lift",
     "M15\nG01X1.0Y0\nM25\nG01X2.0Y0\nM16\nM15\nG01X1.0Y1.0\nM01\nG01X2.0Y1.0\nM16\nM02Y1.0\n"sv,
     joined({labelledPiece("0 0", "1000 0"), piece("1000 0", "2000 0"),
             labelledPiece("2000 0", "1000 1000"), piece("1000 1000", "2000 1000"),
             labelledPiece("2000 1000", "1000 2000"), piece("1000 2000", "2000 2000")})},
    {"repeats in a pattern are copied; an M02 with no offset draws it in place",
     "M25\nX1.0Y1.0\nR1X0.5\nM01\nM02\n"sv,
     joined({hole("1000 1000"), hole("1500 1000"), hole("1000 1000"), hole("1500 1000")})},
    {"a mirrored or swapped copy is not drawn", "M25\nX1.0Y1.0\nM01\nM02X1.0M80\nM02X1.0M70\n"sv,
     hole("1000 1000")},
    {"a copy is written as whole mils, even where the recorded text differs",
     "M25\nX012345Y067890\nM01\nM02X00010\n"sv, joined({hole("1234 6789"), hole("1235 6789")})},
};

// Copies are expected as full records with labels of their own, in the order in which the pattern
// was first drawn.
TEST(DrillProgram, PatternsAreDrawnAgainAtEachRepeat) {
  for (const auto& testCase : kPatternCases) {
    SCOPED_TRACE(testCase.label);
    EXPECT_EQ(programRecords(testCase.drillText, MarkMode::Both, testCase.format),
              crlfLines(testCase.records));
  }
}

// A line that cannot be read ends the run on its number, with words that show it; the records
// before it stay written.
TEST(DrillProgram, AnUnreadableLineFailsOnItsNumberAfterTheRecordsBeforeIt) {
  struct FailureCase {
    std::string_view badLine;
  };
  const FailureCase kCases[] = {
      {"G00X"},         {"G00X1.0Yq"},   {"G01X1.0Y1.0Z"},     {"G93X"},
      {"G93X1.0Q"},     {"M02X"},        {"M02Y1.0junk"},      {"R"},
      {"R12345"},       {"X1.0Y1.0G85"}, {"G03X1.0Y1.0I0.5Q"}, {"G02X1.0Y1.0A1..5"},
      {"X1.0Y1.0A0.5"},
  };
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.badLine);
    // Bad lines after G02/G03 need the tool down to be read as cuts.
    const std::string text = "X0.5Y0.5\nM15\n" + std::string(testCase.badLine) + "\nX9.0Y9.0\n";
    // Kept in the test itself, since the text inside programRecords is lost when that function
    // throws.
    std::string written;
    const ToolRecords records = toolOne(MarkMode::Both);
    PdifOutput out;
    attachPdifMemory(out, written);
    // The program keeps a reference to the format: it must outlive the program.
    const DrillFormat format;
    DrillProgram program(out, MarkMode::Both, records, format);
    DrillReader reader = drillReaderForText(text);
    std::optional<RunFailure> failure;
    try {
      while (!reader.atEnd()) {
        const std::string_view line = reader.readDrillLine();
        program.takeLine(line, reader.lineNumber());
      }
    } catch (const RunFailure& raised) {
      // Copied out of the handler, so that the output can be closed before the checks below read
      // the text.
      failure = raised;
    }
    closePdifOutput(out);
    // ASSERT, because the lines below read through the optional, which must not be empty. It
    // leaves the whole test, so the cases after a line that raised nothing are not run.
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->condition, Condition::IllegalFunctionCall);
    EXPECT_EQ(failure->lineNumber, 3u);
    // The message must hold the whole bad line between double quotes, not just the part that could
    // not be read.
    EXPECT_NE(failure->problem.find("\"" + std::string(testCase.badLine) + "\""), std::string::npos)
        << failure->problem;
    EXPECT_EQ(written, crlfLines(hole("500 500")));
  }
}

}  // namespace
}  // namespace drillpdif
