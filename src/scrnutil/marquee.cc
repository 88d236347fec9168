// A line of text that turns in place until a key is pressed.
#include <algorithm>
#include <string>

#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/numbers.h>
#include <tarnvex/scrnutil/marquee.h>
#include <tarnvex/scrnutil/print.h>

namespace tarnvex::scrnutil {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kStep = 0.1;

// Waits until the clock is `seconds` past the reading at the start; the clock returns to 0
// at midnight, so a reading below the start means a new day has begun.
void Pause(double seconds) {
  const double start = double{runtime::Clock()};
  for (;;) {
    double elapsed = double{runtime::Clock()} - start;
    if (elapsed < 0) elapsed += kSecondsPerDay;
    if (elapsed >= seconds) return;
  }
}

}  // namespace

void Marquee(int row, int16_t& column, int fg, int bg, std::string_view text) {
  if (column == 0) column = 40;
  const size_t length = text.size();
  const int start = std::max(
      1, static_cast<int>(runtime::RoundToInteger(column - static_cast<double>(length) / 2.0)));
  size_t k = 0;
  for (;;) {
    k = k + 1 > length ? 1 : k + 1;
    std::string shown(text.substr(std::min(k - 1, length)));
    shown += text.substr(0, std::min(k - 1, length));
    auto at = static_cast<int16_t>(start);
    PrintAt(row, at, fg, bg, shown);
    Pause(kStep);
    if (!runtime::ReadKey().empty()) return;
  }
}

}  // namespace tarnvex::scrnutil
