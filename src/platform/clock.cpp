#include "platform/clock.h"

namespace drillpdif::platform {
LocalTime readLocalTime() { return {}; }
}  // namespace drillpdif::platform
