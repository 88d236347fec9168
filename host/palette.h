// PC text attributes as terminal styles, and the SGR sequences that select them.
#pragma once

#include <cstdint>
#include <string>

#include "pc/memory.h"

namespace host {

// How many colours the terminal can show with SGR.
enum class ColourDepth {
  kNone,  // attributes only: bold, underline, blink, reverse
  k8,     // 30-37/40-47; a bright foreground is shown as bold
  k16,    // 30-37/90-97 and 40-47/100-107
};

// A PC colour number (0-15) as an ANSI colour index: the PC puts blue in bit 0 and red in
// bit 2, ANSI the other way round.
constexpr int PcToAnsi(int pc) { return (pc & 8) | (pc & 2) | (pc & 1) << 2 | (pc & 4) >> 2; }

// What one cell looks like on the terminal.
struct Style {
  uint8_t fg = 7;  // ANSI index; 0-7 at depth k8, 0-15 at k16, unused at kNone
  uint8_t bg = 0;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool hidden = false;  // the glyph is not shown: drawn as a blank
  friend bool operator==(const Style&, const Style&) = default;
};

// The style of a cell with attribute `attr` on the given adapter, at the terminal's depth.
// Colour: bits 0-3 foreground, 4-6 background, 7 blink. Monochrome: the MDA's normal,
// bright, underline, reverse and invisible attributes.
Style StyleOf(uint8_t attr, pc::Adapter adapter, ColourDepth depth);

// Appends the SGR sequence that changes the terminal's pen from `from` to `to`; with no
// `from` (the pen is unknown) the sequence starts from a reset. Appends nothing when equal.
void AppendSgr(std::string& out, const Style* from, const Style& to, ColourDepth depth);

}  // namespace host
