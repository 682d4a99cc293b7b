#include "pdif/document_skeleton.h"

namespace drillpdif {
void fillTemplateRows() {}
std::string timeStampLine(const platform::LocalTime&) { return {}; }
void buildTimeStamp() {}
void writeDocumentHead(PdifOutput&, std::string_view, MarkMode, const ToolTable&) {}
void writeDocumentTail(PdifOutput&) {}
}  // namespace drillpdif
