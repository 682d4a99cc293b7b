/*
 * Both functions end by throwing a RunFailure; the header's default argument makes where the
 * caller's place, not one in here.
 */
#include "platform/run_failure.h"

#include <utility>

namespace drillpdif {

void raiseFailure(Condition condition, std::source_location where) {
  throw RunFailure{condition, where};
}

void raiseLineFailure(Condition condition, std::size_t lineNumber, std::string problem,
                      std::source_location where) {
  throw RunFailure{condition, where, lineNumber, std::move(problem)};
}

}  // namespace drillpdif
