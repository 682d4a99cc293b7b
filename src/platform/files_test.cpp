/*
 * Checks the Linux side of the file layer against real files: how names are resolved, how system
 * errors become a Condition, and what happens to descriptors when an operation fails. Most tests
 * build on one fixture that fills a scratch folder and resets the process-wide hooks before and
 * after each test. The hooks carry two things through the layer: a count of the operations run so
 * far, and the number of the one that must fail. Failures arrive as exceptions, which failureOf
 * turns into a Condition to compare. Descriptor leaks and double closes are detected by asking the
 * system directly through fcntl, dup and open.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "failure_of.h"
#include "file_contents.h"
#include "platform/hooks.h"
#include "scratch_folder.h"

namespace drillpdif::platform {
namespace {

using test::failureOf;

namespace fs = std::filesystem;

// Several errno values share one condition, so the table runs in one direction only. The last two
// rows pin the fallback: an errno without an entry, and even 0, gives IllegalFunctionCall, so a
// caller must already know that an operation failed before asking.
TEST(ConditionForOsError, MapsEachErrnoToItsCondition) {
  struct Case {
    const char* label;
    int errorNumber;
    Condition condition;
  };
  const Case cases[] = {
      {"no such file", ENOENT, Condition::FileNotFound},
      {"a file where a directory should be", ENOTDIR, Condition::PathNotFound},
      {"no access", EACCES, Condition::PathFileAccessError},
      {"not permitted", EPERM, Condition::PathFileAccessError},
      {"a directory", EISDIR, Condition::PathFileAccessError},
      {"busy", EBUSY, Condition::PathFileAccessError},
      {"a running program", ETXTBSY, Condition::PathFileAccessError},
      {"read-only file system", EROFS, Condition::PermissionDenied},
      {"no space", ENOSPC, Condition::DiskFull},
      {"quota", EDQUOT, Condition::DiskFull},
      {"file too large", EFBIG, Condition::DiskFull},
      {"process file limit", EMFILE, Condition::TooManyFiles},
      {"system file limit", ENFILE, Condition::TooManyFiles},
      {"device fault", EIO, Condition::DeviceIoError},
      {"reader gone", EPIPE, Condition::DeviceIoError},
      {"name too long", ENAMETOOLONG, Condition::BadFileName},
      {"bad bytes in a name", EILSEQ, Condition::BadFileName},
      {"symbolic link loop", ELOOP, Condition::BadFileName},
      {"no such device address", ENXIO, Condition::DeviceUnavailable},
      {"no such device", ENODEV, Condition::DeviceUnavailable},
      {"no medium", ENOMEDIUM, Condition::DiskNotReady},
      {"wrong medium", EMEDIUMTYPE, Condition::DiskNotReady},
      {"no memory", ENOMEM, Condition::OutOfMemory},
      {"not an open file", EBADF, Condition::BadFileNameOrNumber},
      {"exists", EEXIST, Condition::PathFileAccessError},
      {"anything else", ECHILD, Condition::IllegalFunctionCall},
      {"not an error at all", 0, Condition::IllegalFunctionCall},
  };
  // The label is streamed into the expectation because all rows share one source line; without it
  // a failure would not tell which row broke.
  for (const Case& row : cases) {
    EXPECT_EQ(conditionForOsError(row.errorNumber), row.condition) << row.label;
  }
}

// A temporary directory of real files whose names differ in case:
//   board.drl, EXACT.TXT, Exact.txt, Mixed.DRL, mixed.drl, out.pdf, pcb/sub/deep.drl
class FilesOnDisk : public ::testing::Test {
 protected:
  // Each file holds its own name as its text, so a test can tell from the bytes alone which file
  // was opened or whether it was emptied.
  void SetUp() override {
    // The hooks outlive a test. A failFileOperation left by an earlier test would otherwise make
    // an operation of this one fail, and the counts would not start from zero.
    platformHooks() = PlatformHooks{};
    root_ = folder_.path().string();
    for (const char* name : {"board.drl", "EXACT.TXT", "Exact.txt", "Mixed.DRL", "mixed.drl",
                             "out.pdf", "pcb/sub/deep.drl"}) {
      fs::create_directories(fs::path(path(name)).parent_path());
      // The stream is a temporary, so it is flushed and closed at the end of the statement and the
      // file is complete before any test opens it.
      std::ofstream(path(name)) << name;
    }
  }
  void TearDown() override { platformHooks() = PlatformHooks{}; }

  std::string path(std::string_view name) const { return root_ + "/" + std::string(name); }
  // The name as the dialog would give it: every letter upper case, the directory's too.
  std::string upperPath(std::string_view name) const {
    std::string upper = path(name);
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char gives for bytes above 127.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
  }
  // Lists directories as well as files, relative to the root. The iterator promises no order,
  // hence the sort; it compares bytes, so capitals come before small letters and EXACT.TXT
  // precedes Exact.txt, which precedes board.drl.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      names.push_back(fs::relative(entry.path(), root_).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Takes the name exactly as it is on disk, without the layer's case matching, so it can confirm
  // independently which file an operation touched.
  std::string contents(std::string_view name) const { return test::readBytes(path(name)); }

  test::ScratchFolder folder_{"files"};
  std::string root_;
};

// Resolution goes component by component: an exact match wins, then the first variant in byte
// order, and a component without a match is kept as given.
TEST_F(FilesOnDisk, ResolvesEachComponentWithoutRegardToCase) {
  struct Case {
    const char* label;
    std::string name;
    std::string resolved;
  };
  // For exact.txt both variants match; they differ first at the second letter, and X (0x58) sorts
  // before x (0x78), so EXACT.TXT is chosen. Below the missing NODIR nothing can be looked up, so
  // SUB stays in capitals although pcb/sub exists elsewhere. Dot and dot-dot are kept in the text
  // rather than folded away.
  const Case cases[] = {
      {"exact name kept", path("board.drl"), path("board.drl")},
      {"upper-cased file name", path("BOARD.DRL"), path("board.drl")},
      {"exact match wins over case variants", path("Exact.txt"), path("Exact.txt")},
      {"exact upper-case match wins too", path("EXACT.TXT"), path("EXACT.TXT")},
      {"first in byte order among variants", path("exact.txt"), path("EXACT.TXT")},
      {"first in byte order, mixed", path("MIXED.DRL"), path("Mixed.DRL")},
      {"whole absolute path upper-cased", upperPath("pcb/sub/deep.drl"), path("pcb/sub/deep.drl")},
      {"dot and dot-dot stay", upperPath("pcb/./sub/../../board.drl"),
       path("pcb/./sub/../../board.drl")},
      {"missing file keeps its name", upperPath("pcb/NEW.PDF"), path("pcb/NEW.PDF")},
      {"missing directory kept from there on", upperPath("pcb/NODIR/SUB/X.DRL"),
       path("pcb/NODIR/SUB/X.DRL")},
      {"a trailing slash stays", upperPath("pcb/sub/"), path("pcb/sub/")},
      {"doubled slashes collapse", root_ + "//PCB//SUB/DEEP.DRL", path("pcb/sub/deep.drl")},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(resolveFileName(row.name), row.resolved) << row.label;
  }
  EXPECT_EQ(resolveFileName(""), "");
}

TEST_F(FilesOnDisk, ResolvesRelativeNamesFromTheCurrentDirectory) {
  // The current directory belongs to the whole process, so it is put back at the end. The checks
  // in between are EXPECT, not ASSERT, because a failed ASSERT would return before that.
  const fs::path previous = fs::current_path();
  fs::current_path(root_);
  EXPECT_EQ(resolveFileName("BOARD.DRL"), "board.drl");
  EXPECT_EQ(resolveFileName("PCB/SUB/DEEP.DRL"), "pcb/sub/deep.drl");
  // A relative name stays relative, its leading dot included; only the case of the parts that
  // exist changes.
  EXPECT_EQ(resolveFileName("./PCB/NEW.PDF"), "./pcb/NEW.PDF");
  EXPECT_TRUE(fileExists("BOARD.DRL"));
  fs::current_path(previous);
}

// The test has three outcomes: true for a file or a directory, false when just the last component
// is missing, and a raised condition when the path to it cannot be followed.
TEST_F(FilesOnDisk, ExistsTestTellsMissingFileFromMissingDirectory) {
  EXPECT_TRUE(fileExists(upperPath("board.drl")));
  EXPECT_TRUE(fileExists(path("pcb")));
  EXPECT_FALSE(fileExists(upperPath("pcb/NOPE.DRL")));
  std::string longPath;  // every component allowed, the whole too long
  // 17 components of 250 letters and a slash make 4267 characters. Each component is below Linux's
  // limit of 255, but the whole exceeds the path limit of 4096, so only the total length can cause
  // the error.
  for (int component = 0; component < 17; ++component) {
    longPath += std::string(250, 'D') + "/";
  }
  struct Case {
    const char* label;
    std::string name;
    Condition condition;
  };
  // The NUL row passes the length 10 explicitly (5 letters, the NUL, 4 more); built from the bare
  // literal, the string would end at BOARD and test an ordinary missing file.
  const Case cases[] = {
      {"missing directory", upperPath("NODIR/BOARD.DRL"), Condition::PathNotFound},
      {"a file used as a directory", path("board.drl/X.DRL"), Condition::PathNotFound},
      {"component too long", path(std::string(300, 'A') + ".DRL"), Condition::BadFileName},
      {"name too long", path(longPath), Condition::BadFileName},
      {"NUL in the name", path(std::string("BOARD\0.DRL", 10)), Condition::BadFileName},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(failureOf([&] { fileExists(row.name); }), row.condition) << row.label;
  }
}

TEST_F(FilesOnDisk, OpenForReadingRaisesByTheFailureTable) {
  struct Case {
    const char* label;
    std::string name;
    Condition condition;
  };
  // Linux lets a directory be opened read-only, so the layer has to detect that case itself. The
  // name of 256 letters is just one past the component limit of 255.
  const Case cases[] = {
      {"missing file", upperPath("pcb/NOPE.DRL"), Condition::FileNotFound},
      {"missing directory", upperPath("NODIR/BOARD.DRL"), Condition::PathNotFound},
      {"a directory", upperPath("pcb/sub"), Condition::PathFileAccessError},
      {"component too long", path(std::string(256, 'B')), Condition::BadFileName},
      {"empty name", "", Condition::FileNotFound},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(failureOf([&] { openForReading(row.name); }), row.condition) << row.label;
  }
}

// Opening them used to wait for a FIFO's writer, or read /dev/zero for ever.
TEST_F(FilesOnDisk, OpenForReadingRefusesAFifoOrADeviceAtOnce) {
  ASSERT_EQ(::mkfifo(path("pipe.drl").c_str(), 0644), 0);
  // With a writer, so that an open that waits for one does not wait here.
  const int writer = ::open(path("pipe.drl").c_str(), O_RDWR | O_NONBLOCK);
  // Opening a FIFO with O_RDWR and O_NONBLOCK succeeds on Linux with nobody at the other end. An
  // ASSERT, since without this writer the loop below could hang instead of failing.
  ASSERT_GE(writer, 0);
  // The devices are reached through links, so the refusal has to depend on what the name leads to
  // and not on the kind of the directory entry.
  fs::create_symlink("/dev/zero", path("zero.drl"));
  fs::create_symlink("/dev/null", path("null.drl"));
  for (const char* name : {"pipe.drl", "zero.drl", "null.drl"}) {
    EXPECT_EQ(failureOf([&] { openForReading(path(name)); }), Condition::PathFileAccessError)
        << name;
  }
  ::close(writer);
  // A regular file still reads as before.
  const FileHandle file = openForReading(path("board.drl"));
  char buffer[16] = {};
  // The file holds the nine bytes of its own name and the buffer has room for sixteen, so one read
  // returns them all.
  EXPECT_EQ(readFile(file, buffer, sizeof buffer), std::string_view("board.drl").size());
  closeFile(file);
}

// A non-blocking open for writing fails with ENXIO when a FIFO has no reader, and the errno table
// turns that into DeviceUnavailable. A blocking open would wait here for ever.
TEST_F(FilesOnDisk, CreatingAnOutputThatIsAFifoWithoutReaderFailsInsteadOfWaiting) {
  ASSERT_EQ(::mkfifo(path("pipe.pdf").c_str(), 0644), 0);
  EXPECT_EQ(failureOf([&] { createForWriting(path("pipe.pdf")); }), Condition::DeviceUnavailable);
  // An ordinary output is written through a blocking descriptor, as before.
  const FileHandle file = createForWriting(path("plain.pdf"));
  // The flag needed to open without waiting must not stay on the descriptor, or later writes could
  // come back with EAGAIN instead of waiting.
  EXPECT_EQ(::fcntl(file.descriptor, F_GETFL) & O_NONBLOCK, 0);
  closeFile(file);
}

TEST_F(FilesOnDisk, CreatesNewFileUnderItsNameAsGivenInTheResolvedDirectory) {
  closeFile(createForWriting(upperPath("pcb/sub/NEW.PDF")));
  closeFile(createForWriting(upperPath("OUT.PDF")));  // the existing out.pdf, emptied
  // The list proves two things at once: NEW.PDF kept its capitals inside the existing pcb/sub, and
  // OUT.PDF reused out.pdf, since no second entry appeared beside it.
  EXPECT_EQ(entries(), (std::vector<std::string>{"EXACT.TXT", "Exact.txt", "Mixed.DRL", "board.drl",
                                                 "mixed.drl", "out.pdf", "pcb", "pcb/sub",
                                                 "pcb/sub/NEW.PDF", "pcb/sub/deep.drl"}));
  EXPECT_EQ(contents("out.pdf"), "");
  EXPECT_EQ(failureOf([&] { createForWriting(upperPath("NODIR/NEW.PDF")); }),
            Condition::PathNotFound);
  EXPECT_EQ(failureOf([&] { createForWriting(upperPath("pcb")); }), Condition::PathFileAccessError);
}

// Identity belongs to the file, not to its name or bytes: a hard link counts as the same, a copy
// with equal contents does not. Names that cannot be opened, even a link loop or a missing
// directory, answer false instead of raising.
TEST_F(FilesOnDisk, SameFileFindsTheOpenFileBehindAnyNameAndNothingElse) {
  // A relative link target is looked up from the link's own folder, so the bare name reaches the
  // board.drl beside it.
  fs::create_symlink("board.drl", path("link.pdf"));
  fs::create_hard_link(path("board.drl"), path("hard.pdf"));
  fs::copy_file(path("board.drl"), path("copy.pdf"));
  fs::create_symlink("missing.drl", path("dangling.pdf"));
  fs::create_symlink("loop.pdf", path("loop.pdf"));
  struct Case {
    const char* label;
    std::string name;
    bool same;
  };
  const Case cases[] = {
      {"its own name", path("board.drl"), true},
      {"its own name in capitals", upperPath("BOARD.DRL"), true},
      {"a symbolic link", upperPath("LINK.PDF"), true},
      {"a hard link", upperPath("HARD.PDF"), true},
      {"through its directory", path("pcb/../board.drl"), true},
      {"a copy", upperPath("COPY.PDF"), false},
      {"another file", upperPath("OUT.PDF"), false},
      {"a name that does not exist yet", upperPath("NEW.PDF"), false},
      {"a link to nothing", upperPath("DANGLING.PDF"), false},
      {"a link to itself", upperPath("LOOP.PDF"), false},
      {"a missing directory", upperPath("NODIR/BOARD.DRL"), false},
  };
  const FileHandle open = openForReading(upperPath("BOARD.DRL"));
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(sameFile(open, row.name), row.same);
  }
  closeFile(open);
  // Asking must leave the file as it was; a comparison that opened the name for creation would
  // have emptied it.
  EXPECT_EQ(contents("board.drl"), "board.drl");
}

TEST_F(FilesOnDisk, WrittenBytesReadBackAndDeleteRemovesTheFile) {
  std::string data;
  for (int index = 0; index < 70000; ++index) {
    // 7 shares no factor with 256, so every 256 steps run through all byte values, among them NUL,
    // CR and LF. Any text-mode translation would change the data.
    data.push_back(static_cast<char>(index * 7 % 256));
  }
  const FileHandle output = createForWriting(path("ROUND.PDF"));
  writeFile(output, data.data(), 30000);
  // The second write must continue where the first stopped: 30000 bytes, then the other 40000.
  writeFile(output, data.data() + 30000, data.size() - 30000);
  closeFile(output);

  const FileHandle input = openForReading(path("round.pdf"));
  std::string readBack;
  char buffer[4096];
  // A count of 0 means the end of the file. The 70000 bytes fill the 4096-byte buffer 17 times
  // (69632) and leave 368, so a short last block is covered too.
  while (const std::size_t count = readFile(input, buffer, sizeof buffer)) {
    readBack.append(buffer, count);
  }
  EXPECT_EQ(readFile(input, buffer, sizeof buffer), 0u);
  closeFile(input);
  EXPECT_EQ(readBack, data);

  deleteFile(path("Round.Pdf"));
  EXPECT_FALSE(fileExists(path("ROUND.PDF")));
  EXPECT_EQ(failureOf([&] { deleteFile(path("ROUND.PDF")); }), Condition::FileNotFound);
  EXPECT_EQ(failureOf([&] { deleteFile(upperPath("NODIR/ROUND.PDF")); }), Condition::PathNotFound);
  // Linux's unlink refuses a directory with EISDIR, where POSIX names EPERM; the table sends both
  // to the same condition.
  EXPECT_EQ(failureOf([&] { deleteFile(path("pcb")); }), Condition::PathFileAccessError);
}

// A default-constructed FileHandle stands for no open file, and each operation has to report that
// as a bad file number.
TEST_F(FilesOnDisk, OperationsOnAFileThatIsNotOpenRaiseBadFileNumber) {
  char buffer[16];
  EXPECT_EQ(failureOf([&] { readFile(FileHandle{}, buffer, sizeof buffer); }),
            Condition::BadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { writeFile(FileHandle{}, "x", 1); }), Condition::BadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { closeFile(FileHandle{}); }), Condition::BadFileNameOrNumber);
}

TEST_F(FilesOnDisk, WritingToAFullDeviceRaisesDiskFull) {
  // Linux's /dev/full opens normally and fails every write with ENOSPC, which gives a full disk
  // without filling one. It also shows that an output may be a character device, which reading
  // refuses.
  const FileHandle full = createForWriting("/dev/full");
  EXPECT_EQ(failureOf([&] { writeFile(full, "CR LF\r\n", 7); }), Condition::DiskFull);
  closeFile(full);
}

TEST_F(FilesOnDisk, TheFailingOperationRaisesTheHookConditionInsteadOfItsWork) {
  // One round trip, eight operations; operation n fails for n = 1 to 8.
  const char* const labels[] = {"exists", "create", "write", "close",
                                "open",   "read",   "close", "delete"};
  for (int failing = 1; failing <= 8; ++failing) {
    SCOPED_TRACE(labels[failing - 1]);
    // Written past the layer, so it does not count as an operation, and each round starts from the
    // same text whatever the last one left.
    std::ofstream(path("out.pdf"), std::ios::trunc) << "old";
    platformHooks() = PlatformHooks{};
    platformHooks().failFileOperation = failing;
    platformHooks().failWith = Condition::DiskNotReady;
    // Holds the number of operations that finished. If the fourth fails, the exception skips the
    // rest and this stays at 3, while the hook's own count is 4 because it includes the failed
    // attempt.
    int reached = 0;
    std::string readBack;
    try {
      fileExists(path("OUT.PDF"));
      reached = 1;
      const FileHandle output = createForWriting(path("OUT.PDF"));
      reached = 2;
      writeFile(output, "new", 3);
      reached = 3;
      closeFile(output);
      reached = 4;
      const FileHandle input = openForReading(path("OUT.PDF"));
      reached = 5;
      char buffer[8];
      readBack.assign(buffer, readFile(input, buffer, sizeof buffer));
      reached = 6;
      closeFile(input);
      reached = 7;
      deleteFile(path("OUT.PDF"));
      reached = 8;
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.condition, Condition::DiskNotReady);
    }
    EXPECT_EQ(reached, failing - 1);
    EXPECT_EQ(platformHooks().fileOperations, failing);
    // The failing operation did nothing: the file is emptied only once create has run, written
    // only once write has run, and still there when delete fails.
    const std::string expected = failing <= 2 ? "old" : failing == 3 ? "" : "new";
    EXPECT_EQ(contents("out.pdf"), expected);
  }
}

// A failed conversion of the command line leaves the files of its step open; the next drill file
// must not inherit them, and no descriptor closed on the way may be closed a second time.
TEST_F(FilesOnDisk, FilesLeftOpenByAFailedStepAreReleasedAndNoOtherDescriptor) {
  const FileHandle input = openForReading(path("board.drl"));
  const FileHandle output = createForWriting(path("OUT.PDF"));
  const FileHandle closed = openForReading(path("EXACT.TXT"));
  closeFile(closed);
  // Another part of the process takes the number the closed file had.
  const int other = ::open(path("Exact.txt").c_str(), O_RDONLY | O_CLOEXEC);
  // The system hands out the lowest free number, so this open gets the one just closed. The test
  // proves nothing without that coincidence, hence ASSERT.
  ASSERT_EQ(other, closed.descriptor);
  const int operations = platformHooks().fileOperations;
  releaseFilesLeftOpen();
  // F_GETFD changes nothing and gives -1 for a number that is not open, which makes it a probe for
  // a closed descriptor.
  EXPECT_EQ(::fcntl(input.descriptor, F_GETFD), -1);
  EXPECT_EQ(::fcntl(output.descriptor, F_GETFD), -1);
  EXPECT_NE(::fcntl(other, F_GETFD), -1) << "a descriptor the layer had closed was closed again";
  // Releasing is cleanup and must not advance the count, or the numbering that failFileOperation
  // relies on would shift.
  EXPECT_EQ(platformHooks().fileOperations, operations);
  ::close(other);
  releaseFilesLeftOpen();  // nothing is left to release
  EXPECT_EQ(::fcntl(other, F_GETFD), -1);
}

TEST_F(FilesOnDisk, AFileThatMayBeAbsentIsReadWholeOrGivesNothing) {
  std::ofstream(path("pcb/NC_Param.TXT"), std::ios::binary) << "KEY  value\r\n";
  fs::create_directory(path("folder.txt"));
  std::ofstream(path("big.txt"), std::ios::binary) << std::string(10000, 'x');
  struct Case {
    const char* label;
    std::string name;
    std::size_t limit;
    std::optional<std::string> text;
    int failuresPassedOver;  // what the system refused, as against what is simply not there
  };
  // The text is 12 bytes with its CR and LF, so a limit of 12 admits it and 11 does not: the limit
  // is inclusive, and a longer file gives nothing rather than a cut-off text. Too long or absent
  // is not counted as a failure; a missing folder or a folder in place of the file is.
  const Case cases[] = {
      {"found in another case", path("pcb/nc_param.txt"), 100, "KEY  value\r\n", 0},
      {"exactly at the limit", path("pcb/nc_param.txt"), 12, "KEY  value\r\n", 0},
      {"one byte over the limit", path("pcb/nc_param.txt"), 11, std::nullopt, 0},
      {"longer than a read block, over the limit", path("big.txt"), 9999, std::nullopt, 0},
      {"longer than a read block, within the limit", path("big.txt"), 10000,
       std::string(10000, 'x'), 0},
      {"absent", path("pcb/none.txt"), 100, std::nullopt, 0},
      {"in a folder that is absent", path("none/nc_param.txt"), 100, std::nullopt, 1},
      {"a folder", path("folder.txt"), 100, std::nullopt, 1},
  };
  // dup returns the lowest free number. Taken once before the loop, it must come back after each
  // row; a descriptor left open would occupy it and push the next one higher.
  const int free = ::dup(0);
  ::close(free);
  for (const Case& row : cases) {
    platformHooks() = PlatformHooks{};
    EXPECT_EQ(readFileIfReadable(row.name, row.limit), row.text) << row.label;
    EXPECT_EQ(platformHooks().fileFailuresPassedOver, row.failuresPassedOver) << row.label;
    const int next = ::dup(0);
    EXPECT_EQ(next, free) << row.label << ": the file was left open";
    ::close(next);
  }
}

TEST_F(FilesOnDisk, AFailingOperationOfAFileThatMayBeAbsentGivesNothingAndLeavesNothingOpen) {
  std::ofstream(path("side.txt"), std::ios::binary) << "side";
  // exists, open, the read of its bytes, the read of the end, close
  constexpr int kOperations = 5;
  const int free = ::dup(0);
  ::close(free);
  // The extra round, 6, names an operation that is never reached. It is the control: the text
  // arrives, no failure is counted and the count stops at 5.
  for (int failing = 1; failing <= kOperations + 1; ++failing) {
    SCOPED_TRACE(failing);
    platformHooks() = PlatformHooks{};
    platformHooks().failFileOperation = failing;
    const std::optional<std::string> text = readFileIfReadable(path("side.txt"), 100);
    // Even when only the close fails, after all bytes were read, the result is nothing.
    EXPECT_EQ(text.has_value(), failing > kOperations);
    EXPECT_EQ(platformHooks().fileFailuresPassedOver, failing > kOperations ? 0 : 1);
    // The count stops at the failed operation, so the descriptor is given back by a cleanup that
    // is not counted. A failure at 3, for example, leaves 3 and not 4.
    EXPECT_EQ(platformHooks().fileOperations, std::min(failing, kOperations));
    const int next = ::dup(0);
    EXPECT_EQ(next, free) << "the file was left open";
    ::close(next);
  }
  // Released, not merely forgotten: nothing is left for a later release to close twice.
  const int other = ::dup(0);
  releaseFilesLeftOpen();
  EXPECT_NE(::fcntl(other, F_GETFD), -1);
  ::close(other);
}

// Works on the text alone: everything up to and including the last slash is kept, so the root
// survives in /X.DRL and a bare name gives just the other name. The Windows version also splits at
// a backslash, which is why that row holds for Linux only.
TEST(NameBeside, TakesTheFolderOfTheFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"BOARD.DRL", "nc_param.txt"},
      {"boards/x.drl", "boards/nc_param.txt"},
      {"/abs/PCB/X.DRL", "/abs/PCB/nc_param.txt"},
      {"/X.DRL", "/nc_param.txt"},
      {"../x.drl", "../nc_param.txt"},
      {"odd\\name.drl", "nc_param.txt"},  // a backslash is part of a Linux name
  };
  for (const auto& [fileName, beside] : cases) {
    EXPECT_EQ(nameBeside(fileName, "nc_param.txt"), beside) << fileName;
  }
}

TEST_F(FilesOnDisk, AFailingCloseStillReleasesTheDescriptor) {
  const FileHandle output = createForWriting(path("OUT.PDF"));
  // The create has already counted as operation 1, so this aims the failure at operation 2, the
  // close. No failWith is set, so the hooks' default condition is what arrives.
  platformHooks().failFileOperation = platformHooks().fileOperations + 1;
  EXPECT_EQ(failureOf([&] { closeFile(output); }), Condition::DeviceIoError);
  // The caller gets an error but must not close again: the number is already free and could soon
  // belong to another file.
  EXPECT_EQ(::fcntl(output.descriptor, F_GETFD), -1);
}

}  // namespace
}  // namespace drillpdif::platform
