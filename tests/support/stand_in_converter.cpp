/*
 * Writes the PDIFIN script and builds the shell lines that log its arguments.
 */
#include "stand_in_converter.h"

#include <fstream>

namespace drillpdif::test {
namespace fs = std::filesystem;

fs::path writeStandInConverter(const fs::path& folder, std::string_view lines,
                               fs::perms permissions) {
  fs::create_directories(folder);
  const fs::path script = folder / "PDIFIN";
  std::ofstream(script, std::ios::binary | std::ios::trunc) << "#!/bin/sh\n" << lines;
  fs::permissions(script, permissions);
  return script;
}

std::string recordingArguments(const fs::path& record) {
  // The quoted "$@" keeps an argument with blanks on one line, and the braces send all output to
  // one file.
  return "{ echo \"$#\"; for argument in \"$@\"; do echo \"$argument\"; done; } > '" +
         record.string() + "'\n";
}

}  // namespace drillpdif::test
