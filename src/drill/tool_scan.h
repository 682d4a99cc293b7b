// The first read of the drill file: tool diameters and hole counts into the ToolTable.
#pragma once

#include <string_view>

#include "drill/drill_line.h"
#include "drill/tool_table.h"

namespace drillpdif {

// Every row back to its initial values and currentTool to 0 (start-up).
void resetToolTable();
// Shows the reading line, then opens, scans and closes the drill file.
void runToolScan(std::string_view inputFileName);
// Scans an open drill file to its end. Raises SubscriptOutOfRange for a tool outside 0 to 500.
void scanToolLines(DrillReader& reader);
// The summary on the console; sets the layer list entries when markMode draws holes.
void printToolSummary(MarkMode markMode);

const ToolTable& toolTable();
// The tool number of the most recent tool line of the scan; the hole pass starts from it.
float currentTool();

}  // namespace drillpdif
