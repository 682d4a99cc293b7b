// The second read of the drill file: the PDIF records of every hole.
#pragma once

#include "drill/drill_format.h"
#include "drill/drill_line.h"
#include "pdif/output_line.h"
#include "shared/tool_table.h"

namespace drillpdif {

// Reads the drill file to its end and appends the records per markMode. startTool is the
// currentTool that the tool scan left, format the number format it found. A hole line may leave
// out X or Y (the hole before gives it), begin with Y, repeat the hole before (R) or end in a
// G85 slot. A file that the format says needs the drill program (routes, arcs, G91, G93,
// patterns) has every line that is not a usual hole read by it. Raises IllegalFunctionCall for a
// line that cannot be read (an axis letter without a number, text after the coordinates in a file
// not read by the plain rule, a repeat without a readable count, a route, offset or pattern line
// that cannot be read), with the line's number and what is wrong with it in words.
void runHolePass(DrillReader& reader, PdifOutput& out, MarkMode markMode, const ToolTable& tools,
                 float startTool, const DrillFormat& format = DrillFormat{});

}  // namespace drillpdif
