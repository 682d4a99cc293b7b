#include "drill/drill_line.h"

namespace drillpdif {
DrillReader drillReaderForFile(platform::FileHandle) { return {}; }
DrillReader drillReaderForText(std::string_view) { return {}; }
bool drillAtEnd(DrillReader&) { return true; }
std::string_view readDrillLine(DrillReader&) { return {}; }
}  // namespace drillpdif
