// Files, by name as the dialog accepted it. A name that does not exist exactly as given is looked
// up component by component without regard to case (see resolveFileName). Every failure raises
// its condition number.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/run_failure.h"

namespace drillpdif::platform {

struct FileHandle {
  int descriptor = -1;
};

// False when no such file exists; a missing directory in the name raises PathNotFound.
bool fileExists(std::string_view name);
FileHandle openForReading(std::string_view name);
// Creates the file, or empties an existing one.
FileHandle createForWriting(std::string_view name);
// Reads up to capacity bytes; 0 at the end of the file.
std::size_t readFile(FileHandle file, char* buffer, std::size_t capacity);
void writeFile(FileHandle file, const char* data, std::size_t size);
void closeFile(FileHandle file);
void deleteFile(std::string_view name);

// The name as found on disk: exact where it exists as given, otherwise each component matched
// without regard to case (the first match in byte order wins); a last component that matches
// nothing is kept as given, in a directory resolved the same way.
std::string resolveFileName(std::string_view name);

// Maps an operating system error number to the condition that the failure table names.
Condition conditionForOsError(int errorNumber);

}  // namespace drillpdif::platform
