/*
 * Makes a randomly named folder in the constructor and resolves each file operation against its
 * stored path, until the destructor removes the whole tree or finds that keep() has set kept_.
 */
#include "scratch_folder.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "file_contents.h"

namespace drillpdif::test {
namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view label) {
  // A new folder under a name not taken yet, as mkdtemp makes it; Windows has no mkdtemp.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", random());
    const fs::path candidate =
        fs::temp_directory_path() / ("drillpdif-" + std::string(label) + "-" + suffix);
    std::error_code error;
    // False means either that the name is taken or that creation failed; both lead to another
    // random name, and only after 100 tries does the constructor throw.
    if (fs::create_directory(candidate, error)) {
      fs::permissions(candidate, fs::perms::owner_all, error);
      path_ = fs::canonical(candidate);
      return;
    }
  }
  throw std::runtime_error("no scratch folder could be made for " + std::string(label));
}

ScratchFolder::~ScratchFolder() {
  if (!kept_) {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
}

fs::path ScratchFolder::write(const std::string& name, std::string_view bytes) const {
  const fs::path file = path_ / name;
  fs::create_directories(file.parent_path());
  // Binary mode writes CR and LF bytes just as given, on Windows too.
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
