// The drill program beyond plain holes: routes cut with the tool down, arcs, incremental and
// offset coordinates, and patterns drawn again. The hole pass hands it every line that its own
// quick paths do not take; it reads each line's numbers by the file's format and hands holes and
// straight pieces to the record writer.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "drill/coordinate.h"
#include "drill/drill_format.h"
#include "drill/hole_records.h"
#include "drill/program_steps.h"
#include "pdif/output_line.h"
#include "shared/tool_table.h"

namespace drillpdif {

class DrillProgram {
 public:
  // records are the current tool's, which the caller changes on each tool line.
  DrillProgram(PdifOutput& out, MarkMode markMode, const ToolRecords& records,
               const DrillFormat& format);
  // The program keeps the records and the format it is given, so they must outlive it.
  DrillProgram(PdifOutput&, MarkMode, ToolRecords&&, const DrillFormat&) = delete;
  DrillProgram(PdifOutput&, MarkMode, const ToolRecords&, DrillFormat&&) = delete;

  // A line that does not begin with T, numbered as the reader counts lines. Raises
  // IllegalFunctionCall, naming the line, for a line that cannot be read: an axis letter without
  // a number, text after what the line says, a repeat without a readable count.
  void takeLine(std::string_view line, std::size_t lineNumber);
  // The same for the text of a line that a failure names as wholeLine: a tool line's hole after
  // its "T".
  void takeLine(std::string_view text, std::size_t lineNumber, std::string_view wholeLine);
  // A tool line: the tool goes up.
  void changeTool() { steps_.changeTool(); }

  // Where the program stands. A hole that the hole pass reads on its own sets it.
  Point& position() { return position_; }
  // A hole line may be read as written, by the hole pass alone: the tool is up, coordinates are
  // absolute from the origin 0,0 and no pattern is being recorded.
  bool readsHolesAsWritten() const {
    return !steps_.toolDown() && !steps_.incremental() && !steps_.recording() && !originMoved_;
  }

 private:
  // What a pattern holds: each hole, slot and piece of a route as exact points.
  struct Mark {
    enum class Kind : unsigned char { Hole, Cut };
    Kind kind = Kind::Hole;
    bool labelled = false;  // a slot, or the first piece of a route
    ExactValue x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };

  [[noreturn]] void fail(std::string_view problem) const;
  [[noreturn]] void failWithoutNumber(char letter) const;
  // False when rest begins with neither X nor Y.
  bool readPoint(std::string_view& rest, Point& point) const;
  void readOffset(std::string_view& rest, ExactValue& dx, ExactValue& dy) const;
  ExactValue readNumber(std::string_view number) const;
  void expectLineEnd(std::string_view rest) const;

  void hole(std::string_view rest);
  void repeats(std::string_view line);
  void straight(std::string_view rest, bool beginsRoute);
  void arc(std::string_view rest, bool beginsRoute, bool clockwise);
  void repeatPattern(std::string_view rest);

  void drawHole(const Point& at);
  void drawCut(const Point& from, const Point& to, bool labelled, bool recorded);
  bool pieceRecorded(bool beginsRoute);

  PdifOutput& out_;
  MarkMode markMode_;
  const ToolRecords& records_;
  const DrillFormat& format_;
  ProgramSteps steps_;
  Point position_;
  ExactValue originX_ = 0;
  ExactValue originY_ = 0;
  bool originMoved_ = false;
  std::vector<Mark> pattern_;
  bool routeInPattern_ = false;  // the route being cut began while the pattern was recorded
  std::string_view line_;        // the line being read, for a failure's words
  std::size_t lineNumber_ = 0;
};

// The pieces that an arc is drawn with, in mils: the points between its start and its end,
// each chord within 1 mil of the arc once its ends are on whole mils. From (fromX, fromY) about
// the centre to (toX, toY), clockwise or not.
struct ArcPieces {
  std::vector<std::array<long long, 2>> innerPoints;
};
ArcPieces arcPieces(double fromX, double fromY, double toX, double toY, double centreX,
                    double centreY, bool clockwise);
// The centre of an arc of the given radius from one point to another that sweeps at most 180
// degrees in its direction; the middle of the chord when the radius is too short to reach.
std::array<double, 2> arcCentre(double fromX, double fromY, double toX, double toY, double radius,
                                bool clockwise);

}  // namespace drillpdif
