#include <new>

#include "driver/run_driver.h"
#include "driver/run_error.h"
#include "platform/console.h"

int main() {
  using namespace drillpdif;
  try {
    runConversion();
  } catch (const RunFailure& failure) {
    handleRunError(failure);
  } catch (const std::bad_alloc&) {
    handleRunError(RunFailure{Condition::OutOfMemory, std::source_location::current()});
  }
  platform::flushConsole();
  platform::restoreConsole();
  return 0;
}
