// Faults on real files, as a user meets them: the disk fills while the PDIF file is written, a
// file or directory that the user may not use, names that cannot work, console input that ends
// in the middle of the dialog, and a drill file that disappears between the two passes. Each run
// ends on its screen with exit status 0 and leaves every file as it was, but for the output file.
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "fault_run.h"
#include "file_contents.h"

namespace drillpdif::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr std::string_view kNotFound = "The specified file does not exist.";
constexpr std::string_view kBadName = "The file name you specified was not correct.";
constexpr std::string_view kSmallDrillFile = "T01C0.035\r\nX012345Y067890\r\n";

// Enough holes for a PDIF file of a few megabytes: more than one output buffer.
std::string drillFileOfHoles(int holes) {
  std::string text = "M48\r\nT01C0.035\r\nT02C0.125\r\n%\r\nT01\r\n";
  for (int hole = 0; hole < holes; ++hole) {
    text += "X0" + std::to_string(10000 + hole % 80000) + "Y067890\r\n";
  }
  return text + "T02\r\nX010000Y010000\r\nM30\r\n";
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Answers the dialog as far as the answers go, then expects the unexpected-error screen and the
// stop report, and the terminal as it was when the run ends.
void expectStopReportAfter(PtyTerminal& terminal, const std::vector<std::string>& answers) {
  ASSERT_TRUE(answerQuestions(terminal, answers));
  ASSERT_TRUE(waitForFatalScreen(terminal, kUnexpectedMessage));
  EXPECT_EQ(terminal.bells(), 1);
  EXPECT_TRUE(passStopReport(terminal));
  const ProcessEnd end = pressKeyUntilEnded(terminal);
  EXPECT_TRUE(end.exitedWithZero()) << end.describe();
  EXPECT_EQ(terminal.terminalModes(), terminal.modesAtStart());
}

// The same for one of the five named failures, which ends after one key.
void expectNamedScreenAfter(PtyTerminal& terminal, const std::vector<std::string>& answers,
                            std::string_view message) {
  ASSERT_TRUE(answerQuestions(terminal, answers));
  ASSERT_TRUE(waitForFatalScreen(terminal, message));
  EXPECT_EQ(terminal.bells(), 1);
  terminal.send("q");
  const ProcessEnd end = terminal.waitForExit();
  EXPECT_TRUE(end.exitedWithZero()) << end.describe();
  EXPECT_EQ(terminal.terminalModes(), terminal.modesAtStart());
}

class FaultRun : public FaultRunTest {};

// The disk fills while the PDIF file is written, in three ways: a device that is always full, a
// limit on the size of a file, and a small file system of its own where mounting is allowed.
enum class FullDisk { DeviceFull, FileSizeLimit, SmallFileSystem };

struct FullDiskCase {
  const char* label;
  FullDisk kind;
};

void PrintTo(const FullDiskCase& fullDisk, std::ostream* out) {
  *out << fullDisk.label;
}

class DiskFills : public FaultRun, public testing::WithParamInterface<FullDiskCase> {
 protected:
  void TearDown() override {
    if (mounted_) {
      ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
  }

  bool mounted_ = false;
  fs::path mountPoint_;
};

constexpr std::size_t kFileSizeLimit = 300000;

TEST_P(DiskFills, WhileThePdifFileIsWrittenEndsOnTheStopReportAndKeepsWhatWasWritten) {
  const std::string drill = drillFileOfHoles(40000);
  // The complete file, written where the disk has room.
  const fs::path roomy = place("roomy");
  writeFile(roomy / "BOARD.DRL", drill);
  {
    PtyTerminal terminal(launchIn(roomy));
    ASSERT_TRUE(answerQuestions(terminal, answersWithoutDatabase("board")));
    ASSERT_TRUE(terminal.waitForExit().exitedWithZero());
  }
  const std::string complete = withoutTimeStamp(readBytes(roomy / "BOARD.PDF"));
  ASSERT_GT(complete.size(), 2 * kFileSizeLimit);

  const fs::path work = place("work");
  ProgramLaunch launched = launchIn(work);
  switch (GetParam().kind) {
    case FullDisk::DeviceFull:
      fs::create_symlink("/dev/full", work / "BOARD.PDF");
      break;
    case FullDisk::FileSizeLimit:
      // Started as a user's shell starts it, with SIGXFSZ at its default action, which ends a
      // process that writes past the limit (with a core file, where core files are allowed).
      // The shell records the signals it passes on as ignored.
      ::signal(SIGXFSZ, SIG_DFL);
      launched = launchThrough(
          work, "grep SigIgn /proc/$$/status > ../ignored.txt",
          "prlimit --core=unlimited --fsize=" + std::to_string(kFileSizeLimit) + " \"$PROGRAM\"");
      break;
    case FullDisk::SmallFileSystem:
      mountPoint_ = work;
      if (::mount("tmpfs", work.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "mounting a small tmpfs is not allowed here: " << std::strerror(errno);
      }
      mounted_ = true;
      break;
  }
  writeFile(work / "BOARD.DRL", drill);
  writeFile(work / "NOTES.TXT", "not the run's business\n");
  const auto before = contentsOf(work);

  PtyTerminal terminal(launched);
  expectStopReportAfter(terminal, answersWithoutDatabase("board"));

  auto after = contentsOf(work);
  if (GetParam().kind == FullDisk::DeviceFull) {
    EXPECT_EQ(after, before) << "the link to the full device was replaced";
    return;
  }
  ASSERT_TRUE(after.contains("BOARD.PDF"));
  const std::string partial = withoutTimeStamp(after.at("BOARD.PDF"));
  after.erase("BOARD.PDF");
  EXPECT_EQ(after, before) << "a file other than the output file changed";
  // What fitted stays: the first bytes of the complete file, as many as the disk took.
  EXPECT_GT(partial.size(), 0u);
  EXPECT_LT(partial.size(), complete.size());
  EXPECT_TRUE(complete.starts_with(partial)) << "the partial file is not the complete file's start";
  if (GetParam().kind == FullDisk::FileSizeLimit) {
    EXPECT_EQ(readBytes(work / "BOARD.PDF").size(), kFileSizeLimit);
    const std::string ignored = readBytes(directory() / "ignored.txt");
    ASSERT_TRUE(ignored.starts_with("SigIgn:")) << ignored;
    EXPECT_EQ(std::stoull(ignored.substr(7), nullptr, 16) & (1ull << (SIGXFSZ - 1)), 0u)
        << "the program was started with SIGXFSZ ignored";
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, DiskFills,
                         testing::Values(FullDiskCase{"device_full", FullDisk::DeviceFull},
                                         FullDiskCase{"file_size_limit", FullDisk::FileSizeLimit},
                                         FullDiskCase{"small_tmpfs", FullDisk::SmallFileSystem}),
                         [](const testing::TestParamInfo<FullDiskCase>& info) {
                           return std::string(info.param.label);
                         });

// Run as an unprivileged user (the tests run as root in CI): a drill file that user may not read,
// and a work directory that user may not write in.
TEST_F(FaultRun, WhatAnUnprivilegedUserMayNotUseEndsOnTheStopReport) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "changing to the unprivileged user needs root";
  }
  struct Case {
    const char* label;
    fs::perms drillFile;
    bool writableDirectory;
  };
  const Case cases[] = {
      {"drill file without read permission", fs::perms::none, true},
      {"work directory without write permission", fs::perms::owner_read | fs::perms::others_read,
       false},
  };
  openToEveryone();
  // A copy of the program that the user may run wherever the build tree lies.
  const fs::path program = directory() / "bin" / "drillpdif";
  fs::copy_file(programPath(), program);
  fs::permissions(program, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    const fs::path work = place(row.label);
    writeFile(work / "BOARD.DRL", kSmallDrillFile);
    fs::permissions(work / "BOARD.DRL", row.drillFile);
    fs::permissions(work, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                              (row.writableDirectory ? fs::perms::others_write : fs::perms::none));
    const auto before = contentsOf(work);
    PtyTerminal terminal(launchThrough(
        work, "", "setpriv --reuid=65534 --regid=65534 --clear-groups '" + program.string() + "'"));
    expectStopReportAfter(terminal, answersWithoutDatabase("board"));
    EXPECT_EQ(contentsOf(work), before);
  }
}

// Names that cannot work: each ends on the screen the failure table gives it, and no file is
// made or changed.
TEST_F(FaultRun, NamesThatCannotWorkEndOnTheirScreens) {
  struct Case {
    const char* label;
    std::vector<std::string> answers;  // each typed at its question
    // Typed ahead after those: the long name's echo runs over the rows of the next questions.
    std::string_view typedAhead;
    std::string_view message;
  };
  const std::string tooLong(300, 'b');
  const Case cases[] = {
      {"a directory of the input name that does not exist",
       {"nodir/board"},
       "",
       kUnexpectedMessage},
      {"an input name longer than the system allows", {tooLong}, "", kBadName},
      {"an output name longer than the system allows",
       {"board", tooLong},
       "\r\rn\r\r\r\r",
       kBadName},
      {"an output directory that does not exist",
       {"board", "nodir/board", "", "n", "", "", ""},
       "",
       kUnexpectedMessage},
      {"an input name that is a directory", answersWithoutDatabase("folder"), "",
       kUnexpectedMessage},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    const fs::path work = place(row.label);
    writeFile(work / "BOARD.DRL", kSmallDrillFile);
    fs::create_directory(work / "FOLDER.DRL");
    writeFile(work / "FOLDER.DRL" / "INSIDE.TXT", "in the directory\n");
    const auto before = contentsOf(work);
    PtyTerminal terminal(launchIn(work));
    ASSERT_TRUE(answerQuestions(terminal, row.answers));
    terminal.send(row.typedAhead);
    if (row.message == kUnexpectedMessage) {
      expectStopReportAfter(terminal, {});
    } else {
      expectNamedScreenAfter(terminal, {}, row.message);
    }
    EXPECT_EQ(contentsOf(work), before);
  }
}

// An output name that leads to the drill file itself, through a link of either kind or a name
// that differs only in case, would empty the drill file before its second pass: the run refuses
// on the error screen and touches no file. A copy of the drill file is another file, and is
// replaced by the PDIF file as any existing output is.
TEST_F(FaultRun, OutputThatIsTheDrillFileIsRefusedAndLeavesItUnchanged) {
  constexpr std::string_view kSameFile = "The output file you specified is the drill file.";
  struct Case {
    const char* label;
    void (*make)(const fs::path& work);
    const char* outputAnswer;
    bool refused;
  };
  const Case cases[] = {
      {"symbolic link",
       [](const fs::path& work) { fs::create_symlink("BOARD.DRL", work / "BOARD.PDF"); }, "", true},
      {"hard link",
       [](const fs::path& work) { fs::create_hard_link(work / "BOARD.DRL", work / "BOARD.PDF"); },
       "", true},
      {"symbolic link in lower case, found without regard to case",
       [](const fs::path& work) { fs::create_symlink("BOARD.DRL", work / "board.pdf"); }, "", true},
      {"symbolic link through another directory",
       [](const fs::path& work) {
         fs::create_directory(work / "OUT");
         fs::create_symlink("../BOARD.DRL", work / "OUT" / "BOARD.PDF");
       },
       "out/board", true},
      {"copy", [](const fs::path& work) { fs::copy_file(work / "BOARD.DRL", work / "BOARD.PDF"); },
       "", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    const fs::path work = place(row.label);
    writeFile(work / "BOARD.DRL", kSmallDrillFile);
    row.make(work);
    const auto before = contentsOf(work);
    PtyTerminal terminal(launchIn(work));
    ASSERT_TRUE(answerQuestions(terminal, {"board", row.outputAnswer, "", "n", "", "", ""}));
    if (!row.refused) {
      const ProcessEnd end = terminal.waitForExit();
      EXPECT_TRUE(end.exitedWithZero()) << end.describe();
      EXPECT_EQ(readBytes(work / "BOARD.DRL"), kSmallDrillFile);
      EXPECT_TRUE(readBytes(work / "BOARD.PDF").starts_with("{COMPONENT BOARD.DCB\r\n"));
      continue;
    }
    expectNamedScreenAfter(terminal, {}, kSameFile);
    EXPECT_EQ(terminal.row(5), "") << terminal.dump();
    EXPECT_EQ(contentsOf(work), before) << "a file changed";
  }
}

// Console input that ends in the middle of the dialog: through a pipe nothing waits for a key
// and the run ends at once; on the terminal, Ctrl-D at a prompt ends it the same way, and the
// screens wait for their keys.
TEST_F(FaultRun, ConsoleInputEndingInTheDialogEndsOnTheStopReportWithoutHanging) {
  const fs::path work = place("work");
  writeFile(work / "BOARD.DRL", kSmallDrillFile);
  const auto before = contentsOf(work);

  ProgramLaunch launched = launchIn(work);
  launched.deadline = milliseconds(5000);
  const PipedRun piped = runThroughPipes(launched, "board\n\nb\n");
  ASSERT_TRUE(piped.end.exitedWithZero()) << piped.end.describe() << "\n" << piped.output;
  const Screen shown = screenOf(piped.output);
  EXPECT_EQ(shown.row(1), kUnexpectedMessage) << shown.dump();
  EXPECT_EQ(shown.row(2), "Cannot continue.");
  EXPECT_EQ(shown.row(4), kPressAnyKey);
  EXPECT_TRUE(namesRelativeSourcePlace(shown.row(5))) << shown.dump();
  EXPECT_EQ(rowStartingWith(shown, kHitAnyKey), 0) << "a key wait on a pipe";
  EXPECT_EQ(contentsOf(work), before);

  PtyTerminal terminal(launchIn(work));
  ASSERT_TRUE(answerQuestions(terminal, {"board", ""}));
  ASSERT_TRUE(waitForQuestion(terminal, 3));
  terminal.send("\x04");
  ASSERT_TRUE(waitForFatalScreen(terminal, kUnexpectedMessage));
  EXPECT_TRUE(passStopReport(terminal));
  const ProcessEnd end = pressKeyUntilEnded(terminal);
  EXPECT_TRUE(end.exitedWithZero()) << end.describe();
  EXPECT_EQ(terminal.terminalModes(), terminal.modesAtStart());
  EXPECT_EQ(contentsOf(work), before);
}

std::string procText(int pid, std::string_view entry) {
  return readBytes("/proc/" + std::to_string(pid) + "/" + std::string(entry));
}

// The bytes the process has read so far, from files and the terminal alike.
std::size_t bytesRead(int pid) {
  const std::string io = procText(pid, "io");
  const std::size_t at = io.find("rchar: ");
  return at == std::string::npos ? 0 : std::stoull(io.substr(at + 7));
}

char stateOf(int pid) {
  const std::string stat = procText(pid, "stat");
  const std::size_t at = stat.rfind(") ");
  return at == std::string::npos ? '?' : stat[at + 2];
}

bool holdsOpen(int pid, const fs::path& file) {
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error) == file) {
      return true;
    }
  }
  return false;
}

