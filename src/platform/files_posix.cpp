// Files through POSIX calls; names that do not exist exactly as given are matched without
// regard to case, component by component.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <string>

#include "platform/system.h"

namespace drillpdif::platform {
namespace {

struct OsErrorCondition {
  int errorNumber;
  Condition condition;
};

// Every errno that a file operation can meet and means something to the failure table; anything
// else is an illegal function call.
constexpr OsErrorCondition kOsErrorConditions[] = {
    {ENOENT, Condition::FileNotFound},
    {ENOTDIR, Condition::PathNotFound},
    {EACCES, Condition::PathFileAccessError},
    {EPERM, Condition::PathFileAccessError},
    {EISDIR, Condition::PathFileAccessError},
    {EBUSY, Condition::PathFileAccessError},
    {ETXTBSY, Condition::PathFileAccessError},
    {EROFS, Condition::PermissionDenied},
    {ENOSPC, Condition::DiskFull},
    {EDQUOT, Condition::DiskFull},
    {EFBIG, Condition::DiskFull},
    {EMFILE, Condition::TooManyFiles},
    {ENFILE, Condition::TooManyFiles},
    {EIO, Condition::DeviceIoError},
    {EPIPE, Condition::DeviceIoError},
    {ENAMETOOLONG, Condition::BadFileName},
    {EILSEQ, Condition::BadFileName},
    {ELOOP, Condition::BadFileName},
    {ENXIO, Condition::DeviceUnavailable},
    {ENODEV, Condition::DeviceUnavailable},
#ifdef ENOMEDIUM
    {ENOMEDIUM, Condition::DiskNotReady},
    {EMEDIUMTYPE, Condition::DiskNotReady},
#endif
    {ENOMEM, Condition::OutOfMemory},
    {EBADF, Condition::BadFileNameOrNumber},
    // 58 is the outcome of the exists test, which never comes from an error number: a file that
    // unexpectedly exists is an access error, so that the run never goes on after it.
    {EEXIST, Condition::PathFileAccessError},
};

// A name that the platform would refuse anyway: a NUL byte, a component longer than NAME_MAX or a
// whole name longer than PATH_MAX (its terminator included).
void checkNameLength(std::string_view name, const std::source_location& where) {
  if (name.find('\0') != std::string_view::npos || name.size() >= PATH_MAX) {
    raiseFailure(Condition::BadFileName, where);
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) {
      slash = name.size();
    }
    if (slash - start > NAME_MAX) {
      raiseFailure(Condition::BadFileName, where);
    }
    start = slash + 1;
  }
}

std::string directoryPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    return ".";
  }
  if (slash == 0) {
    return "/";
  }
  return std::string(path.substr(0, slash));
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Linux says ENOENT both for a missing file and for a missing directory on the way to it; the
// failure table tells them apart.
[[noreturn]] void raiseForNamedFile(int errorNumber, std::string_view path,
                                    const std::source_location& where) {
  if (errorNumber == ENOENT && !isDirectory(directoryPart(path))) {
    raiseFailure(Condition::PathNotFound, where);
  }
  // Some file systems (FAT among them) refuse characters in a name with EINVAL.
  if (errorNumber == EINVAL) {
    raiseFailure(Condition::BadFileName, where);
  }
  raiseFailure(conditionForOsError(errorNumber), where);
}

char lowerAscii(char letter) {
  return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

bool sameIgnoringCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) {
    return false;
  }
  for (std::size_t index = 0; index < left.size(); ++index) {
    if (lowerAscii(left[index]) != lowerAscii(right[index])) {
      return false;
    }
  }
  return true;
}

bool entryExists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

std::string joinPath(const std::string& directory, std::string_view component) {
  if (directory.empty()) {
    return std::string(component);
  }
  if (directory.back() == '/') {
    return directory + std::string(component);
  }
  return directory + "/" + std::string(component);
}

// The entry of directory that is component without regard to case: the exact one if it exists,
// else the first in byte order; component itself when nothing matches (or the directory cannot
// be listed).
std::string matchComponent(const std::string& directory, std::string_view component) {
  if (component == "." || component == ".." || entryExists(joinPath(directory, component))) {
    return std::string(component);
  }
  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) {
    return std::string(component);
  }
  std::string best;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entryName(entry->d_name);
    if (sameIgnoringCase(entryName, component) && (best.empty() || entryName < best)) {
      best = entryName;
    }
  }
  ::closedir(listing);
  return best.empty() ? std::string(component) : best;
}

