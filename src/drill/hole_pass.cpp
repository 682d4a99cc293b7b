#include "drill/hole_pass.h"

namespace drillpdif {
void runHolePass(DrillReader&, PdifOutput&, MarkMode, const ToolTable&, float) {}
}  // namespace drillpdif
