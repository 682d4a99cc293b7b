// The drill table on the layer "DRLTAB": tool, size, tolerance, quantity, placed by the user.
#pragma once

#include <string>

#include "pdif/output_line.h"
#include "shared/tool_table.h"

namespace drillpdif {

struct DrillTablePlacement {
  float originX = 0;  // top left corner, whole database units
  float originY = 0;
  float scale = 1;
};

// A tool's drill size in inches as the table's SIZE column writes it (".035", "1.250").
std::string drillSizeText(float diameterMils);

// Appends the table with its top left corner at the origin: a header row, one row per defined
// tool of rows 1 to 500 in ascending order, the column rulings and the border.
void writeDrillTable(PdifOutput& out, const DrillTablePlacement& placement, const ToolTable& tools);

}  // namespace drillpdif
