/*
 * Reads files and folder trees back as plain strings, maps and sets, so that two runs can be
 * compared with ordinary equality.
 */
#include "file_contents.h"

#include <fstream>
#include <iterator>

namespace drillpdif::test {
namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> contentsOf(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    // Tested first because is_regular_file follows links and would record the target's bytes
    // instead.
    if (entry.is_symlink()) {
      contents[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      contents[name] = readBytes(entry.path());
    }
  }
  return contents;
}

std::set<std::string> filesUnder(const fs::path& folder) {
  std::set<std::string> names;
  // The recursive iterator throws on a folder that does not exist.
  if (!fs::exists(folder)) {
    return names;
  }
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) {
      names.insert(fs::relative(entry.path(), folder).generic_string());
    }
  }
  return names;
}

std::string withoutTimeStamp(std::string text) {
  const std::size_t start = text.find("\r\n{DBtime \"");
  if (start == std::string::npos) {
    return text;
  }
  const std::size_t end = text.find("\r\n", start + 2);
  if (end == std::string::npos) {
    return text;
  }
  // The line break before the stamp stays and the one after it goes, since kTimeStampLine brings
  // its own. With start 10 and end 40, the 30 characters from 12 to 41 are replaced.
  text.replace(start + 2, end + 2 - (start + 2), kTimeStampLine);
  return text;
}

}  // namespace drillpdif::test
