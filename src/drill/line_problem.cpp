/*
 * Puts what is wrong with a drill line into words, raises the failure, and turns a tool line's
 * number into a table row. toolNumberOf reads the number that toolRowOf then rounds and checks,
 * and both fail through raiseLineProblem, which adds the quoted line.
 */
#include "drill/line_problem.h"

#include "pdif/number_text.h"
#include "shared/tool_table.h"

namespace drillpdif {

std::string quotedLine(std::string_view line) {
  std::string quoted = "\"";
  quoted += line.substr(0, kQuotedLineLength);
  quoted += '"';
  return quoted;
}

std::string lineProblem(std::string_view what, std::string_view line) {
  return std::string(what) + " (" + quotedLine(line) + ")";
}

std::string axisWithoutNumber(char axis, std::string_view line) {
  return std::string("the ") + axis + " of " + quotedLine(line) + " has no number";
}

void raiseLineProblem(Condition condition, std::size_t lineNumber, std::string_view what,
                      std::string_view line, std::source_location where) {
  raiseLineFailure(condition, lineNumber, lineProblem(what, line), where);
}

float toolNumberOf(std::string_view line, std::size_t lineNumber) {
  double value = 0;
  // 1E39 is a valid double but beyond single precision, so the second test has to stop it before
  // the conversion.
  if (!readTextValue(line.substr(1), value) || !fitsSingle(value)) {
    raiseLineProblem(Condition::Overflow, lineNumber, "a tool number too large for any tool", line);
  }
  return toSingle(value);
}

int toolRowOf(float toolNumber, std::size_t lineNumber, std::string_view line) {
  const bool fits = fitsIndex(toolNumber);
  const int row = fits ? roundToIndex(toolNumber) : 0;
  if (fits && row >= 0 && row <= kMaxToolNumber) {
    return row;
  }
  const std::string what = "tool " + trimmedNumberText(toolNumber) + " is outside 0 to " +
                           std::to_string(kMaxToolNumber);
  // 40000 is beyond 16 bits and raises Overflow; 500.6 rounds to row 501 and raises
  // SubscriptOutOfRange.
  raiseLineProblem(fits ? Condition::SubscriptOutOfRange : Condition::Overflow, lineNumber, what,
                   line);
}

}  // namespace drillpdif
