// A run of the built program in a work folder of a whole-run test: the clock fixed at
// 7 September 1998 15:05:10 UTC, an environment of its own, typed input and arguments.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace drillpdif::test {

struct ProgramStart {
  std::filesystem::path work;  // the current directory of the run
  std::filesystem::path bin;   // put first on the program search path when not empty
  std::vector<std::string> arguments;
  std::string typed;         // fed to standard input through a pipe, which then ends
  bool errorsApart = false;  // standard error kept apart from standard output
};

struct ProgramRun {
  int exitStatus = -1;  // -1 when the program did not end by itself
  std::string console;  // standard output, and standard error unless it is kept apart
  std::string errors;
};

// Adds a test failure when the program cannot be started or does not end within a minute.
ProgramRun runProgram(const ProgramStart& start);

}  // namespace drillpdif::test
