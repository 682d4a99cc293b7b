#include "fixed_clock_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "file_contents.h"
#include "program_run.h"

namespace drillpdif::test {
namespace {

namespace fs = std::filesystem;

// The moment every run starts at; the PDIF time stamp reads "Sep. 7, 1998 ... 3:05 p.m.".
const std::string kClock = "@1998-09-07 15:05:10";
constexpr auto kRunTimeLimit = std::chrono::seconds(60);

// The Windows stand-in that does what the case's shell stand-in does, told apart by what the
// script runs: "records" (a log and a copy) or "removes"; empty for any other script.
std::string standInKind(const fs::path& script) {
  const std::string text = readBytes(script);
  if (text.find("rm -f") != std::string::npos) {
    return "removes";
  }
  if (text.find("cp --") != std::string::npos && text.find("PDIFIN.LOG") != std::string::npos) {
    return "records";
  }
  return "";
}

// A Windows program runs PDIFIN.exe: the stand-in built for Windows (DRILLPDIF_TEST_STAND_IN)
// goes beside the case's script, told by PDIFIN_STAND_IN what to do.
void addWindowsStandIn(const fs::path& bin, std::vector<std::string>& environment) {
  if (bin.empty() || !fs::exists(bin / "PDIFIN")) {
    return;
  }
  const char* standIn = std::getenv("DRILLPDIF_TEST_STAND_IN");
  const std::string kind = standInKind(bin / "PDIFIN");
  if (standIn == nullptr || kind.empty()) {
    ADD_FAILURE() << "no Windows stand-in converter does what " << (bin / "PDIFIN") << " does";
    return;
  }
  fs::copy_file(standIn, bin / "PDIFIN.exe", fs::copy_options::overwrite_existing);
  environment.push_back("PDIFIN_STAND_IN=" + kind);
}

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
  if (programIsForWindows()) {
    addWindowsStandIn(start.bin, launch.environment);
  }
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
