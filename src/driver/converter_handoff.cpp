/*
 * Accepts the run's options and returns without acting on them.
 */
#include "driver/converter_handoff.h"

namespace drillpdif {
void handOffToConverter(const RunOptions&) {}
}  // namespace drillpdif
