// What the terminal can do, learnt once from terminfo and the locale.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <tarnvex/host/palette.h>
#include <tarnvex/pc/keyboard.h>

namespace tarnvex::host {

// A key string the terminal's terminfo entry announces.
struct KeyString {
  std::string bytes;
  pc::Key key;
};

struct TermCaps {
  std::string term;    // $TERM as found
  bool known = false;  // terminfo has an entry for it
  ColourDepth depth = ColourDepth::k16;
  bool utf8 = true;          // the locale's character set is UTF-8
  bool cursor_shape = true;  // DECSCUSR (terminfo Ss)
  std::string enter_alt;     // smcup: empty when the terminal has no alternate screen
  std::string leave_alt;     // rmcup
  std::string hide_cursor;
  std::string show_cursor;
  bool scroll_region = true;  // DECSTBM margins (terminfo csr), for moving rows by scrolling
  std::string autowrap_off;
  std::string autowrap_on;
  std::vector<KeyString> keys;
  // The PC's colours by value where the terminal takes them (a 256-colour or direct-colour
  // entry, COLORTERM=truecolor), unless TARNVEX_PALETTE=terminal asks for the terminal's own.
  ExactColours exact = ExactColours::kNone;

  // Cursor addressing (cup): without it no full screen can be shown.
  std::string cup = "\x1b[%i%p1%d;%p2%dH";
  std::string hpa = "\x1b[%i%p1%dG";  // column moves; empty: cup is used
  // Automatic margins without the delayed wrap (am without xenl) and no way to turn them off:
  // a glyph in the last column moves the cursor to the next row at once, and one in the
  // bottom-right cell scrolls the screen.
  bool eager_wrap = false;
  std::string insert_char = "\x1b[@";  // ich1 (or ich for one), for that bottom-right cell
  bool erase_in_colour = true;         // bce: erasing fills with the current background
  bool can_erase_chars = true;         // ech as CSI n X: erase n characters, the cursor staying
  bool can_move_down = true;           // cud as CSI n B
  // Line drawing without UTF-8: the terminal's alternate character set (smacs, rmacs) and
  // for each VT100 line-drawing letter (acsc) the byte that shows it there, 0 for none.
  std::string acs_on;
  std::string acs_off;
  std::string acs_enable;  // enacs: sent once before the set is used (the Linux console)
  std::array<char, 128> acs{};

  bool monochrome() const { return depth == ColourDepth::kNone; }
  bool can_address() const { return !cup.empty(); }
  bool has_acs() const { return !acs_on.empty(); }

  // Append the sequences that move the cursor to `row`, `column` (0-based), and to `column`
  // of the row it is on.
  void AppendCursorMove(std::string& out, int row, int column) const;
  void AppendColumnMove(std::string& out, int row, int column) const;

  // An xterm-like terminal: what an unknown TERM is taken for.
  static TermCaps Xterm(bool utf8 = true);
  // The capabilities of terminal type `term` (null: $TERM) from terminfo, and the character
  // set of the locale the environment names. `fd` is the terminal, or -1.
  static TermCaps Detect(const char* term, int fd, bool utf8);
};

// The colours by value that the terminal takes: `colours` from terminfo, whether it has the
// RGB capability, and the COLORTERM and TARNVEX_PALETTE values (null when unset).
ExactColours ExactColoursFor(int colours, bool rgb, const char* colorterm, const char* palette);

// Whether the environment's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8. The process's own
// locale is left as it is.
bool LocaleIsUtf8();

// `s` without terminfo padding (`$<5>`, `$<2*/>`).
std::string StripPadding(const std::string& s);

}  // namespace tarnvex::host
