// Windows hands a program its arguments as one command line that the program splits again.
#pragma once

#include <string>
#include <string_view>

namespace drillpdif::platform {

// The argument quoted so that the usual splitting of a command line gives it back whole:
// between double quotes, a quote escaped with a backslash, and the backslashes before a quote
// (or before the closing quote) doubled. Blanks, & and ^ need nothing more, since no command
// interpreter reads the line.
std::wstring quotedArgument(std::wstring_view argument);

}  // namespace drillpdif::platform
