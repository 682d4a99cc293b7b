/*
 * Reads the Windows local time, with the milliseconds as a fraction: 59 s and 750 ms give 59.75.
 */
#include <windows.h>

#include "platform/system.h"

namespace drillpdif::platform::os {

LocalTime readSystemClock() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return LocalTime{now.wYear,   now.wMonth,
                   now.wDay,    now.wHour,
                   now.wMinute, now.wSecond + static_cast<double>(now.wMilliseconds) / 1e3};
}

}  // namespace drillpdif::platform::os
