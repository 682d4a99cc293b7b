/*
 * Checks that raiseFailure throws the given condition with the position of its caller.
 */
#include "platform/run_failure.h"

#include <gtest/gtest.h>

#include <string_view>

namespace drillpdif {
namespace {

TEST(RunFailure, CarriesConditionAndTheRaisingLine) {
  // The call must stay exactly two lines below this one, since the expected line is computed from
  // here.
  const auto expectedLine = std::source_location::current().line() + 2;
  try {
    raiseFailure(Condition::SubscriptOutOfRange);
    FAIL() << "raiseFailure returned";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.condition, Condition::SubscriptOutOfRange);
    EXPECT_EQ(failure.where.line(), expectedLine);
    EXPECT_TRUE(std::string_view(failure.where.file_name()).ends_with("run_failure_test.cpp"));
  }
}

}  // namespace
}  // namespace drillpdif
