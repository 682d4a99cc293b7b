#include "driver/run_driver.h"

#include <exception>
#include <new>
#include <source_location>
#include <string_view>

#include "drill/drill_line.h"
#include "drill/hole_pass.h"
#include "drill/tool_scan.h"
#include "driver/converter_handoff.h"
#include "driver/option_dialog.h"
#include "driver/run_error.h"
#include "pdif/document_skeleton.h"
#include "pdif/drill_table.h"
#include "pdif/output_line.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

constexpr std::string_view kBannerLine =
    "CONVERT EXCELON DRILL FILE TO PDIF (PCB) - REV 3.14   3/29/96";
constexpr std::string_view kNoticeLine =
    "drillpdif " DRILLPDIF_VERSION " - converts drill files to PDIF";
constexpr float kFirstQuestionRow = 4;

RunOptions options;
// The row of the dialog's next question.
float screenRow = 0;
// The output file while it is written; held here so that what a failed run wrote still reaches
// the disk when the process ends.
PdifOutput output;
bool outputOpen = false;

void startUp() {
  resetToolTable();
  fillTemplateRows();
  options = RunOptions{};
  options.drillTableOriginX = 0;
  options.drillTableOriginY = 0;
  platform::clearScreen();
  platform::placeCursor(1, 1);
  platform::writeConsole(kBannerLine);
  platform::consoleNewLine();
  platform::placeCursor(2, 1);
  platform::writeConsole(kNoticeLine);
  platform::consoleNewLine();
  screenRow = kFirstQuestionRow;
}

void writeOutputFile(std::string_view componentSourceName, PdifSink picture) {
  // The drill file is read a second time, from its first line, while the output is written.
  DrillReader reader = drillReaderForFile(platform::openForReading(options.inputFileName));
  // Creating the output empties it: through a link to the drill file that would lose the
  // user's drill file, so nothing is touched then.
  if (platform::sameFile(reader.file(), options.outputFileName)) {
    raiseFailure(Condition::FileAlreadyOpen);
  }
  attachPdifFile(output, platform::createForWriting(options.outputFileName));
  output.sink = picture;
  outputOpen = true;
  // The clock is read only once the output file exists.
  buildTimeStamp();
  writeDocumentHead(output, componentSourceName, options.markMode, toolTable());
  runHolePass(reader, output, options.markMode, toolTable(), currentTool(), drillFormat());
  platform::closeFile(reader.file());
  writeDrillTable(output,
                  {options.drillTableOriginX, options.drillTableOriginY, options.drillTableScale},
                  toolTable());
  outputOpen = false;  // the tail closes it, and no second attempt follows a failure there
  writeDocumentTail(output);
}

void handleFailure(const RunFailure& failure) {
  if (const auto& failureCaught = platform::platformHooks().failureCaught) {
    failureCaught(failure);
  }
  handleRunError(failure);
}

// Everything after the options are known; the dialog and the command line share it.
void convertWithOptions(std::string_view componentSourceName, PdifSink picture) {
  runToolScan(options.inputFileName, options.givenFormat);
  printToolSummary(options.markMode);
  writeOutputFile(componentSourceName, picture);
  handOffToConverter(options);
}

// Each file of the command line starts from the tables of a fresh start, as one start of the
// dialog would, and meets the dialog's input file test.
void startFile(const RunOptions& given) {
  resetToolTable();
  fillTemplateRows();
  options = given;
  if (!platform::fileExists(options.inputFileName)) {
    raiseFailure(Condition::FileNotFound);
  }
}

}  // namespace

void runConversion() {
  startUp();
  runOptionDialog(options, screenRow);
  convertWithOptions(options.outputFileName, {});
}

void runBatchConversion(const RunOptions& given, std::string_view componentSourceName,
                        PdifSink picture) {
  startFile(given);
  convertWithOptions(componentSourceName, picture);
}

void runReadingPasses(const RunOptions& given, PdifOutput& records, bool& toolsRead) {
  startFile(given);
  runToolScan(options.inputFileName, options.givenFormat);
  printToolSummary(options.markMode);
  toolsRead = true;
  DrillReader reader = drillReaderForFile(platform::openForReading(options.inputFileName));
  runHolePass(reader, records, options.markMode, toolTable(), currentTool(), drillFormat());
  platform::closeFile(reader.file());
}

std::optional<RunFailure> failureEnding(const std::function<void()>& step) {
  try {
    step();
    return std::nullopt;
  } catch (const RunFailure& failure) {
    return failure;
  } catch (const std::bad_alloc&) {
    return RunFailure{Condition::OutOfMemory, std::source_location::current()};
  } catch (const std::exception&) {
    return RunFailure{Condition::IllegalFunctionCall, std::source_location::current()};
  }
}

void runAndHandleFailures() {
  // The one handler for the whole run: every failure ends here.
  if (const std::optional<RunFailure> failure = failureEnding(runConversion)) {
    handleFailure(*failure);
  }
  // A partly written output file stays on disk as far as it was written.
  closeFilesLeftOpenQuietly();
  platform::releaseFilesLeftOpen();
  try {
    platform::flushConsole();
  } catch (const RunFailure&) {
  }
  platform::restoreConsole();
}

void closeFilesLeftOpenQuietly() {
  try {
    closeFilesLeftOpen();
  } catch (const RunFailure&) {
  }
}

void closeFilesLeftOpen() {
  if (outputOpen) {
    outputOpen = false;
    closePdifOutput(output);
  }
}

const RunOptions& runOptions() {
  return options;
}

}  // namespace drillpdif
