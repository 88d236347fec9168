/// @file
/// PC text attributes as terminal styles, and the SGR sequences that select them.
#pragma once

#include <cstdint>
#include <string>

#include <tarnvex/export.h>
#include <tarnvex/pc/memory.h>

namespace tarnvex::host {

/// How many colours the terminal can show with SGR.
enum class ColourDepth {
  kNone,  ///< attributes only: bold, underline, blink, reverse
  k8,     ///< 30-37/40-47; a bright foreground is shown as bold
  k16,    ///< 30-37/90-97 and 40-47/100-107
};

/// Whether the terminal can also show colours by value, and so the PC's own sixteen exactly
/// (brown as \#AA5500, not whatever the terminal's theme makes of ANSI yellow).
enum class ExactColours {
  kNone,    ///< the sixteen ANSI colours only, as the terminal's palette shows them
  k256,     ///< the 256-colour palette: the nearest of its fixed colours (38;5;n)
  kDirect,  ///< RGB values (38;2;r;g;b)
};

/// A PC colour number (0-15) as an ANSI colour index: the PC puts blue in bit 0 and red in
/// bit 2, ANSI the other way round.
constexpr int PcToAnsi(int pc) { return (pc & 8) | (pc & 2) | (pc & 1) << 2 | (pc & 4) >> 2; }

/// What one cell looks like on the terminal.
struct Style {
  uint8_t fg = 7;  ///< ANSI index; 0-7 at depth k8, 0-15 at k16, unused at kNone
  /// ANSI index of the background; 0-7, unused at kNone.
  uint8_t bg = 0;
  /// Bold (SGR 1): a bright foreground where the depth has no bright colours (k8, kNone).
  bool bold = false;
  /// Underlined (SGR 4): the MDA's underline attribute (foreground 1 on black).
  bool underline = false;
  /// Blinking (SGR 5): the attribute's bit 7.
  bool blink = false;
  /// Reverse video (SGR 7): at kNone, a cell on a coloured background or the MDA's inverse
  /// attribute.
  bool reverse = false;
  bool hidden = false;  ///< the glyph is not shown: drawn as a blank
  friend bool operator==(const Style&, const Style&) = default;
};

/// The style of a cell with attribute `attr` on the given adapter, at the terminal's depth.
/// Colour: bits 0-3 foreground, 4-6 background, 7 blink. Monochrome: the MDA's normal,
/// bright, underline, reverse and invisible attributes.
TARNVEX_API Style StyleOf(uint8_t attr, pc::Adapter adapter, ColourDepth depth);

/// Appends the SGR sequence that changes the terminal's pen from `from` to `to`; with no
/// `from` (the pen is unknown) the sequence starts from a reset. Appends nothing when equal.
/// At depth k16 the colours go by value when `exact` says the terminal can take them.
TARNVEX_API void AppendSgr(std::string& out, const Style* from, const Style& to, ColourDepth depth,
                           ExactColours exact = ExactColours::kNone);

}  // namespace tarnvex::host
