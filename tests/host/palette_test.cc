// Colour mapping and SGR changes.
#include <tarnvex/host/palette.h>

using namespace tarnvex;

#include <gtest/gtest.h>

namespace tarnvex::host {
namespace {

// PC colours keep blue in bit 0 and red in bit 2, ANSI the other way round; green and the bright
// bit stay put. So 1 becomes 4 and 6 becomes 3, while 5, with both bits set, is unchanged.
TEST(PaletteTest, PcColoursSwapRedAndBlueForAnsi) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(PcToAnsi(pc), expected[pc]) << pc;
}

TEST(PaletteTest, SgrFromUnknownPenSetsEverythingWithExplicitBlack) {
  std::string out;
  AppendSgr(out, nullptr, StyleOf(0x07, pc::Adapter::kColour, ColourDepth::k16), ColourDepth::k16);
  EXPECT_EQ(out, "\x1b[0;37;40m");
  out.clear();
  // In 0x9E the top bit is blink, the 1 below it a blue background (44) and E bright yellow (93).
  AppendSgr(out, nullptr, StyleOf(0x9E, pc::Adapter::kColour, ColourDepth::k16), ColourDepth::k16);
  EXPECT_EQ(out, "\x1b[0;5;93;44m");  // blinking yellow on blue
  out.clear();
  AppendSgr(out, nullptr, StyleOf(0x1E, pc::Adapter::kColour, ColourDepth::k8), ColourDepth::k8);
  EXPECT_EQ(out, "\x1b[0;1;33;44m");
}

TEST(PaletteTest, ExactColoursGoByValue) {
  const Style brown_on_blue = StyleOf(0x16, pc::Adapter::kColour, ColourDepth::k16);
  std::string out;
  AppendSgr(out, nullptr, brown_on_blue, ColourDepth::k16, ExactColours::k256);
  EXPECT_EQ(out, "\x1b[0;38;5;130;48;5;19m");
  out.clear();
  AppendSgr(out, nullptr, brown_on_blue, ColourDepth::k16, ExactColours::kDirect);
  EXPECT_EQ(out, "\x1b[0;38;2;170;85;0;48;2;0;0;170m");
  out.clear();
  const Style white_on_blue = StyleOf(0x1F, pc::Adapter::kColour, ColourDepth::k16);
  // Only the foreground differs between the two styles, so neither a reset nor the background
  // value is sent again.
  AppendSgr(out, &brown_on_blue, white_on_blue, ColourDepth::k16, ExactColours::k256);
  EXPECT_EQ(out, "\x1b[38;5;231m");
  out.clear();
  // Eight colours have no values to give: bright is bold, as ever.
  AppendSgr(out, nullptr, StyleOf(0x1E, pc::Adapter::kColour, ColourDepth::k8), ColourDepth::k8,
            ExactColours::k256);
  EXPECT_EQ(out, "\x1b[0;1;33;44m");
}

TEST(PaletteTest, SgrChangesOnlyWhatDiffers) {
  struct Case {
    uint8_t from, to;
    ColourDepth depth;
    const char* sgr;
  };
  // With a known previous pen no reset is sent, so each attribute needs its own off code: 25 ends
  // blink, 22 ends the bold that stands for bright at eight colours. From 0x0F to 0x03 that gives
  // 22, then 36 for cyan. Without colour, 0x70 can only show as reverse video, and 0x03 looks the
  // same as 0x07.
  const Case cases[] = {
      {0x07, 0x07, ColourDepth::k16, ""},          {0x07, 0x01, ColourDepth::k16, "\x1b[34m"},
      {0x07, 0x17, ColourDepth::k16, "\x1b[44m"},  {0x07, 0x4E, ColourDepth::k16, "\x1b[93;41m"},
      {0x07, 0x87, ColourDepth::k16, "\x1b[5m"},   {0x87, 0x07, ColourDepth::k16, "\x1b[25m"},
      {0x07, 0x0F, ColourDepth::k8, "\x1b[1m"},    {0x0F, 0x03, ColourDepth::k8, "\x1b[22;36m"},
      {0x07, 0x70, ColourDepth::kNone, "\x1b[7m"}, {0x07, 0x03, ColourDepth::kNone, ""},
  };
  for (const Case& c : cases) {
    const Style from = StyleOf(c.from, pc::Adapter::kColour, c.depth);
    std::string out;
    AppendSgr(out, &from, StyleOf(c.to, pc::Adapter::kColour, c.depth), c.depth);
    // The casts make the attributes print as numbers; a uint8_t would go to the stream as a
    // character.
    EXPECT_EQ(out, c.sgr) << int{c.from} << " -> " << int{c.to};
  }
}

}  // namespace
}  // namespace tarnvex::host
