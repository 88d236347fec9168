// Idle points and device access of the emulated PC.
#include "pc/machine.h"

#include <stdexcept>

namespace pc {

// The screen is shown first because Poll, told the program is idle, may sleep until input arrives.
void Machine::Idle() {
  if (display_ != nullptr) display_->Present(memory);
  if (keys_ != nullptr) keys_->Poll(keyboard, true);
}

void Machine::Present() {
  if (display_ != nullptr) display_->Present(memory);
}

double Machine::SecondsSinceMidnight() {
  return clock_ != nullptr ? clock_->SecondsSinceMidnight() : 0.0;
}

void Machine::Tone(int hertz, double seconds) {
  if (speaker_ == nullptr) return;
  // Tone returns only when the sound ends, so the screen is updated before it.
  Present();
  speaker_->Tone(hertz, seconds);
}

// Unlike the optional devices, a missing disk throws.
Disk& Machine::disk() {
  if (disk_ == nullptr) {
    throw std::logic_error("no disk is plugged into the machine (Machine::PlugDisk)");
  }
  return *disk_;
}

}  // namespace pc
