// What a run leaves on disk: the files of a directory with their bytes, and PDIF texts compared
// without their time stamp.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

namespace fault_test {

inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file under the directory, by its name relative to it, with its bytes; a symbolic
// link is listed as "-> target".
inline std::map<std::string, std::string> contentsOf(const std::filesystem::path& directory) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
    const std::string name = fs::relative(entry.path(), directory).string();
    if (entry.is_symlink()) {
      contents[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      contents[name] = readBytes(entry.path());
    }
  }
  return contents;
}

inline constexpr std::string_view kTimeStampLine = "{DBtime}\r\n";

// The PDIF text with its {DBtime "..."} line, which tells when the file was written, replaced by
// kTimeStampLine: two runs a minute apart differ there and nowhere else.
inline std::string withoutTimeStamp(std::string text) {
  const std::size_t start = text.find("\r\n{DBtime \"");
  if (start == std::string::npos) {
    return text;
  }
  const std::size_t end = text.find("\r\n", start + 2);
  if (end == std::string::npos) {
    return text;
  }
  text.replace(start + 2, end + 2 - (start + 2), kTimeStampLine);
  return text;
}

}  // namespace fault_test
