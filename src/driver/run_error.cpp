#include "driver/run_error.h"

#include <string>

#include "pdif/output_line.h"
#include "platform/console.h"

namespace drillpdif {
namespace {

enum class Response {
  Continue,     // the outcome of the input file test, not a failure
  EndSilently,  // no screen, no message, no key wait
  Named,        // the fatal screen with the condition's own message
};

struct ConditionResponse {
  Condition condition;
  Response response;
  std::string_view message;
};

// Every condition not listed gets the general message and the stop report.
constexpr ConditionResponse kResponses[] = {
    {Condition::FileAlreadyExists, Response::Continue, ""},
    {Condition::BadFileNameOrNumber, Response::EndSilently, ""},
    {Condition::FileNotFound, Response::Named, "The specified file does not exist."},
    {Condition::DeviceIoError, Response::Named, "You should probably format the diskette."},
    {Condition::BadFileName, Response::Named, "The file name you specified was not correct."},
    {Condition::DeviceUnavailable, Response::Named, "The drive you named is unavailable."},
    {Condition::DiskNotReady, Response::Named, "The drive was not ready. Check the drive!"},
    // The output named is the drill file, already open for its second pass: a naming mistake
    // that the user can put right, so it is said plainly rather than as an unexpected failure.
    {Condition::FileAlreadyOpen, Response::Named,
     "The output file you specified is the drill file."},
};

constexpr std::string_view kUnexpectedMessage = "An unexpected FATAL error has occurred.";

const ConditionResponse* responseFor(Condition condition) {
  for (const ConditionResponse& entry : kResponses) {
    if (entry.condition == condition) {
      return &entry;
    }
  }
  return nullptr;
}

// The handler must end the run whatever the console does, so a step that fails is skipped and
// the next one is tried.
template <typename Step>
void skipOnFailure(Step step) {
  try {
    step();
  } catch (const RunFailure&) {
  }
}

// The source file relative to the source tree, so the report never shows where it was built.
std::string_view sourceName(std::string_view path) {
  constexpr std::string_view kTreeRoot = "src/";
  const std::size_t inTree = path.rfind("/src/");
  if (inTree != std::string_view::npos) {
    return path.substr(inTree + kTreeRoot.size() + 1);
  }
  if (path.starts_with(kTreeRoot)) {
    return path.substr(kTreeRoot.size());
  }
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void showStopReport(const std::source_location& where) {
  skipOnFailure([&] {
    printItem("STOP in " + std::string(sourceName(where.file_name())) + " line " +
                  std::to_string(where.line()),
              ItemEnd::LineEnd);
  });
  if (platform::consoleRedirected()) {
    return;
  }
  skipOnFailure([] { printItem("Hit any key to return to system", ItemEnd::LineEnd); });
  skipOnFailure([] { platform::pauseBriefly(); });
  skipOnFailure([] { platform::discardTypedKeys(); });
  skipOnFailure([] { platform::waitForKey(); });
}

}  // namespace

std::string failureMessage(const RunFailure& failure) {
  const ConditionResponse* entry = responseFor(failure.condition);
  if (entry != nullptr && entry->response == Response::Named) {
    return std::string(entry->message);
  }
  // Where the stop report would name the place, so that the line can be reported.
  return std::string(kUnexpectedMessage) + " (error " +
         std::to_string(static_cast<int>(failure.condition)) + " in " +
         std::string(sourceName(failure.where.file_name())) + " line " +
         std::to_string(failure.where.line()) + ")";
}

std::string failureLine(std::string_view fileName, const RunFailure& failure) {
  if (failure.lineNumber != 0) {
    return std::string(fileName) + ":" + std::to_string(failure.lineNumber) + ": " +
           failure.problem;
  }
  return std::string(fileName) + ": " + failureMessage(failure);
}

void handleRunError(const RunFailure& failure) {
  const ConditionResponse* entry = responseFor(failure.condition);
  if (entry == nullptr) {
    showFatalScreen(kUnexpectedMessage);
    showStopReport(failure.where);
    return;
  }
  switch (entry->response) {
    case Response::Continue:
    case Response::EndSilently:
      return;
    case Response::Named:
      showFatalScreen(entry->message);
      return;
  }
}

void showFatalScreen(std::string_view message) {
  skipOnFailure([] { platform::clearScreen(); });
  skipOnFailure([] { platform::soundBell(); });
  skipOnFailure([&] { printItem(message, ItemEnd::LineEnd); });
  skipOnFailure([] { printItem("Cannot continue.", ItemEnd::LineEnd); });
  skipOnFailure([] { platform::consoleNewLine(); });
  skipOnFailure([] { printItem("Press any key to exit.", ItemEnd::LineEnd); });
  // A key typed before the failure ends the wait at once: the keyboard is not emptied first.
  skipOnFailure([] { platform::waitForKey(); });
  skipOnFailure([] { platform::flushConsole(); });
}

}  // namespace drillpdif
