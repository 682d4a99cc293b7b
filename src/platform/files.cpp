#include "platform/files.h"

#include "platform/hooks.h"
#include "platform/system.h"

namespace drillpdif::platform {
namespace {

// Counts the operation for the fault hook; true when the hook says this one fails.
bool nextFileOperationFails() {
  PlatformHooks& hooks = platformHooks();
  ++hooks.fileOperations;
  return hooks.failFileOperation != 0 && hooks.fileOperations == hooks.failFileOperation;
}

void countFileOperation(const std::source_location& where) {
  if (nextFileOperationFails()) {
    raiseFailure(platformHooks().failWith, where);
  }
}

}  // namespace

bool fileExists(std::string_view name, std::source_location where) {
  countFileOperation(where);
  return os::fileExists(name, where);
}

FileHandle openForReading(std::string_view name, std::source_location where) {
  countFileOperation(where);
  return os::openForReading(name, where);
}

FileHandle createForWriting(std::string_view name, std::source_location where) {
  countFileOperation(where);
  return os::createForWriting(name, where);
}

bool sameFile(FileHandle file, std::string_view name, std::source_location where) {
  countFileOperation(where);
  return os::sameFile(file, name, where);
}

std::size_t readFile(FileHandle file, char* buffer, std::size_t capacity,
                     std::source_location where) {
  countFileOperation(where);
  return os::readFile(file, buffer, capacity, where);
}

void writeFile(FileHandle file, const char* data, std::size_t size, std::source_location where) {
  countFileOperation(where);
  os::writeFile(file, data, size, where);
}

void closeFile(FileHandle file, std::source_location where) {
  // Like a real close, a failing one still releases the file.
  if (nextFileOperationFails()) {
    os::releaseFile(file);
    raiseFailure(platformHooks().failWith, where);
  }
  os::closeFile(file, where);
}

void deleteFile(std::string_view name, std::source_location where) {
  countFileOperation(where);
  os::deleteFile(name, where);
}

}  // namespace drillpdif::platform
