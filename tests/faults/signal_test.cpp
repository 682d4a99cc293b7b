// Interrupts at every stage of a run: Ctrl-C, SIGTERM and SIGHUP at the dialog, during the
// conversion of a large drill file, at the stop report's key wait and while PDIFIN runs. The
// program ends by the signal, as a program that is interrupted does, and leaves the terminal's
// modes exactly as it found them. An interrupt is the user's own choice, so the output file is
// left as far as it had been written (the records still buffered are lost) and never deleted;
// during the hand-off it is the complete file.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fault_run.h"
#include "file_contents.h"
#include "pdif_growth.h"
#include "stand_in_converter.h"

namespace drillpdif::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

enum class Moment { Dialog, Conversion, StopReportKeyWait, ConverterRuns };

struct Interrupt {
  const char* label;
  Moment moment;
  const char* keys;  // typed on the terminal, or
  int signal;        // sent to the program; either way the signal that ends it
};

constexpr Interrupt kInterrupts[] = {
    {"SIGTERM at the dialog", Moment::Dialog, nullptr, SIGTERM},
    {"SIGHUP at the dialog", Moment::Dialog, nullptr, SIGHUP},
    {"Ctrl-C during the conversion", Moment::Conversion, "\x03", SIGINT},
    {"SIGTERM during the conversion", Moment::Conversion, nullptr, SIGTERM},
    {"SIGHUP during the conversion", Moment::Conversion, nullptr, SIGHUP},
    {"Ctrl-C at the stop report's key wait", Moment::StopReportKeyWait, "\x03", SIGINT},
    {"SIGTERM at the stop report's key wait", Moment::StopReportKeyWait, nullptr, SIGTERM},
    {"SIGHUP at the stop report's key wait", Moment::StopReportKeyWait, nullptr, SIGHUP},
    {"Ctrl-C while PDIFIN runs", Moment::ConverterRuns, "\x03", SIGINT},
    {"SIGTERM while PDIFIN runs", Moment::ConverterRuns, nullptr, SIGTERM},
    {"SIGHUP while PDIFIN runs", Moment::ConverterRuns, nullptr, SIGHUP},
};

// Hole lines before the first tool: the PDIF file grows by the same records for each.
constexpr std::string_view kHoleLine = "X012345Y067890\r\n";
constexpr std::string_view kToolLine = "T01C0.035\r\n";
constexpr std::int64_t kConversionHoles = 10'000'000;
constexpr std::string_view kConverterRunning = "PDIFIN stand-in running";

void writeDrillFile(const fs::path& path, std::int64_t holes) {
  writeRepeatedDrillFile(path, kHoleLine, holes, kToolLine);
}

class Interrupted : public FaultRunTest {
 protected:
  // The PDIF file of a run without a database on the drill file in directory.
  std::string convert(const fs::path& directory) {
    PtyTerminal terminal(launchIn(directory));
    EXPECT_TRUE(answerQuestions(terminal, answersWithoutDatabase("board")));
    EXPECT_TRUE(terminal.waitForExit().exitedWithZero());
    return withoutTimeStamp(readBytes(directory / "BOARD.PDF"));
  }

  // A PDIFIN that says it runs, notes its process number and sleeps.
  void addSleepingConverter() {
    writeStandInConverter(directory() / "bin",
                          "echo $$ > '" + (directory() / "pdifin.pid").string() + "'\necho '" +
                              std::string(kConverterRunning) + "'\nexec sleep 60\n",
                          fs::perms::owner_all);
  }

  // The stand-in goes on when only the program was signalled; it is ended here.
  void endSleepingConverter() {
    const fs::path pidFile = directory() / "pdifin.pid";
    if (!fs::exists(pidFile)) {
      return;
    }
    const std::string converter = readBytes(pidFile);
    fs::remove(pidFile);
    // Only while that process is still the stand-in's sleep.
    if (readBytes("/proc/" + std::to_string(std::stoi(converter)) + "/cmdline")
            .starts_with("sleep")) {
      ::kill(std::stoi(converter), SIGKILL);
    }
  }
};

