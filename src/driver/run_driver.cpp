#include "driver/run_driver.h"

namespace drillpdif {
namespace {
RunOptions options;
}
void runConversion() {}
const RunOptions& runOptions() { return options; }
}  // namespace drillpdif
