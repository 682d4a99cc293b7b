// The condition that an operation raises.
#pragma once

#include <functional>

#include "platform/run_failure.h"

namespace drillpdif::test {

// The condition raised by operation; a test failure when it raises none.
Condition failureOf(const std::function<void()>& operation);

}  // namespace drillpdif::test
