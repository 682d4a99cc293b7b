#include "platform/files.h"

#include <array>
#include <vector>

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

// Files opened and not closed yet. A failure leaves the files of its step open; the command line
// goes on to the next drill file, and a long batch of failing files would run out of them.
std::vector<FileHandle>& openFiles() {
  static std::vector<FileHandle> files;
  return files;
}

FileHandle keptOpen(FileHandle file) {
  openFiles().push_back(file);
  return file;
}

}  // namespace

bool fileExists(std::string_view name, std::source_location where) {
  countFileOperation(where);
  return os::fileExists(name, where);
}

FileHandle openForReading(std::string_view name, std::source_location where) {
  countFileOperation(where);
  return keptOpen(os::openForReading(name, where));
}

FileHandle createForWriting(std::string_view name, std::source_location where) {
  countFileOperation(where);
  return keptOpen(os::createForWriting(name, where));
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
  std::erase_if(openFiles(),
                [file](FileHandle open) { return open.descriptor == file.descriptor; });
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

std::optional<std::string> readFileIfReadable(std::string_view name, std::size_t limit) {
  std::optional<FileHandle> open;
  try {
    if (!fileExists(name)) {
      return std::nullopt;
    }
    open = openForReading(name);
    std::string text;
    std::array<char, 4096> block;
    bool fits = true;
    while (const std::size_t count = readFile(*open, block.data(), block.size())) {
      fits = fits && text.size() + count <= limit;
      if (!fits) {
        break;
      }
      text.append(block.data(), count);
    }
    const FileHandle file = *open;
    open.reset();
    closeFile(file);
    if (!fits) {
      return std::nullopt;
    }
    return text;
  } catch (const RunFailure&) {
    // The one failure that a caller goes on from: a file it can do without.
    ++platformHooks().fileFailuresPassedOver;
    if (open) {
      std::erase_if(openFiles(),
                    [file = *open](FileHandle kept) { return kept.descriptor == file.descriptor; });
      os::releaseFile(*open);
    }
    return std::nullopt;
  }
}

void releaseFilesLeftOpen() {
  for (const FileHandle file : openFiles()) {
    os::releaseFile(file);
  }
  openFiles().clear();
}

}  // namespace drillpdif::platform
