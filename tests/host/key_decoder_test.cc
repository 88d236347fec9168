// Key decoder: every sequence family from byte strings, split delivery, ESC timing.
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

using std::chrono::milliseconds;
using Keys = std::vector<pc::Key>;

constexpr pc::Key Ext(uint8_t scan) { return pc::Key::Extended(scan); }
constexpr pc::Key Ch(uint8_t c) { return pc::Key::Char(c); }

const KeyDecoder::Time kT0{std::chrono::seconds(100)};

std::string Show(const Keys& keys) {
  std::string out;
  for (const pc::Key& k : keys) {
    out += k.extended() ? "0," + std::to_string(k.scan) : std::to_string(k.ascii);
    out += ' ';
  }
  return out;
}

struct Case {
  const char* what;
  std::string bytes;
  Keys keys;
};

// Complete input: the keys come at once, without waiting for the ESC delay.
const Case kComplete[] = {
    {"xterm Up", "\x1b[A", {Ext(72)}},
    {"xterm Down", "\x1b[B", {Ext(80)}},
    {"xterm Right", "\x1b[C", {Ext(77)}},
    {"xterm Left", "\x1b[D", {Ext(75)}},
    {"xterm Home", "\x1b[H", {Ext(71)}},
    {"xterm End", "\x1b[F", {Ext(79)}},
    {"PgUp", "\x1b[5~", {Ext(73)}},
    {"PgDn", "\x1b[6~", {Ext(81)}},
    {"Ins", "\x1b[2~", {Ext(82)}},
    {"Del", "\x1b[3~", {Ext(83)}},
    {"xterm Ctrl+Left", "\x1b[1;5D", {Ext(115)}},
    {"xterm Ctrl+Right", "\x1b[1;5C", {Ext(116)}},
    {"xterm Ctrl+Shift+Left", "\x1b[1;6D", {Ext(115)}},
    {"old xterm Ctrl+Left", "\x1b[5D", {Ext(115)}},
    {"old xterm SS3 Ctrl+Right", "\x1bO5C", {Ext(116)}},
    {"xterm Shift+Up is Up", "\x1b[1;2A", {Ext(72)}},
    {"Alt+Up has no DOS code", "\x1b[1;3A", {}},
    {"Ctrl+Home", "\x1b[1;5H", {Ext(119)}},
    {"Ctrl+End", "\x1b[1;5F", {Ext(117)}},
    {"Ctrl+PgUp", "\x1b[5;5~", {Ext(132)}},
    {"Ctrl+PgDn", "\x1b[6;5~", {Ext(118)}},
    {"xterm F1", "\x1bOP", {Ext(59)}},
    {"xterm F2", "\x1bOQ", {Ext(60)}},
    {"xterm F3", "\x1bOR", {Ext(61)}},
    {"xterm F4", "\x1bOS", {Ext(62)}},
    {"F5", "\x1b[15~", {Ext(63)}},
    {"F6", "\x1b[17~", {Ext(64)}},
    {"F7", "\x1b[18~", {Ext(65)}},
    {"F8", "\x1b[19~", {Ext(66)}},
    {"F9", "\x1b[20~", {Ext(67)}},
    {"F10", "\x1b[21~", {Ext(68)}},
    {"F11 has no DOS code", "\x1b[23~", {}},
    {"xterm Shift+F1", "\x1b[1;2P", {Ext(84)}},
    {"xterm Ctrl+F5", "\x1b[15;5~", {Ext(98)}},
    {"xterm Alt+F10", "\x1b[21;3~", {Ext(113)}},
    {"Shift+Tab", "\x1b[Z", {Ext(15)}},
    {"application Up", "\x1bOA", {Ext(72)}},
    {"application Down", "\x1bOB", {Ext(80)}},
    {"application Right", "\x1bOC", {Ext(77)}},
    {"application Left (PuTTY Ctrl+Left)", "\x1bOD", {Ext(75)}},
    {"application Home", "\x1bOH", {Ext(71)}},
    {"application End", "\x1bOF", {Ext(79)}},
    {"keypad Enter", "\x1bOM", {Ch(13)}},
    {"keypad 7 in application mode", "\x1bOw", {Ch('7')}},
    {"VT220 Home", "\x1b[1~", {Ext(71)}},
    {"VT220 End", "\x1b[4~", {Ext(79)}},
    {"VT220 F1", "\x1b[11~", {Ext(59)}},
    {"VT220 F2", "\x1b[12~", {Ext(60)}},
    {"VT220 F3", "\x1b[13~", {Ext(61)}},
    {"VT220 F4", "\x1b[14~", {Ext(62)}},
    {"rxvt Home", "\x1b[7~", {Ext(71)}},
    {"rxvt End", "\x1b[8~", {Ext(79)}},
    {"rxvt Ctrl+Left", "\x1bOd", {Ext(115)}},
    {"rxvt Ctrl+Right", "\x1bOc", {Ext(116)}},
    {"rxvt Shift+Left", "\x1b[d", {Ext(75)}},
    {"rxvt Shift+Ins", "\x1b[2$", {Ext(82)}},
    {"rxvt Ctrl+PgUp", "\x1b[5^", {Ext(132)}},
    {"rxvt Ctrl+Shift+Home", "\x1b[7@", {Ext(119)}},
    {"Linux F1", "\x1b[[A", {Ext(59)}},
    {"Linux F2", "\x1b[[B", {Ext(60)}},
    {"Linux F3", "\x1b[[C", {Ext(61)}},
    {"Linux F4", "\x1b[[D", {Ext(62)}},
    {"Linux F5", "\x1b[[E", {Ext(63)}},
    {"Backspace as DEL", "\x7f", {Ch(8)}},
    {"Backspace as BS", "\x08", {Ch(8)}},
    {"Enter as CR", "\r", {Ch(13)}},
    {"Enter as LF", "\n", {Ch(13)}},
    {"Tab", "\t", {Ch(9)}},
    {"Ctrl+D", "\x04", {Ch(4)}},
    {"Ctrl+T", "\x14", {Ch(20)}},
    {"Ctrl+@", std::string(1, '\0'), {Ext(3)}},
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
    {"Alt+x is ESC then x", "\x1bx", {Ch(27), Ch('x')}},
    {"several keys in one read", "\x1b[A\x1b[Bq\x7f", {Ext(72), Ext(80), Ch('q'), Ch(8)}},
};

