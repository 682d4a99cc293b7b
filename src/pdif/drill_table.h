// The drill table on the layer "DRLTAB": tool, size, tolerance, quantity, placed by the user.
#pragma once

#include "drill/tool_table.h"
#include "pdif/output_line.h"

namespace drillpdif {

struct DrillTablePlacement {
  float originX = 0;  // top left corner, whole database units
  float originY = 0;
  float scale = 1;
};

void writeDrillTable(PdifOutput& out, const DrillTablePlacement& placement,
                     const ToolTable& tools);

}  // namespace drillpdif
