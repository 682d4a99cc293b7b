#include "scratch_folder.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "file_contents.h"

namespace drillpdif::test {
namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view label) {
  std::string pattern =
      (fs::temp_directory_path() / ("drillpdif-" + std::string(label) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed for " + pattern);
  }
  path_ = fs::canonical(pattern);
}

ScratchFolder::~ScratchFolder() {
  if (!kept_) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
}

fs::path ScratchFolder::write(const std::string& name, std::string_view bytes) const {
  const fs::path file = path_ / name;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

fs::path ScratchFolder::folder(const std::string& name) const {
  const fs::path folder = path_ / name;
  fs::create_directories(folder);
  return folder;
}

std::string ScratchFolder::read(const std::string& name) const {
  return readBytes(path_ / name);
}

bool ScratchFolder::exists(const std::string& name) const {
  return fs::exists(path_ / name);
}

const fs::path& ScratchFolder::keep() {
  kept_ = true;
  return path_;
}

}  // namespace drillpdif::test
