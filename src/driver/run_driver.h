// One start, one conversion: start-up, dialog, both passes, output, hand-off.
#pragma once

#include "driver/run_options.h"

namespace drillpdif {

// Runs start-up and every phase in order. Failures leave as RunFailure for handleRunError.
void runConversion();
const RunOptions& runOptions();

}  // namespace drillpdif
