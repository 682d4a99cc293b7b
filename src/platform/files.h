// Files, by name as the dialog accepted it. A name that does not exist exactly as given is looked
// up component by component without regard to case (see resolveFileName). Every failure raises
// its condition number, located at the caller so that the stop report names the step that failed.
// Every operation counts towards the fault hook of hooks.h.
#pragma once

#include <cstddef>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/run_failure.h"

namespace drillpdif::platform {

struct FileHandle {
  int descriptor = -1;
};

// False when no such file exists; a missing directory in the name raises PathNotFound, a name
// that is too long BadFileName.
bool fileExists(std::string_view name,
                std::source_location where = std::source_location::current());
// FileNotFound, PathNotFound, BadFileName, or PathFileAccessError for no access and for anything
// but a regular file (a directory, a FIFO, a device), which could not be read twice to its end.
FileHandle openForReading(std::string_view name,
                          std::source_location where = std::source_location::current());
// Creates the file, or empties an existing one. A new file takes the last component of the name
// as given, in the directory as resolved.
FileHandle createForWriting(std::string_view name,
                            std::source_location where = std::source_location::current());
// Whether name, resolved as createForWriting resolves it, is the file open as file: the same
// name, a link of either kind, or any other way to it. False when nothing of that name exists,
// and when the name cannot be looked up: creating it then fails for the same reason.
bool sameFile(FileHandle file, std::string_view name,
              std::source_location where = std::source_location::current());
// Reads up to capacity bytes; 0 at the end of the file.
std::size_t readFile(FileHandle file, char* buffer, std::size_t capacity,
                     std::source_location where = std::source_location::current());
// Writes all of data; a full disk raises DiskFull.
void writeFile(FileHandle file, const char* data, std::size_t size,
               std::source_location where = std::source_location::current());
// The descriptor is released even when closing raises.
void closeFile(FileHandle file, std::source_location where = std::source_location::current());
// FileNotFound when there is no such file, PathNotFound when its directory is missing.
void deleteFile(std::string_view name,
                std::source_location where = std::source_location::current());
// Closes every file still open, without writing or raising anything: after a failure, once what
// must reach the disk is written, so that nothing stays open for the next run. Not counted.
void releaseFilesLeftOpen();

// The bytes of a file that may well be absent or unreadable, such as a side file beside the drill
// file: nothing when it does not exist, cannot be opened or read for any reason, or holds more
// than limit bytes. Never raises and leaves nothing open. Each of its operations (exists, open,
// reads, close) counts towards the fault hook; one that fails there is passed over as any other
// failure is, and counted in the hook's fileFailuresPassedOver.
std::optional<std::string> readFileIfReadable(std::string_view name, std::size_t limit);
// The name of otherName in the folder that fileName names its file in ("boards/x.drl" and
// "nc_param.txt" give "boards/nc_param.txt"; a name without a folder gives otherName).
std::string nameBeside(std::string_view fileName, std::string_view otherName);

// The name as found on disk: exact where it exists as given, otherwise each component matched
// without regard to case (the first match in byte order wins); a component that matches nothing
// is kept as given, and so is everything after it. "." and ".." stay as they are; a relative name
// resolves from the current directory.
std::string resolveFileName(std::string_view name);

// Maps an operating system error number to the condition that the failure table names.
Condition conditionForOsError(int errorNumber);

}  // namespace drillpdif::platform
