// A stand-in for the outside converter PDIFIN: a shell script of the test's own, put on the
// program search path in its place.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace drillpdif::test {

// Writes folder/PDIFIN, "#!/bin/sh" and then the lines, with the permissions (by default runnable
// by its owner and group).
std::filesystem::path writeStandInConverter(
    const std::filesystem::path& folder, std::string_view lines,
    std::filesystem::perms permissions = std::filesystem::perms::owner_all |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec);

// Lines for a stand-in that records its argument count and then each argument, one a line, in
// the record file.
std::string recordingArguments(const std::filesystem::path& record);

}  // namespace drillpdif::test
