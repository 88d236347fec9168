// The real terminal as the PC's display, keyboard, clock and speaker, for full-screen use.
#pragma once

#include <memory>

#include "host/tty_device.h"
#include "pc/devices.h"
#include "pc/memory.h"

namespace pc {
class Machine;
}

namespace host {

class Terminal : public pc::Display,
                 public pc::KeySource,
                 public pc::ClockSource,
                 public pc::Speaker {
 public:
  // Opens the terminal on standard input/output: raw mode, alternate screen, signal
  // handlers that restore the terminal on every end. Throws NoTerminal.
  static std::unique_ptr<Terminal> Open();
  // Restores the terminal: normal screen, cursor shown, modes as they were.
  ~Terminal() override;

  // The adapter the terminal can show: monochrome when it has no colours.
  virtual pc::Adapter adapter() const = 0;
  void PlugInto(pc::Machine& machine);
};

}  // namespace host
