// The headless host used by the in-process tests.
#include <cmath>

#include <tarnvex/host/headless.h>

namespace tarnvex::host {

Headless::Headless(double start_seconds, double step) : now_(start_seconds), step_(step) {}

void Headless::Type(std::string_view text) {
  // Time 0.0 makes a key due as soon as those queued before it are gone.
  for (char c : text) script_.push_back({pc::Key::Char(static_cast<uint8_t>(c)), 0.0});
}

void Headless::Press(pc::Key key) { script_.push_back({key, 0.0}); }

void Headless::PressAt(double seconds, pc::Key key) { script_.push_back({key, seconds}); }

void Headless::Present(const pc::Memory&) { ++presents_; }

void Headless::Advance(double seconds) {
  now_ += seconds;
  // Wraps at midnight: 86399.5 plus 1 second becomes 0.5.
  if (now_ >= 86400.0) now_ = std::fmod(now_, 86400.0);
}

// Only idle polls move the clock, and each delivers at most one key, into an empty buffer.
void Headless::Poll(pc::KeyboardBuffer& keyboard, bool idle) {
  if (!idle) return;
  Advance(step_);
  if (!keyboard.Empty()) return;
  if (next_ < script_.size()) {
    if (script_[next_].at > now_) return;
    keyboard.Push(script_[next_++].key);
    idle_after_script_ = 0;
    return;
  }
  // Counts idle polls since the last scripted key; with an allowance of 3, the fourth throws.
  if (++idle_after_script_ > idle_allowance_) throw ScriptExhausted{};
}

double Headless::SecondsSinceMidnight() {
  Advance(step_);
  return now_;
}

void Headless::Tone(int hertz, double seconds) {
  tones_.push_back({hertz, seconds});
  Advance(seconds);
}

}  // namespace tarnvex::host
