// Files through Windows' own calls in binary mode, the failure taken from GetLastError. Windows
// matches names without regard to case itself, so names are used as given.
#include <io.h>
#include <windows.h>

#include <fcntl.h>

#include <string>

#include "platform/files.h"
#include "platform/system.h"
#include "platform/text_win32.h"

namespace drillpdif::platform {
namespace {

struct OsErrorCondition {
  DWORD errorNumber;
  Condition condition;
};

// Every code that a file operation can meet and that means something to the failure table, by
// its documented meaning; anything else is an illegal function call.
constexpr OsErrorCondition kOsErrorConditions[] = {
    {ERROR_FILE_NOT_FOUND, Condition::FileNotFound},
    {ERROR_PATH_NOT_FOUND, Condition::PathNotFound},
    {ERROR_BAD_NETPATH, Condition::PathNotFound},
    {ERROR_BAD_NET_NAME, Condition::PathNotFound},
    {ERROR_DIRECTORY, Condition::PathNotFound},
    {ERROR_TOO_MANY_OPEN_FILES, Condition::TooManyFiles},
    {ERROR_ACCESS_DENIED, Condition::PathFileAccessError},
    {ERROR_SHARING_VIOLATION, Condition::PathFileAccessError},
    {ERROR_LOCK_VIOLATION, Condition::PathFileAccessError},
    {ERROR_INVALID_HANDLE, Condition::BadFileNameOrNumber},
    {ERROR_NOT_ENOUGH_MEMORY, Condition::OutOfMemory},
    {ERROR_OUTOFMEMORY, Condition::OutOfMemory},
    {ERROR_INVALID_DRIVE, Condition::DeviceUnavailable},
    {ERROR_DEV_NOT_EXIST, Condition::DeviceUnavailable},
    {ERROR_WRITE_PROTECT, Condition::PermissionDenied},
    {ERROR_NOT_READY, Condition::DiskNotReady},
    {ERROR_CRC, Condition::DeviceIoError},
    {ERROR_SEEK, Condition::DeviceIoError},
    {ERROR_SECTOR_NOT_FOUND, Condition::DeviceIoError},
    {ERROR_WRITE_FAULT, Condition::DeviceIoError},
    {ERROR_READ_FAULT, Condition::DeviceIoError},
    {ERROR_GEN_FAILURE, Condition::DeviceIoError},
    {ERROR_FILE_CORRUPT, Condition::DeviceIoError},
    {ERROR_BROKEN_PIPE, Condition::DeviceIoError},
    {ERROR_NO_DATA, Condition::DeviceIoError},
    {ERROR_HANDLE_DISK_FULL, Condition::DiskFull},
    {ERROR_DISK_FULL, Condition::DiskFull},
    {ERROR_INVALID_NAME, Condition::BadFileName},
    {ERROR_BAD_PATHNAME, Condition::BadFileName},
    {ERROR_FILENAME_EXCED_RANGE, Condition::BadFileName},
    // As on Linux: a file that unexpectedly exists is an access error, so that the run never
    // goes on after it.
    {ERROR_FILE_EXISTS, Condition::PathFileAccessError},
    {ERROR_ALREADY_EXISTS, Condition::PathFileAccessError},
};

constexpr std::size_t kMaxComponentLength = 255;

bool isSeparator(wchar_t character) {
  return character == L'\\' || character == L'/';
}

// A name that Windows would refuse anyway: a NUL, a whole name past MAX_PATH (its terminator
// included) or a component longer than 255 characters. Refused before Windows sees it, since
// Windows and wine say different things for it.
void checkNameLength(std::string_view name, const std::wstring& wide,
                     const std::source_location& where) {
  if (name.find('\0') != std::string_view::npos || wide.size() >= MAX_PATH) {
    raiseFailure(Condition::BadFileName, where);
  }
  std::size_t component = 0;
  for (const wchar_t character : wide) {
    component = isSeparator(character) ? 0 : component + 1;
    if (component > kMaxComponentLength) {
      raiseFailure(Condition::BadFileName, where);
    }
  }
}

// A drive letter that names no drive: Windows says only "file not found" for it.
void checkDrive(const std::wstring& wide, const std::source_location& where) {
  if (wide.size() >= 2 && wide[1] == L':') {
    const std::wstring root = wide.substr(0, 2) + L"\\";
    if (::GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) {
      raiseFailure(Condition::DeviceUnavailable, where);
    }
  }
}

std::wstring prepareName(std::string_view name, const std::source_location& where) {
  std::wstring wide = wideText(name);
  checkNameLength(name, wide, where);
  checkDrive(wide, where);
  return wide;
}

[[noreturn]] void raiseLastError(const std::source_location& where) {
  raiseFailure(conditionForOsError(static_cast<int>(::GetLastError())), where);
}

HANDLE handleOf(FileHandle file) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(file.descriptor));
}

