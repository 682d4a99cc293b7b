/*
 * Answers NotFound for every program without starting anything.
 */
#include "platform/process.h"

namespace drillpdif::platform {
ProgramRun runProgram(std::string_view, std::string_view) { return ProgramRun::NotFound; }
}  // namespace drillpdif::platform
