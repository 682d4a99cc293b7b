// One start, one conversion: start-up, dialog, both passes, output, hand-off.
#pragma once

#include "driver/run_options.h"

namespace drillpdif {

// The whole run as the process makes it: the conversion, then whatever failure ended it handed to
// handleRunError, what the failure left open closed, and the console flushed and restored.
// Raises nothing; the process then ends with exit status 0 whatever happened.
void runAndHandleFailures();
// Runs start-up and every phase in order. Failures leave as RunFailure for handleRunError.
void runConversion();
// After a failure: writes out what the run had written to the output file and closes it, as the
// end of the process would. Raises the file condition when that fails.
void closeFilesLeftOpen();
const RunOptions& runOptions();

}  // namespace drillpdif
