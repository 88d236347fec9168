// The terminal's two timing rules, as plain decisions: when an idle program may sleep, and
// which tones ring the bell. Time comes in from the caller; nothing here reads a clock.
#pragma once

#include <chrono>
#include <optional>

namespace tarnvex::host {

// How long a poll may sleep before it looks for input again.
struct Nap {
  enum class Kind {
    kNone,        // look again at once
    kAtMost,      // sleep until input, a signal or `limit`
    kUntilInput,  // sleep until input or a signal
  };
  Kind kind = Kind::kNone;
  std::chrono::milliseconds limit{0};

  static Nap None() { return {}; }
  static Nap AtMost(std::chrono::milliseconds limit) { return {Kind::kAtMost, limit}; }
  static Nap UntilInput() { return {Kind::kUntilInput, {}}; }
  friend bool operator==(const Nap&, const Nap&) = default;
};

// When a program that polls the keyboard in a busy loop may sleep. It gets a few polls at
// full speed, so a key typed right after a screen change is seen at once. After that, while
// it only waits for a key (it reads no clock and changes nothing on the screen), it sleeps
// until input; while it watches the clock, or leaves keys in its buffer, its sleeps are short
// (1, 2, 4, 8, then 16 ms), so its waits keep their time.
class IdlePolicy {
 public:
  static constexpr int kBusyPollsBeforeSleep = 2;
  static constexpr std::chrono::milliseconds kMaxClockSleep{16};

  // The program read the clock, changed the screen or sounded a tone since the last poll.
  void Busy() { busy_ = true; }
  // A key reached the program: the polls after it start a new stretch.
  void KeyArrived() { empty_polls_ = 0; }
  // A poll that brought no new key. `waiting`: the program found its buffer empty and waits
  // (other polls never sleep); `buffered`: keys it has not taken are still in its buffer.
  Nap EmptyPoll(bool waiting, bool buffered);
  // The end of every poll, with or without a key.
  void EndPoll() {
    was_busy_ = busy_;
    busy_ = false;
  }

 private:
  int empty_polls_ = 0;    // waiting polls in a row that brought no key
  bool was_busy_ = false;  // the stretch before the last poll was busy
  bool busy_ = true;
};

// A terminal has one sound, the bell: it rings once for each burst of tones, so that a
// refusal's three short tones are one ring and a tune is not a volley of them.
class BellPolicy {
 public:
  using Time = std::chrono::steady_clock::time_point;
  // A tone that starts within one clock tick of the previous one's end continues its burst.
  static constexpr std::chrono::duration<double> kBurstGap{1.0 / 18.2};

  // Whether a tone of `hertz` (0: a rest) that starts at `start` rings the bell.
  bool Rings(int hertz, Time start) const;
  // The last tone that started ended at `end`.
  void Ended(Time end) { last_end_ = end; }

 private:
  std::optional<Time> last_end_;
};

}  // namespace tarnvex::host