// A file name as resolved, ready for a system call.
std::string prepareName(std::string_view name, const std::source_location& where) {
  checkNameLength(name, where);
  return resolveFileName(name);
}

}  // namespace

Condition conditionForOsError(int errorNumber) {
  for (const OsErrorCondition& entry : kOsErrorConditions) {
    if (entry.errorNumber == errorNumber) {
      return entry.condition;
    }
  }
  return Condition::IllegalFunctionCall;
}

std::string resolveFileName(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos || entryExists(std::string(name))) {
    return std::string(name);
  }
  std::string resolved = name.front() == '/' ? "/" : "";
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) {
      slash = name.size();
    }
    const std::string_view component = name.substr(start, slash - start);
    if (!component.empty()) {
      resolved = joinPath(resolved, matchComponent(resolved, component));
    }
    start = slash + 1;
  }
  if (name.back() == '/' && resolved.back() != '/') {
    resolved += '/';
  }
  return resolved;
}

std::string nameBeside(std::string_view fileName, std::string_view otherName) {
  const std::size_t slash = fileName.rfind('/');
  const std::size_t folderEnd = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(fileName.substr(0, folderEnd)) + std::string(otherName);
}

namespace os {

bool fileExists(std::string_view name, const std::source_location& where) {
  const std::string path = prepareName(name, where);
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    return true;
  }
  const int errorNumber = errno;
  if (errorNumber == ENOENT && isDirectory(directoryPart(path))) {
    return false;
  }
  raiseForNamedFile(errorNumber, path, where);
}

FileHandle openForReading(std::string_view name, const std::source_location& where) {
  const std::string path = prepareName(name, where);
  int descriptor = -1;
  // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    raiseForNamedFile(errno, path, where);
  }
  // A drill file is read twice from its first byte to its end: a directory cannot be, nor can a
  // FIFO (read once), and a device may never end (/dev/zero). They are access errors.
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    const int errorNumber = errno;
    ::close(descriptor);
    raiseFailure(conditionForOsError(errorNumber), where);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(descriptor);
    raiseFailure(Condition::PathFileAccessError, where);
  }
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return FileHandle{descriptor};
}

FileHandle createForWriting(std::string_view name, const std::source_location& where) {
  const std::string path = prepareName(name, where);
  int descriptor = -1;
  // Without O_NONBLOCK, an output name that is a FIFO would wait for a reader that may never
  // come; with it, that open fails at once (ENXIO).
  do {
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    raiseForNamedFile(errno, path, where);
  }
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return FileHandle{descriptor};
}

bool sameFile(FileHandle file, std::string_view name, const std::source_location& where) {
  const std::string path = prepareName(name, where);
  struct stat named {};
  struct stat open {};
  if (::stat(path.c_str(), &named) != 0 || ::fstat(file.descriptor, &open) != 0) {
    return false;
  }
  return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

std::size_t readFile(FileHandle file, char* buffer, std::size_t capacity,
                     const std::source_location& where) {
  for (;;) {
    const ssize_t count = ::read(file.descriptor, buffer, capacity);
    if (count >= 0) {
      return static_cast<std::size_t>(count);
    }
    if (errno != EINTR) {
      raiseFailure(conditionForOsError(errno), where);
    }
  }
}

void writeFile(FileHandle file, const char* data, std::size_t size,
               const std::source_location& where) {
  // An output that is a pipe or FIFO whose reader has gone then fails with EPIPE, a device error,
  // and a write past the file-size limit (ulimit -f) with EFBIG, a full disk, instead of either
  // ending the process without its screen.
  static const bool signalsIgnored =
      (std::signal(SIGPIPE, SIG_IGN), std::signal(SIGXFSZ, SIG_IGN), true);
  static_cast<void>(signalsIgnored);
  while (size > 0) {
    const ssize_t count = ::write(file.descriptor, data, size);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      raiseFailure(conditionForOsError(errno), where);
    }
    data += count;
    size -= static_cast<std::size_t>(count);
  }
}

void closeFile(FileHandle file, const std::source_location& where) {
  // After EINTR the descriptor is closed all the same on Linux; closing again could hit another.
  if (::close(file.descriptor) != 0 && errno != EINTR) {
    raiseFailure(conditionForOsError(errno), where);
  }
}

void releaseFile(FileHandle file) {
  ::close(file.descriptor);
}

void deleteFile(std::string_view name, const std::source_location& where) {
  const std::string path = prepareName(name, where);
  if (::unlink(path.c_str()) != 0) {
    raiseForNamedFile(errno, path, where);
  }
}

}  // namespace os
}  // namespace drillpdif::platform
