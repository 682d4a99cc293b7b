// The file-operation countdown of the command line: runCommandLine, as main() calls it for
// arguments, runs in-process once for every file operation that a run without a failure makes,
// and each time that one operation fails with a condition of the failure table. Whatever fails,
// the exit status is 1 and standard error holds exactly one line, for the file that failed, with
// the table's message; that file's PDIF file holds what it held before or the first bytes of
// what a run without a failure writes; every other file of the batch converts byte for byte as
// without the failure, so a failure leaves nothing behind for the next file (open files,
// buffered bytes, tools, the picture); no file but the outputs changes; and a picture is either
// absent or the first bytes of the complete one, never finished after a failure. The look for a
// side file beside each drill file is the exception: its failure is passed over, and the batch
// converts as without it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driver/batch_run.h"
#include "file_conditions.h"
#include "file_contents.h"
#include "platform/hooks.h"
#include "platform/run_failure.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using drillpdif::Condition;
using drillpdif::test::contentsOf;
using drillpdif::test::kFileConditions;
using drillpdif::test::readBytes;
using drillpdif::test::ScratchFolder;

constexpr std::string_view kOldOutput = "an older PDIF file of the same name\r\n";

// Several read blocks and several output buffers in each pass, and a picture that is written out
// in several pieces, so that reads and writes fail in the middle of a pass, not only at its ends.
std::string largeDrillFile() {
  std::string text = "M48\r\nINCH,LZ\r\nT01C0.035\r\nT02C0.125\r\n%\r\nT01\r\n";
  for (int hole = 0; hole < 12000; ++hole) {
    text += "X0" + std::to_string(10000 + hole % 4000) + "Y0" +
            std::to_string(20000 + hole / 4000 * 500) + "\r\n";
  }
  return text + "T02\r\nX010000Y010000\r\nM30\r\n";
}

// Other tools than the large file's, so that a tool table or a current tool left behind by a
// failure there would show in this file's output.
constexpr std::string_view kSmallDrillFile =
    "M48\r\nINCH,LZ\r\nT03C0.0520\r\nT07C0.0930\r\n%\r\nX005000Y005000\r\nT07\r\n"
    "X015000Y005000\r\nX015000Y012500\r\nT03\r\nX005000Y012500\r\nM30\r\n";

struct DrillInput {
  std::string name;     // as given on the command line
  std::string output;   // the PDIF file made from it
  std::string oldFile;  // what that PDIF file held before the run; empty: it did not exist
};

struct Scenario {
  const char* label;
  std::vector<DrillInput> inputs;
  std::vector<std::string> options;
  std::string picture;  // the --svg file; empty: none
};

std::vector<Scenario> scenarios() {
  return {
      {"batch of two files",
       {{"A.DRL", "A.PDF", std::string(kOldOutput)}, {"B.DRL", "B.PDF", ""}},
       {"-m", "B"},
       ""},
      {"one file with a picture",
       {{"A.DRL", "A.PDF", std::string(kOldOutput)}},
       {"-m", "B", "--svg", "A.SVG"},
       "A.SVG"},
  };
}

std::set<int> openDescriptors() {
  std::set<int> descriptors;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    descriptors.insert(std::stoi(entry.path().filename().string()));
  }
  return descriptors;
}

// Standard output and standard error into files for the length of one run.
class CapturedOutput {
 public:
  explicit CapturedOutput(const fs::path& folder)
      : outPath_(folder / "stdout"), errPath_(folder / "stderr") {
    std::cout.flush();
    std::fflush(nullptr);
    savedOut_ = ::dup(1);
    savedErr_ = ::dup(2);
    redirect(1, outPath_);
    redirect(2, errPath_);
  }
  ~CapturedOutput() { restore(); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // Puts the descriptors back; what was written is then read with out() and err().
  void restore() {
    if (savedOut_ < 0) {
      return;
    }
    std::fflush(nullptr);
    ::dup2(savedOut_, 1);
    ::dup2(savedErr_, 2);
    ::close(savedOut_);
    ::close(savedErr_);
    savedOut_ = -1;
  }
  std::string out() const { return readBytes(outPath_); }
  std::string err() const { return readBytes(errPath_); }

 private:
  static void redirect(int descriptor, const fs::path& path) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(file, descriptor);
    ::close(file);
  }

  fs::path outPath_;
  fs::path errPath_;
  int savedOut_ = -1;
  int savedErr_ = -1;
};

struct RunOutcome {
  int status = -1;
  int fileOperations = 0;
  std::string out;
  std::string err;
  std::set<int> leftOpen;  // descriptors that the run opened and did not close
  int failuresPassedOver = 0;
};

