// What is wrong with a line of the drill file, in words that show the line.
#pragma once

#include <cstddef>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/run_failure.h"

namespace drillpdif {

// The most of a line that a message shows.
inline constexpr std::size_t kQuotedLineLength = 40;

// The line in double quotes, cut to kQuotedLineLength characters: "X012345Y".
std::string quotedLine(std::string_view line);
// What is wrong, then the line quoted in brackets: text after the coordinates ("X12.7Y-5.08T02").
std::string lineProblem(std::string_view what, std::string_view line);
// An axis letter without a number: the Y of "X012345Y" has no number.
std::string axisWithoutNumber(char axis, std::string_view line);

// Raises condition for the line numbered lineNumber with lineProblem's words. Out of line and
// cold, so that a caller on the path of every hole pays nothing for the words until a line fails.
[[noreturn, gnu::cold]] void raiseLineProblem(
    Condition condition, std::size_t lineNumber, std::string_view what, std::string_view line,
    std::source_location where = std::source_location::current());

// The tool number of a tool line (line begins with its "T"), read by textValue and stored in
// single precision. Raises Overflow beyond single precision, naming the line.
float toolNumberOf(std::string_view line, std::size_t lineNumber);
// The ToolTable row of a tool line's number, nearest, ties to even. Raises Overflow beyond the
// 16-bit range and SubscriptOutOfRange outside 0 to 500, both in the words
// tool 501 is outside 0 to 500 ("T501C0.02").
int toolRowOf(float toolNumber, std::size_t lineNumber, std::string_view line);

}  // namespace drillpdif
