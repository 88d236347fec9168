// Local time of day from the system clock.
#include "host/real_clock.h"

#include <ctime>

namespace tarnvex::host {

double LocalSecondsSinceMidnight() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace tarnvex::host
