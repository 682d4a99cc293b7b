#include "drill/drill_program.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "drill/line_problem.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

// Exact units of a whole mil: a thousandth of an inch, or 0.0254 mm.
ExactValue exactOfMils(long long mils, DrillUnit unit) {
  return ExactValue{mils} *
         (unit == DrillUnit::Metric ? ExactValue{254} * 100'000'000 : ExactValue{1'000'000'000});
}

double doubleMils(ExactValue value, DrillUnit unit) {
  const auto exact = static_cast<double>(value);
  return unit == DrillUnit::Metric ? exact / 1e12 / 25.4 * 1000 : exact / 1e9;
}

// Beyond this an arc is drawn with this many pieces: their chords stay within a mil of arcs of
// up to 200 million mils' radius, and no arc line makes more records than this.
constexpr double kMostArcPieces = 65536;

// An angle brought into (0, 2 pi].
double sweepOf(double angle) {
  constexpr double kTurn = 2 * std::numbers::pi;
  double sweep = std::fmod(angle, kTurn);
  if (sweep <= 0) {
    sweep += kTurn;
  }
  return sweep;
}

}  // namespace

ArcPieces arcPieces(double fromX, double fromY, double toX, double toY, double centreX,
                    double centreY, bool clockwise) {
  const double radius = std::hypot(fromX - centreX, fromY - centreY);
  const double start = std::atan2(fromY - centreY, fromX - centreX);
  const double end = std::atan2(toY - centreY, toX - centreX);
  const double sweep = sweepOf(clockwise ? start - end : end - start);
  // A chord of angle t sags R (1 - cos(t/2)) below its arc: at most a quarter mil, so that with
  // its ends moved to whole mils (up to 0.71 mil each) it stays within a mil of the arc.
  constexpr double kQuarter = std::numbers::pi / 2;
  const double most =
      radius <= 0.25 ? kQuarter : std::min(kQuarter, 2 * std::acos(1 - 0.25 / radius));
  const double pieces = std::min(kMostArcPieces, std::max(1.0, std::ceil(sweep / most)));
  ArcPieces arc;
  for (double k = 1; k < pieces; ++k) {
    const double angle = clockwise ? start - k * sweep / pieces : start + k * sweep / pieces;
    arc.innerPoints.push_back({std::llround(centreX + radius * std::cos(angle)),
                               std::llround(centreY + radius * std::sin(angle))});
  }
  return arc;
}

std::array<double, 2> arcCentre(double fromX, double fromY, double toX, double toY, double radius,
                                bool clockwise) {
  const double middleX = (fromX + toX) / 2;
  const double middleY = (fromY + toY) / 2;
  const double chord = std::hypot(toX - fromX, toY - fromY);
  if (chord == 0 || chord > 2 * radius) {
    return {middleX, middleY};
  }
  // The centre stands on the chord's left for a counter-clockwise arc of at most half a turn.
  const double height = std::sqrt(std::max(0.0, radius * radius - (chord / 2) * (chord / 2)));
  const double side = clockwise ? -height : height;
  return {middleX - side * (toY - fromY) / chord, middleY + side * (toX - fromX) / chord};
}

DrillProgram::DrillProgram(PdifOutput& out, MarkMode markMode, const ToolRecords& records,
                           const DrillFormat& format)
    : out_(out),
      markMode_(markMode),
      records_(records),
      format_(format),
      steps_(format.incremental) {}

void DrillProgram::fail(std::string_view problem) const {
  raiseLineProblem(Condition::IllegalFunctionCall, lineNumber_, problem, line_);
}

void DrillProgram::failWithoutNumber(char letter) const {
  raiseLineFailure(Condition::IllegalFunctionCall, lineNumber_, axisWithoutNumber(letter, line_));
}

// X and Y, either or both, in that order or the other; a left-out axis stays as in point. An
// absolute number is measured from the origin, an increment from point.
bool DrillProgram::readPoint(std::string_view& rest, Point& point) const {
  bool any = false;
  for (int field = 0; field < 2; ++field) {
    if (rest.empty() || (rest.front() != 'X' && rest.front() != 'Y')) {
      break;
    }
    const bool isX = rest.front() == 'X';
    Axis& axis = isX ? point.x : point.y;
    rest.remove_prefix(1);
    const std::string_view before = rest;
    ExactValue read = 0;
    if (!readCoordinate(rest, format_, read)) {
      failWithoutNumber(isX ? 'X' : 'Y');
    }
    const ExactValue value =
        steps_.incremental() ? axis.value + read : (isX ? originX_ : originY_) + read;
    if (value == read) {
      setAxis(axis, before.substr(0, before.size() - rest.size()), value, format_);
    } else {
      setWholeMils(axis, value, format_.unit);
    }
    any = true;
  }
  return any;
}

// X and Y offsets, either or both or neither; a left-out axis is 0.
void DrillProgram::readOffset(std::string_view& rest, ExactValue& dx, ExactValue& dy) const {
  dx = 0;
  dy = 0;
  for (int field = 0; field < 2 && !rest.empty(); ++field) {
    if (rest.front() != 'X' && rest.front() != 'Y') {
      break;
    }
    const char letter = rest.front();
    ExactValue& value = letter == 'X' ? dx : dy;
    rest.remove_prefix(1);
    if (!readCoordinate(rest, format_, value)) {
      failWithoutNumber(letter);
    }
  }
}

ExactValue DrillProgram::readNumber(std::string_view number) const {
  ExactValue value = 0;
  if (!number.empty() && (!readCoordinate(number, format_, value) || !number.empty())) {
    fail("an arc's A, I or J without a number");
  }
  return value;
}

// Blanks may end a line; anything else that is left cannot be read.
void DrillProgram::expectLineEnd(std::string_view rest) const {
  if (rest.find_first_not_of(" \t") != std::string_view::npos) {
    fail("text after the coordinates");
  }
}

void DrillProgram::takeLine(std::string_view line, std::size_t lineNumber) {
  takeLine(line, lineNumber, line);
}

void DrillProgram::takeLine(std::string_view text, std::size_t lineNumber,
                            std::string_view wholeLine) {
  line_ = wholeLine;
  lineNumber_ = lineNumber;
  const ProgramStep step = steps_.take(text);
  std::string_view rest = step.rest;
  switch (step.step) {
    case Step::Nothing:
    case Step::NotRead:
    case Step::PatternEnd:
      return;
    case Step::Hole:
      hole(rest);
      return;
    case Step::Repeat:
      repeats(text);
      return;
    case Step::Move:
      // An arc's centre words say nothing while the tool is up.
      readPoint(rest, position_);
      expectLineEnd(arcWords(rest).after);
      return;
    case Step::NotReadMove:
      readPoint(rest, position_);  // what follows is what could not be drawn
      return;
    case Step::Straight:
      straight(rest, step.beginsRoute);
      return;
    case Step::Arc:
      arc(rest, step.beginsRoute, step.clockwise);
      return;
    case Step::Origin:
      readOffset(rest, originX_, originY_);
      expectLineEnd(rest);
      originMoved_ = originX_ != 0 || originY_ != 0;
      return;
    case Step::PatternBegin:
    case Step::PatternForget:
      pattern_.clear();
      routeInPattern_ = false;
      return;
    case Step::PatternRepeat:
      repeatPattern(rest);
      return;
  }
}

void DrillProgram::drawHole(const Point& at) {
  writeHoleAt(out_, records_, at);
  if (steps_.recording()) {
    pattern_.push_back({Mark::Kind::Hole, false, at.x.value, at.y.value, 0, 0});
  }
}

void DrillProgram::drawCut(const Point& from, const Point& to, bool labelled, bool recorded) {
  writeCut(out_, markMode_, records_, from, to, labelled);
  if (recorded) {
    pattern_.push_back(
        {Mark::Kind::Cut, labelled, from.x.value, from.y.value, to.x.value, to.y.value});
  }
}

// A route belongs to the pattern when it begins while the pattern is recorded, and then every
// piece of it does, up to its lift.
bool DrillProgram::pieceRecorded(bool beginsRoute) {
  if (beginsRoute) {
    routeInPattern_ = steps_.recording();
  }
  return routeInPattern_;
}

// A hole, or with G85 a slot to a second point. Read into the position itself (a line that
// fails ends the run): a copy would hold once more a coordinate that the plain rule copied, of
// any length.
void DrillProgram::hole(std::string_view rest) {
  readPoint(rest, position_);
  if (rest.starts_with("G85")) {
    rest.remove_prefix(3);
    Point to = position_;
    if (!readPoint(rest, to)) {
      fail("no X or Y after G85");
    }
    expectLineEnd(rest);
    drawCut(position_, to, true, steps_.recording());
    position_ = std::move(to);
    return;
  }
  expectLineEnd(rest);
  drawHole(position_);
}

// R<count>[X<step>][Y<step>]: count more holes, each the step beyond the one before.
void DrillProgram::repeats(std::string_view line) {
  std::string_view rest = line.substr(1);
  long long count = 0;
  std::size_t digits = 0;
  while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
    if (digits < 4) {
      count = count * 10 + (rest.front() - '0');  // a longer count fails below
    }
    rest.remove_prefix(1);
    ++digits;
  }
  // The tool scan counted no holes for a count it could not read.
  if (digits == 0) {
    fail("a repeat without a count");
  }
  if (digits > 4) {
    fail("a repeat count of more than four digits");
  }
  if (!rest.empty() && rest.front() != 'X' && rest.front() != 'Y') {
    fail("text after the repeat count");
  }
  ExactValue stepX = 0;
  ExactValue stepY = 0;
  readOffset(rest, stepX, stepY);
  expectLineEnd(rest);
  if (!position_.x.known || !position_.y.known) {
    fail("a repeat of a hole whose coordinates are no numbers");
  }
  for (long long i = 0; i < count; ++i) {
    setWholeMils(position_.x, position_.x.value + stepX, format_.unit);
    setWholeMils(position_.y, position_.y.value + stepY, format_.unit);
    drawHole(position_);
  }
}

