// Terminal capabilities from terminfo, and the fallback for terminals it does not know.
#include "host/term_caps.h"

using namespace tarnvex;

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

namespace tarnvex::host {
namespace {

// The bytes and the key have to match in the same entry; other entries and their order do not
// matter.
bool HasKey(const TermCaps& caps, const std::string& bytes, pc::Key key) {
  return std::any_of(caps.keys.begin(), caps.keys.end(),
                     [&](const KeyString& k) { return k.bytes == bytes && k.key == key; });
}

TEST(TermCapsTest, ReadsWhatEachTerminalCanDo) {
  struct Case {
    const char* term;
    // False where terminfo has no entry. Such a terminal, or an empty name, gets the fallback,
    // which has the abilities of xterm.
    bool known;
    ColourDepth depth;
    bool cursor_shape;
    bool alt_screen;
  };
  const Case cases[] = {
      {"xterm-256color", true, ColourDepth::k16, true, true},
      {"xterm", true, ColourDepth::k16, true, true},  // says 8 colours, shows 16
      {"tmux-256color", true, ColourDepth::k16, true, true},
      {"screen", true, ColourDepth::k16, false, true},
      {"linux", true, ColourDepth::k8, false, false},
      {"vt100", true, ColourDepth::kNone, false, false},
      {"dumb", true, ColourDepth::kNone, false, false},
      {"no-such-terminal-type", false, ColourDepth::k16, true, true},
      {"", false, ColourDepth::k16, true, true},
  };
  for (const Case& c : cases) {
    // The expected values come from the terminfo entries installed on the machine, so the test
    // depends on that database as well as on the code.
    const TermCaps caps = TermCaps::Detect(c.term, -1, true);
    EXPECT_EQ(caps.known, c.known) << c.term;
    EXPECT_EQ(caps.depth, c.depth) << c.term;
    EXPECT_EQ(caps.cursor_shape, c.cursor_shape) << c.term;
    EXPECT_EQ(!caps.enter_alt.empty(), c.alt_screen) << c.term;
    // The two strings are there together or not at all, since a terminal that can enter the
    // alternate screen must also be able to leave it.
    EXPECT_EQ(caps.enter_alt.empty(), caps.leave_alt.empty()) << c.term;
    // The cursor strings are filled in even for "dumb", so callers can send them without a check.
    EXPECT_FALSE(caps.hide_cursor.empty()) << c.term;
    EXPECT_FALSE(caps.show_cursor.empty()) << c.term;
  }
}

TEST(TermCapsTest, ReadsCursorAddressingWrapEraseAndLineDrawing) {
  struct Case {
    const char* term;
    // With eager_wrap the cursor goes to the next line as soon as the last column is written;
    // other terminals wait for the next character. erase_in_colour tells whether an erase takes
    // the current background.
    bool address, hpa, eager_wrap, erase_in_colour, line_drawing;
  };
  const Case cases[] = {
      {"xterm-256color", true, true, false, true, true},
      {"ansi", true, true, true, false, true},  // am without xenl, and no rmam
      {"screen", true, true, false, false, true},
      {"vt100", true, false, false, false, true},
      {"dumb", false, false, true, false, false},
  };
  for (const Case& c : cases) {
    const TermCaps caps = TermCaps::Detect(c.term, -1, true);
    EXPECT_EQ(caps.can_address(), c.address) << c.term;
    EXPECT_EQ(!caps.hpa.empty(), c.hpa) << c.term;
    EXPECT_EQ(caps.eager_wrap, c.eager_wrap) << c.term;
    EXPECT_EQ(caps.erase_in_colour, c.erase_in_colour) << c.term;
    EXPECT_EQ(caps.has_acs(), c.line_drawing) << c.term;
  }
  const TermCaps ansi = TermCaps::Detect("ansi", -1, true);
  // The count of one is already filled in, so the string can be sent as it stands.
  EXPECT_EQ(ansi.insert_char, "\x1b[1@");
  EXPECT_EQ(ansi.acs[static_cast<size_t>('q')], '\xC4');  // its line glyph is the PC's own
  // This loads the line-drawing set into the terminal's second character set slot. Switching to
  // that slot draws lines only after it was sent.
  EXPECT_EQ(TermCaps::Detect("linux", -1, false).acs_enable, "\x1b)0");
}

TEST(TermCapsTest, PcColoursByValueWhereTheTerminalTakesThem) {
  struct Case {
    int colours;
    bool rgb;
    const char* colorterm;
    const char* palette;
    ExactColours exact;
  };
  // The palette setting is asked first: "terminal" turns exact colours off even with COLORTERM
  // set. Next, direct colour may come from terminfo or COLORTERM, whatever the count. Only then
  // does the count matter, 256 giving k256 and 8 nothing. With no colours, -1, COLORTERM cannot
  // add any.
  const Case cases[] = {
      {256, false, nullptr, nullptr, ExactColours::k256},
      {8, false, nullptr, nullptr, ExactColours::kNone},
      {16777216, true, nullptr, nullptr, ExactColours::kDirect},
      {256, false, "truecolor", nullptr, ExactColours::kDirect},
      {8, false, "24bit", nullptr, ExactColours::kDirect},
      {256, false, "truecolor", "terminal", ExactColours::kNone},
      {256, false, nullptr, "pc", ExactColours::k256},
      {-1, false, "truecolor", nullptr, ExactColours::kNone},  // no colours at all
  };
  // Missing strings are printed as "-", because sending a null char pointer to a stream is
  // undefined.
  for (const Case& c : cases) {
    EXPECT_EQ(ExactColoursFor(c.colours, c.rgb, c.colorterm, c.palette), c.exact)
        << c.colours << " " << (c.colorterm ? c.colorterm : "-") << " "
        << (c.palette ? c.palette : "-");
  }
}

// One key has different bytes on different terminals: F1 is \x1bOP on xterm and \x1b[[A on the
// Linux console. Both must end up as the same DOS key.
TEST(TermCapsTest, CollectsTheTerminfoKeyStrings) {
  const TermCaps xterm = TermCaps::Detect("xterm-256color", -1, true);
  EXPECT_TRUE(HasKey(xterm, "\x1b[1;5D", pc::Key::Extended(pc::scan::kCtrlLeft)));
  EXPECT_TRUE(HasKey(xterm, "\x1bOP", pc::Key::Extended(pc::scan::kF1)));
  EXPECT_TRUE(HasKey(xterm, "\x1b[3~", pc::Key::Extended(pc::scan::kDel)));
  const TermCaps linux_console = TermCaps::Detect("linux", -1, true);
  EXPECT_TRUE(HasKey(linux_console, "\x1b[[A", pc::Key::Extended(pc::scan::kF1)));
  EXPECT_TRUE(HasKey(linux_console, "\x1b[1~", pc::Key::Extended(pc::scan::kHome)));
}

TEST(TermCapsTest, StripsPadding) {
  // Terminfo marks a delay as $<...>, with a number and optional flags, and it must not reach the
  // screen as text. A dollar sign without the bracket is kept.
  EXPECT_EQ(StripPadding("\x1b[H$<5>\x1b[2J$<2*/>"), "\x1b[H\x1b[2J");
  EXPECT_EQ(StripPadding("a$b"), "a$b");
}

TEST(TermCapsTest, LocaleDecidesUtf8) {
  const char* old = getenv("LC_ALL");
  // The value is copied first, because the pointer from getenv may no longer hold it once setenv
  // has run.
  const std::string saved = old != nullptr ? old : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_TRUE(LocaleIsUtf8());
  setenv("LC_ALL", "C", 1);
  EXPECT_FALSE(LocaleIsUtf8());
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);  // not installed: the C locale
  EXPECT_FALSE(LocaleIsUtf8());
  // A variable that was not set is removed again rather than set to an empty string, so later
  // tests find the environment as it was.
  if (old != nullptr) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace
}  // namespace tarnvex::host
