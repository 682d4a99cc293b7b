// Starting an outside program.
#pragma once

#include <source_location>
#include <string_view>

namespace drillpdif::platform {

enum class ProgramRun { Finished, NotFound };

// Starts program, found by its bare name on the search path, with exactly one argument and no
// shell, and waits until it ends; its exit status is not looked at. Console output is flushed and
// the terminal modes restored first. NotFound when no such program can be executed; a failure to
// create any process at all raises OutOfMemory or IllegalFunctionCall.
ProgramRun runProgram(std::string_view program, std::string_view argument,
                      std::source_location where = std::source_location::current());

}  // namespace drillpdif::platform
