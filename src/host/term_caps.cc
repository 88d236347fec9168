// Terminal capabilities from terminfo, with xterm behaviour for terminals it does not know.
#include "host/term_caps.h"

#include <langinfo.h>
#include <locale.h>
#include <term.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <tarnvex/pc/keys.h>

#undef lines  // term.h defines capability names as macros
#undef columns

namespace tarnvex::host {

namespace {

// Terminfo entries that say colors#8 for terminals that all show SGR 90-97 as bright
// colours; bold would only make their bright colours look heavy instead of bright.
constexpr std::string_view kSixteenColourFamilies[] = {"xterm",     "screen", "tmux",    "rxvt",
                                                       "vte",       "gnome",  "konsole", "putty",
                                                       "alacritty", "kitty",  "foot"};

// The substr call clamps to the length of `s`, so a string shorter than the prefix compares
// unequal instead of reading past its end.
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// tigetstr answers null for a capability the terminal lacks and -1 for a name that is not a string
// capability; both become an empty string, so callers test only empty(). The result is a copy,
// which outlives the terminfo entry freed at the end of Detect.
std::string Str(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return StripPadding(value);
}

struct KeyCap {
  const char* name;
  pc::Key key;
};

const KeyCap kKeyCaps[] = {
    {"kcuu1", pc::Key::Extended(pc::scan::kUp)},
    {"kcud1", pc::Key::Extended(pc::scan::kDown)},
    {"kcub1", pc::Key::Extended(pc::scan::kLeft)},
    {"kcuf1", pc::Key::Extended(pc::scan::kRight)},
    {"khome", pc::Key::Extended(pc::scan::kHome)},
    {"kend", pc::Key::Extended(pc::scan::kEnd)},
    {"kpp", pc::Key::Extended(pc::scan::kPgUp)},
    {"knp", pc::Key::Extended(pc::scan::kPgDn)},
    {"kich1", pc::Key::Extended(pc::scan::kIns)},
    {"kdch1", pc::Key::Extended(pc::scan::kDel)},
    {"kLFT5", pc::Key::Extended(pc::scan::kCtrlLeft)},
    {"kRIT5", pc::Key::Extended(pc::scan::kCtrlRight)},
    {"kf1", pc::Key::Extended(pc::scan::kF1)},
    {"kf2", pc::Key::Extended(pc::scan::F(2))},
    {"kf3", pc::Key::Extended(pc::scan::F(3))},
    {"kf4", pc::Key::Extended(pc::scan::F(4))},
    {"kf5", pc::Key::Extended(pc::scan::F(5))},
    {"kf6", pc::Key::Extended(pc::scan::F(6))},
    {"kf7", pc::Key::Extended(pc::scan::F(7))},
    {"kf8", pc::Key::Extended(pc::scan::F(8))},
    {"kf9", pc::Key::Extended(pc::scan::F(9))},
    {"kf10", pc::Key::Extended(pc::scan::F(10))},
    {"kent", pc::Key::Char(pc::ctl::kEnter)},
};

// These are compared literally with the terminal's own strings, so that the common forms can be
// built by hand without tiparm. The %i makes the 0-based parameters 1-based.
constexpr std::string_view kAnsiCup = "\x1b[%i%p1%d;%p2%dH";
constexpr std::string_view kAnsiHpa = "\x1b[%i%p1%dG";

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// tigetflag gives -1 for a name that is not a boolean capability, so a plain test for non-zero
// would take that as set.
bool Flag(const char* name) { return tigetflag(name) > 0; }

// The VT100 line-drawing letters and the bytes the terminal shows them with, from acsc.
std::array<char, 128> AcsMap(const std::string& acsc) {
  std::array<char, 128> map{};
  // acsc is a list of pairs, letter then byte: "qx" stores 'x' under 'q'. A lone last byte is
  // ignored, and letters without a pair keep 0.
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    // Unsigned, so that a byte above 127 fails the bound check below instead of becoming a
    // negative index.
    const auto letter = static_cast<unsigned char>(acsc[i]);
    if (letter < map.size() && acsc[i + 1] != '\0') map[letter] = acsc[i + 1];
  }
  return map;
}

}  // namespace

// The order decides: a palette of "terminal" or fewer than 8 colours (also tigetnum's negative
// answers) rules exact colours out, whatever else is claimed. After that a direct-colour claim
// beats the count, so 8 colours with COLORTERM=truecolor gives kDirect, 256 without it k256, and
// 16 kNone.
ExactColours ExactColoursFor(int colours, bool rgb, const char* colorterm, const char* palette) {
  const std::string_view asked = palette != nullptr ? palette : "";
  if (asked == "terminal" || colours < 8) return ExactColours::kNone;
  const std::string_view ct = colorterm != nullptr ? colorterm : "";
  if (rgb || ct == "truecolor" || ct == "24bit") return ExactColours::kDirect;
  return colours >= 256 ? ExactColours::k256 : ExactColours::kNone;
}

void TermCaps::AppendCursorMove(std::string& out, int row, int column) const {
  if (cup != kAnsiCup) {
    out += StripPadding(tiparm(cup.c_str(), row, column));
    return;
  }
  out += "\x1b[";
  // Parameters left out default to 1: 0,0 gives ESC[H and 4,0 gives ESC[5H. The row is still
  // written when only the column is non-zero, as in ESC[1;10H for 0,9.
  if (row > 0 || column > 0) AppendNumber(out, row + 1);
  if (column > 0) {
    out += ';';
    AppendNumber(out, column + 1);
  }
  out += 'H';
}