RunOutcome runOnce(const fs::path& directory, const fs::path& captureFolder,
                   const std::vector<std::string>& arguments, int failOperation,
                   Condition failWith) {
  const fs::path startDirectory = fs::current_path();
  RunOutcome outcome;
  drillpdif::platform::PlatformHooks& hooks = drillpdif::platform::platformHooks();
  hooks = drillpdif::platform::PlatformHooks{};
  hooks.fixedClock = drillpdif::platform::LocalTime{2026, 12, 24, 21, 30, 5.5};
  hooks.failFileOperation = failOperation;
  hooks.failWith = failWith;
  {
    CapturedOutput captured(captureFolder);
    const std::set<int> before = openDescriptors();
    fs::current_path(directory);
    outcome.status = drillpdif::runCommandLine(arguments);
    fs::current_path(startDirectory);
    outcome.fileOperations = hooks.fileOperations;
    outcome.failuresPassedOver = hooks.fileFailuresPassedOver;
    for (const int descriptor : openDescriptors()) {
      if (!before.contains(descriptor)) {
        outcome.leftOpen.insert(descriptor);
        ::close(descriptor);
      }
    }
    captured.restore();
    outcome.out = captured.out();
    outcome.err = captured.err();
  }
  hooks = drillpdif::platform::PlatformHooks{};
  return outcome;
}

std::vector<std::string> argumentsFor(const Scenario& scenario, std::size_t inputCount) {
  std::vector<std::string> arguments = scenario.options;
  for (std::size_t index = 0; index < inputCount; ++index) {
    arguments.push_back(scenario.inputs[index].name);
  }
  return arguments;
}

// The one error line for the file: the table's own message, or the general one naming the
// condition's number and a step of the conversion, not the files layer beneath it.
void expectErrorLine(const std::string& err, const std::string& inputName, Condition condition,
                     std::string_view message) {
  const std::string start = "drillpdif: " + inputName + ": ";
  if (!message.empty()) {
    EXPECT_EQ(err, start + std::string(message) + "\n");
    return;
  }
  const std::regex general(start + R"(An unexpected FATAL error has occurred\. \(error )" +
                           std::to_string(static_cast<int>(condition)) +
                           R"( in (drill|driver|pdif|picture)/[a-z_]+\.(cpp|h) line [0-9]+\)
)");
  EXPECT_TRUE(std::regex_match(err, general)) << "standard error: " << err;
}

class CommandLineCountdown : public testing::TestWithParam<std::size_t> {};

