#include "pdif/drill_table.h"

namespace drillpdif {
void writeDrillTable(PdifOutput&, const DrillTablePlacement&, const ToolTable&) {}
}  // namespace drillpdif
