// The command line's run: each drill file converted in turn, without the dialog.
#pragma once

#include <string>
#include <vector>

namespace drillpdif {

// Parses the arguments after the program name and acts on them: the usage text, the version,
// or one conversion per drill file, each failure one line on standard error before the next
// file. Returns the exit status: 0 when every file converted, 1 when any failed, 2 for a usage
// error. Never raises.
int runCommandLine(const std::vector<std::string>& arguments);

}  // namespace drillpdif
