// What the pager and the list chooser share: the divider that joins their frame, the thumb.
#pragma once

#include <array>

namespace scrnutil {

// The vertical divider style whose ends join the top and bottom lines of a frame style; 0 (no
// divider) for a style without a frame set.
constexpr int ScrollDividerStyle(int frame_style) {
  switch (frame_style) {
    case 1:
    case 5:
      return 5;
    case 2:
    case 6:
      return 7;
    case 3:
    case 7:
      return 6;
    case 4:
    case 8:
      return 8;
    default:
      return 0;
  }
}

// Scroll thumb glyphs: nowhere to go (bullet); down; up and down; up.
inline constexpr std::array<char, 4> kThumbGlyphs = {8, 25, 18, 24};

}  // namespace scrnutil
