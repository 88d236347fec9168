// Batch output: a program's screen written to standard output as ordinary lines at the end.
#pragma once

#include <cstdio>

#include "pc/devices.h"
#include "pc/memory.h"

namespace pc {
class Machine;
}

namespace host {

// Display, clock and speaker for a batch program. Nothing is shown while it runs; at the end
// the screen's used rows (down to the last non-blank row, or the cursor row if lower) go to
// the stream: coloured with SGR sequences when it is a terminal, plain text with trailing
// blanks trimmed otherwise. Keys: none ever arrive.
class Batch : public pc::Display, public pc::KeySource, public pc::ClockSource,
              public pc::Speaker {
 public:
  explicit Batch(std::FILE* out = stdout);
  void PlugInto(pc::Machine& machine);
  // Writes the used rows of the screen once.
  void Finish(const pc::Memory& memory);

  void Present(const pc::Memory&) override {}
  void Poll(pc::KeyboardBuffer&, bool) override {}
  double SecondsSinceMidnight() override;
  void Tone(int hertz, double seconds) override;

 private:
  std::FILE* out_;
  bool colour_;
};

}  // namespace host
