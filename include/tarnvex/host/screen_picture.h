/// @file
/// Video memory as readable text and colour maps: for a program's tests, their assertions and
/// failure messages, and for any look at the screen from outside.
#pragma once

#include <string>

#include <tarnvex/export.h>
#include <tarnvex/pc/memory.h>

namespace tarnvex::host {

/// Rows top..bottom, columns left..right (1-based, inclusive) of the active text buffer as
/// UTF-8 lines joined by '\n', CP437 glyphs shown as their Unicode characters.
TARNVEX_API std::string ScreenText(const pc::Memory& memory, int top = 1, int left = 1,
                                   int bottom = 25, int right = 80);
/// The same rectangle as a colour map: one character per cell, the attribute's foreground as
/// a hex digit, or "fg/bg" pairs when `with_background` (e.g. "1/7" per cell, blank-joined).
TARNVEX_API std::string ScreenColours(const pc::Memory& memory, int top, int left, int bottom,
                                      int right, bool with_background = true);
/// Character code of one cell.
TARNVEX_API int CellChar(const pc::Memory& memory, int row, int column);
/// Attribute byte of one cell.
TARNVEX_API int CellAttr(const pc::Memory& memory, int row, int column);
/// The CP437 byte string of one row segment.
TARNVEX_API std::string RowBytes(const pc::Memory& memory, int row, int left = 1, int right = 80);
/// UTF-8 for a CP437 byte, as the tests expect it to be drawn.
TARNVEX_API std::string Cp437ToUtf8(unsigned char c);

}  // namespace tarnvex::host
