// Key decoder: every sequence family from byte strings, split delivery, ESC timing.
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/keys.h"

using namespace tarnvex;

namespace tarnvex::host {
namespace {

using std::chrono::milliseconds;
using Keys = std::vector<pc::Key>;

namespace ctl = pc::ctl;
namespace scan = pc::scan;
using testing_support::Ch;
using testing_support::Ext;
using testing_support::kBackspace;
using testing_support::kBackTab;
using testing_support::kCtrlEnd;
using testing_support::kCtrlHome;
using testing_support::kCtrlLeft;
using testing_support::kCtrlPgDn;
using testing_support::kCtrlPgUp;
using testing_support::kCtrlRight;
using testing_support::kDel;
using testing_support::kDown;
using testing_support::kEnd;
using testing_support::kEnter;
using testing_support::kEsc;
using testing_support::kF1;
using testing_support::kF10;
using testing_support::kHome;
using testing_support::kIns;
using testing_support::kLeft;
using testing_support::kPgDn;
using testing_support::kPgUp;
using testing_support::kRight;
using testing_support::kTab;
using testing_support::kUp;

// Every test passes its own instants as offsets from this fixed time, so a delay can run out, or
// just fail to, without any sleeping and with the same result on each run.
const KeyDecoder::Time kT0{std::chrono::seconds(100)};

// Turns keys into text so that a failed comparison prints readable codes: Ch('a') and Ch('Z') give
// "97 90 ", an extended key gives "0," and its scan code. For a key that is not extended only the
// character code is shown, so two such keys that differ in scan code alone compare as equal.
std::string Show(const Keys& keys) {
  std::string out;
  for (const pc::Key& k : keys) {
    out += k.extended() ? "0," + std::to_string(k.scan) : std::to_string(k.ascii);
    out += ' ';
  }
  return out;
}

// One input and the keys it must give. An empty key list means the bytes are consumed without a
// key. The bytes are a std::string rather than a C string so that a NUL can be part of them, as
// the Ctrl+@ case needs.
struct Case {
  const char* what;
  std::string bytes;
  Keys keys;
};

// Complete input: the keys come at once, without waiting for the ESC delay.
const Case kComplete[] = {
    {"xterm Up", "\x1b[A", {kUp}},
    {"xterm Down", "\x1b[B", {kDown}},
    {"xterm Right", "\x1b[C", {kRight}},
    {"xterm Left", "\x1b[D", {kLeft}},
    {"xterm Home", "\x1b[H", {kHome}},
    {"xterm End", "\x1b[F", {kEnd}},
    {"PgUp", "\x1b[5~", {kPgUp}},
    {"PgDn", "\x1b[6~", {kPgDn}},
    {"Ins", "\x1b[2~", {kIns}},
    {"Del", "\x1b[3~", {kDel}},
    {"xterm Ctrl+Left", "\x1b[1;5D", {kCtrlLeft}},
    {"xterm Ctrl+Right", "\x1b[1;5C", {kCtrlRight}},
    {"xterm Ctrl+Shift+Left", "\x1b[1;6D", {kCtrlLeft}},
    {"old xterm Ctrl+Left", "\x1b[5D", {kCtrlLeft}},
    {"old xterm SS3 Ctrl+Right", "\x1bO5C", {kCtrlRight}},
    {"xterm Shift+Up is Up", "\x1b[1;2A", {kUp}},
    {"Alt+Up has no DOS code", "\x1b[1;3A", {}},
    {"Ctrl+Home", "\x1b[1;5H", {kCtrlHome}},
    {"Ctrl+End", "\x1b[1;5F", {kCtrlEnd}},
    {"Ctrl+PgUp", "\x1b[5;5~", {kCtrlPgUp}},
    {"Ctrl+PgDn", "\x1b[6;5~", {kCtrlPgDn}},
    {"xterm F1", "\x1bOP", {kF1}},
    {"xterm F2", "\x1bOQ", {Ext(scan::F(2))}},
    {"xterm F3", "\x1bOR", {Ext(scan::F(3))}},
    {"xterm F4", "\x1bOS", {Ext(scan::F(4))}},
    {"F5", "\x1b[15~", {Ext(scan::F(5))}},
    {"F6", "\x1b[17~", {Ext(scan::F(6))}},
    {"F7", "\x1b[18~", {Ext(scan::F(7))}},
    {"F8", "\x1b[19~", {Ext(scan::F(8))}},
    {"F9", "\x1b[20~", {Ext(scan::F(9))}},
    {"F10", "\x1b[21~", {kF10}},
    {"F11 has no DOS code", "\x1b[23~", {}},
    {"xterm Shift+F1", "\x1b[1;2P", {Ext(scan::ShiftF(1))}},
    {"xterm Ctrl+F5", "\x1b[15;5~", {Ext(scan::CtrlF(5))}},
    {"xterm Alt+F10", "\x1b[21;3~", {Ext(scan::AltF(10))}},
    {"Shift+Tab", "\x1b[Z", {kBackTab}},
    {"application Up", "\x1bOA", {kUp}},
    {"application Down", "\x1bOB", {kDown}},
    {"application Right", "\x1bOC", {kRight}},
    {"application Left (PuTTY Ctrl+Left)", "\x1bOD", {kLeft}},
    {"application Home", "\x1bOH", {kHome}},
    {"application End", "\x1bOF", {kEnd}},
    {"keypad Enter", "\x1bOM", {kEnter}},
    {"keypad 7 in application mode", "\x1bOw", {Ch('7')}},
    {"VT220 Home", "\x1b[1~", {kHome}},
    {"VT220 End", "\x1b[4~", {kEnd}},
    {"VT220 F1", "\x1b[11~", {kF1}},
    {"VT220 F2", "\x1b[12~", {Ext(scan::F(2))}},
    {"VT220 F3", "\x1b[13~", {Ext(scan::F(3))}},
    {"VT220 F4", "\x1b[14~", {Ext(scan::F(4))}},
    {"rxvt Home", "\x1b[7~", {kHome}},
    {"rxvt End", "\x1b[8~", {kEnd}},
    {"rxvt Ctrl+Left", "\x1bOd", {kCtrlLeft}},
    {"rxvt Ctrl+Right", "\x1bOc", {kCtrlRight}},
    {"rxvt Shift+Left", "\x1b[d", {kLeft}},
    {"rxvt Shift+Ins", "\x1b[2$", {kIns}},
    {"rxvt Ctrl+PgUp", "\x1b[5^", {kCtrlPgUp}},
    {"rxvt Ctrl+Shift+Home", "\x1b[7@", {kCtrlHome}},
    {"Linux F1", "\x1b[[A", {kF1}},
    {"Linux F2", "\x1b[[B", {Ext(scan::F(2))}},
    {"Linux F3", "\x1b[[C", {Ext(scan::F(3))}},
    {"Linux F4", "\x1b[[D", {Ext(scan::F(4))}},
    {"Linux F5", "\x1b[[E", {Ext(scan::F(5))}},
    {"Backspace as DEL", "\x7f", {kBackspace}},
    {"Backspace as BS", "\x08", {kBackspace}},
    {"Enter as CR", "\r", {kEnter}},
    {"Enter as LF", "\n", {kEnter}},
    {"Tab", "\t", {kTab}},
    {"Ctrl+D", "\x04", {Ch(ctl::kCtrlD)}},
    {"Ctrl+T", "\x14", {Ch(ctl::kCtrlT)}},
    {"Ctrl+@", std::string(1, '\0'), {Ext(scan::kCtrlAt)}},
    {"letters", "aZ ~", {Ch('a'), Ch('Z'), Ch(' '), Ch('~')}},
    {"UTF-8 e acute", "\xc3\xa9", {Ch(0x82)}},
    {"UTF-8 u umlaut", "\xc3\xbc", {Ch(0x81)}},
    {"UTF-8 light shade", "\xe2\x96\x91", {Ch(0xB0)}},
    {"UTF-8 no-break space", "\xc2\xa0", {Ch(0xFF)}},
    {"UTF-8 without a CP437 glyph",
     "\xe2\x82\xac"
     "a",
     {Ch('a')}},
    {"UTF-8 four bytes",
     "\xf0\x9f\x98\x80"
     "a",
     {Ch('a')}},
    {"stray continuation byte",
     "\x80"
     "a",
     {Ch('a')}},
    {"broken UTF-8 lead",
     "\xc3"
     "a",
     {Ch('a')}},
    {"unknown tilde key swallowed", "\x1b[99~a", {Ch('a')}},
    {"unknown CSI swallowed", "\x1b[1;2;3Xa", {Ch('a')}},
    {"device reply swallowed", "\x1b[?1;2ca", {Ch('a')}},
    {"bracketed paste mark swallowed", "\x1b[200~a", {Ch('a')}},
    {"unknown SS3 swallowed", "\x1bOzb", {Ch('b')}},
    {"CSI with intermediate swallowed", "\x1b[2 qa", {Ch('a')}},
    {"Alt+x", "\x1bx", {Ext(scan::AltLetter('x'))}},
    {"Alt+Shift+J is Alt+J", "\x1bJ", {Ext(scan::AltLetter('j'))}},
    {"Alt+1",
     "\x1b"
     "1",
     {Ext(scan::AltDigit('1'))}},
    {"Alt+0",
     "\x1b"
     "0",
     {Ext(scan::AltDigit('0'))}},
    {"Alt+comma has no DOS code", "\x1b,a", {Ch('a')}},
    {"ESC before Enter stands alone", "\x1b\r", {kEsc, kEnter}},
    {"X10 mouse report swallowed", "\x1b[M !!a", {Ch('a')}},
    {"X10 mouse report with any bytes", "\x1b[M\x23\x7f\x80z", {Ch('z')}},
    {"SGR mouse report swallowed", "\x1b[<0;12;5Mb", {Ch('b')}},
    {"urxvt mouse report swallowed", "\x1b[32;12;5Mc", {Ch('c')}},
    {"several keys in one read", "\x1b[A\x1b[Bq\x7f", {kUp, kDown, Ch('q'), kBackspace}},
};

// Starts from an empty list, so the result holds just what this one feed completed. Bytes of an
// unfinished sequence stay in the decoder, and a later Feed or Expire on the same decoder adds
// their keys to whatever list it is given.
Keys FeedAll(KeyDecoder& d, const std::string& bytes, KeyDecoder::Time at) {
  Keys keys;
  d.Feed(bytes, at, keys);
  return keys;
}

TEST(KeyDecoderTest, DecodesEveryFamilyAtOnce) {
  for (const Case& c : kComplete) {
    KeyDecoder d;
    EXPECT_EQ(Show(FeedAll(d, c.bytes, kT0)), Show(c.keys)) << c.what;
    // Comparing keys is not enough for cases that expect none, such as Alt+Up: a sequence
    // swallowed whole and one still waiting for more bytes both give an empty list. Only the
    // absent deadline tells them apart.
    EXPECT_FALSE(d.Deadline().has_value()) << c.what << ": something left waiting";
  }
}

TEST(KeyDecoderTest, DecodesInputSplitAnywhere) {
  // Bytes of one key may arrive in separate reads; each split point must give the same keys.
  for (const Case& c : kComplete) {
    // Both parts are non-empty, so one-byte cases are skipped here. ESC [ A is tried as ESC then [
    // A, and as ESC [ then A; the multi-byte UTF-8 characters are cut in the middle in the same
    // way.
    for (size_t split = 1; split < c.bytes.size(); ++split) {
      KeyDecoder d;
      Keys keys = FeedAll(d, c.bytes.substr(0, split), kT0);
      // Five milliseconds is well inside the default delay of 25, so this call must release
      // nothing. If it gave up early, the ESC of a split arrow would come out as a key of its own.
      d.Expire(kT0 + milliseconds(5), keys);
      Keys rest = FeedAll(d, c.bytes.substr(split), kT0 + milliseconds(5));
      // The keys of both parts count together, because input with several keys may already have
      // given some of them before the cut.
      keys.insert(keys.end(), rest.begin(), rest.end());
      EXPECT_EQ(Show(keys), Show(c.keys)) << c.what << " split after " << split;
    }
  }
}

TEST(KeyDecoderTest, LoneEscapeComesAfterTheDelay) {
  KeyDecoder d;
  Keys keys = FeedAll(d, "\x1b", kT0);
  EXPECT_TRUE(keys.empty());
  ASSERT_TRUE(d.Deadline().has_value());
  // The deadline is an absolute time, that of the last byte plus the delay, not a remaining span.
  EXPECT_EQ(*d.Deadline(), kT0 + KeyDecoder::kDefaultEscDelay);
  // The limit is inclusive: at 24 ms the ESC still waits, at exactly 25 ms it is given out, and
  // the deadline goes away with it.
  d.Expire(kT0 + milliseconds(24), keys);
  EXPECT_TRUE(keys.empty());
  d.Expire(kT0 + milliseconds(25), keys);
  EXPECT_EQ(Show(keys), Show({kEsc}));
  EXPECT_FALSE(d.Deadline().has_value());
}

// The second ESC settles the first, which therefore comes without any delay. The second might
// itself begin a sequence, so it has to wait like a lone one.
TEST(KeyDecoderTest, EscapeEscapeGivesOneAtOnceAndOneAfterTheDelay) {
  KeyDecoder d;
  Keys keys = FeedAll(d, "\x1b\x1b", kT0);
  EXPECT_EQ(Show(keys), Show({kEsc}));
  d.Expire(kT0 + milliseconds(30), keys);
  EXPECT_EQ(Show(keys), Show({kEsc, kEsc}));
}

TEST(KeyDecoderTest, EscapeBeforeAnArrowIsReadAsAltArrow) {
  // ESC ESC [ A: the first ESC alone, then the arrow (whose Alt the BIOS would not know).
  KeyDecoder d;
  EXPECT_EQ(Show(FeedAll(d, "\x1b\x1b[A", kT0)), Show({kEsc, kUp}));
}

TEST(KeyDecoderTest, UnfinishedSequenceBecomesItsBytesAfterTheDelay) {
  KeyDecoder d;
  Keys keys = FeedAll(d, "\x1b[1", kT0);
  EXPECT_TRUE(keys.empty());
  d.Expire(kT0 + milliseconds(40), keys);
  // Once a parameter byte has followed the introducer, the bytes come out one by one as typed
  // characters. With ESC [ alone the pair is taken as an Alt key instead, as the next test shows.
  EXPECT_EQ(Show(keys), Show({kEsc, Ch('['), Ch('1')}));
}

TEST(KeyDecoderTest, AltWithAnIntroducerByteIsAltAfterTheDelay) {
  // ESC O and ESC [ could start sequences; when nothing follows they were Alt+O and Alt+[.
  const Case cases[] = {
      {"Alt+Shift+O", "\x1bO", {Ext(scan::AltLetter('o'))}},
      {"Alt+[ has no DOS code", "\x1b[", {}},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    Keys keys = FeedAll(d, c.bytes, kT0);
    // Nothing may come yet, since one more byte could still make an arrow or a function key out of
    // either input. That wait is why these two cases cannot stand in kComplete, which demands keys
    // at once.
    EXPECT_TRUE(keys.empty()) << c.what;
    d.Expire(kT0 + milliseconds(30), keys);
    EXPECT_EQ(Show(keys), Show(c.keys)) << c.what;
    EXPECT_FALSE(d.Deadline().has_value()) << c.what;
  }
}

// Expiry leaves no memory of the ESC. The [ A that arrives 10 ms later is two plain characters and
// not the Up arrow, even though the three bytes together would have been one.
TEST(KeyDecoderTest, BytesAfterTheDelayStartAfresh) {
  KeyDecoder d;
  Keys keys = FeedAll(d, "\x1b", kT0);
  d.Expire(kT0 + milliseconds(30), keys);
  Keys more = FeedAll(d, "[A", kT0 + milliseconds(40));
  EXPECT_EQ(Show(keys), Show({kEsc}));
  EXPECT_EQ(Show(more), Show({Ch('['), Ch('A')}));
}

// The ESC at 0 ms alone would expire at 25 ms, but the [ at 20 ms moves the deadline to 45 ms. So
// the check at 30 ms releases nothing, and the D at 40 ms still completes the Left arrow.
TEST(KeyDecoderTest, DelayCountsFromTheLastByte) {
  KeyDecoder d(/*terminfo_keys=*/{}, milliseconds(25));
  Keys keys = FeedAll(d, "\x1b", kT0);
  d.Feed("[", kT0 + milliseconds(20), keys);
  d.Expire(kT0 + milliseconds(30), keys);
  EXPECT_TRUE(keys.empty());
  d.Feed("D", kT0 + milliseconds(40), keys);
  EXPECT_EQ(Show(keys), Show({kLeft}));
}

// These are the first two of the three bytes of the light shade character. Unlike an unfinished
// escape sequence, a partial character is not turned into keys byte by byte; it vanishes, and the
// deadline with it.
TEST(KeyDecoderTest, UnfinishedUtf8IsDroppedAfterTheDelay) {
  KeyDecoder d;
  Keys keys = FeedAll(d, "\xe2\x96", kT0);
  d.Expire(kT0 + milliseconds(30), keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(d.Deadline().has_value());
}

TEST(KeyDecoderTest, EscDelayComesFromTheEnvironmentValue) {
  // An unset variable, trailing letters and a negative number all fall back to the default of 25
  // ms. Zero is a valid setting and must not be mistaken for a missing one.
  EXPECT_EQ(KeyDecoder::EscDelayFrom(nullptr), milliseconds(25));
  EXPECT_EQ(KeyDecoder::EscDelayFrom("100"), milliseconds(100));
  EXPECT_EQ(KeyDecoder::EscDelayFrom("0"), milliseconds(0));
  EXPECT_EQ(KeyDecoder::EscDelayFrom("10ms"), milliseconds(25));
  EXPECT_EQ(KeyDecoder::EscDelayFrom("-5"), milliseconds(25));

  // With the default delay the ESC would have come long before 99 ms, so this shows that the
  // constructor's value is the one in force.
  KeyDecoder d({}, milliseconds(100));
  Keys keys = FeedAll(d, "\x1b", kT0);
  d.Expire(kT0 + milliseconds(99), keys);
  EXPECT_TRUE(keys.empty());
  d.Expire(kT0 + milliseconds(100), keys);
  EXPECT_EQ(Show(keys), Show({kEsc}));
}

TEST(KeyDecoderTest, TerminfoStringsAddKeysButNeverOverrideBuiltIns) {
  const std::vector<KeyString> terminfo = {
      {"\x1b[1;5D", kHome},  // wrong entry: the built-in meaning stays
      {"\x1b[50~", kF10},    // a sequence only this terminal sends
      {"\x1b\x01q", kIns},   // not CSI or SS3 shaped
      {"\x7f", Ch('x')},     // single bytes are not taken from terminfo
  };
  // One decoder serves all the feeds below, which works only because each complete sequence leaves
  // nothing waiting that could run into the next.
  KeyDecoder d(terminfo);
  EXPECT_EQ(Show(FeedAll(d, "\x1b[1;5D", kT0)), Show({kCtrlLeft}));
  EXPECT_EQ(Show(FeedAll(d, "\x1b[50~", kT0)), Show({kF10}));
  EXPECT_EQ(Show(FeedAll(d, "\x1b\x01q", kT0)), Show({kIns}));
  EXPECT_EQ(Show(FeedAll(d, "\x7f", kT0)), Show({kBackspace}));
  // A prefix of the odd string waits for the rest.
  Keys keys = FeedAll(d, "\x1b\x01", kT0);
  EXPECT_TRUE(keys.empty());
  // The q comes 3 ms later, inside the delay, so the held prefix is completed to Ins instead of
  // being released as separate keys.
  d.Feed("q", kT0 + milliseconds(3), keys);
  EXPECT_EQ(Show(keys), Show({kIns}));
}

TEST(KeyDecoderTest, ReadsLatin1WhenTheLocaleIsNotUtf8) {
  KeyDecoder d({}, KeyDecoder::kDefaultEscDelay, /*utf8=*/false);
  // In Latin-1 each byte is a whole character: E9 is e acute and becomes 0x82, FC is u umlaut and
  // becomes 0x81. A4, the currency sign, has no CP437 glyph and is dropped. Read as UTF-8, E9
  // would instead be a lead byte waiting for more.
  EXPECT_EQ(Show(FeedAll(d, "\xe9\xfc\xa4", kT0)), Show({Ch(0x82), Ch(0x81)}));
}

}  // namespace
}  // namespace tarnvex::host
