// The drill program's steps as both reads of the file see them, from the letters of each line
// alone: whether the tool is up or down, which cut a coordinate line continues, whether a
// pattern is being recorded, and what each line does. Nothing here reads a number by the
// coordinate format, which the tool scan learns only at the end of the file; the hole pass reads
// the numbers of the steps it is handed.
#pragma once

#include <cstddef>
#include <string_view>

namespace drillpdif {

// What a line does in the drill program.
enum class Step : unsigned char {
  Nothing,        // carries nothing to draw: a comment, a header line, a mode change
  Hole,           // X.. or Y.. while the tool is up: a hole, or a G85 slot
  Repeat,         // R<count>[X..][Y..]: holes, each a step beyond the one before
  Move,           // goes to its point and draws nothing (G00, a cut while the tool is up, M16)
  Straight,       // a straight cut to its point
  Arc,            // an arc to its point (G02, G03): by A, or by I and J
  Origin,         // G93: the origin of absolute points
  PatternBegin,   // M25
  PatternEnd,     // M01
  PatternRepeat,  // M02[X..][Y..]: the recorded pattern again, moved
  PatternForget,  // M08
  NotRead,        // draws nothing although it says where to drill or cut
  NotReadMove,    // an arc that cannot be drawn: not read, but it still goes to its point
};

// A line's step and the text after its code, where its point and other words stand.
struct ProgramStep {
  Step step = Step::Nothing;
  std::string_view rest;
  bool beginsRoute = false;  // the first piece cut since the tool went down
  bool clockwise = false;    // for Arc
};

// True when text holds an X or Y followed by a digit, a sign or a point.
bool holdsCoordinate(std::string_view text);

// The centre words of an arc after its point: A<radius>, or I<dx> and J<dy>, each a number text
// (empty when the word is left out).
struct ArcWords {
  std::string_view radius;
  std::string_view i;
  std::string_view j;
  bool byRadius = false;
  bool byCentre = false;
  std::string_view after;  // what follows the words (anything but blanks cannot be read)
};
// The words at the front of rest; false when a letter other than A, I or J stands there first.
ArcWords arcWords(std::string_view rest);
// True when a number text is zero whatever the format: no digit other than 0.
bool zeroNumber(std::string_view number);

// The state of the drill program between lines. Tool lines are not steps: the caller reads them
// and calls changeTool.
class ProgramSteps {
 public:
  explicit ProgramSteps(bool incremental) : incremental_(incremental) {}

  // The step of a line that does not begin with T.
  ProgramStep take(std::string_view line);
  // A tool line, which ends a route.
  void changeTool() { down_ = false; }

  bool toolDown() const { return down_; }
  bool incremental() const { return incremental_; }
  bool recording() const { return recording_; }
  // Some line so far was a route, an arc, G91, G93 or a pattern line: the file is read by the
  // drill program, not by the plain rule.
  bool programSeen() const { return programSeen_; }

 private:
  enum class Cut : unsigned char { Straight, Clockwise, CounterClockwise };
  ProgramStep cut(Cut cut, std::string_view rest);

  bool down_ = false;
  bool incremental_ = false;
  bool recording_ = false;
  bool programSeen_ = false;
  bool pieceCut_ = false;  // the route of the tool now down has cut a piece
  Cut cut_ = Cut::Straight;
};

}  // namespace drillpdif
