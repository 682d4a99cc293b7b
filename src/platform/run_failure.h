// Run failures: a condition number and the place that raised it, carried to the one handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <utility>

namespace drillpdif {

// The condition numbers that the failure handler tells apart; the values are fixed.
enum class Condition : std::uint16_t {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  SubscriptOutOfRange = 9,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  FileAlreadyExists = 58,
  DiskFull = 61,
  InputPastEnd = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

struct RunFailure final {
  RunFailure(Condition condition, std::source_location where, std::size_t lineNumber = 0,
             std::string problem = {})
      : condition(condition), where(where), lineNumber(lineNumber), problem(std::move(problem)) {}

  Condition condition;
  std::source_location where;
  // A failure about one line of the drill file: its number, counted from 1 as the reader counts
  // lines, and what is wrong with it in words. 0 and empty for every other failure.
  std::size_t lineNumber;
  std::string problem;
};

// Leaves the current phase at once; only main() and the fatal-error screen catch it.
[[noreturn]] void raiseFailure(Condition condition,
                               std::source_location where = std::source_location::current());
// The same for a failure about a line of the drill file.
[[noreturn]] void raiseLineFailure(Condition condition, std::size_t lineNumber, std::string problem,
                                   std::source_location where = std::source_location::current());

}  // namespace drillpdif
