#include "drill/program_steps.h"

namespace drillpdif {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// [sign] digits [. digits] at the front of text, taken off it; what it took.
std::string_view takeNumber(std::string_view& text) {
  std::size_t length = 0;
  if (length < text.size() && (text[length] == '+' || text[length] == '-')) {
    ++length;
  }
  while (length < text.size() && (isDigit(text[length]) || text[length] == '.')) {
    ++length;
  }
  const std::string_view number = text.substr(0, length);
  text.remove_prefix(length);
  return number;
}

// The code number of a G or M at the front of a line, written with two digits (G01, M15), and
// the text after it; -1 when two digits do not follow the letter.
int codeNumber(std::string_view line, std::string_view& rest) {
  if (line.size() < 3 || !isDigit(line[1]) || !isDigit(line[2])) {
    rest = line.substr(1);
    return -1;
  }
  rest = line.substr(3);
  return (line[1] - '0') * 10 + (line[2] - '0');
}

bool startsWithPoint(std::string_view rest) {
  return !rest.empty() && (rest.front() == 'X' || rest.front() == 'Y');
}

// The X and Y words at the front of rest, taken off it, as the letters show them.
void skipPoint(std::string_view& rest) {
  while (startsWithPoint(rest)) {
    rest.remove_prefix(1);
    takeNumber(rest);
  }
}

ProgramStep stepOf(Step step, std::string_view rest) {
  return {step, rest, false, false};
}

// A line of a command that nothing reads: not read when it says where to drill.
ProgramStep unknown(std::string_view rest) {
  return stepOf(holdsCoordinate(rest) ? Step::NotRead : Step::Nothing, rest);
}

// An arc can be drawn when it has its centre (I, J) or a radius other than 0 (A).
bool arcHasCentre(std::string_view afterPoint) {
  const ArcWords words = arcWords(afterPoint);
  return words.byCentre ? !(zeroNumber(words.i) && zeroNumber(words.j))
                        : words.byRadius && !zeroNumber(words.radius);
}

}  // namespace

bool holdsCoordinate(std::string_view text) {
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    if (text[at] == 'X' || text[at] == 'Y') {
      const char next = text[at + 1];
      if (isDigit(next) || next == '+' || next == '-' || next == '.') {
        return true;
      }
    }
  }
  return false;
}

bool zeroNumber(std::string_view number) {
  for (const char c : number) {
    if (isDigit(c) && c != '0') {
      return false;
    }
  }
  return true;
}

ArcWords arcWords(std::string_view rest) {
  ArcWords words;
  while (!rest.empty() && (rest.front() == 'A' || rest.front() == 'I' || rest.front() == 'J')) {
    const char letter = rest.front();
    rest.remove_prefix(1);
    const std::string_view number = takeNumber(rest);
    if (letter == 'A') {
      words.radius = number;
      words.byRadius = true;
    } else {
      (letter == 'I' ? words.i : words.j) = number;
      words.byCentre = true;
    }
  }
  words.after = rest;
  return words;
}

ProgramStep ProgramSteps::take(std::string_view line) {
  if (line.empty()) {
    return {};
  }
  std::string_view rest;
  switch (line.front()) {
    case 'X':
    case 'Y':
      return down_ ? cut(cut_, line) : stepOf(Step::Hole, line);
    case 'R':
      return stepOf(Step::Repeat, line);
    case ';':
      return {};  // a comment, whatever it holds
    case 'G': {
      const int code = codeNumber(line, rest);
      switch (code) {
        case 0:
          programSeen_ = true;
          return stepOf(startsWithPoint(rest) ? Step::Move : Step::Nothing, rest);
        case 1:
        case 2:
        case 3: {
          programSeen_ = true;
          const Cut kind = code == 1   ? Cut::Straight
                           : code == 2 ? Cut::Clockwise
                                       : Cut::CounterClockwise;
          if (down_) {
            cut_ = kind;  // bare coordinate lines after it continue this cut
          }
          if (!startsWithPoint(rest)) {
            return {};
          }
          if (down_) {
            return cut(kind, rest);
          }
          // With the tool up it only moves; an arc that could not be drawn is still not read.
          std::string_view after = rest;
          skipPoint(after);
          return stepOf(
              kind == Cut::Straight || arcHasCentre(after) ? Step::Move : Step::NotReadMove, rest);
        }
        case 4:  // a dwell: its X is a time
          return {};
        case 5:
        case 81:
          down_ = false;
          return {};
        case 90:
          incremental_ = false;
          return {};
        case 91:
          programSeen_ = true;
          incremental_ = true;
          return {};
        case 93:
          programSeen_ = true;
          return stepOf(Step::Origin, rest);
        case 32:
        case 33:
        case 34:
        case 35:
        case 84:
          return stepOf(Step::NotRead, rest);  // canned circles and slots
        case 85:
        case 92:
          return {};  // no point of their own to draw
        default:
          return unknown(rest);
      }
    }
    case 'M': {
      const int code = codeNumber(line, rest);
      // Routes and patterns are the drill program's; canned text is not.
      programSeen_ = programSeen_ || code == 15 || code == 25;
      switch (code) {
        case 15:
          down_ = true;
          pieceCut_ = false;
          cut_ = Cut::Straight;
          return {};
        case 16:
        case 17:
          down_ = false;
          return stepOf(startsWithPoint(rest) ? Step::Move : Step::Nothing, rest);
        case 25:
          recording_ = true;
          return stepOf(Step::PatternBegin, rest);
        case 1:
          recording_ = false;
          return stepOf(Step::PatternEnd, rest);
        case 2:
          // Swapped or mirrored copies are not drawn.
          for (const std::string_view form : {"M70", "M80", "M90"}) {
            if (rest.find(form) != std::string_view::npos) {
              return stepOf(Step::NotRead, rest);
            }
          }
          return stepOf(Step::PatternRepeat, rest);
        case 8:
          recording_ = false;
          return stepOf(Step::PatternForget, rest);
        case 97:
        case 98:
          return stepOf(Step::NotRead, rest);  // canned text
        default:
          return unknown(rest);
      }
    }
    default:
      return unknown(line);
  }
}

ProgramStep ProgramSteps::cut(Cut kind, std::string_view rest) {
  if (kind != Cut::Straight) {
    std::string_view after = rest;
    skipPoint(after);
    if (!arcHasCentre(after)) {
      return stepOf(Step::NotReadMove, rest);
    }
  }
  ProgramStep step{kind == Cut::Straight ? Step::Straight : Step::Arc, rest, !pieceCut_,
                   kind == Cut::Clockwise};
  pieceCut_ = true;
  return step;
}

}  // namespace drillpdif
