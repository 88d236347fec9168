// The drawing routines' view of the screen, on the current session's machine.
#include "runtime/screen.h"

#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/session.h>

namespace tarnvex::runtime {

std::span<uint8_t> ScreenCells() { return Machine().memory.ActiveText(); }

uint16_t ScreenWidth() { return Machine().memory.Bios(pc::kBdaScreenColumns); }

uint8_t TextAttribute() { return Session::Current().attribute(); }

}  // namespace tarnvex::runtime
