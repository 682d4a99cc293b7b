/*
 * Gives the hook's fixed time when one is set, and otherwise the system clock's.
 */
#include "platform/clock.h"

#include "platform/hooks.h"
#include "platform/system.h"

namespace drillpdif::platform {

LocalTime readLocalTime() {
  if (const std::optional<LocalTime>& fixed = platformHooks().fixedClock) {
    return *fixed;
  }
  return os::readSystemClock();
}

}  // namespace drillpdif::platform
