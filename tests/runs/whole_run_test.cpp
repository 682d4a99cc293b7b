// Whole conversions of the built program, one per folder under cases/, compared byte for byte.
//
// A case folder holds:
//   answers.txt       the lines the user types, fed to the program's standard input through a
//                     pipe (so the program echoes each line it reads);
//   given/            the files of the work directory before the run: the drill file, and any
//                     file that the run must empty or leave alone;
//   bin/              optional: put first on the program search path, for a stand-in PDIFIN;
//                     without it the path is /usr/bin:/bin, where no PDIFIN exists;
//   after/            every file that the work directory holds when the run has ended, byte for
//                     byte: the PDIF file under the name the run gives it, the drill file, and
//                     what a stand-in converter recorded. A file absent here must be absent;
//   expected.console  the console as a terminal would show it, rendered from what the program
//                     wrote to its redirected output (and error output) by renderConsole: one
//                     line per screen row, "=== clear screen ===" and "=== bell ===" where the
//                     screen was cleared and the bell sounded, "{{any}}" and "{{blank lines}}"
//                     where the text is the implementer's own (console_render.h).
//
// Each run gets a fresh scratch folder (kept and named on failure), a clock fixed at
// 7 September 1998 15:05:10 UTC through faketime, and an environment of its own. The exit status
// must be 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "console_render.h"
#include "file_contents.h"
#include "fixed_clock_run.h"
#include "scratch_folder.h"

namespace drillpdif::test {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = RUN_CASES;
const fs::path kExamples = RUN_EXAMPLES;
std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(kCases)) {
    if (fs::exists(entry.path() / "answers.txt")) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class WholeRun : public testing::TestWithParam<std::string> {};

TEST_P(WholeRun, LeavesTheExpectedFilesAndScreen) {
  const fs::path source = kCases / GetParam();

  ScratchFolder scratch("run");
  const fs::path work = scratch.folder("work");
  fs::copy(source / "given", work, fs::copy_options::recursive);
  fs::path bin;
  if (fs::exists(source / "bin")) {
    bin = scratch.path() / "bin";
    fs::copy(source / "bin", bin, fs::copy_options::recursive);
    for (const fs::directory_entry& entry : fs::directory_iterator(bin)) {
      fs::permissions(entry.path(), fs::perms::owner_exec | fs::perms::group_exec,
                      fs::perm_options::add);
    }
  }

  ProgramStart start;
  start.work = work;
  start.bin = bin;
  start.typed = readBytes(source / "answers.txt");
  const ProgramRun run = runProgram(start);
  EXPECT_EQ(run.exitStatus, 0) << "console:\n" << visible(run.console);

  const std::string rendered = renderConsole(run.console);
  const std::string consoleDifference =
      firstConsoleDifference(readBytes(source / "expected.console"), rendered);
  EXPECT_EQ(consoleDifference, "") << "in the console; it showed:\n" << rendered;

  const std::set<std::string> expectedFiles = filesUnder(source / "after");
  const std::set<std::string> actualFiles = filesUnder(work);
  for (const std::string& name : expectedFiles) {
    if (!actualFiles.contains(name)) {
      ADD_FAILURE() << name << " should be in the directory after the run";
      continue;
    }
    EXPECT_EQ(firstFileDifference(readBytes(source / "after" / name), readBytes(work / name)), "")
        << "in " << name;
  }
  for (const std::string& name : actualFiles) {
    EXPECT_TRUE(expectedFiles.contains(name)) << name << " should not be left by the run";
  }

  if (HasFailure()) {
    std::cout << "The run's directory is kept: " << scratch.keep() << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeRun, testing::ValuesIn(caseNames()),
                         [](const auto& info) { return info.param; });

// Cases that stand for more than their own files must keep agreeing with what they stand for.
TEST(CaseFiles, UnixLineEndsExpectTheSamePdifAsCrLf) {
  const fs::path crlf = kCases / "realistic_board_mode_b";
  const fs::path lf = kCases / "realistic_board_unix_line_ends";
  const std::string crlfDrill = readBytes(crlf / "given" / "CONTROL.DRL");
  const std::string lfDrill = readBytes(lf / "given" / "CONTROL.DRL");
  EXPECT_NE(crlfDrill.find("\r\n"), std::string::npos);
  EXPECT_EQ(lfDrill.find('\r'), std::string::npos);
  std::string withoutCarriageReturns = crlfDrill;
  std::erase(withoutCarriageReturns, '\r');
  EXPECT_EQ(withoutCarriageReturns, lfDrill);
  EXPECT_EQ(readBytes(crlf / "after" / "CONTROL.PDF"), readBytes(lf / "after" / "CONTROL.PDF"));
}

TEST(CaseFiles, ExampleBoardIsTheSampleInExamples) {
  EXPECT_EQ(readBytes(kCases / "example_board" / "given" / "BOARD.DRL"),
            readBytes(kExamples / "BOARD.DRL"));
}

}  // namespace
}  // namespace drillpdif::test
