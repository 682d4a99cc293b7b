#include "platform/files.h"

namespace drillpdif::platform {
bool fileExists(std::string_view) { return false; }
FileHandle openForReading(std::string_view) { raiseFailure(Condition::IllegalFunctionCall); }
FileHandle createForWriting(std::string_view) { raiseFailure(Condition::IllegalFunctionCall); }
std::size_t readFile(FileHandle, char*, std::size_t) { return 0; }
void writeFile(FileHandle, const char*, std::size_t) {}
void closeFile(FileHandle) {}
void deleteFile(std::string_view) {}
std::string resolveFileName(std::string_view name) { return std::string(name); }
Condition conditionForOsError(int) { return Condition::IllegalFunctionCall; }
}  // namespace drillpdif::platform
