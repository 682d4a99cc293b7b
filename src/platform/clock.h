// The local date and time of day.
#pragma once

namespace drillpdif::platform {

struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;   // 0 to 23
  int minute = 0;
  double second = 0;  // with its fraction
};

LocalTime readLocalTime();

}  // namespace drillpdif::platform