TEST_F(Interrupted, EndsByTheSignalWithTheTerminalAsItWasAndTheOutputAsFarAsWritten) {
  const fs::path conversion = place("conversion");
  writeDrillFile(conversion / "BOARD.DRL", kConversionHoles);
  const fs::path once = place("once");
  const fs::path twice = place("twice");
  writeDrillFile(once / "BOARD.DRL", 1);
  writeDrillFile(twice / "BOARD.DRL", 2);
  const std::string onceOutput = convert(once);
  const std::optional<Repetition> growth = repetitionOf(onceOutput, convert(twice));
  ASSERT_TRUE(growth.has_value());
  const std::uint64_t completeSize =
      growth->head.size() + growth->unit.size() * (kConversionHoles - 1) + growth->tail.size();

  const fs::path handOff = place("hand-off");
  writeDrillFile(handOff / "BOARD.DRL", 1);
  addSleepingConverter();
  const fs::path stop = place("stop");
  fs::copy_file(fixturePath("TOOL501.DRL"), stop / "T501.DRL");

  for (const Interrupt& interrupt : kInterrupts) {
    SCOPED_TRACE(interrupt.label);
    const fs::path pdif = conversion / "BOARD.PDF";
    fs::remove(pdif);
    fs::remove(handOff / "BOARD.PDF");
    fs::path work = conversion;
    if (interrupt.moment == Moment::ConverterRuns) {
      work = handOff;
    } else if (interrupt.moment == Moment::StopReportKeyWait) {
      work = stop;
    }
    PtyTerminal terminal(launchIn(work));
    switch (interrupt.moment) {
      case Moment::Dialog:
        ASSERT_TRUE(answerQuestions(terminal, {"board", ""}));
        ASSERT_TRUE(waitForQuestion(terminal, 3));
        terminal.send("bo");  // half an answer in the terminal's line editing
        break;
      case Moment::Conversion:
        ASSERT_TRUE(answerQuestions(terminal, answersWithoutDatabase("board")));
        ASSERT_TRUE(terminal.waitFor(
            [&] { return !terminal.running() || (fs::exists(pdif) && fs::file_size(pdif) > 0); },
            "the first records in the PDIF file"));
        ASSERT_TRUE(terminal.running()) << "the conversion ended before the interrupt";
        break;
      case Moment::StopReportKeyWait:
        ASSERT_TRUE(answerQuestions(terminal, {"t501", "", "", "n", "", "", ""}));
        ASSERT_TRUE(waitForFatalScreen(terminal, kUnexpectedMessage));
        ASSERT_TRUE(passStopReport(terminal));
        // The key wait reads single keys, so the modes change; interrupt only once they have.
        ASSERT_TRUE(
            terminal.waitFor([&] { return terminal.terminalModes() != terminal.modesAtStart(); },
                             "the key wait to leave line mode"));
        break;
      case Moment::ConverterRuns:
        ASSERT_TRUE(answerQuestions(terminal, {"board", "", "", "y", "", "", ""}));
        ASSERT_TRUE(
            terminal.waitFor([&] { return rowStartingWith(terminal.screen(), kConverterRunning); },
                             "the converter to run"));
        break;
    }
    if (interrupt.keys != nullptr) {
      terminal.send(interrupt.keys);
    } else {
      terminal.sendSignal(interrupt.signal);
    }
    const ProcessEnd end = terminal.waitForExit();
    endSleepingConverter();
    ASSERT_TRUE(end.ended) << "still running after the interrupt\n" << terminal.dump();
    EXPECT_EQ(end.signal, interrupt.signal) << end.describe();
    EXPECT_EQ(terminal.terminalModes(), terminal.modesAtStart());

    if (interrupt.moment == Moment::Conversion) {
      ASSERT_TRUE(fs::exists(pdif)) << "the interrupted run's output file was deleted";
      EXPECT_LT(fs::file_size(pdif), completeSize);
      EXPECT_TRUE(isRepetition(pdif, *growth, kConversionHoles - 1, Extent::Prefix));
    }
    if (interrupt.moment == Moment::ConverterRuns) {
      ASSERT_TRUE(fs::exists(handOff / "BOARD.PDF")) << "deleted before the converter ended";
      EXPECT_EQ(withoutTimeStamp(readBytes(handOff / "BOARD.PDF")), onceOutput);
    }
  }
}

}  // namespace
}  // namespace drillpdif::test
