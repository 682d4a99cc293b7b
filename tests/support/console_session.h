// Console input typed from a string, and the console output kept as a transcript, for a run of
// the system's own code in the test's process.
#pragma once

#include <string>

#include "console_render.h"

namespace drillpdif::test {

// Installs the console hooks for one test: what is typed comes from typed, and the output goes to
// the transcript. Every hook is put back as it was at the end.
class ConsoleSession {
 public:
  explicit ConsoleSession(std::string typed);
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  const std::string& transcript() const { return transcript_; }
  // The 80 x 25 screen that a terminal would show for the transcript.
  Screen screen() const { return screenOf(transcript_); }

 private:
  std::string transcript_;
};

}  // namespace drillpdif::test
