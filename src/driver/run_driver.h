// One start, one conversion: start-up, dialog, both passes, output, hand-off.
#pragma once

#include "driver/run_options.h"

namespace drillpdif {

// Runs start-up and every phase in order. Failures leave as RunFailure for handleRunError.
void runConversion();
// After a failure: writes out what the run had written to the output file and closes it, as the
// end of the process would. Raises the file condition when that fails.
void closeFilesLeftOpen();
const RunOptions& runOptions();

}  // namespace drillpdif
