// What the terminal can do, learnt once from terminfo and the locale.
#pragma once

#include <string>
#include <vector>

#include "host/palette.h"
#include "pc/keyboard.h"

namespace host {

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

  bool monochrome() const { return depth == ColourDepth::kNone; }

  // An xterm-like terminal: what an unknown TERM is taken for.
  static TermCaps Xterm(bool utf8 = true);
  // The capabilities of terminal type `term` (null: $TERM) from terminfo, and the character
  // set of the locale the environment names. `fd` is the terminal, or -1.
  static TermCaps Detect(const char* term, int fd, bool utf8);
};

// Whether the environment's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8. The process's own
// locale is left as it is.
bool LocaleIsUtf8();

// `s` without terminfo padding (`$<5>`, `$<2*/>`).
std::string StripPadding(const std::string& s);

}  // namespace host
