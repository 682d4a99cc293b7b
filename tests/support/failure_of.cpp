/*
 * Runs an operation and returns the condition of the RunFailure it throws; exceptions of other
 * types pass through to the caller.
 */
#include "failure_of.h"

#include <gtest/gtest.h>

namespace drillpdif::test {

Condition failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunFailure& failure) {
    return failure.condition;
  }
  ADD_FAILURE() << "no failure was raised";
  return Condition::IllegalFunctionCall;
}

}  // namespace drillpdif::test
