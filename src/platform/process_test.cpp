/*
 * Runs small scripts through runProgram to check what a started program receives and which names
 * count as not found. The fixture puts its scratch folder first on PATH, and the scripts report
 * through the file that RECORD_FILE names. Each test reads that file after runProgram returns,
 * which works only because the call waits for the program to end.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_contents.h"
#include "scratch_folder.h"

namespace drillpdif::platform {
namespace {

namespace fs = std::filesystem;

// A directory put first on the search path, holding stand-in programs.
class SearchPath : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // Copied at once, because a later setenv may invalidate the pointer that getenv returned.
    savedPath_ = path != nullptr ? path : "";
    ::setenv("PATH", (directory_.string() + ":" + savedPath_).c_str(), 1);
    ::setenv("RECORD_FILE", (directory_ / "record").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    ::unsetenv("RECORD_FILE");
  }

  void addProgram(const std::string& name, const std::string& script, fs::perms permissions) {
    // The stream is closed by the end of this statement; Linux refuses to execute a file that is
    // still open for writing.
    std::ofstream(directory_ / name) << script;
    fs::permissions(directory_ / name, permissions);
  }
  std::string record() const { return test::readBytes(directory_ / "record"); }

  test::ScratchFolder folder_{"path"};
  // Initialized from folder_, which must therefore stay declared before it.
  fs::path directory_ = folder_.path();
  std::string savedPath_;
};

TEST_F(SearchPath, TheProgramGetsTheSignalsThatTheRunIgnoresAtTheirDefaults) {
  addProgram("SIGNALS", "#!/bin/sh\ngrep SigIgn /proc/$$/status > \"$RECORD_FILE\"\n",
             fs::perms::owner_all);
  // Ignored signals stay ignored across exec, so the script would inherit both unless runProgram
  // resets them.
  void (*const pipeBefore)(int) = std::signal(SIGPIPE, SIG_IGN);
  void (*const sizeBefore)(int) = std::signal(SIGXFSZ, SIG_IGN);
  EXPECT_EQ(runProgram("SIGNALS", "BOARD.PDF"), ProgramRun::Finished);
  std::signal(SIGPIPE, pipeBefore);
  std::signal(SIGXFSZ, sizeBefore);
  const std::string ignored = record();
  ASSERT_TRUE(ignored.starts_with("SigIgn:")) << ignored;
  // Skips the seven characters of "SigIgn:"; stoull passes over the tab and reads the mask as
  // hexadecimal.
  const unsigned long long mask = std::stoull(ignored.substr(7), nullptr, 16);
  // Signal n is bit n - 1, so SIGPIPE, 13 on Linux, is tested with 0x1000.
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE ignored";
  EXPECT_EQ(mask & (1ull << (SIGXFSZ - 1)), 0u) << "SIGXFSZ ignored";
}

// Writes how many arguments it got and each one in brackets, a moment after it starts, and
// fails, so that the run has to wait for it and must not care how it ends.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "sleep 0.2\n"
    "{ echo \"$#\"; for argument; do echo \"[$argument]\"; done; } > \"$RECORD_FILE\"\n"
    "exit 3\n";

TEST_F(SearchPath, RunsTheProgramWithExactlyOneArgumentAndWaitsForIt) {
  addProgram("RECORDER", kRecorder, fs::perms::owner_all);
  // A shell would split, expand or execute parts of this text.
  const std::string argument = "MY BOARD.PDF; rm -rf \"$HOME\" `x` $(y) 'q' * | > &";
  EXPECT_EQ(runProgram("RECORDER", argument), ProgramRun::Finished);
  EXPECT_EQ(record(), "1\n[" + argument + "]\n");
}

TEST_F(SearchPath, AProgramThatCannotBeExecutedIsNotFound) {
  addProgram("PLAIN", kRecorder, fs::perms::owner_read | fs::perms::owner_write);
  // The literal is split because "\x7fE" would be read as one longer hex escape.
  addProgram("GARBAGE",
             "\x7f"
             "ELF not really",
             fs::perms::owner_all);
  fs::create_directory(directory_ / "FOLDER");
  struct Case {
    const char* label;
    const char* program;
  };
  const Case cases[] = {
      {"no such program", "NO-SUCH-PDIFIN"},
      {"not executable", "PLAIN"},
      {"not a program", "GARBAGE"},
      {"a directory", "FOLDER"},
      {"empty name", ""},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(runProgram(row.program, "X.PDF"), ProgramRun::NotFound) << row.label;
  }
  // PLAIN holds the recorder script, so a record here would show that it ran after all.
  EXPECT_EQ(record(), "");
}

}  // namespace
}  // namespace drillpdif::platform
