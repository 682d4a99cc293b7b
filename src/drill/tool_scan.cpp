#include "drill/tool_scan.h"

namespace drillpdif {
namespace {
ToolTable table;
}
void resetToolTable() {}
void runToolScan(std::string_view) {}
void scanToolLines(DrillReader&) {}
void printToolSummary(MarkMode) {}
const ToolTable& toolTable() { return table; }
float currentTool() { return 0; }
}  // namespace drillpdif
