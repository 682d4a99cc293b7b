// A fresh folder for the files of one test, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace drillpdif::test {

class ScratchFolder {
 public:
  // Made under the system's temporary folder, its name beginning with "drillpdif-" and label.
  explicit ScratchFolder(std::string_view label = "test");
  // Removes the folder unless keep() was called.
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's path, without symbolic links.
  const std::filesystem::path& path() const { return path_; }
  // Creates or replaces a file under the folder, and the folders it lies in; name may hold any
  // byte but "/" in each of its parts.
  std::filesystem::path write(const std::string& name, std::string_view bytes) const;
  // A folder under this one, made if it is not there yet.
  std::filesystem::path folder(const std::string& name) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Leaves the folder on disk at the end, for a test that failed; returns its path.
  const std::filesystem::path& keep();

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

}  // namespace drillpdif::test