void DrillProgram::straight(std::string_view rest, bool beginsRoute) {
  Point to = position_;
  readPoint(rest, to);
  expectLineEnd(rest);
  drawCut(position_, to, beginsRoute, pieceRecorded(beginsRoute));
  position_ = to;
}

void DrillProgram::arc(std::string_view rest, bool beginsRoute, bool clockwise) {
  Point to = position_;
  readPoint(rest, to);
  const ArcWords words = arcWords(rest);
  expectLineEnd(words.after);
  const DrillUnit unit = format_.unit;
  const double fromX = doubleMils(position_.x.value, unit);
  const double fromY = doubleMils(position_.y.value, unit);
  const double toX = doubleMils(to.x.value, unit);
  const double toY = doubleMils(to.y.value, unit);
  std::array<double, 2> centre{};
  if (words.byCentre) {
    centre = {fromX + doubleMils(readNumber(words.i), unit),
              fromY + doubleMils(readNumber(words.j), unit)};
  } else {
    centre =
        arcCentre(fromX, fromY, toX, toY, doubleMils(readNumber(words.radius), unit), clockwise);
  }
  const ArcPieces pieces = arcPieces(fromX, fromY, toX, toY, centre[0], centre[1], clockwise);
  const bool recorded = pieceRecorded(beginsRoute);
  Point from = position_;
  bool labelled = beginsRoute;
  for (const auto& [x, y] : pieces.innerPoints) {
    Point inner;
    setWholeMils(inner.x, exactOfMils(x, unit), unit);
    setWholeMils(inner.y, exactOfMils(y, unit), unit);
    drawCut(from, inner, labelled, recorded);
    labelled = false;
    from = inner;
  }
  drawCut(from, to, labelled, recorded);
  position_ = to;
}

// M02[X..][Y..]: every mark of the pattern again, moved by the offset, with the current tool.
void DrillProgram::repeatPattern(std::string_view rest) {
  ExactValue dx = 0;
  ExactValue dy = 0;
  readOffset(rest, dx, dy);
  expectLineEnd(rest);
  const DrillUnit unit = format_.unit;
  for (const Mark& mark : pattern_) {
    setWholeMils(position_.x, mark.x1 + dx, unit);
    setWholeMils(position_.y, mark.y1 + dy, unit);
    if (mark.kind == Mark::Kind::Hole) {
      writeHoleAt(out_, records_, position_);
      continue;
    }
    Point to;
    setWholeMils(to.x, mark.x2 + dx, unit);
    setWholeMils(to.y, mark.y2 + dy, unit);
    writeCut(out_, markMode_, records_, position_, to, mark.labelled);
    position_ = to;
  }
}

}  // namespace drillpdif
