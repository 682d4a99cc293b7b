/*
 * Holds the one set of hooks, built on first use and shared by every caller.
 */
#include "platform/hooks.h"

namespace drillpdif::platform {
PlatformHooks& platformHooks() {
  static PlatformHooks hooks;
  return hooks;
}
}  // namespace drillpdif::platform
