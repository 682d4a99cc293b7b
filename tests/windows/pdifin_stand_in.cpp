// Stand-in PDIFIN for the Windows program's runs, doing what the runs' shell stand-ins do:
// records how it was started (PDIFIN.LOG) and keeps a copy of the file (RECEIVED.PDF); with
// PDIFIN_STAND_IN=removes in its environment it removes the file it was given instead, and with
// PDIFIN_STAND_IN=keeps it only copies it to PDIFIN_STAND_IN_COPY, saying nothing.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  // Bytes as a POSIX program writes them: no CR before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
  const char* mode = std::getenv("PDIFIN_STAND_IN");
  const std::string given = argc > 1 ? argv[1] : "";
  if (mode != nullptr && std::strcmp(mode, "keeps") == 0) {
    const char* copy = std::getenv("PDIFIN_STAND_IN_COPY");
    std::error_code ignored;
    std::filesystem::copy_file(given, copy != nullptr ? copy : "",
                               std::filesystem::copy_options::overwrite_existing, ignored);
    return 0;
  }
  if (mode != nullptr && std::strcmp(mode, "removes") == 0) {
    std::error_code ignored;
    std::filesystem::remove(given, ignored);
    std::printf("PDIFIN stand-in: removed %s\n", given.c_str());
    return 0;
  }
  std::ofstream log("PDIFIN.LOG", std::ios::binary);
  log << "arguments: " << argc - 1 << "\n";
  for (int index = 1; index < argc; ++index) {
    log << "argument: [" << argv[index] << "]\n";
  }
  std::error_code copyError;
  std::filesystem::copy_file(given, "RECEIVED.PDF",
                             std::filesystem::copy_options::overwrite_existing, copyError);
  std::printf("PDIFIN stand-in: converted %s\n", given.c_str());
  return 0;
}
