// What a run leaves on disk: the bytes of a file, the files of a folder, and PDIF texts compared
// without their time stamp.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace drillpdif::test {

// The file's bytes; empty when it cannot be read.
std::string readBytes(const std::filesystem::path& path);

// Every regular file under the folder, by its name relative to it, with its bytes; a symbolic
// link is listed as "-> target".
std::map<std::string, std::string> contentsOf(const std::filesystem::path& folder);

// The names of the files under the folder (all but folders), relative to it with "/" between
// parts; none when the folder does not exist.
std::set<std::string> filesUnder(const std::filesystem::path& folder);

inline constexpr std::string_view kTimeStampLine = "{DBtime}\r\n";

// The PDIF text with its {DBtime "..."} line, which tells when the file was written, replaced by
// kTimeStampLine: two runs a minute apart differ there and nowhere else.
std::string withoutTimeStamp(std::string text);

}  // namespace drillpdif::test
