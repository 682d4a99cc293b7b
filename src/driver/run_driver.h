// One start, one conversion: start-up, dialog, both passes, output, hand-off.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "driver/run_options.h"
#include "pdif/output_line.h"
#include "platform/run_failure.h"

namespace drillpdif {

// The whole run as the process makes it: the conversion, then whatever failure ended it handed to
// handleRunError, what the failure left open closed, and the console flushed and restored.
// Raises nothing; the process then ends with exit status 0 whatever happened.
void runAndHandleFailures();
// Runs start-up and every phase in order. Failures leave as RunFailure for handleRunError.
void runConversion();
// The same conversion without banner and dialog: the tool scan, the output file and the hand-off
// for options as given, with nothing but plain lines on the console. The COMPONENT line is made
// from componentSourceName (a name ending in ".PDF"); picture, when set, sees the PDIF bytes.
// Raises FileNotFound when the input file does not exist, and whatever the phases raise.
void runBatchConversion(const RunOptions& options, std::string_view componentSourceName,
                        PdifSink picture);
// The two reads of the same conversion with nothing written: the tool scan and its summary (on
// the console, which the caller may quiet), then the hole pass into records, which the caller
// attached and flushes. toolsRead is set once the tool scan has read the whole file. Raises
// FileNotFound when the input file does not exist, and whatever the passes raise.
void runReadingPasses(const RunOptions& options, PdifOutput& records, bool& toolsRead);
// Runs step and returns the failure that ended it, if any: a RunFailure as raised, running out of
// memory as OutOfMemory, any other library exception (an argument outside its range) as
// IllegalFunctionCall. The dialog's run and each file of the command line end through it.
std::optional<RunFailure> failureEnding(const std::function<void()>& step);
// closeFilesLeftOpen after a failure, when a second failure has no screen left to be shown on.
void closeFilesLeftOpenQuietly();
// After a failure: writes out what the run had written to the output file and closes it, as the
// end of the process would. Raises the file condition when that fails.
void closeFilesLeftOpen();
const RunOptions& runOptions();

}  // namespace drillpdif
