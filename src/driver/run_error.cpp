#include "driver/run_error.h"

namespace drillpdif {
void handleRunError(const RunFailure&) {}
void showFatalScreen(std::string_view) {}
}  // namespace drillpdif
