// What is wrong with a line of the drill file, in words that show the line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace drillpdif {

// The most of a line that a message shows.
inline constexpr std::size_t kQuotedLineLength = 40;

// The line in double quotes, cut to kQuotedLineLength characters: "X012345Y".
std::string quotedLine(std::string_view line);

}  // namespace drillpdif
