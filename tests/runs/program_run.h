// Starting the built program in a work directory under a fixed clock, with typed input and
// arguments, and collecting what it wrote and how it ended.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace drillpdif::runs {

struct ProgramStart {
  std::filesystem::path work;  // the current directory of the run
  std::filesystem::path bin;   // put first on the program search path when not empty
  std::vector<std::string> arguments;
  std::string typed;  // fed to standard input through a pipe, which then ends
  // Where standard output goes; standard error goes there too unless errors is set.
  std::filesystem::path console;
  std::filesystem::path errors;
};

struct ProgramRun {
  int exitStatus = -1;  // -1 when the program did not end by itself
  std::string console;
  std::string errors;
};

// Runs the program under faketime at 7 September 1998 15:05:10 UTC with an environment of its
// own; adds a test failure when it cannot be started or does not end within a minute.
ProgramRun runProgram(const ProgramStart& start);
// Whether faketime was found when the tests were configured.
bool clockCanBeFixed();
std::string readBytes(const std::filesystem::path& path);

}  // namespace drillpdif::runs
