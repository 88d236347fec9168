/// @file
/// A line of text that turns in place until a key is pressed.
#pragma once

#include <cstdint>
#include <string_view>

#include <tarnvex/export.h>

namespace tarnvex::scrnutil {

/// Shows text centred on column `column` (0 means 40, written back) in row `row`, in fg on bg,
/// first as it stands and then turned left by one more place every 0.1 s of the clock (a pause
/// that spans midnight lasts 0.1 s too), back to its start after as many steps as it has
/// characters. Returns at the first key, which is taken from the keyboard and discarded. A start
/// column below 1 (a text twice as long as its centre column or more) becomes column 1. An empty
/// text prints nothing and still waits for a key.
TARNVEX_API void Marquee(int row, int16_t& column, int fg, int bg, std::string_view text);

}  // namespace tarnvex::scrnutil
