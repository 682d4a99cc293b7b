// The fixed attribute lines that the hole pass writes at tool lines and holes.
#pragma once

#include <string_view>

namespace drillpdif {

inline constexpr std::string_view lineStyleText = "[Ls \"SOLID\"][Wd 0]";
inline constexpr std::string_view labelStyleText = "[Tj \"CC\"][Tr 0][Tm \"N\"]";
inline constexpr std::string_view labelLayerText = "[Ly \"XCTTAB\"]";

}  // namespace drillpdif
