// Ctrl-Z and fg, with the program run as the foreground job of a shell with job control (the
// job_shell helper) on a pseudo-terminal. Wherever the program is stopped (at the fatal screen's
// key wait, at the stop report's, at a prompt, during a conversion) the shell gets the terminal
// back in the modes it set; after fg the program takes its own modes again and goes on as if it
// had not been stopped: one key ends a key wait, a prompt reads a line with its echo, and a
// conversion writes the whole PDIF file.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fault_run.h"
#include "file_contents.h"
#include "pdif_growth.h"

namespace drillpdif::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNotFound = "The specified file does not exist.";
constexpr std::string_view kCtrlZ = "\x1a";
constexpr std::string_view kHoleLine = "X012345Y067890\r\n";
constexpr std::string_view kToolLine = "T01C0.035\r\n";
constexpr std::int64_t kConversionHoles = 8'000'000;
const std::vector<std::string> kHolesOnly = {"board", "", "h", "n", "", "", ""};

enum class Wait { FatalScreen, StopReport, Prompt, Conversion };

struct Case {
  const char* label;
  Wait wait;
  const char* shellModes;  // "line" as at a shell prompt, "keys" as an earlier program left it
  int stops;               // Ctrl-Z and fg, this many times
};

constexpr Case kCases[] = {
    {"at the fatal screen's key wait", Wait::FatalScreen, "line", 2},
    {"at the stop report's key wait", Wait::StopReport, "line", 2},
    {"at a prompt", Wait::Prompt, "line", 2},
    {"at a prompt, the terminal left reading keys", Wait::Prompt, "keys", 2},
    {"during a conversion", Wait::Conversion, "line", 1},
};

// What the shell reported, one line an event.
class ShellReport {
 public:
  explicit ShellReport(fs::path file) : file_(std::move(file)) {}

  // Waits for the shell's next line, reading the terminal meanwhile.
  testing::AssertionResult next(PtyTerminal& terminal, std::string& line) {
    testing::AssertionResult came = terminal.waitFor(
        [&] { return lines().size() > taken_; }, "the shell's report " + std::to_string(taken_));
    if (came) {
      line = lines()[taken_++];
    }
    return came;
  }

 private:
  std::vector<std::string> lines() const {
    std::istringstream in(readBytes(file_));
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) {
      all.push_back(line);
    }
    return all;
  }

  fs::path file_;
  std::size_t taken_ = 0;
};

// The program sleeps in poll() in a key wait, and nowhere else for long.
bool inKeyWait(int pid) {
  return readBytes("/proc/" + std::to_string(pid) + "/wchan").find("poll") != std::string::npos;
}

class JobControl : public FaultRunTest {
 protected:
  ProgramLaunch launchAsJob(const fs::path& work, std::string_view shellModes,
                            const fs::path& report) const {
    ProgramLaunch launched = launchIn(work);
    launched.environment.push_back("JOB_PROGRAM=" + programPath());
    launched.environment.push_back("JOB_REPORT=" + report.string());
    launched.environment.push_back("JOB_MODES=" + std::string(shellModes));
    launched.command = {JOB_SHELL};
    return launched;
  }

  // The PDIF file of a conversion of holes only, as an ordinary run writes it.
  std::string convert(const fs::path& work) const {
    PtyTerminal terminal(launchIn(work));
    EXPECT_TRUE(answerQuestions(terminal, kHolesOnly));
    EXPECT_TRUE(terminal.waitForExit().exitedWithZero());
    return withoutTimeStamp(readBytes(work / "BOARD.PDF"));
  }
};

void PrintTo(const Case& row, std::ostream* out) {
  *out << row.label;
}

class StoppedByCtrlZ : public JobControl, public testing::WithParamInterface<Case> {};

