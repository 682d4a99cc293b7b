#include "pdif/output_line.h"

namespace drillpdif {
void attachPdifFile(PdifOutput&, platform::FileHandle) {}
void attachPdifMemory(PdifOutput&, std::string&) {}
void writeItem(PdifOutput&, std::string_view, ItemEnd) {}
void writeLine(PdifOutput&, std::initializer_list<std::string_view>) {}
void closePdifOutput(PdifOutput&) {}
void printItem(std::string_view, ItemEnd) {}
void printNumber(float, ItemEnd) {}
}  // namespace drillpdif