Keys FeedAll(KeyDecoder& d, const std::string& bytes, KeyDecoder::Time at) {
  Keys keys;
  d.Feed(bytes, at, keys);
  return keys;
}

TEST(KeyDecoderTest, DecodesEveryFamilyAtOnce) {
  for (const Case& c : kComplete) {
    KeyDecoder d;
    EXPECT_EQ(Show(FeedAll(d, c.bytes, kT0)), Show(c.keys)) << c.what;
    EXPECT_FALSE(d.Deadline().has_value()) << c.what << ": something left waiting";
  }
}

TEST(KeyDecoderTest, DecodesInputSplitAnywhere) {
  // Bytes of one key may arrive in separate reads; each split point must give the same keys.
  for (const Case& c : kComplete) {
    for (size_t split = 1; split < c.bytes.size(); ++split) {
      KeyDecoder d;
      Keys keys = FeedAll(d, c.bytes.substr(0, split), kT0);
      d.Expire(kT0 + milliseconds(5), keys);
      Keys rest = FeedAll(d, c.bytes.substr(split), kT0 + milliseconds(5));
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
  EXPECT_EQ(*d.Deadline(), kT0 + KeyDecoder::kDefaultEscDelay);
  d.Expire(kT0 + milliseconds(24), keys);
  EXPECT_TRUE(keys.empty());
  d.Expire(kT0 + milliseconds(25), keys);
  EXPECT_EQ(Show(keys), Show({Ch(27)}));
  EXPECT_FALSE(d.Deadline().has_value());
}

TEST(KeyDecoderTest, EscapeEscapeGivesOneAtOnceAndOneAfterTheDelay) {
  KeyDecoder d;
  Keys keys = FeedAll(d, "\x1b\x1b", kT0);
  EXPECT_EQ(Show(keys), Show({Ch(27)}));
  d.Expire(kT0 + milliseconds(30), keys);
  EXPECT_EQ(Show(keys), Show({Ch(27), Ch(27)}));
}

TEST(KeyDecoderTest, EscapeBeforeAnArrowIsReadAsAltArrow) {
  // ESC ESC [ A: the first ESC alone, then the arrow (whose Alt the BIOS would not know).
  KeyDecoder d;
  EXPECT_EQ(Show(FeedAll(d, "\x1b\x1b[A", kT0)), Show({Ch(27), Ext(72)}));
}

TEST(KeyDecoderTest, UnfinishedSequenceBecomesItsBytesAfterTheDelay) {
  KeyDecoder d;
  Keys keys = FeedAll(d, "\x1b[1", kT0);
  EXPECT_TRUE(keys.empty());
  d.Expire(kT0 + milliseconds(40), keys);
  EXPECT_EQ(Show(keys), Show({Ch(27), Ch('['), Ch('1')}));
}

TEST(KeyDecoderTest, BytesAfterTheDelayStartAfresh) {
  KeyDecoder d;
  Keys keys = FeedAll(d, "\x1b", kT0);
  d.Expire(kT0 + milliseconds(30), keys);
  Keys more = FeedAll(d, "[A", kT0 + milliseconds(40));
  EXPECT_EQ(Show(keys), Show({Ch(27)}));
  EXPECT_EQ(Show(more), Show({Ch('['), Ch('A')}));
}

TEST(KeyDecoderTest, DelayCountsFromTheLastByte) {
  KeyDecoder d(/*terminfo_keys=*/{}, milliseconds(25));
  Keys keys = FeedAll(d, "\x1b", kT0);
  d.Feed("[", kT0 + milliseconds(20), keys);
  d.Expire(kT0 + milliseconds(30), keys);
  EXPECT_TRUE(keys.empty());
  d.Feed("D", kT0 + milliseconds(40), keys);
  EXPECT_EQ(Show(keys), Show({Ext(75)}));
}

TEST(KeyDecoderTest, UnfinishedUtf8IsDroppedAfterTheDelay) {
  KeyDecoder d;
  Keys keys = FeedAll(d, "\xe2\x96", kT0);
  d.Expire(kT0 + milliseconds(30), keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(d.Deadline().has_value());
}

TEST(KeyDecoderTest, EscDelayComesFromTheEnvironmentValue) {
  EXPECT_EQ(KeyDecoder::EscDelayFrom(nullptr), milliseconds(25));
  EXPECT_EQ(KeyDecoder::EscDelayFrom("100"), milliseconds(100));
  EXPECT_EQ(KeyDecoder::EscDelayFrom("0"), milliseconds(0));
  EXPECT_EQ(KeyDecoder::EscDelayFrom("10ms"), milliseconds(25));
  EXPECT_EQ(KeyDecoder::EscDelayFrom("-5"), milliseconds(25));

  KeyDecoder d({}, milliseconds(100));
  Keys keys = FeedAll(d, "\x1b", kT0);
  d.Expire(kT0 + milliseconds(99), keys);
  EXPECT_TRUE(keys.empty());
  d.Expire(kT0 + milliseconds(100), keys);
  EXPECT_EQ(Show(keys), Show({Ch(27)}));
}

TEST(KeyDecoderTest, TerminfoStringsAddKeysButNeverOverrideBuiltIns) {
  const std::vector<KeyString> terminfo = {
      {"\x1b[1;5D", Ext(pc::scan::kHome)},   // wrong entry: the built-in meaning stays
      {"\x1b[50~", Ext(pc::scan::kF1 + 9)},  // a sequence only this terminal sends
      {"\x1b\x01q", Ext(pc::scan::kIns)},    // not CSI or SS3 shaped
      {"\x7f", Ch('x')},                     // single bytes are not taken from terminfo
  };
  KeyDecoder d(terminfo);
  EXPECT_EQ(Show(FeedAll(d, "\x1b[1;5D", kT0)), Show({Ext(115)}));
  EXPECT_EQ(Show(FeedAll(d, "\x1b[50~", kT0)), Show({Ext(68)}));
  EXPECT_EQ(Show(FeedAll(d, "\x1b\x01q", kT0)), Show({Ext(82)}));
  EXPECT_EQ(Show(FeedAll(d, "\x7f", kT0)), Show({Ch(8)}));
  // A prefix of the odd string waits for the rest.
  Keys keys = FeedAll(d, "\x1b\x01", kT0);
  EXPECT_TRUE(keys.empty());
  d.Feed("q", kT0 + milliseconds(3), keys);
  EXPECT_EQ(Show(keys), Show({Ext(82)}));
}

TEST(KeyDecoderTest, ReadsLatin1WhenTheLocaleIsNotUtf8) {
  KeyDecoder d({}, KeyDecoder::kDefaultEscDelay, /*utf8=*/false);
  EXPECT_EQ(Show(FeedAll(d, "\xe9\xfc\xa4", kT0)), Show({Ch(0x82), Ch(0x81)}));
}

}  // namespace
}  // namespace host
