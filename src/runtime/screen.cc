// The drawing routines' view of the screen, on the current session's machine.
#include "runtime/screen.h"

#include "pc/machine.h"
#include "runtime/session.h"

namespace runtime {

std::span<uint8_t> ScreenCells() { return Machine().memory.ActiveText(); }

uint16_t ScreenWidth() { return Machine().memory.Bios(pc::kBdaScreenColumns); }

uint8_t TextAttribute() { return Session::Current().attribute(); }

}  // namespace runtime
