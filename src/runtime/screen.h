// The text screen as drawing routines reach it, without the machine: cells, width, colours.
#pragma once

#include <cstdint>
#include <span>

#include "pc/internal.h"

namespace tarnvex::runtime {

// The cells of the active text buffer (colour or monochrome, as the equipment word selects),
// row by row, each a character byte and then its attribute: 4000 bytes. They are the screen
// the console services print on and the terminal shows.
TARNVEX_INTERNAL std::span<uint8_t> ScreenCells();
// The screen's width in columns, as the BIOS data area gives it (80).
TARNVEX_INTERNAL uint16_t ScreenWidth();
// The colours the console prints in (SetColor's), as a cell attribute.
TARNVEX_INTERNAL uint8_t TextAttribute();

// The attribute of a cell that a routine draws in foreground fg on background bg: background
// (0-7; higher ones count as their low three bits) times 16 plus foreground. A foreground of
// 16 or more carries into the background's bits, as the sum does.
constexpr int CellAttribute(int fg, int bg) { return (bg & 7) * 16 + fg; }

}  // namespace tarnvex::runtime