TEST_P(StoppedByCtrlZ, LeavesTheShellItsModesAndGoesOnAfterFg) {
  const Case& row = GetParam();
  const fs::path work = place("work");
  std::optional<Repetition> growth;
  if (row.wait == Wait::Conversion) {
    writeRepeatedDrillFile(work / "BOARD.DRL", kHoleLine, kConversionHoles, kToolLine);
    const fs::path once = place("once");
    const fs::path twice = place("twice");
    writeRepeatedDrillFile(once / "BOARD.DRL", kHoleLine, 1, kToolLine);
    writeRepeatedDrillFile(twice / "BOARD.DRL", kHoleLine, 2, kToolLine);
    growth = repetitionOf(convert(once), convert(twice));
    ASSERT_TRUE(growth.has_value());
  }
  if (row.wait == Wait::StopReport) {
    fs::copy_file(fixturePath("TOOL501.DRL"), work / "T501.DRL");
  }
  const std::string stopped = "stopped " + std::to_string(SIGTSTP) + " as-set";
  const fs::path conversion = work;
  {
    const fs::path reportFile = directory() / "shell.log";
    ShellReport report(reportFile);
    PtyTerminal terminal(launchAsJob(work, row.shellModes, reportFile));
    std::string line;
    ASSERT_TRUE(report.next(terminal, line));
    std::istringstream started(line);
    std::string word;
    int pid = 0;
    std::string shellModes;
    started >> word >> pid >> shellModes;
    ASSERT_EQ(word, "started") << line;
    const auto inOwnModes = [&] { return terminal.terminalModes() != shellModes; };

    // Bring the program to its wait; where it sets modes of its own, wait until it has.
    bool ownModes = true;
    switch (row.wait) {
      case Wait::FatalScreen:
        ASSERT_TRUE(answerQuestions(terminal, {"nothere"}));
        ASSERT_TRUE(waitForFatalScreen(terminal, kNotFound));
        break;
      case Wait::StopReport:
        ASSERT_TRUE(answerQuestions(terminal, {"t501", "", "", "n", "", "", ""}));
        ASSERT_TRUE(waitForFatalScreen(terminal, kUnexpectedMessage));
        ASSERT_TRUE(passStopReport(terminal));
        break;
      case Wait::Prompt:
        ASSERT_TRUE(waitForQuestion(terminal, 1));
        // A terminal at a shell prompt is in line mode already: nothing to set.
        ownModes = std::string_view(row.shellModes) == "keys";
        break;
      case Wait::Conversion:
        ASSERT_TRUE(answerQuestions(terminal, kHolesOnly));
        ASSERT_TRUE(terminal.waitFor(
            [&] {
              return !terminal.running() || (fs::exists(conversion / "BOARD.PDF") &&
                                             fs::file_size(conversion / "BOARD.PDF") > 0);
            },
            "the first records in the PDIF file"));
        ownModes = false;
        break;
    }
    if (row.wait == Wait::FatalScreen || row.wait == Wait::StopReport) {
      ASSERT_TRUE(terminal.waitFor([&] { return inKeyWait(pid) && inOwnModes(); },
                                   "the program in its key wait"));
    } else if (ownModes) {
      ASSERT_TRUE(terminal.waitFor(inOwnModes, "the program's line mode"));
    }

    for (int round = 1; round <= row.stops; ++round) {
      SCOPED_TRACE("stop " + std::to_string(round));
      const std::string screenBefore = terminal.dump();
      terminal.send(kCtrlZ);
      ASSERT_TRUE(report.next(terminal, line));
      EXPECT_EQ(line, stopped);
      terminal.sendSignal(SIGUSR1);  // fg
      if (ownModes) {
        EXPECT_TRUE(terminal.waitFor(inOwnModes, "the program's own modes again"));
      } else {
        terminal.settle(std::chrono::milliseconds(100));
      }
      // In a key wait the terminal does not echo, so nothing may have changed on the screen.
      if (row.wait == Wait::FatalScreen || row.wait == Wait::StopReport) {
        EXPECT_EQ(terminal.dump(), screenBefore) << "the stop changed the screen";
      }
    }

    switch (row.wait) {
      case Wait::FatalScreen:
      case Wait::StopReport:
        terminal.send("q");  // one key ends the wait
        break;
      case Wait::Prompt:
        // The answer is echoed as it is typed: line mode is in force again.
        // (The terminal itself echoes each Ctrl-Z as ^Z before it.)
        terminal.send("nothere");
        EXPECT_TRUE(terminal.waitFor(
            [&] {
              return terminal.row(4).starts_with(shownPrompt(1)) &&
                     terminal.row(4).ends_with("nothere");
            },
            "the typed answer echoed after the prompt"));
        terminal.send("\r");
        ASSERT_TRUE(waitForFatalScreen(terminal, kNotFound));
        terminal.send("q");
        break;
      case Wait::Conversion:
        break;
    }
    ASSERT_TRUE(report.next(terminal, line));
    EXPECT_EQ(line, "exited 0 as-set");
    EXPECT_TRUE(terminal.waitForExit().exitedWithZero());
    if (row.wait == Wait::Conversion) {
      EXPECT_TRUE(isRepetition(conversion / "BOARD.PDF", *growth, kConversionHoles - 1));
      EXPECT_NE(rowStartingWith(terminal.screen(), kGenerating), 0) << terminal.dump();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Waits, StoppedByCtrlZ, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.label;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) {
                               c = '_';
                             }
                           }
                           return name;
                         });

}  // namespace
}  // namespace drillpdif::test
