// The file-operation countdown: the whole conversion runs in-process once for every file
// operation it makes, and each time that one operation fails with a condition of the failure
// table. Whatever fails, exactly one failure reaches the handler, its screen is the one the table
// names, and no file but the output file changes; the output file holds either what it held
// before the run or the first bytes of what a run without a failure writes. The one exception is
// the side file beside the drill file: a failure in looking for it or reading it is passed over,
// and the run goes on exactly as a run without a side file.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console_session.h"
#include "driver/run_driver.h"
#include "file_conditions.h"
#include "file_contents.h"
#include "platform/hooks.h"
#include "platform/run_failure.h"
#include "scratch_folder.h"
#include "stand_in_converter.h"

namespace {

namespace fs = std::filesystem;
using drillpdif::Condition;
using drillpdif::RunFailure;
using drillpdif::test::ConsoleSession;
using drillpdif::test::contentsOf;
using drillpdif::test::FileCondition;
using drillpdif::test::kFileConditions;
using drillpdif::test::readBytes;
using drillpdif::test::ScratchFolder;
using drillpdif::test::Screen;

constexpr std::string_view kUnexpectedMessage = "An unexpected FATAL error has occurred.";
constexpr std::string_view kOldOutput = "an older PDIF file of the same name\r\n";

// A drill file of the shape CAD tools write: tools defined in a header, selected in the body.
constexpr std::string_view kSmallDrillFile =
    "M48\r\nINCH\r\nT01C0.035\r\nT02C0.125\r\n%\r\nT01\r\nX012345Y067890\r\nX022345Y067890\r\n"
    "T02\r\nX010000Y010000\r\nM30\r\n";

// More than one read block and several output buffers, so that reads and writes fail in the
// middle of a pass, not only at its ends.
std::string multiBlockDrillFile() {
  std::string text = "T01C0.035\r\n";
  for (int hole = 0; hole < 90000; ++hole) {
    text += "X0" + std::to_string(10000 + hole % 80000) + "Y067890\r\n";
  }
  return text + "T02C0.125\r\nX010000Y010000\r\nM30\r\n";
}

// A drill file that states nothing of its format, and beside it, in another case than the name
// the run looks for, a side file that gives a format which reads its numbers ten times larger.
constexpr std::string_view kUnstatedDrillFile =
    "M48\r\nT01C0.035\r\nT02C0.125\r\n%\r\nT01\r\nX012345Y067890\r\nT02\r\nX010000Y010000\r\n"
    "M30\r\n";
constexpr std::string_view kSideFileName = "NC_PARAM.TXT";
constexpr std::string_view kSideFile =
    "OUTPUT-UNITS ENGLISH\r\nINTEGER-PLACES 3\r\nDECIMAL-PLACES 3\r\n"
    "SUPPRESS-LEAD-ZEROES YES\r\n";

struct Scenario {
  const char* label;
  std::string drillFile;
  std::string answers;  // the seven answers, then one key for the fatal screen
  bool converter;       // a stand-in PDIFIN on the search path: the run ends by deleting the file
  std::vector<Condition> conditions;
  bool sideFile = false;  // kSideFile beside the drill file
  // The operations whose failure is passed over: the look for the side file, and with one its
  // open, two reads (its bytes, then the end) and its close.
  int sideFileOperations = 1;
};

std::vector<Condition> allFileConditions() {
  std::vector<Condition> conditions;
  for (const FileCondition& expected : kFileConditions) {
    conditions.push_back(expected.condition);
  }
  return conditions;
}

std::vector<Scenario> scenarios() {
  return {
      {"small file, no database", std::string(kSmallDrillFile), "board\n\n\nn\n\n\n\nk", false,
       allFileConditions()},
      {"small file, database made and PDIF file deleted", std::string(kSmallDrillFile),
       "board\nboard\nh\ny\n100\n-200\n.5\nk", true, allFileConditions()},
      {"file of several blocks",
       multiBlockDrillFile(),
       "board\n\nt\nn\n\n\n\nk",
       false,
       {Condition::DiskFull, Condition::DeviceIoError}},
      {"small file with a side file", std::string(kUnstatedDrillFile), "board\n\n\nn\n\n\n\nk",
       false, allFileConditions(), true, 5},
  };
}

#ifdef _WIN32
// The C runtime's descriptors in use; Windows has no folder that lists them.
std::set<int> openDescriptors() {
  std::set<int> descriptors;
  for (int descriptor = 0; descriptor < 2048; ++descriptor) {
    if (::_get_osfhandle(descriptor) != -1) {
      descriptors.insert(descriptor);
    }
  }
  return descriptors;
}

void closeDescriptor(int descriptor) {
  ::_close(descriptor);
}

void setSearchPath(const std::string& path) {
  ::_putenv_s("PATH", path.c_str());
}
#else
std::set<int> openDescriptors() {
  std::set<int> descriptors;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    descriptors.insert(std::stoi(entry.path().filename().string()));
  }
  return descriptors;
}

void closeDescriptor(int descriptor) {
  ::close(descriptor);
}

void setSearchPath(const std::string& path) {
  ::setenv("PATH", path.c_str(), 1);
}
#endif

