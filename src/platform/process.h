// Starting an outside program.
#pragma once

#include <string_view>

namespace drillpdif::platform {

enum class ProgramRun { Finished, NotFound };

// Starts program, found by its bare name on the search path, with exactly one argument and no
// shell, and waits until it ends. NotFound when no such program can be executed; a failure to
// create any process at all raises OutOfMemory or IllegalFunctionCall.
ProgramRun runProgram(std::string_view program, std::string_view argument);

}  // namespace drillpdif::platform