TEST_P(CommandLineCountdown, EachFailingOperationFailsOnlyItsFileAndLeavesNothingBehind) {
  const Scenario scenario = scenarios().at(GetParam());
  ScratchFolder work("cli-countdown");
  ScratchFolder capture("cli-countdown-output");
  work.write("A.DRL", largeDrillFile());
  if (scenario.inputs.size() > 1) {
    work.write("B.DRL", kSmallDrillFile);
  }
  for (const DrillInput& input : scenario.inputs) {
    if (!input.oldFile.empty()) {
      work.write(input.output, input.oldFile);
    }
  }
  work.write("NOTES.TXT", "a file the run has no business with\n");
  const std::map<std::string, std::string> before = contentsOf(work.path());
  const auto restoreBefore = [&] {
    for (const DrillInput& input : scenario.inputs) {
      fs::remove(work.path() / input.output);
    }
    if (!scenario.picture.empty()) {
      fs::remove(work.path() / scenario.picture);
    }
    for (const auto& [name, bytes] : before) {
      work.write(name, bytes);
    }
  };

  // Where each file's operations end in the batch: the first file alone counts its own.
  std::vector<int> operationsUpTo;
  for (std::size_t count = 1; count <= scenario.inputs.size(); ++count) {
    restoreBefore();
    const RunOutcome part = runOnce(work.path(), capture.path(), argumentsFor(scenario, count), 0,
                                    Condition::DeviceIoError);
    ASSERT_EQ(part.status, 0) << part.err;
    operationsUpTo.push_back(part.fileOperations);
  }
  restoreBefore();
  const std::vector<std::string> arguments = argumentsFor(scenario, scenario.inputs.size());
  const RunOutcome clean =
      runOnce(work.path(), capture.path(), arguments, 0, Condition::DeviceIoError);
  ASSERT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.err, "");
  EXPECT_TRUE(clean.leftOpen.empty()) << "a run without a failure left a file open";
  ASSERT_EQ(clean.fileOperations, operationsUpTo.back());
  const std::map<std::string, std::string> complete = contentsOf(work.path());
  for (const DrillInput& input : scenario.inputs) {
    ASSERT_TRUE(complete.contains(input.output));
    EXPECT_TRUE(complete.at(input.output).ends_with("}\r\n"));
  }
  std::string completePicture;
  if (!scenario.picture.empty()) {
    completePicture = complete.at(scenario.picture);
    EXPECT_TRUE(completePicture.ends_with("</svg>\n"));
    // The picture is written out in several pieces, so that its writes fail mid-run too.
    ASSERT_GT(completePicture.size(), std::size_t{3} << 16);
  }
  RecordProperty("file_operations", clean.fileOperations);

  for (const auto& [condition, message] : kFileConditions) {
    int passedOver = 0;
    for (int operation = 1; operation <= clean.fileOperations; ++operation) {
      std::size_t failing = 0;
      while (operation > operationsUpTo[failing]) {
        ++failing;
      }
      const DrillInput& failed = scenario.inputs[failing];
      SCOPED_TRACE(std::string(scenario.label) + ": operation " + std::to_string(operation) +
                   " of " + std::to_string(clean.fileOperations) + " (" + failed.name +
                   ") fails with condition " + std::to_string(static_cast<int>(condition)));
      restoreBefore();
      const RunOutcome outcome =
          runOnce(work.path(), capture.path(), arguments, operation, condition);
      ASSERT_GE(outcome.fileOperations, operation) << "the failing operation was never made";
      if (outcome.failuresPassedOver != 0) {
        // The look for a side file: no side file, as in the run without a failure.
        ++passedOver;
        EXPECT_EQ(outcome.failuresPassedOver, 1);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out, clean.out);
        EXPECT_TRUE(outcome.leftOpen.empty());
        EXPECT_TRUE(contentsOf(work.path()) == complete) << "not the files of a run without it";
        continue;
      }
      EXPECT_EQ(outcome.status, 1);
      expectErrorLine(outcome.err, failed.name, condition, message);
      EXPECT_EQ(outcome.out.find("drillpdif: "), std::string::npos)
          << "an error line on standard output";
      EXPECT_TRUE(outcome.leftOpen.empty())
          << outcome.leftOpen.size() << " file(s) left open after the batch";

      std::map<std::string, std::string> after = contentsOf(work.path());
      for (std::size_t index = 0; index < scenario.inputs.size(); ++index) {
        const DrillInput& input = scenario.inputs[index];
        const auto found = after.find(input.output);
        if (index != failing) {
          ASSERT_NE(found, after.end()) << "no " << input.output;
          EXPECT_TRUE(found->second == complete.at(input.output))
              << input.output << " differs from a run without the failure (" << found->second.size()
              << " bytes, not " << complete.at(input.output).size() << ")";
        } else if (found == after.end()) {
          EXPECT_TRUE(input.oldFile.empty()) << "a failed run deleted " << input.output;
        } else {
          EXPECT_TRUE(found->second == input.oldFile ||
                      complete.at(input.output).starts_with(found->second))
              << input.output << " holds bytes that a complete run does not write there ("
              << found->second.size() << " bytes)";
        }
        if (found != after.end()) {
          after.erase(found);
        }
      }
      if (!scenario.picture.empty()) {
        const auto picture = after.find(scenario.picture);
        if (picture != after.end()) {
          EXPECT_TRUE(completePicture.starts_with(picture->second))
              << "the picture is not the first bytes of the complete one ("
              << picture->second.size() << " bytes)";
          // Only a failure once every byte is written leaves it whole: the file's close.
          if (picture->second == completePicture) {
            EXPECT_EQ(operation, clean.fileOperations) << "a failed run finished the picture";
          }
          after.erase(picture);
        }
      }
      std::map<std::string, std::string> others = before;
      for (const DrillInput& input : scenario.inputs) {
        others.erase(input.output);
      }
      EXPECT_EQ(after, others) << "a file other than the outputs changed";
    }
    EXPECT_EQ(passedOver, static_cast<int>(scenario.inputs.size())) << "failures passed over";
  }
}

// A picture finished after a failure would show the holes written so far as if they were the whole
// board. It stays as far as it was written, without the placing, the legend and the end.
TEST(CommandLineFailure, LeavesThePictureUnfinished) {
  ScratchFolder work("cli-picture");
  ScratchFolder capture("cli-picture-output");
  work.write("A.DRL", largeDrillFile());
  const std::vector<std::string> arguments = {"--svg", "A.SVG", "A.DRL"};
  const RunOutcome clean = runOnce(work.path(), capture.path(), arguments, 0, Condition::DiskFull);
  ASSERT_EQ(clean.status, 0) << clean.err;
  const std::string complete = work.read("A.SVG");
  ASSERT_TRUE(complete.ends_with("</svg>\n"));
  fs::remove(work.path() / "A.SVG");

  // Halfway, in the middle of the hole records.
  const RunOutcome failed = runOnce(work.path(), capture.path(), arguments,
                                    clean.fileOperations / 2, Condition::DiskFull);
  EXPECT_EQ(failed.status, 1);
  const std::string picture = work.read("A.SVG");
  EXPECT_TRUE(picture.starts_with("<?xml")) << picture.size() << " bytes";
  EXPECT_LT(picture.size(), complete.size());
  EXPECT_TRUE(complete.starts_with(picture));
  EXPECT_EQ(picture.find("id=\"legend\""), std::string::npos);
  EXPECT_EQ(picture.find("</svg>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CommandLineCountdown,
                         testing::Range(std::size_t{0}, scenarios().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           std::string name = scenarios().at(info.param).label;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) {
                               c = '_';
                             }
                           }
                           return name;
                         });

}  // namespace
