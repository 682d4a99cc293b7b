// Seams for in-process tests: console from a string, output to a transcript, a fixed clock and a
// file operation made to fail. The product never sets them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/run_failure.h"

namespace drillpdif::platform {

struct PlatformHooks {
  // When set, console lines and keys are read from here, as from a redirected input.
  std::optional<std::string> consoleInput;
  // When set, console output is appended here instead of going to the terminal.
  std::string* transcript = nullptr;
  std::optional<LocalTime> fixedClock;
  // Counts every file operation (exists, open, create, read, write, close, delete).
  int fileOperations = 0;
  // When not 0, the file operation with this number (counted from 1) raises failWith instead.
  int failFileOperation = 0;
  Condition failWith = Condition::DeviceIoError;
  // Failures of file operations whose caller goes on as without the file (readFileIfReadable),
  // counted whether the hook or the system made them.
  int fileFailuresPassedOver = 0;
  // When set, called with the failure that ended the run as it reaches the handler, before the
  // handler's screen and the closing of what is left open.
  std::function<void(const RunFailure&)> failureCaught;
};

PlatformHooks& platformHooks();

}  // namespace drillpdif::platform
