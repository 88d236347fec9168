// The device interfaces that a host plugs into the emulated PC.
#pragma once

#include <cstdint>

namespace pc {

class Memory;
class KeyboardBuffer;

// Shows the text screen. The display only reads video memory and the BIOS cursor state.
class Display {
 public:
  virtual ~Display() = default;
  // Brings what the user sees up to date with memory; called at idle points and before waits.
  virtual void Present(const Memory& memory) = 0;
};

// Turns what the user types into DOS key codes in the keyboard buffer.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Moves every key that has arrived into the buffer. `idle` says the program found the
  // buffer empty and is waiting: a host may then sleep briefly until input arrives, so a
  // program that polls in a busy loop costs almost no processor time.
  virtual void Poll(KeyboardBuffer& keyboard, bool idle) = 0;
};

// The time of day.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  // Seconds since midnight, 0 to 86400.
  virtual double SecondsSinceMidnight() = 0;
};

// The PC speaker.
class Speaker {
 public:
  virtual ~Speaker() = default;
  // Sounds `hertz` for `seconds` and returns when the tone is over.
  virtual void Tone(int hertz, double seconds) = 0;
};

}  // namespace pc
