#include "driver/run_driver.h"

int main() {
  drillpdif::runAndHandleFailures();
  return 0;
}
