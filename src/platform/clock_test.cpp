/*
 * Checks the local time from both sources: the fixed clock hook, and the system clock, by turning
 * the local fields back into seconds since the epoch.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>

#include "platform/hooks.h"

namespace drillpdif::platform {
namespace {

TEST(ReadLocalTime, GivesTheFixedClockWhenOneIsSet) {
  const LocalTime fixed{1996, 3, 29, 23, 59, 59.75};
  platformHooks().fixedClock = fixed;
  const LocalTime read = readLocalTime();
  // The hooks outlast the test, so they are put back before the checks.
  platformHooks() = PlatformHooks{};
  EXPECT_EQ(read.year, 1996);
  EXPECT_EQ(read.month, 3);
  EXPECT_EQ(read.day, 29);
  EXPECT_EQ(read.hour, 23);
  EXPECT_EQ(read.minute, 59);
  EXPECT_EQ(read.second, 59.75);
}

TEST(ReadLocalTime, AgreesWithTheSystemClockInLocalTime) {
  const LocalTime read = readLocalTime();
  struct tm fields {};
  fields.tm_year = read.year - 1900;
  fields.tm_mon = read.month - 1;
  fields.tm_mday = read.day;
  fields.tm_hour = read.hour;
  fields.tm_min = read.minute;
  fields.tm_sec = static_cast<int>(read.second);
  // -1 leaves it to mktime to find whether summer time applies.
  fields.tm_isdst = -1;
  // mktime counts whole seconds, so the fraction is added back: 59.75 - 59 leaves 0.75.
  const double readSeconds = static_cast<double>(::mktime(&fields)) + read.second - fields.tm_sec;
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(readSeconds, now, 2.0);
  EXPECT_GE(read.second, 0.0);
  EXPECT_LT(read.second, 61.0);
}

}  // namespace
}  // namespace drillpdif::platform
