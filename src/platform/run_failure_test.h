// For tests: the condition that an operation raises.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/run_failure.h"

namespace drillpdif {

// The condition raised by operation; a test failure when it raises none.
inline Condition failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunFailure& failure) {
    return failure.condition;
  }
  ADD_FAILURE() << "no failure was raised";
  return Condition::IllegalFunctionCall;
}

}  // namespace drillpdif
