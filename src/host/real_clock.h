// The real time of day, as the PC's clock reports it.
#pragma once

namespace tarnvex::host {

// Local time in seconds since midnight, with the fraction of the current second.
double LocalSecondsSinceMidnight();

}  // namespace tarnvex::host
