// Tests of the title, rank and score texts of the banner and the bulletins.
#include "skeldrin/bulletin.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnvex::skeldrin {
namespace {

std::string Blanks(size_t n) { return std::string(n, ' '); }

// CenterTitle works in place: it strips the blanks at both ends, then pads to 80 columns. The
// 45-character title leaves 35 blanks, split 17 left and 18 right; a title of 79 after trimming
// has one spare blank, which goes right.
TEST(CenterTitleTest, CentresTheTrimmedTitleWithTheOddBlankOnTheRight) {
  struct Case {
    std::string title;
    std::string line;
  };
  const Case cases[] = {
      {"  T A R N - V E X   B u l l e t i n   M a k e r  ",
       Blanks(17) + "T A R N - V E X   B u l l e t i n   M a k e r" + Blanks(18)},
      {"S O R T I N G   P L A Y E R S", Blanks(25) + "S O R T I N G   P L A Y E R S" + Blanks(26)},
      {"T A R N V E X   T O P   1 0", Blanks(26) + "T A R N V E X   T O P   1 0" + Blanks(27)},
      {"ab", Blanks(39) + "ab" + Blanks(39)},
      {"", Blanks(80)},
      {std::string(80, 'x'), std::string(80, 'x')},
      {" " + std::string(79, 'x'), std::string(79, 'x') + " "},
  };
  for (const Case& c : cases) {
    std::string title = c.title;
    CenterTitle(title);
    EXPECT_EQ(title, c.line) << "'" << c.title << "'";
  }
}

TEST(CreditLineTest, IsEightyWideWithTheTeamLeftAndTheYearRight) {
  const std::string line = CreditLine();
  EXPECT_EQ(line.size(), 80u);
  // With position 0, rfind can match only at the start, so this is a prefix test.
  EXPECT_EQ(line.rfind("TARN-VEX Utilities Team", 0), 0u);
  EXPECT_EQ(line.substr(76), "2026");
}

// The names are all 30 characters long, so only case, position and the last character differ: a
// leading blank or a final dot is enough to keep an entry listed.
TEST(IsListedTest, LeavesOutOnlyDeletedWithTwentyThreeBlanksAndEmptyNames) {
  const struct {
    std::string name;
    bool listed;
  } cases[] = {
      {"DELETED" + Blanks(23), false}, {Blanks(30), false},
      {"deleted" + Blanks(23), true},  {"Deleted" + Blanks(23), true},
      {" DELETED" + Blanks(22), true}, {"DELETED" + Blanks(22) + ".", true},
      {"Amy" + Blanks(27), true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsListed(c.name), c.listed) << "'" << c.name << "'";
}

// One blank replaces one control byte and the rest of an escape sequence stays as text, so ESC [ 2
// J shows as " [2J". Byte 7Fh counts as a control byte too.
TEST(BulletinNameTest, ControlBytesBecomeBlanksAndTheWidthStays) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"Amy" + Blanks(27), "Amy" + Blanks(27)},
      {"\x1b[2J\x1b]0;x\x07" + Blanks(20), " [2J ]0;x " + Blanks(20)},
      {std::string("\0\t\r\n\x1f\x7f", 6) + std::string(24, 'z'), Blanks(6) + std::string(24, 'z')},
      // Bytes from 128 up are the PC's own letters and lines, kept as stored.
      {"\x80\x9b\xb1\xff" + Blanks(26), "\x80\x9b\xb1\xff" + Blanks(26)},
  };
  for (const auto& c : cases) {
    const std::string shown = BulletinName(c.name);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(shown.size(), 30u);
  }
}

TEST(RankTextTest, IsTwoCharacters) {
  EXPECT_EQ(RankText(1), " 1");
  EXPECT_EQ(RankText(9), " 9");
  EXPECT_EQ(RankText(10), "10");
}

TEST(ScoreTextTest, RightAlignsInTenColumnsKeepingTheLastTen) {
  EXPECT_EQ(ScoreText(150.0f), "       150");
  EXPECT_EQ(ScoreText(0.0f), "         0");
  EXPECT_EQ(ScoreText(-20.0f), "       -20");
  // Singles of this size lie 8 apart, so the rounding happens in the literal, before ScoreText
  // runs; the sign and nine digits then just fill the ten columns.
  EXPECT_EQ(ScoreText(-123456789.0f), "-123456792");   // the single nearest -123456789
  EXPECT_EQ(ScoreText(1234567936.0f), "1234567936");   // " 1234567936" loses its blank
  EXPECT_EQ(ScoreText(-1000000000.0f), "1000000000");  // and "-1000000000" its sign
}

}  // namespace
}  // namespace tarnvex::skeldrin
