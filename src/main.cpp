#include <exception>
#include <new>
#include <source_location>

#include "driver/run_driver.h"
#include "driver/run_error.h"
#include "platform/console.h"

int main() {
  using namespace drillpdif;
  // The one handler for the whole run: every failure ends here, and so does the process, with
  // exit status 0 whatever happened.
  try {
    runConversion();
  } catch (const RunFailure& failure) {
    handleRunError(failure);
  } catch (const std::bad_alloc&) {
    handleRunError(RunFailure{Condition::OutOfMemory, std::source_location::current()});
  } catch (const std::exception&) {
    // A library operation given an argument outside its range.
    handleRunError(RunFailure{Condition::IllegalFunctionCall, std::source_location::current()});
  }
  // A partly written output file stays on disk as far as it was written; a failure now has no
  // screen left to be shown on.
  try {
    closeFilesLeftOpen();
  } catch (const RunFailure&) {
  }
  try {
    platform::flushConsole();
  } catch (const RunFailure&) {
  }
  platform::restoreConsole();
  return 0;
}
