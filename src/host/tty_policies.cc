// The idle and bell decisions of the full-screen terminal.
#include "host/tty_policies.h"

#include <algorithm>

namespace tarnvex::host {

namespace {
// Far beyond the polls that change a nap's length, and far below overflow.
constexpr int kCountedPolls = 1000;
}  // namespace

Nap IdlePolicy::EmptyPoll(bool waiting, bool buffered) {
  if (!waiting) return Nap::None();
  empty_polls_ = std::min(empty_polls_ + 1, kCountedPolls);
  if (empty_polls_ <= kBusyPollsBeforeSleep) return Nap::None();
  // The poll that follows a busy stretch cannot tell yet whether the program goes on
  // watching the clock (a wait right after a key poll reads it only after this idle point),
  // so it sleeps no longer than a clock watcher's poll would.
  if (busy_ || was_busy_ || buffered) {
    const int step = std::min(empty_polls_ - kBusyPollsBeforeSleep - 1, 4);
    return Nap::AtMost(std::min(kMaxClockSleep, std::chrono::milliseconds(1 << step)));
  }
  return Nap::UntilInput();
}

bool BellPolicy::Rings(int hertz, Time start) const {
  return hertz > 0 && (!last_end_.has_value() || start - *last_end_ > kBurstGap);
}

}  // namespace tarnvex::host
