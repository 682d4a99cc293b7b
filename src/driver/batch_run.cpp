#include "driver/batch_run.h"

#include <optional>
#include <string>
#include <string_view>

#include "drill/drill_format.h"
#include "drill/tool_scan.h"
#include "driver/command_line.h"
#include "driver/file_info.h"
#include "driver/run_driver.h"
#include "driver/run_error.h"
#include "pdif/output_line.h"
#include "picture/svg_picture.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

constexpr std::string_view kProgramName = "drillpdif";

void writeUsageError(std::string_view error) {
  platform::writeErrorLine(std::string(kProgramName) + ": " + std::string(error));
  platform::writeErrorLine("Try '" + std::string(kProgramName) + " --help' for more information.");
}

// The one line that a file which does not convert gives.
std::string errorLine(std::string_view inputFileName, const RunFailure& failure) {
  return std::string(kProgramName) + ": " + failureLine(inputFileName, failure);
}

void reportFailure(std::string_view inputFileName, const RunFailure& failure) {
  platform::writeErrorLine(errorLine(inputFileName, failure));
}

// What main() does after a failed dialog run: what was written reaches the disk. Then nothing of
// this file stays open for the next one.
void closeAfterFailure(std::optional<SvgPicture>& picture) {
  closeFilesLeftOpenQuietly();
  if (picture) {
    // Finished, a picture of the holes written so far would look like the whole board: it stays
    // as far as it was written, which no viewer takes for a complete picture.
    abandonSvgPicture(*picture);
  }
  platform::releaseFilesLeftOpen();
}

// The picture is created before the drill file is read: no picture of a drill file that is not
// there, and none that would empty the drill file through a link.
void checkPictureName(const std::string& inputName, std::string_view svgFileName) {
  if (!platform::fileExists(inputName)) {
    raiseFailure(Condition::FileNotFound);
  }
  const platform::FileHandle drill = platform::openForReading(inputName);
  const bool same = platform::sameFile(drill, svgFileName);
  platform::closeFile(drill);
  if (same) {
    raiseFailure(Condition::FileAlreadyOpen);
  }
}

// The conversion of one drill file; the failure, if any, that ended it.
std::optional<RunFailure> convertOneFile(const CommandLine& line, const std::string& inputName,
                                         std::optional<SvgPicture>& picture) {
  RunOptions options = line.options;
  options.inputFileName = inputName;
  options.outputFileName =
      line.outputFileName.empty() ? defaultOutputName(inputName) : line.outputFileName;
  printItem(inputName + " -> " + options.outputFileName, ItemEnd::LineEnd);
  return failureEnding([&] {
    PdifSink sink;
    if (!line.svgFileName.empty()) {
      checkPictureName(inputName, line.svgFileName);
      picture.emplace();
      beginSvgPicture(*picture, line.svgFileName,
                      inputName + " as drawn in " + options.outputFileName);
      sink = pictureSink(*picture);
    }
    runBatchConversion(options, componentSourceName(options.outputFileName), sink);
    if (picture) {
      finishSvgPicture(*picture, toolTable());
    }
  });
}

int convertAll(const CommandLine& line) {
  platform::setConsoleQuiet(line.quiet);
  int status = 0;
  for (const std::string& inputName : line.inputFileNames) {
    std::optional<SvgPicture> picture;
    if (const std::optional<RunFailure> failure = convertOneFile(line, inputName, picture)) {
      closeAfterFailure(picture);
      reportFailure(inputName, *failure);
      status = 1;
    }
  }
  platform::flushConsole();
  platform::setConsoleQuiet(false);
  return status;
}

// Both reads of a conversion, with the hole records read for their extent instead of written.
FileFacts factsOfFile(const CommandLine& line, const std::string& inputName) {
  FileFacts facts;
  facts.fileName = inputName;
  RunOptions options = line.options;
  options.inputFileName = inputName;
  PdifOutput records;
  attachPdifSinkOnly(records, drawnExtentSink(facts.extent));
  // The passes' own lines (the reading line, the summary) are the conversion's, not the facts.
  platform::setConsoleQuiet(true);
  const std::optional<RunFailure> failure =
      failureEnding([&] { runReadingPasses(options, records, facts.toolsRead); });
  // What was drawn up to a failure is what a conversion leaves in the PDIF file.
  flushPdifOutput(records);
  platform::setConsoleQuiet(line.quiet);
  if (failure) {
    platform::releaseFilesLeftOpen();
    facts.failure = errorLine(inputName, *failure);
  }
  if (facts.toolsRead) {
    facts.coordinates = formatLine(drillFormat());
    facts.tools = toolFacts(toolTable());
    const LinesNotRead& notRead = linesNotRead();
    facts.notRead = notReadLine(notRead);
    facts.notReadCount = notRead.count;
    facts.firstNotReadNumber = notRead.firstLineNumber;
    facts.firstNotRead = notRead.firstLine;
  }
  return facts;
}

// Each file's facts on standard output; quiet, only the error lines, on standard error.
int showAll(const CommandLine& line) {
  int status = 0;
  for (const std::string& inputName : line.inputFileNames) {
    const FileFacts facts = factsOfFile(line, inputName);
    if (!facts.failure.empty()) {
      status = 1;
      if (line.quiet) {
        platform::writeErrorLine(facts.failure);
      }
    }
    platform::writeConsole(line.info == InfoForm::Json ? factsJson(facts) : factsText(facts));
  }
  platform::flushConsole();
  platform::setConsoleQuiet(false);
  return status;
}

void writeOut(std::string_view text) {
  platform::writeConsole(text);
  platform::flushConsole();
}

}  // namespace

int runCommandLine(const std::vector<std::string>& arguments) {
  const CommandLine line = parseCommandLine(arguments);
  switch (line.action) {
    case CommandAction::UsageError:
      writeUsageError(line.usageError);
      return 2;
    case CommandAction::ShowHelp:
      writeOut(usageText());
      return 0;
    case CommandAction::ShowVersion:
      writeOut(std::string(kProgramName) + " " DRILLPDIF_VERSION "\n");
      return 0;
    case CommandAction::Convert:
      break;
  }
  return line.info == InfoForm::None ? convertAll(line) : showAll(line);
}

}  // namespace drillpdif
