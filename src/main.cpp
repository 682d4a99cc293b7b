#include <string>
#include <vector>

#include "driver/batch_run.h"
#include "driver/run_driver.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  using namespace drillpdif;
  // With arguments: the command line for scripts, which never asks and has exit statuses.
  if (argc > 1) {
    const int status = runCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    platform::restoreConsole();
    return status;
  }
  runAndHandleFailures();
  return 0;
}
