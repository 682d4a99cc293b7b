// The second read of the drill file: the PDIF records of every hole.
#pragma once

#include "drill/drill_line.h"
#include "pdif/output_line.h"
#include "shared/tool_table.h"

namespace drillpdif {

// Reads the drill file to its end and appends the records per markMode. startTool is the
// currentTool that the tool scan left. Raises IllegalFunctionCall for a hole line without a
// usable "Y".
void runHolePass(DrillReader& reader, PdifOutput& out, MarkMode markMode, const ToolTable& tools,
                 float startTool);

}  // namespace drillpdif
