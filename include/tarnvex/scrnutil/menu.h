/// @file
/// The one-row menu bar in a three-row box.
#pragma once

#include <cstdint>
#include <string_view>

#include <tarnvex/export.h>

namespace tarnvex::scrnutil {

/// Shows the entries (words separated by single blanks) in a box at (top, left) and returns
/// when Enter is pressed, with the 1-based number of the highlighted entry in choice. Right
/// and Left (or M and K) move the highlight round the bar; any other key sounds ErrorBeep.
/// Only the first 10 entries are shown; words after them are ignored. An entries text that
/// gives no entry at all (shorter than 2 characters) leaves nothing to choose: it is a
/// run-time error (illegal function call), raised before anything is drawn, with choice
/// unchanged.
TARNVEX_API void MenuBar(int top, int left, int style, int entry_fg, int frame_fg, int bg,
                         std::string_view entries, std::string_view prompt, int16_t& choice);

}  // namespace tarnvex::scrnutil
