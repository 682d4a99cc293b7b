#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_contents.h"
#include "platform/process.h"
#include "scratch_folder.h"

namespace drillpdif::platform {
namespace {

namespace fs = std::filesystem;

using test::readBytes;

// A folder put first on the search path and made the current directory, holding the stand-in
// converter (a Windows program built for the tests) under the names a test gives it.
class WindowsSearchPath : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    directory_ = folder_.path();
    fs::create_directories(directory_ / "bin");
    fs::create_directories(directory_ / "work");
    // Kept apart from bin because Windows also searches the current directory, which would hide
    // whether PATH was used.
    fs::current_path(directory_ / "work");
    const char* path = std::getenv("PATH");
    savedPath_ = path != nullptr ? path : "";
    ::SetEnvironmentVariableA("PATH", ((directory_ / "bin").string() + ";" + savedPath_).c_str());
  }
  void TearDown() override {
    ::SetEnvironmentVariableA("PATH", savedPath_.c_str());
    fs::current_path(saved_);
  }
  void addStandIn(const std::string& name) {
    // copy_file throws when the target exists, so a test can add each name only once.
    fs::copy_file(PDIFIN_STAND_IN, directory_ / "bin" / name);
  }

  test::ScratchFolder folder_{"path"};
  fs::path saved_;
  fs::path directory_;
  std::string savedPath_;
};

TEST_F(WindowsSearchPath, OneArgumentArrivesWholeWithBlanksAmpersandsQuotesAndBackslashes) {
  addStandIn("PDIFIN.exe");
  // The last argument ends in a backslash, which would escape the closing quote if it were not
  // doubled.
  const std::string arguments[] = {"PCB JOBS\\A&B^C.PDF", "say \"hi\" & go", "C:\\OUT DIR\\"};
  for (const std::string& argument : arguments) {
    EXPECT_EQ(runProgram("PDIFIN", argument), ProgramRun::Finished);
    // The whole log is compared, so lines left from the previous argument would fail the check.
    EXPECT_EQ(readBytes("PDIFIN.LOG"), "arguments: 1\nargument: [" + argument + "]\n");
  }
}

TEST_F(WindowsSearchPath, AComProgramIsFoundWhenThereIsNoExe) {
  addStandIn("PDIFIN.com");
  EXPECT_EQ(runProgram("PDIFIN", "BOARD.PDF"), ProgramRun::Finished);
  EXPECT_EQ(readBytes("PDIFIN.LOG"), "arguments: 1\nargument: [BOARD.PDF]\n");
}

TEST_F(WindowsSearchPath, NoProgramOrOnlyABatchFileIsNotFound) {
  // Shows first that no converter is found elsewhere on the path, so that the second NotFound says
  // something about the batch files.
  EXPECT_EQ(runProgram("PDIFIN", "BOARD.PDF"), ProgramRun::NotFound);
  std::ofstream(directory_ / "bin" / "PDIFIN.bat") << "@echo off\r\necho ran > PDIFIN.LOG\r\n";
  std::ofstream(directory_ / "bin" / "PDIFIN.cmd") << "@echo off\r\necho ran > PDIFIN.LOG\r\n";
  EXPECT_EQ(runProgram("PDIFIN", "BOARD.PDF"), ProgramRun::NotFound);
  // Either batch file would have created this log in the current directory.
  EXPECT_FALSE(fs::exists("PDIFIN.LOG"));
}

}  // namespace
}  // namespace drillpdif::platform
