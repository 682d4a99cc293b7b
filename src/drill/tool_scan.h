// The first read of the drill file: tool diameters and hole counts into the ToolTable.
#pragma once

#include <string_view>

#include "drill/drill_format.h"
#include "drill/drill_line.h"
#include "shared/tool_table.h"

namespace drillpdif {

// Every row back to its initial values and currentTool to 0 (start-up).
void resetToolTable();
// Shows the reading line, then opens, scans and closes the drill file. Raises what opening or
// reading the file raises, and what scanToolLines raises (the file is then left open).
void runToolScan(std::string_view inputFileName);
// Scans an open drill file to its end: a tool line with "C" defines the tool, one without only
// selects it; every line that begins with "X" or "Y" counts a hole for the current tool, and
// R<count> as many. Gathers the number format, and then gives metric tools their mm diameters
// and tools named only in comments theirs. Raises
// SubscriptOutOfRange for a tool outside 0 to 500, Overflow for a tool number beyond 16 bits or
// a number beyond single precision, each with the line's number and what is wrong in words; the
// rows set before stay.
void scanToolLines(DrillReader& reader);
// The summary on the console, then the "Coordinates:" line when the format is not plain
// ten-thousandths of an inch; sets the layer list entries when markMode draws holes.
void printToolSummary(MarkMode markMode);

const ToolTable& toolTable();
// The tool number of the most recent tool line of the scan; the hole pass starts from it.
float currentTool();
// The number format that the scan found.
const DrillFormat& drillFormat();

}  // namespace drillpdif