// `row` must be the row the cursor is already on: it is used only when the terminal has no hpa and
// a full cursor move stands in.
void TermCaps::AppendColumnMove(std::string& out, int row, int column) const {
  if (hpa.empty()) {
    AppendCursorMove(out, row, column);
  } else if (hpa == kAnsiHpa) {
    out += "\x1b[";
    AppendNumber(out, column + 1);
    out += 'G';
  } else {
    out += StripPadding(tiparm(hpa.c_str(), column));
  }
}

// Drops terminfo delays such as $<5>, which only tputs understands; appended to plain output they
// would appear as text. A "$<" with no closing '>' is kept as it is.
std::string StripPadding(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const size_t end = s.find('>', i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool LocaleIsUtf8() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return false;  // a locale that is not installed
  // Asks the environment's locale directly, leaving the process's global locale unchanged. The
  // name may belong to `loc`, so it is compared before freelocale.
  const char* codeset = nl_langinfo_l(CODESET, loc);
  const bool utf8 = codeset != nullptr &&
                    (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  freelocale(loc);
  return utf8;
}

TermCaps TermCaps::Xterm(bool utf8) {
  TermCaps caps;
  caps.term = "xterm";
  caps.utf8 = utf8;
  caps.enter_alt = "\x1b[?1049h";
  caps.leave_alt = "\x1b[?1049l";
  caps.hide_cursor = "\x1b[?25l";
  caps.show_cursor = "\x1b[?25h";
  caps.autowrap_off = "\x1b[?7l";
  caps.autowrap_on = "\x1b[?7h";
  return caps;
}

// Starts from the xterm values, which the early returns for an empty or unknown terminal name hand
// back; past setupterm, terminfo's answers replace them.
TermCaps TermCaps::Detect(const char* term, int fd, bool utf8) {
  if (term == nullptr) term = std::getenv("TERM");
  TermCaps caps = Xterm(utf8);
  caps.term = term != nullptr ? term : "";
  if (caps.term.empty()) return caps;
  int err = 0;
  // Passing `err` matters: with a null pointer setupterm prints a message and exits the process on
  // failure.
  if (setupterm(caps.term.c_str(), fd, &err) != 0) return caps;  // ERR: not in terminfo
  caps.known = true;

  const int colours = tigetnum("colors");
  if (colours >= 16) {
    caps.depth = ColourDepth::k16;
  } else if (colours >= 8) {
    caps.depth = ColourDepth::k8;
    for (std::string_view family : kSixteenColourFamilies) {
      if (StartsWith(caps.term, family)) caps.depth = ColourDepth::k16;
    }
  } else {
    caps.depth = ColourDepth::kNone;
  }
  caps.cursor_shape = !Str("Ss").empty();
  caps.enter_alt = Str("smcup");
  caps.leave_alt = Str("rmcup");
  // Usable only as a pair: a terminal that could enter the alternate screen but not leave it would
  // be stuck there.
  if (caps.enter_alt.empty() || caps.leave_alt.empty()) {
    caps.enter_alt.clear();
    caps.leave_alt.clear();
  }
  caps.hide_cursor = Str("civis");
  caps.show_cursor = Str("cnorm");
  if (caps.hide_cursor.empty() || caps.show_cursor.empty()) {
    caps.hide_cursor = "\x1b[?25l";
    caps.show_cursor = "\x1b[?25h";
  }
  caps.scroll_region = !Str("csr").empty();
  caps.autowrap_off = Str("rmam");
  caps.autowrap_on = Str("smam");
  if (caps.autowrap_off.empty() || caps.autowrap_on.empty()) {
    caps.autowrap_off.clear();
    caps.autowrap_on.clear();
  }
  caps.exact = ExactColoursFor(colours, Flag("RGB"), std::getenv("COLORTERM"),
                               std::getenv("TARNVEX_PALETTE"));
  caps.cup = Str("cup");
  caps.hpa = Str("hpa");
  // Must come after the autowrap pair is settled: a terminal with rmam but no smam has had
  // autowrap_off cleared, so it counts as wrapping eagerly if it has am without xenl.
  caps.eager_wrap = Flag("am") && !Flag("xenl") && caps.autowrap_off.empty();
  caps.insert_char = Str("ich1");
  if (caps.insert_char.empty()) {
    const std::string ich = Str("ich");
    // The parametrised form is expanded once for a count of 1, so ESC[%p1%d@ is stored as ESC[1@.
    if (!ich.empty()) caps.insert_char = StripPadding(tiparm(ich.c_str(), 1));
  }
  caps.erase_in_colour = Flag("bce");
  // Only a yes or no is kept, not the string, so just the exact ANSI form counts.
  caps.can_erase_chars = Str("ech") == "\x1b[%p1%dX";
  caps.can_move_down = Str("cud") == "\x1b[%p1%dB";
  caps.acs_on = Str("smacs");
  caps.acs_off = Str("rmacs");
  caps.acs = AcsMap(Str("acsc"));
  caps.acs_enable = Str("enacs");
  // Without both switches the map is useless, so all four are dropped together.
  if (caps.acs_on.empty() || caps.acs_off.empty()) {
    caps.acs_on.clear();
    caps.acs_off.clear();
    caps.acs_enable.clear();
    caps.acs = {};
  }
  for (const KeyCap& cap : kKeyCaps) {
    std::string bytes = Str(cap.name);
    // Keys the terminal does not define are left out; an empty sequence would match at the start
    // of any input.
    if (!bytes.empty()) caps.keys.push_back({std::move(bytes), cap.key});
  }
  // Has to stay last, as the tiget calls above read cur_term.
  del_curterm(cur_term);
  return caps;
}

}  // namespace tarnvex::host