// The C runtime's descriptor for the handle, so that the handle fits the same FileHandle.
FileHandle adopt(HANDLE handle, const std::source_location& where) {
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (descriptor < 0) {
    ::CloseHandle(handle);
    raiseFailure(Condition::TooManyFiles, where);
  }
  return FileHandle{descriptor};
}

}  // namespace

Condition conditionForOsError(int errorNumber) {
  for (const OsErrorCondition& entry : kOsErrorConditions) {
    if (entry.errorNumber == static_cast<DWORD>(errorNumber)) {
      return entry.condition;
    }
  }
  return Condition::IllegalFunctionCall;
}

std::string resolveFileName(std::string_view name) {
  return std::string(name);
}

std::string nameBeside(std::string_view fileName, std::string_view otherName) {
  // The folder ends at the last separator, or after the drive of a name such as C:BOARD.DRL.
  std::size_t folderEnd = fileName.find_last_of("\\/");
  folderEnd = folderEnd == std::string_view::npos ? 0 : folderEnd + 1;
  if (folderEnd == 0 && fileName.size() >= 2 && fileName[1] == ':') {
    folderEnd = 2;
  }
  return std::string(fileName.substr(0, folderEnd)) + std::string(otherName);
}

namespace os {

bool fileExists(std::string_view name, const std::source_location& where) {
  const std::wstring path = prepareName(name, where);
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return true;
  }
  if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
    return false;
  }
  raiseLastError(where);
}

FileHandle openForReading(std::string_view name, const std::source_location& where) {
  const std::wstring path = prepareName(name, where);
  const HANDLE handle =
      ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    raiseLastError(where);
  }
  // A drill file is read twice from its first byte to its end: a device (CON, NUL) or a pipe
  // cannot be. They are access errors.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    raiseFailure(Condition::PathFileAccessError, where);
  }
  return adopt(handle, where);
}

FileHandle createForWriting(std::string_view name, const std::source_location& where) {
  const std::wstring path = prepareName(name, where);
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    raiseLastError(where);
  }
  return adopt(handle, where);
}

// The same file is the same volume and file index, whatever the name it was reached by.
bool sameFile(FileHandle file, std::string_view name, const std::source_location& where) {
  const std::wstring path = prepareName(name, where);
  const HANDLE named =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION namedInformation{};
  BY_HANDLE_FILE_INFORMATION openInformation{};
  const bool known = ::GetFileInformationByHandle(named, &namedInformation) &&
                     ::GetFileInformationByHandle(handleOf(file), &openInformation);
  ::CloseHandle(named);
  return known && namedInformation.dwVolumeSerialNumber == openInformation.dwVolumeSerialNumber &&
         namedInformation.nFileIndexHigh == openInformation.nFileIndexHigh &&
         namedInformation.nFileIndexLow == openInformation.nFileIndexLow;
}

std::size_t readFile(FileHandle file, char* buffer, std::size_t capacity,
                     const std::source_location& where) {
  const HANDLE handle = handleOf(file);
  if (handle == INVALID_HANDLE_VALUE) {
    raiseFailure(Condition::BadFileNameOrNumber, where);
  }
  DWORD count = 0;
  const DWORD wanted = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
  if (!::ReadFile(handle, buffer, wanted, &count, nullptr)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) {
      return 0;
    }
    raiseLastError(where);
  }
  return count;
}

void writeFile(FileHandle file, const char* data, std::size_t size,
               const std::source_location& where) {
  const HANDLE handle = handleOf(file);
  if (handle == INVALID_HANDLE_VALUE) {
    raiseFailure(Condition::BadFileNameOrNumber, where);
  }
  while (size > 0) {
    const DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    DWORD count = 0;
    if (!::WriteFile(handle, data, wanted, &count, nullptr)) {
      raiseLastError(where);
    }
    if (count == 0) {
      raiseFailure(Condition::DiskFull, where);
    }
    data += count;
    size -= count;
  }
}

void closeFile(FileHandle file, const std::source_location& where) {
  if (handleOf(file) == INVALID_HANDLE_VALUE) {
    raiseFailure(Condition::BadFileNameOrNumber, where);
  }
  // _close closes the handle too; its failure leaves GetLastError with the reason.
  if (::_close(file.descriptor) != 0) {
    raiseLastError(where);
  }
}

void releaseFile(FileHandle file) {
  ::_close(file.descriptor);
}

void deleteFile(std::string_view name, const std::source_location& where) {
  const std::wstring path = prepareName(name, where);
  if (!::DeleteFileW(path.c_str())) {
    raiseLastError(where);
  }
}

}  // namespace os
}  // namespace drillpdif::platform
