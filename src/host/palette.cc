// Attribute-to-style mapping and minimal SGR changes.
#include <tarnvex/host/palette.h>

namespace tarnvex::host {

namespace {

// Turns a PC attribute byte into a Style that suits the terminal's colour depth, and writes the
// SGR sequence that takes the terminal from one Style to another. StyleOf picks the monochrome or
// the colour reading, and both go through Colours for ANSI indexes when there is colour. AppendSgr
// then compares two styles and writes the parameters that differ. Nothing is remembered here, so
// the caller has to pass in the style the terminal has now.
Style Colours(int fg_pc, int bg_pc, ColourDepth depth) {
  Style s;
  const int fg = PcToAnsi(fg_pc);
  s.bg = static_cast<uint8_t>(PcToAnsi(bg_pc & 7));
  if (depth == ColourDepth::k16) {
    s.fg = static_cast<uint8_t>(fg);
  } else {
    // Below sixteen colours the bright half is shown by bold: ANSI index 9 becomes colour 1 plus
    // bold.
    s.fg = static_cast<uint8_t>(fg & 7);
    s.bold = (fg & 8) != 0;
  }
  return s;
}

Style ColourStyle(uint8_t attr, ColourDepth depth) {
  const int fg = attr & 0x0F;
  // Bit 7 is blink, not a bright background: 0x9F is colour 15 on 1, blinking.
  const int bg = (attr >> 4) & 7;
  Style s;
  if (depth == ColourDepth::kNone) {
    // Light on dark stays normal; anything on a coloured background reads best reversed.
    s.reverse = bg != 0;
    s.bold = (fg & 8) != 0;
    s.hidden = fg == bg;
  } else {
    s = Colours(fg, bg, depth);
  }
  s.blink = (attr & 0x80) != 0;
  return s;
}

Style MonoStyle(uint8_t attr, ColourDepth depth) {
  const int fg = attr & 7;
  const int bg = (attr >> 4) & 7;
  const bool bright = (attr & 8) != 0;
  Style s;
  // The mask leaves out the intensity and blink bits, so 0x00, 0x08, 0x80 and 0x88 are all hidden.
  if ((attr & 0x77) == 0) {
    if (depth != ColourDepth::kNone) s = Colours(0, 0, depth);
    s.hidden = true;
  } else if (fg == 0 && bg == 7) {
    if (depth == ColourDepth::kNone) {
      s.reverse = true;
    } else {
      s = Colours(bright ? 8 : 0, 7, depth);
    }
  } else {
    if (depth == ColourDepth::kNone) {
      s.bold = bright;
    } else {
      s = Colours(bright ? 15 : 7, 0, depth);
    }
    // Set after the colours, because assigning from Colours replaces the whole style.
    s.underline = fg == 1 && bg == 0;
  }
  s.blink = (attr & 0x80) != 0;
  return s;
}

void Param(std::string& out, int value) {
  // Needs a non-empty `out`: a last character of '[' means this is the first parameter, which
  // takes no separator.
  if (out.back() != '[') out += ';';
  out += std::to_string(value);
}

// The PC's colours by ANSI index: RGB values, and the nearest of the 256-colour palette's
// fixed colours (its 6x6x6 cube and grey ramp).
constexpr int kRgb[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                          0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                          0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
constexpr int k256[16] = {16, 124, 34, 130, 19, 127, 37, 248, 240, 203, 83, 227, 63, 207, 87, 231};

void Colour(std::string& out, bool foreground, int index, ExactColours exact) {
  switch (exact) {
    case ExactColours::kNone:
      // Index 1 gives 31 or 41; index 9 gives 91 or 101.
      Param(out, (foreground ? 30 : 40) + (index < 8 ? index : 60 + index - 8));
      break;
    case ExactColours::k256:
      Param(out, foreground ? 38 : 48);
      Param(out, 5);
      Param(out, k256[index]);
      break;
    case ExactColours::kDirect:
      Param(out, foreground ? 38 : 48);
      Param(out, 2);
      Param(out, kRgb[index] >> 16);
      Param(out, (kRgb[index] >> 8) & 0xFF);
      Param(out, kRgb[index] & 0xFF);
      break;
  }
}

}  // namespace

Style StyleOf(uint8_t attr, pc::Adapter adapter, ColourDepth depth) {
  return adapter == pc::Adapter::kMonochrome ? MonoStyle(attr, depth) : ColourStyle(attr, depth);
}

void AppendSgr(std::string& out, const Style* from, const Style& to, ColourDepth depth,
               ExactColours exact) {
  // At lower depths the index has lost its bright bit to bold, so an exact colour would come out
  // dark.
  if (depth != ColourDepth::k16) exact = ExactColours::kNone;
  // `hidden` is drawn by the writer as a blank; it is no SGR attribute.
  if (from != nullptr) {
    Style a = *from, b = to;
    a.hidden = b.hidden = false;
    if (a == b) return;
  }
  const size_t start = out.size();
  out += "\x1b[";
  if (from == nullptr) {
    // With the terminal's state unknown, a reset comes first and only attributes that are on need
    // naming.
    out += '0';
    if (to.bold) Param(out, 1);
    if (to.underline) Param(out, 4);
    if (to.blink) Param(out, 5);
    if (to.reverse) Param(out, 7);
    if (depth != ColourDepth::kNone) {
      Colour(out, true, to.fg, exact);
      Colour(out, false, to.bg, exact);
    }
  } else {
    if (from->bold != to.bold) Param(out, to.bold ? 1 : 22);
    if (from->underline != to.underline) Param(out, to.underline ? 4 : 24);
    if (from->blink != to.blink) Param(out, to.blink ? 5 : 25);
    if (from->reverse != to.reverse) Param(out, to.reverse ? 7 : 27);
    if (depth != ColourDepth::kNone) {
      if (from->fg != to.fg) Colour(out, true, to.fg, exact);
      if (from->bg != to.bg) Colour(out, false, to.bg, exact);
    }
  }
  // Only the two-byte introducer was written. It has to go, since an SGR without parameters resets
  // everything.
  if (out.size() == start + 2) {
    out.resize(start);  // nothing that SGR shows changed
    return;
  }
  out += 'm';
}

}  // namespace tarnvex::host
