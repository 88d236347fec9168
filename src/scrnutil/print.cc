// Positioned print, delay in whole seconds and the toolkit's refusal sound.
#include <cstdlib>

#include <tarnvex/runtime/console.h>
#include <tarnvex/scrnutil/print.h>

namespace tarnvex::scrnutil {

void PrintAt(int row, int16_t& column, int fg, int bg, std::string_view text) {
  runtime::SetColor(fg, bg);
  const int half = static_cast<int>(text.size() / 2);
  // Centring always aims at column 40: the toolkit draws for an 80-column screen only.
  if (column == 0) column = static_cast<int16_t>(static_cast<uint16_t>(40 - half));
  if (column < 0) column = static_cast<int16_t>(static_cast<uint16_t>(std::abs(column) - half));
  runtime::MoveCursor(row, column);
  runtime::PrintText(text);
}

void WaitSeconds(int seconds) {
  if (seconds <= 0) return;
  float target = runtime::Clock() + static_cast<float>(seconds);
  if (target > 86399.9f) {
    target -= 86400.0f;
    while (runtime::Clock() > 1.0f) {
    }
  }
  while (runtime::Clock() < target) {
  }
}

void ErrorBeep() {
  runtime::Tone(1000, 1);
  runtime::Tone(1500, 1);
  runtime::Tone(600, 1);
}

std::string WaitKey() {
  std::string key;
  do {
    key = runtime::ReadKey();
  } while (key.empty());
  return key;
}

}  // namespace tarnvex::scrnutil