// The drill file is deleted after the tool scan has closed it and before the hole pass opens it
// again. The run is held in between by the terminal's own flow control: after Ctrl-S the program
// cannot write its long tool summary, and Ctrl-Q lets it go on.
TEST_F(FaultRun, DrillFileDeletedBetweenThePassesIsNotFound) {
  const fs::path work = place("work");
  std::string drill;
  for (int tool = 1; tool <= 400; ++tool) {
    drill += 'T';
    drill += std::to_string(tool) + "C0.0" + std::to_string(10 + tool % 80) + "\r\n";
  }
  drill += "T1\r\nX012345Y067890\r\n";
  writeFile(work / "BOARD.DRL", drill);
  PtyTerminal terminal(launchThrough(work, "echo $$ > ../program.pid", "\"$PROGRAM\""));
  ASSERT_TRUE(answerQuestions(terminal, {"board", "", "", "n", "", ""}));
  ASSERT_TRUE(waitForQuestion(terminal, 7));
  const int pid = std::stoi(readBytes(directory() / "program.pid"));
  terminal.send("\x13\r");

  // Asleep, with the whole drill file read and closed: held in a write of the tool summary.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool held = false;
  while (!held && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(20));
    held = bytesRead(pid) >= drill.size() && stateOf(pid) == 'S' &&
           !holdsOpen(pid, work / "BOARD.DRL");
  }
  ASSERT_TRUE(held) << "the program was not held after the tool scan";
  fs::remove(work / "BOARD.DRL");
  terminal.send("\x11");

  ASSERT_TRUE(waitForFatalScreen(terminal, kNotFound));
  terminal.send("q");
  const ProcessEnd end = terminal.waitForExit();
  EXPECT_TRUE(end.exitedWithZero()) << end.describe();
  EXPECT_EQ(terminal.terminalModes(), terminal.modesAtStart());
  EXPECT_TRUE(contentsOf(work).empty()) << "the run made a file without its drill file";
}

}  // namespace
}  // namespace drillpdif::test
