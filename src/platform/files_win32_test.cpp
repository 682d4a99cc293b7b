/*
 * Runs the Windows file operations on the real file system and checks what they return, leave on
 * disk or raise. The fixture's tests work in a scratch folder made the current directory, so
 * relative names land there; the plain ones need no files. Failures come from real causes or from
 * the platform hooks, which count operations and make a chosen one fail. Deleting a file
 * afterwards shows that its handle was released.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "failure_of.h"
#include "file_contents.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "scratch_folder.h"

namespace drillpdif::platform {
namespace {

namespace fs = std::filesystem;

TEST(ConditionForOsError, MapsEachWindowsCodeToItsCondition) {
  struct Row {
    DWORD code;
    Condition condition;
  };
  const Row rows[] = {
      {ERROR_FILE_NOT_FOUND, Condition::FileNotFound},
      {ERROR_PATH_NOT_FOUND, Condition::PathNotFound},
      {ERROR_BAD_NETPATH, Condition::PathNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, Condition::TooManyFiles},
      {ERROR_ACCESS_DENIED, Condition::PathFileAccessError},
      {ERROR_SHARING_VIOLATION, Condition::PathFileAccessError},
      {ERROR_LOCK_VIOLATION, Condition::PathFileAccessError},
      {ERROR_ALREADY_EXISTS, Condition::PathFileAccessError},
      {ERROR_INVALID_HANDLE, Condition::BadFileNameOrNumber},
      {ERROR_NOT_ENOUGH_MEMORY, Condition::OutOfMemory},
      {ERROR_INVALID_DRIVE, Condition::DeviceUnavailable},
      {ERROR_WRITE_PROTECT, Condition::PermissionDenied},
      {ERROR_NOT_READY, Condition::DiskNotReady},
      {ERROR_CRC, Condition::DeviceIoError},
      {ERROR_SEEK, Condition::DeviceIoError},
      {ERROR_SECTOR_NOT_FOUND, Condition::DeviceIoError},
      {ERROR_WRITE_FAULT, Condition::DeviceIoError},
      {ERROR_READ_FAULT, Condition::DeviceIoError},
      {ERROR_BROKEN_PIPE, Condition::DeviceIoError},
      {ERROR_HANDLE_DISK_FULL, Condition::DiskFull},
      {ERROR_DISK_FULL, Condition::DiskFull},
      {ERROR_INVALID_NAME, Condition::BadFileName},
      {ERROR_FILENAME_EXCED_RANGE, Condition::BadFileName},
      {ERROR_INVALID_FUNCTION, Condition::IllegalFunctionCall},
      {ERROR_SUCCESS, Condition::IllegalFunctionCall},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(conditionForOsError(static_cast<int>(row.code)), row.condition) << row.code;
  }
}

using test::failureOf;
using test::readBytes;

// A scratch folder that is the current directory while the test runs.
class WindowsFiles : public ::testing::Test {
 protected:
  // The hooks are shared by the whole process, so an earlier test's counts or chosen failure would
  // otherwise carry over into this one.
  void SetUp() override {
    platformHooks() = PlatformHooks{};
    saved_ = fs::current_path();
    fs::current_path(folder_.path());
  }
  // Runs before folder_ is destroyed: Windows does not remove a folder that is a process's current
  // directory.
  void TearDown() override { fs::current_path(saved_); }
  fs::path saved_;
  test::ScratchFolder folder_{"files"};
};

TEST_F(WindowsFiles, NamedOperationsRaiseByTheFailureTable) {
  fs::create_directory("PCB");
  EXPECT_FALSE(fileExists("MISSING.DRL"));
  // A missing file is an ordinary answer, false, but a missing folder on the way to it raises.
  EXPECT_EQ(failureOf([] { fileExists("NODIR\\BOARD.DRL"); }), Condition::PathNotFound);
  EXPECT_EQ(failureOf([] { openForReading("MISSING.DRL"); }), Condition::FileNotFound);
  EXPECT_EQ(failureOf([] { openForReading("NODIR\\BOARD.DRL"); }), Condition::PathNotFound);
  EXPECT_EQ(failureOf([] { openForReading("BO<A>RD.DRL"); }), Condition::BadFileName);
  EXPECT_EQ(failureOf([] { openForReading(std::string(300, 'A')); }), Condition::BadFileName);
  EXPECT_EQ(failureOf([] { openForReading("PCB"); }), Condition::PathFileAccessError);
  EXPECT_EQ(failureOf([] { createForWriting("PCB"); }), Condition::PathFileAccessError);
  // Windows opens NUL without an error, so this condition cannot come from the error code of a
  // failed open.
  EXPECT_EQ(failureOf([] { openForReading("NUL"); }), Condition::PathFileAccessError);
  EXPECT_EQ(failureOf([] { deleteFile("MISSING.PDF"); }), Condition::FileNotFound);
}

TEST_F(WindowsFiles, ADriveThatDoesNotExistIsAnUnavailableDevice) {
  // The first letter from the end of the alphabet that names no drive here.
  const DWORD drives = ::GetLogicalDrives();
  char letter = 'Y';
  // Bit 0 stands for A, so Y is bit 24. With Y and X taken and W free the loop stops at W; at D,
  // no letter from E to Y is free.
  while (letter > 'D' && (drives & (1u << (letter - 'A'))) != 0) {
    --letter;
  }
  ASSERT_GT(letter, 'D') << "every drive letter is in use";
  const std::string name = std::string(1, letter) + ":\\BOARD.DRL";
  EXPECT_EQ(failureOf([&] { fileExists(name); }), Condition::DeviceUnavailable);
  EXPECT_EQ(failureOf([&] { openForReading(name); }), Condition::DeviceUnavailable);
  EXPECT_EQ(failureOf([&] { createForWriting(name); }), Condition::DeviceUnavailable);
}

TEST_F(WindowsFiles, BytesGoOutAndComeBackExactlyAndDeleteRemovesTheFile) {
  // Text mode would write the lone LF as CR LF and take 0x1A as the end of the file when reading;
  // either would show here.
  const std::string bytes = "{COMPONENT A.DCB\r\n}\r\nLF alone\n\x1a after Ctrl-Z";
  // Windows resolves the .. in the text of the name, so no folder sub has to exist.
  FileHandle out = createForWriting("sub\\..\\OUT.PDF");
  writeFile(out, bytes.data(), bytes.size());
  closeFile(out);
  EXPECT_EQ(readBytes("OUT.PDF"), bytes);

  FileHandle in = openForReading("out.pdf");
  // Eight bytes more than the file holds, so the first read comes back short and the next one, at
  // the end, gives 0.
  std::string read(bytes.size() + 8, '\0');
  const std::size_t count = readFile(in, read.data(), read.size());
  EXPECT_EQ(read.substr(0, count), bytes);
  EXPECT_EQ(readFile(in, read.data(), read.size()), 0u);
  EXPECT_TRUE(sameFile(in, "OUT.PDF"));
  EXPECT_TRUE(sameFile(in, ".\\out.PDF"));
  EXPECT_FALSE(sameFile(in, "OTHER.PDF"));
  closeFile(in);

  deleteFile("OUT.PDF");
  EXPECT_FALSE(fs::exists("OUT.PDF"));
}

TEST_F(WindowsFiles, CreatingEmptiesAnExistingFileAndSameFileTellsFilesApart) {
  std::ofstream("OLD.PDF", std::ios::binary) << "longer text than the new one";
  std::ofstream("BOARD.DRL", std::ios::binary) << "T01C0.035\r\n";
  FileHandle drill = openForReading("BOARD.DRL");
  EXPECT_FALSE(sameFile(drill, "OLD.PDF"));
  // The old text has 28 bytes; if the file were not emptied, 25 of them would still follow the
  // three new ones.
  FileHandle out = createForWriting("OLD.PDF");
  writeFile(out, "new", 3);
  closeFile(out);
  closeFile(drill);
  EXPECT_EQ(readBytes("OLD.PDF"), "new");
}

// A name typed with a character above 127 arrives in the console's code page and must name the
// file with that character, not with its bytes taken one by one.
TEST_F(WindowsFiles, NamesAboveAsciiKeepTheirCharacters) {
  // GetConsoleCP gives 0 without a console; the system's ANSI code page then decides which byte
  // stands for the character.
  const UINT console = ::GetConsoleCP();
  const UINT page = console != 0 ? console : ::GetACP();
  std::string eAcute;
  if (page == 1252 || page == 28591) {
    eAcute = "\xe9";
  } else if (page == 437 || page == 850) {
    eAcute = "\x82";
  } else {
    GTEST_SKIP() << "no e-acute known for code page " << page;
  }
  const std::string name = "CAF" + eAcute + ".PDF";
  FileHandle out = createForWriting(name);
  writeFile(out, "x", 1);
  closeFile(out);
  // The wide name reaches Windows without a code page, so it checks the conversion independently:
  // 0x82 taken as a character by itself would be U+0082, another name.
  EXPECT_TRUE(fs::exists(fs::path(L"CAF\u00e9.PDF")));
  EXPECT_TRUE(fileExists(name));
  deleteFile(name);
  EXPECT_FALSE(fs::exists(fs::path(L"CAF\u00e9.PDF")));
}

TEST_F(WindowsFiles, TheFailingOperationRaisesTheHookConditionAndCloseStillReleases) {
  std::ofstream("BOARD.DRL", std::ios::binary) << "T01C0.035\r\n";
  FileHandle in = openForReading("BOARD.DRL");
  // SetUp cleared the count and the open made it 1, so operation 2, the close, is the one to fail.
  platformHooks().failFileOperation = platformHooks().fileOperations + 1;
  platformHooks().failWith = Condition::DiskNotReady;
  EXPECT_EQ(failureOf([&] { closeFile(in); }), Condition::DiskNotReady);
  platformHooks() = PlatformHooks{};
  // Released: the file can be deleted, which an open handle without delete sharing prevents.
  deleteFile("BOARD.DRL");
  EXPECT_FALSE(fs::exists("BOARD.DRL"));
}

TEST_F(WindowsFiles, AFileThatMayBeAbsentIsReadWholeOrGivesNothingAndIsReleased) {
  fs::create_directory("JOBS");
  std::ofstream("JOBS/NC_PARAM.TXT", std::ios::binary) << "OUTPUT-UNITS ENGLISH\r\n";
  EXPECT_EQ(readFileIfReadable("jobs\\nc_param.txt", 100), "OUTPUT-UNITS ENGLISH\r\n");
  EXPECT_EQ(readFileIfReadable("JOBS/NONE.TXT", 100), std::nullopt);
  EXPECT_EQ(readFileIfReadable("JOBS", 100), std::nullopt);
  // The missing file counts as no failure; the one counted is the folder, which exists but cannot
  // be opened as a file.
  EXPECT_EQ(platformHooks().fileFailuresPassedOver, 1);
  // exists, open, two reads, close: whichever fails, nothing, and the file is not held open.
  for (int failing = 1; failing <= 5; ++failing) {
    // Starts the count at 0 again, so that failing numbers the operations of this one call: 3 is
    // its first read.
    platformHooks() = PlatformHooks{};
    platformHooks().failFileOperation = failing;
    EXPECT_EQ(readFileIfReadable("JOBS/NC_PARAM.TXT", 100), std::nullopt) << failing;
    EXPECT_EQ(platformHooks().fileFailuresPassedOver, 1) << failing;
  }
  platformHooks() = PlatformHooks{};
  deleteFile("JOBS/NC_PARAM.TXT");
  EXPECT_FALSE(fs::exists("JOBS/NC_PARAM.TXT"));
}

TEST(NameBeside, TakesTheFolderOfAWindowsName) {
  const std::pair<const char*, const char*> cases[] = {
      {"BOARD.DRL", "nc_param.txt"},
      {"C:\\JOBS\\X.DRL", "C:\\JOBS\\nc_param.txt"},
      {"jobs/sub\\x.drl", "jobs/sub\\nc_param.txt"},
      {"jobs\\sub/x.drl", "jobs\\sub/nc_param.txt"},
      {"C:X.DRL", "C:nc_param.txt"},
      {"\\\\server\\share\\X.DRL", "\\\\server\\share\\nc_param.txt"},
  };
  for (const auto& [fileName, beside] : cases) {
    EXPECT_EQ(nameBeside(fileName, "nc_param.txt"), beside) << fileName;
  }
}

}  // namespace
}  // namespace drillpdif::platform
