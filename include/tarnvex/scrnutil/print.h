/// @file
/// Positioned print, delay in whole seconds and the toolkit's refusal sound.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <tarnvex/export.h>

namespace tarnvex::scrnutil {

/// Prints text in fg on bg at (row, column). Column 0 centres on column 40, -c centres on
/// column c; the computed column is written back into the caller's variable (a column of 1 or
/// more is left as it is).
TARNVEX_API void PrintAt(int row, int16_t& column, int fg, int bg, std::string_view text);
/// Busy-waits on the run-time clock for `seconds`, across midnight. Zero or a negative count
/// returns at once.
TARNVEX_API void WaitSeconds(int seconds);
/// Three one-tick tones: 1000, 1500 and 600 Hz.
TARNVEX_API void ErrorBeep();
/// Polls ReadKey until a key arrives and returns it (one character, or 0 and the scan code).
TARNVEX_API std::string WaitKey();

}  // namespace tarnvex::scrnutil
