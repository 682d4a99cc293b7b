/*
 * Reads the real-time clock as local date and time, with the nanoseconds as the fraction of the
 * second.
 */
#include <time.h>

#include "platform/system.h"

namespace drillpdif::platform::os {

LocalTime readSystemClock() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  ::localtime_r(&now.tv_sec, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1,
                   local.tm_mday,        local.tm_hour,
                   local.tm_min,         local.tm_sec + static_cast<double>(now.tv_nsec) / 1e9};
}

}  // namespace drillpdif::platform::os