struct RunOutcome {
  bool failed = false;
  RunFailure failure{Condition{}, {}};
  int fileOperations = 0;  // counted up to the failure, or over the whole run
  int failuresPassedOver = 0;
  std::string transcript;
};

// One run in the directory through the process's own sequence, failure handler and ending
// included. Descriptors left open are closed as the end of the process would.
RunOutcome runOnce(const fs::path& directory, const std::string& answers, int failOperation,
                   Condition failWith) {
  const std::set<int> descriptorsBefore = openDescriptors();
  const fs::path startDirectory = fs::current_path();
  fs::current_path(directory);
  RunOutcome outcome;
  {
    ConsoleSession session(answers);
    drillpdif::platform::PlatformHooks& hooks = drillpdif::platform::platformHooks();
    hooks.fixedClock = drillpdif::platform::LocalTime{1998, 9, 7, 15, 5, 10.25};
    hooks.failFileOperation = failOperation;
    hooks.failWith = failWith;
    hooks.failureCaught = [&outcome](const RunFailure& failure) {
      EXPECT_FALSE(outcome.failed) << "a second failure reached the handler";
      outcome.failed = true;
      outcome.failure = failure;
      outcome.fileOperations = drillpdif::platform::platformHooks().fileOperations;
    };
    drillpdif::runAndHandleFailures();
    if (!outcome.failed) {
      outcome.fileOperations = hooks.fileOperations;
    }
    outcome.failuresPassedOver = hooks.fileFailuresPassedOver;
    outcome.transcript = session.transcript();
  }
  fs::current_path(startDirectory);
  for (const int descriptor : openDescriptors()) {
    if (!descriptorsBefore.contains(descriptor)) {
      closeDescriptor(descriptor);
    }
  }
  return outcome;
}

const FileCondition& expectedScreenFor(Condition condition) {
  for (const FileCondition& expected : kFileConditions) {
    if (expected.condition == condition) {
      return expected;
    }
  }
  throw std::logic_error("condition missing from the table");
}

