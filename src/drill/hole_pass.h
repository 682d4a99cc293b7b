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
// G85 slot. Raises IllegalFunctionCall for a hole line that cannot be read (an axis letter
// without a number, text after the coordinates in a file not read by the plain rule, a repeat
// without a readable count), with the line's number and what is wrong with it in words.
void runHolePass(DrillReader& reader, PdifOutput& out, MarkMode markMode, const ToolTable& tools,
                 float startTool, const DrillFormat& format = DrillFormat{});

}  // namespace drillpdif
