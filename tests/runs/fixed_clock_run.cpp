#include "fixed_clock_run.h"

#include <gtest/gtest.h>

#include <chrono>

#include "program_run.h"

namespace drillpdif::test {
namespace {

// The moment every run starts at; the PDIF time stamp reads "Sep. 7, 1998 ... 3:05 p.m.".
const std::string kClock = "@1998-09-07 15:05:10";
constexpr auto kRunTimeLimit = std::chrono::seconds(60);

}  // namespace

ProgramRun runProgram(const ProgramStart& start) {
  std::string searchPath = "/usr/bin:/bin";
  if (!start.bin.empty()) {
    searchPath = start.bin.string() + ":" + searchPath;
  }
  ProgramLaunch launch;
  launch.arguments = start.arguments;
  launch.workingDirectory = start.work;
  launch.environment = {"PATH=" + searchPath, "TZ=UTC", "LC_ALL=C",
                        "HOME=" + start.work.parent_path().string(),
                        "UBSAN_OPTIONS=print_stacktrace=1"};
  launch.fixedClock = kClock;
  launch.deadline = kRunTimeLimit;
  launch.errorsApart = start.errorsApart;
  const PipedRun piped = runThroughPipes(launch, start.typed);
  ProgramRun run;
  if (!piped.end.ended) {
    ADD_FAILURE() << "the program did not end within " << kRunTimeLimit.count() << " s";
  } else if (piped.end.exited) {
    run.exitStatus = piped.end.exitCode;
  }
  run.console = piped.output;
  run.errors = piped.errors;
  return run;
}

}  // namespace drillpdif::test
