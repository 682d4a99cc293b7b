/*
 * Throws the condition and the caller's source position as one RunFailure.
 */
#include "platform/run_failure.h"

namespace drillpdif {

void raiseFailure(Condition condition, std::source_location where) {
  throw RunFailure{condition, where};
}

}  // namespace drillpdif
