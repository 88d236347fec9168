// Attribute-to-style mapping and minimal SGR changes.
#include "host/palette.h"

namespace host {

namespace {

// Reads a PC attribute byte as a Style, by separate rules for the colour and the monochrome
// adapter, and writes the SGR parameters that take the terminal's pen from one Style to another.
// Where the terminal has colours, both sets of rules use one helper that reorders the colour bits.
// Nothing is kept between calls: the caller remembers the pen and hands it back as `from`.
Style Colours(int fg_pc, int bg_pc, ColourDepth depth) {
  Style s;
  const int fg = PcToAnsi(fg_pc);
  s.bg = static_cast<uint8_t>(PcToAnsi(bg_pc & 7));
  if (depth == ColourDepth::k16) {
    s.fg = static_cast<uint8_t>(fg);
  } else {
    // With eight colours, brightness moves into bold: PC colour 12 becomes ANSI 9, stored as fg 1
    // with bold set.
    s.fg = static_cast<uint8_t>(fg & 7);
    s.bold = (fg & 8) != 0;
  }
  return s;
}

Style ColourStyle(uint8_t attr, ColourDepth depth) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 7;
  Style s;
  if (depth == ColourDepth::kNone) {
    // Light on dark stays normal; anything on a coloured background reads best reversed.
    s.reverse = bg != 0;
    s.bold = (fg & 8) != 0;
    // All four foreground bits are compared, so 0x11 is hidden but 0x19 is not.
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
  // Bright and blink are masked out, so 0x00, 0x08, 0x80 and 0x88 all count as invisible.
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
    s.underline = fg == 1 && bg == 0;
  }
  s.blink = (attr & 0x80) != 0;
  return s;
}

void Param(std::string& out, int value) {
  // A '[' at the end means no parameter has been written yet, so `out` must already hold the
  // sequence's opening.
  if (out.back() != '[') out += ';';
  out += std::to_string(value);
}

int FgCode(int index) { return index < 8 ? 30 + index : 90 + index - 8; }
int BgCode(int index) { return index < 8 ? 40 + index : 100 + index - 8; }

}  // namespace

Style StyleOf(uint8_t attr, pc::Adapter adapter, ColourDepth depth) {
  return adapter == pc::Adapter::kMonochrome ? MonoStyle(attr, depth) : ColourStyle(attr, depth);
}

void AppendSgr(std::string& out, const Style* from, const Style& to, ColourDepth depth) {
  // `hidden` is drawn by the writer as a blank; it is no SGR attribute.
  if (from != nullptr) {
    Style a = *from, b = to;
    a.hidden = b.hidden = false;
    if (a == b) return;
  }
  const size_t start = out.size();
  out += "\x1b[";
  if (from == nullptr) {
    out += '0';
    if (to.bold) Param(out, 1);
    if (to.underline) Param(out, 4);
    if (to.blink) Param(out, 5);
    if (to.reverse) Param(out, 7);
    if (depth != ColourDepth::kNone) {
      Param(out, FgCode(to.fg));
      Param(out, BgCode(to.bg));
    }
  } else {
    if (from->bold != to.bold) Param(out, to.bold ? 1 : 22);
    if (from->underline != to.underline) Param(out, to.underline ? 4 : 24);
    if (from->blink != to.blink) Param(out, to.blink ? 5 : 25);
    if (from->reverse != to.reverse) Param(out, to.reverse ? 7 : 27);
    if (depth != ColourDepth::kNone) {
      if (from->fg != to.fg) Param(out, FgCode(to.fg));
      if (from->bg != to.bg) Param(out, BgCode(to.bg));
    }
  }
  // An SGR without parameters would act as a full reset, so the two opening bytes are taken back.
  if (out.size() == start + 2) {
    out.resize(start);  // nothing that SGR shows changed
    return;
  }
  out += 'm';
}

}  // namespace host