int countOf(std::string_view text, std::string_view piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos;
       at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

void expectOneFatalScreen(const RunOutcome& outcome) {
  const FileCondition& expected = expectedScreenFor(outcome.failure.condition);
  const Screen screen = drillpdif::test::screenOf(outcome.transcript);
  if (outcome.failure.condition == Condition::BadFileNameOrNumber) {
    EXPECT_EQ(countOf(outcome.transcript, "Cannot continue."), 0) << "a screen for a silent end";
    EXPECT_EQ(screen.bells, 0);
    return;
  }
  EXPECT_EQ(countOf(outcome.transcript, "Cannot continue."), 1) << "one screen per failure";
  EXPECT_EQ(screen.bells, 1);
  const std::string_view message = expected.message.empty() ? kUnexpectedMessage : expected.message;
  EXPECT_EQ(screen.row(1), message);
  EXPECT_EQ(screen.row(2), "Cannot continue.");
  EXPECT_EQ(screen.row(3), "");
  EXPECT_EQ(screen.row(4), "Press any key to exit.");
  const int stopLines = countOf(outcome.transcript, "STOP");
  if (!expected.message.empty()) {
    EXPECT_EQ(stopLines, 0);
    EXPECT_EQ(screen.row(5), "");
    return;
  }
  // The report names the step of the run that failed, not the files layer beneath it.
  EXPECT_EQ(stopLines, 1);
  static const std::regex stopLine(R"(STOP in (drill|driver|pdif)/[a-z_]+\.(cpp|h) line [0-9]+)");
  EXPECT_TRUE(std::regex_match(screen.row(5), stopLine)) << "row 5: " << screen.row(5);
  EXPECT_EQ(screen.row(6), "") << "console input is redirected: no second key wait";
}

// Sets the program search path for one test and puts it back afterwards.
class SearchPath {
 public:
  SearchPath() {
    const char* path = std::getenv("PATH");
    saved_ = path == nullptr ? "" : path;
  }
  ~SearchPath() { setSearchPath(saved_); }
  SearchPath(const SearchPath&) = delete;
  SearchPath& operator=(const SearchPath&) = delete;
  void set(const std::string& path) const { setSearchPath(path); }

 private:
  std::string saved_;
};

class FileOperationCountdown : public testing::TestWithParam<std::size_t> {};

TEST_P(FileOperationCountdown, EachFailingOperationEndsOnItsScreenAndTouchesOnlyTheOutput) {
  const Scenario scenario = scenarios().at(GetParam());
  ScratchFolder work("countdown");
  ScratchFolder bin("countdown-bin");
  work.write("BOARD.DRL", scenario.drillFile);
  work.write("BOARD.PDF", kOldOutput);
  work.write("NOTES.TXT", "a file the run has no business with\n");
  fs::create_directory(work.path() / "JOBS");
  work.write("JOBS/OTHER.DRL", kSmallDrillFile);
  const SearchPath searchPath;
  // What a failure in the side file's operations must leave: the run as if it were not there.
  const auto finalOutput = [&] {
    return scenario.converter ? readBytes(bin.path() / "given.pdf") : work.read("BOARD.PDF");
  };
  if (scenario.converter) {
    // Keeps a copy of the file it is given, outside the work directory, and changes nothing.
#ifdef _WIN32
    fs::copy_file(PDIFIN_STAND_IN, bin.path() / "PDIFIN.exe");
    ::_putenv_s("PDIFIN_STAND_IN", "keeps");
    ::_putenv_s("PDIFIN_STAND_IN_COPY", (bin.path() / "given.pdf").string().c_str());
#else
    drillpdif::test::writeStandInConverter(
        bin.path(), "/bin/cat \"$1\" > '" + (bin.path() / "given.pdf").string() + "'\n");
#endif
    searchPath.set(bin.path().string());
  } else {
    searchPath.set("/nonexistent");
  }
  const std::map<std::string, std::string> withoutSideFile = contentsOf(work.path());
  const RunOutcome plain = runOnce(work.path(), scenario.answers, 0, Condition::DeviceIoError);
  ASSERT_FALSE(plain.failed);
  const std::string plainOutput = finalOutput();
  for (const auto& [name, bytes] : withoutSideFile) {
    work.write(name, bytes);
  }
  if (scenario.sideFile) {
    work.write(std::string(kSideFileName), kSideFile);
  }
  const std::map<std::string, std::string> before = contentsOf(work.path());

  const RunOutcome clean = runOnce(work.path(), scenario.answers, 0, Condition::DeviceIoError);
  ASSERT_FALSE(clean.failed) << drillpdif::test::screenOf(clean.transcript).row(1);
  const std::map<std::string, std::string> afterClean = contentsOf(work.path());
  std::string completeOutput;
  if (scenario.converter) {
    EXPECT_FALSE(afterClean.contains("BOARD.PDF")) << "the hand-off kept the PDIF file";
    completeOutput = readBytes(bin.path() / "given.pdf");
  } else {
    completeOutput = afterClean.at("BOARD.PDF");
  }
  EXPECT_TRUE(completeOutput.starts_with("{COMPONENT BOARD.DCB\r\n"));
  EXPECT_TRUE(completeOutput.ends_with("}\r\n"));
  // exists, two opens, a create, reads, a write and closes at the least
  ASSERT_GE(clean.fileOperations, 10);
  RecordProperty("file_operations", clean.fileOperations);
  EXPECT_EQ(clean.failuresPassedOver, 0);
  EXPECT_EQ(plain.fileOperations + scenario.sideFileOperations - 1, clean.fileOperations);
  if (scenario.sideFile) {
    ASSERT_NE(completeOutput, plainOutput) << "the side file changed nothing";
    EXPECT_NE(
        clean.transcript.find("\nCoordinates: inch 3.3, trailing zeros kept (nc_param.txt)\n"),
        std::string::npos);
  }

  for (const Condition condition : scenario.conditions) {
    int passedOver = 0;
    for (int operation = 1; operation <= clean.fileOperations; ++operation) {
      SCOPED_TRACE(std::string(scenario.label) + ": operation " + std::to_string(operation) +
                   " of " + std::to_string(clean.fileOperations) + " fails with condition " +
                   std::to_string(static_cast<int>(condition)));
      for (const auto& [name, bytes] : before) {
        work.write(name, bytes);
      }
      const RunOutcome outcome = runOnce(work.path(), scenario.answers, operation, condition);
      if (outcome.failuresPassedOver != 0) {
        ++passedOver;
        EXPECT_EQ(outcome.failuresPassedOver, 1);
        EXPECT_FALSE(outcome.failed) << "a failure of the side file ended the run";
        EXPECT_EQ(outcome.transcript, plain.transcript) << "not the run without a side file";
        EXPECT_TRUE(finalOutput() == plainOutput) << "not the output without a side file";
        std::map<std::string, std::string> after = contentsOf(work.path());
        std::map<std::string, std::string> others = before;
        for (auto* files : {&after, &others}) {
          files->erase("BOARD.PDF");
        }
        EXPECT_EQ(after, others) << "a file other than the output file changed";
        continue;
      }
      ASSERT_TRUE(outcome.failed) << "the failing operation went unnoticed";
      EXPECT_EQ(outcome.failure.condition, condition);
      EXPECT_EQ(outcome.fileOperations, operation) << "the run went on after the failure";
      expectOneFatalScreen(outcome);

      std::map<std::string, std::string> after = contentsOf(work.path());
      ASSERT_TRUE(after.contains("BOARD.PDF")) << "a failed run deleted the output file";
      const std::string output = after.at("BOARD.PDF");
      after.erase("BOARD.PDF");
      std::map<std::string, std::string> others = before;
      others.erase("BOARD.PDF");
      EXPECT_EQ(after, others) << "a file other than the output file changed";
      EXPECT_TRUE(output == kOldOutput || completeOutput.starts_with(output))
          << "the output file holds bytes that a complete run does not write there ("
          << output.size() << " bytes)";
    }
    EXPECT_EQ(passedOver, scenario.sideFileOperations) << "failures passed over";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FileOperationCountdown,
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
