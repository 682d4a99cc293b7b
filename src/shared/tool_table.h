// The per-tool table that the tool scan fills and the hole pass and the PDIF writers read. It
// sits below drill/ and pdif/ and includes nothing of theirs.
#pragma once

#include <array>
#include <string>

namespace drillpdif {

// What the hole pass draws: hole circles, tool labels, or both.
enum class MarkMode : char { Holes = 'H', Tools = 'T', Both = 'B' };

inline bool drawsHoles(MarkMode mode) {
  return mode != MarkMode::Tools;
}
inline bool drawsLabels(MarkMode mode) {
  return mode != MarkMode::Holes;
}

inline constexpr int kMaxToolNumber = 500;

struct ToolRow {
  float defined = 0;     // 1 once a tool line named the tool
  float holeCount = 0;   // every hole, slot and route of the tool
  float slotCount = 0;   // of holeCount, the G85 slots
  float routeCount = 0;  // of holeCount, the routes (one M15 to its M16)
  float diameterMils = 0;
  std::string radiusText;
  std::string layerName;       // "XCL<tool>" in double quotes
  std::string layerListEntry;  // the tool's {Lyrstr entry, set by the summary
  std::string lvEntry;         // the tool's {Lv entry, set by the summary
};

// Row 0 exists but is never listed.
using ToolTable = std::array<ToolRow, kMaxToolNumber + 1>;

}  // namespace drillpdif
