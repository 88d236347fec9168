// The text pager (geometry, thumb, keys, automatic modes) and the region scroll under it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <tarnvex/scrnutil/pager.h>
#include <tarnvex/scrnutil/window.h>

#include "tests/scrnutil/toolkit_fixture.h"
#include "tests/support/keys.h"
#include "tests/support/screen_picture.h"

using namespace tarnvex;

namespace {

using scrnutil_test::Codes;
using testing_support::CellAttr;
using testing_support::CellChar;
using testing_support::kDown;
using testing_support::kEnd;
using testing_support::kEnter;
using testing_support::kEsc;
using testing_support::kF1;
using testing_support::kHome;
using testing_support::kPgDn;
using testing_support::kPgUp;
using testing_support::kRight;
using testing_support::kTab;
using testing_support::kUp;
using testing_support::RowBytes;

constexpr int kBullet = 8, kDownArrow = 25, kUpDownArrow = 18, kUpArrow = 24;

// The information page's window: top 12, left 5, white text and light green frame on blue,
// double frame, width 66: text in rows 13.., columns 6 to 71, divider 72, scroll bar 73.
class TextPagerTest : public scrnutil_test::ToolkitTest {
 protected:
  // kBar has to follow the window: kLeft + kWidth + 2, here 5 + 66 + 2 = 73. Inside the fixture
  // kLeft is this column and hides the key of the same name, so the tests write
  // testing_support::kLeft for the key.
  static constexpr int kTop = 12, kLeft = 5, kWidth = 66, kBar = 73;

  // The pager counts lines from 1, so element 0 holds a word that must not appear on screen.
  static std::vector<std::string> Lines(int count) {
    std::vector<std::string> lines = {"unused"};
    for (int i = 1; i <= count; ++i) lines.push_back("Line " + std::to_string(i));
    return lines;
  }
  void Script(const std::vector<pc::Key>& keys) {
    for (const pc::Key& key : keys) headless.Press(key);
  }
  // visible goes in as the wanted number of rows and comes back lowered to count when the text is
  // shorter. The text stays in lines_ because ExpectPage and ExpectedSteps compare against it
  // afterwards. Mode 0 runs on keys, modes 1 and 2 by themselves.
  void Pager(int count, int16_t& visible, int mode = 0, int style = 1) {
    lines_ = Lines(count);
    scrnutil::TextPager(kTop, kLeft, 15, 10, 1, style, count, visible, kWidth, lines_,
                        " Information ", mode);
  }
  static std::string Padded(const std::string& text) {
    std::string row = text.substr(0, kWidth);
    row.resize(kWidth, ' ');
    return row;
  }
  void ExpectPage(int first, int visible) {
    for (int i = 1; i <= visible; ++i) {
      EXPECT_EQ(RowBytes(machine.memory, kTop + i, kLeft + 1, kLeft + kWidth),
                Padded(lines_[static_cast<size_t>(first + i - 1)]))
          << "row " << i;
      EXPECT_EQ(CellAttr(machine.memory, kTop + i, kLeft + 1), 0x1F);
    }
  }
  // Exactly one thumb in the scroll bar.
  void ExpectThumb(int row, int glyph, int visible) {
    for (int i = 1; i <= visible; ++i) {
      EXPECT_EQ(CellChar(machine.memory, kTop + i, kBar), i == row ? glyph : ' ') << "row " << i;
    }
    EXPECT_EQ(CellAttr(machine.memory, kTop + row, kBar), 0x1F);
  }

  std::vector<std::string> lines_;
};

TEST_F(TextPagerTest, DrawsInformationPageWindow) {
  Script({kEsc});
  int16_t visible = 8;
  Pager(29, visible);
  EXPECT_EQ(visible, 8);
  EXPECT_EQ(RowBytes(machine.memory, 12, 5, 20), Codes({201, 205, 205}) + " Information ");
  EXPECT_EQ(CellChar(machine.memory, 12, 74), 187);
  EXPECT_EQ(CellChar(machine.memory, 21, 5), 200);
  EXPECT_EQ(CellChar(machine.memory, 21, 74), 188);
  EXPECT_EQ(CellChar(machine.memory, 22, 5), ' ');
  std::string divider;
  for (int row = 12; row <= 21; ++row)
    divider += static_cast<char>(CellChar(machine.memory, row, 72));
  EXPECT_EQ(divider, Codes({203, 186, 186, 186, 186, 186, 186, 186, 186, 202}));
  EXPECT_EQ(CellAttr(machine.memory, 15, 72), 0x1A);
  EXPECT_EQ(CellAttr(machine.memory, 15, 74), 0x1A);
  ExpectPage(1, 8);
  ExpectThumb(1, kDownArrow, 8);
  EXPECT_EQ(Beeps(), 0u);
}

// The last possible top line is 29 - 8 + 1 = 22. Page keys move by 8 and stop at the ends: PgDn
// goes from 1 to 9, 17 and then 22 instead of 25, and the shortened move beeps. PgUp from 5
// likewise stops at 1 with a beep.
TEST_F(TextPagerTest, KeysMoveViewAndThumb) {
  struct Case {
    const char* what;
    std::vector<pc::Key> keys;
    int first, thumb_row, glyph;
    size_t beeps;
    // The key that ends the pager, Esc unless a case names another. The last case uses this to
    // show that code 27 leaves as an extended key too.
    pc::Key end = kEsc;
  } cases[] = {
      {"Down", {kDown}, 2, 1, kUpDownArrow, 0},
      {"Down three times", {kDown, kDown, kDown}, 4, 2, kUpDownArrow, 0},
      {"Down, Down, Up", {kDown, kDown, kUp}, 2, 1, kUpDownArrow, 0},
      {"Down, Up", {kDown, kUp}, 1, 1, kDownArrow, 0},
      {"End", {kEnd}, 22, 8, kUpArrow, 0},
      {"End, then Up", {kEnd, kUp}, 21, 8, kUpDownArrow, 0},
      {"End, then Down, End, PgDn refused", {kEnd, kDown, kEnd, kPgDn}, 22, 8, kUpArrow, 3},
      {"Up and Home at the top refused", {kUp, kHome}, 1, 1, kDownArrow, 2},
      {"End, Home", {kEnd, kHome}, 1, 1, kDownArrow, 0},
      {"PgDn", {kPgDn}, 9, 3, kUpDownArrow, 0},
      {"End, PgUp", {kEnd, kPgUp}, 14, 5, kUpDownArrow, 0},
      {"PgDn cut short at the end", {kPgDn, kPgDn, kPgDn}, 22, 8, kUpArrow, 1},
      {"PgUp from line 5 cut short", {kDown, kDown, kDown, kDown, kPgUp}, 1, 1, kDownArrow, 1},
      {"PgUp at the top", {kPgUp}, 1, 1, kDownArrow, 1},
      {"other keys refused",
       {pc::Key::Char('a'), kEnter, kTab, testing_support::kLeft, kRight, kF1},
       1,
       1,
       kDownArrow,
       6},
      {"an extended key with scan code 27 leaves",
       {kDown},
       2,
       1,
       kUpDownArrow,
       0,
       pc::Key::Extended(pc::ctl::kEsc)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    headless.ClearTones();
    Script(c.keys);
    Script({c.end});
    int16_t visible = 8;
    Pager(29, visible);
    ExpectPage(c.first, 8);
    ExpectThumb(c.thumb_row, c.glyph, 8);
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_EQ(headless.pending_keys(), 0u);
  }
}

// With line 1 at the top the thumb stays in row 1, where the formula alone would put it in
// row 4 for 10 lines in 8 rows.
TEST_F(TextPagerTest, ThumbOfShortTextStartsInRowOne) {
  struct Case {
    std::vector<pc::Key> keys;
    int first, thumb_row, glyph;
  } cases[] = {
      {{}, 1, 1, kDownArrow},
      {{kDown}, 2, 8, kUpDownArrow},
      {{kDown, kDown}, 3, 8, kUpArrow},
      {{kEnd, kUp, kUp}, 1, 1, kDownArrow},
  };
  for (const auto& c : cases) {
    Script(c.keys);
    Script({kEsc});
    int16_t visible = 8;
    Pager(10, visible);
    ExpectPage(c.first, 8);
    ExpectThumb(c.thumb_row, c.glyph, 8);
  }
}

TEST_F(TextPagerTest, LinesArePaddedAndCutToWidth) {
  lines_ = {"", std::string(60, 'a') + "bcdefghijk", "", "last"};
  Script({kEsc});
  int16_t visible = 3;
  scrnutil::TextPager(kTop, kLeft, 15, 10, 1, 1, 3, visible, kWidth, lines_, "", 0);
  EXPECT_EQ(RowBytes(machine.memory, 13, 6, 72), std::string(60, 'a') + "bcdefg" + Codes({186}));
  EXPECT_EQ(RowBytes(machine.memory, 14, 6, 71), std::string(66, ' '));
  EXPECT_EQ(RowBytes(machine.memory, 15, 6, 71), Padded("last"));
}

TEST_F(TextPagerTest, SingleLineRefusesEveryMove) {
  Script({kDown, kUp, kHome, kEnd, kPgUp, kPgDn, kEsc});
  int16_t visible = 8;
  Pager(1, visible);
  EXPECT_EQ(visible, 1);
  EXPECT_EQ(CellChar(machine.memory, 14, 5), 200);
  ExpectPage(1, 1);
  ExpectThumb(1, kBullet, 1);
  EXPECT_EQ(Beeps(), 6u);
}

// Twelve rows are asked for but ten lines exist, so the bottom line stands in row 23, not 25. With
// the whole text in view the four moves are refused, yet the thumb shows the down arrow.
TEST_F(TextPagerTest, VisibleIsLoweredToCount) {
  Script({kDown, kUp, kHome, kEnd, kEsc});
  int16_t visible = 12;
  Pager(10, visible);
  EXPECT_EQ(visible, 10);
  EXPECT_EQ(CellChar(machine.memory, 23, 5), 200);
  EXPECT_EQ(CellChar(machine.memory, 22, 5), 186);
  ExpectPage(1, 10);
  ExpectThumb(1, kDownArrow, 10);
  EXPECT_EQ(Beeps(), 4u);
}

// Without text rows the bottom line comes right under the top line, in row 13. Column 73, where a
// thumb would stand, holds the frame's 205 there.
TEST_F(TextPagerTest, EmptyTextHasNoThumb) {
  Script({kDown, kEsc});
  int16_t visible = 8;
  Pager(0, visible);
  EXPECT_EQ(visible, 0);
  EXPECT_EQ(RowBytes(machine.memory, 13, 71, 74), Codes({205, 202, 205, 188}));
  EXPECT_EQ(Beeps(), 1u);
}

// Styles 5 to 8 repeat the lines of 1 to 4 and add a shadow in the column left of the frame. Style
// 0 draws no lines but still clears the window, so the divider column reads as blanks.
TEST_F(TextPagerTest, DividerFollowsFrameStyle) {
  struct Case {
    int style;
    std::string divider;  // top end, line, bottom end; column 72
    bool shadow;
  } cases[] = {
      {1, Codes({203, 186, 202}), false},
      {2, Codes({209, 179, 207}), false},
      {3, Codes({210, 186, 208}), false},
      {4, Codes({194, 179, 193}), false},
      {5, Codes({203, 186, 202}), true},
      {6, Codes({209, 179, 207}), true},
      {7, Codes({210, 186, 208}), true},
      {8, Codes({194, 179, 193}), true},
      {0, "   ", false},
  };
  for (const auto& c : cases) {
    // The dots tell a blank shadow cell from an untouched one.
    FillScreen('.', 0x07);
    Script({kEsc});
    int16_t visible = 2;
    Pager(29, visible, 0, c.style);
    const std::string divider = {static_cast<char>(CellChar(machine.memory, 12, 72)),
                                 static_cast<char>(CellChar(machine.memory, 13, 72)),
                                 static_cast<char>(CellChar(machine.memory, 15, 72))};
    EXPECT_EQ(divider, c.divider) << c.style;
    EXPECT_EQ(CellChar(machine.memory, 13, 4), c.shadow ? ' ' : '.') << c.style;
  }
}

// The first text row, followed at every idle point while the pager runs by itself.
class AutomaticPagerTest : public TextPagerTest {
 protected:
  AutomaticPagerTest() {
    headless.on_present = [this](const pc::Memory& memory) {
      const std::string top_row = RowBytes(memory, 13, 6, 12);
      if (shown_.empty() || shown_.back() != top_row) shown_.push_back(top_row);
      if (!headless.tones().empty() && beep_at_ < 0) beep_at_ = headless.now();
    };
  }
  // Valid after Pager has filled lines_. The top line runs from 1 to 22, where the last page of 29
  // lines in 8 rows begins.
  std::vector<std::string> ExpectedSteps() const {
    std::vector<std::string> steps;
    for (size_t first = 1; first <= 22; ++first)
      steps.push_back(Padded(lines_[first]).substr(0, 7));
    return steps;
  }

  // Noon in seconds, far enough from midnight that the clock does not wrap during a run.
  static constexpr double kStart = 43200.0;
  std::vector<std::string> shown_;
  double beep_at_ = -1;
};

TEST_F(AutomaticPagerTest, ModeTwoStepsEverySecondThenBeepsAndPauses) {
  headless.SetTime(kStart);
  headless.PressAt(kStart + 3.5, kEsc);  // thrown away
  int16_t visible = 8;
  Pager(29, visible, 2);
  EXPECT_EQ(shown_, ExpectedSteps());
  ExpectPage(22, 8);
  ExpectThumb(8, kUpArrow, 8);
  EXPECT_EQ(Beeps(), 1u);
  EXPECT_EQ(headless.pending_keys(), 0u);
  // 22 one-second waits, then the beep, then two seconds more.
  EXPECT_NEAR(beep_at_, kStart + 22.0, 0.1);
  // 2 / 18.2 is two PC timer ticks, about 0.11 s, so the run ends about 2.11 s after the beep was
  // first seen.
  EXPECT_NEAR(headless.now() - beep_at_, 2.0 + 2 / 18.2, 0.05);
}

TEST_F(AutomaticPagerTest, ModeOneWaitsForAKeyAtTheEnd) {
  headless.SetTime(kStart);
  headless.PressAt(kStart + 2.5, pc::Key::Char('x'));  // thrown away during the run
  // The beep comes at 22 s, so the pager must still be waiting 18 s later. The x typed during the
  // run must not count as the closing key.
  headless.PressAt(kStart + 40.0, pc::Key::Char('q'));
  int16_t visible = 8;
  Pager(29, visible, 1);
  EXPECT_EQ(shown_, ExpectedSteps());
  EXPECT_EQ(Beeps(), 1u);
  EXPECT_NEAR(beep_at_, kStart + 22.0, 0.1);
  EXPECT_GE(headless.now(), kStart + 40.0);
  EXPECT_LT(headless.now(), kStart + 40.1);
  EXPECT_EQ(headless.pending_keys(), 0u);
}

TEST_F(AutomaticPagerTest, SpacePausesWithCyclingThumbUntilSpaceAgain) {
  std::set<int> pause_colours;
  // The fixture's hook is copied before it is replaced and is called from the new one; without
  // that, shown_ and beep_at_ would not be filled.
  auto follow = headless.on_present;
  headless.on_present = [&](const pc::Memory& memory) {
    follow(memory);
    // After the sixth step line 7 heads the window and the thumb stands in row 3.
    if (headless.now() > kStart + 7.05 && headless.now() < kStart + 8.45) {
      pause_colours.insert(CellAttr(memory, 15, kBar));
    }
  };
  headless.SetTime(kStart);
  headless.PressAt(kStart + 5.5, pc::Key::Char(' '));
  headless.PressAt(kStart + 6.5, pc::Key::Char('z'));  // thrown away by the pause
  headless.PressAt(kStart + 8.5, pc::Key::Char(' '));
  int16_t visible = 8;
  Pager(29, visible, 2);
  EXPECT_EQ(shown_, ExpectedSteps());
  std::set<int> cycle;
  // Background 1 stays while the text colour runs from 1 to 15, so the set is 0x11 to 0x1F.
  for (int colour = 1; colour <= 15; ++colour) cycle.insert(0x10 | colour);
  EXPECT_EQ(pause_colours, cycle);
  // The run is held from the seventh step (at 7 s) until the second space (at 8.5 s).
  EXPECT_NEAR(beep_at_, kStart + 23.5, 0.1);
  EXPECT_EQ(Beeps(), 1u);
  ExpectThumb(8, kUpArrow, 8);
}

class ScrollRegionTest : public scrnutil_test::ToolkitTest {
 protected:
  // Row r is made of letter 'a' + r - 1; the cell above and left of the region (4, 4)
  // holds the fill colours.
  ScrollRegionTest() { Paint(); }
  // One letter per row tells where a moved row came from. The fill colours 0x4E differ from the
  // rows' 0x07, so cells blanked by the scroll can be told from moved ones. Each case paints
  // afresh, as the scroll before it has changed the screen.
  void Paint() {
    for (int row = 1; row <= 25; ++row) {
      scrnutil::FastPrint(std::string(80, static_cast<char>('a' + row - 1)), row, 1, 0x07);
    }
    scrnutil::FastPrint("+", 4, 4, 0x4E);
  }
};

TEST_F(ScrollRegionTest, MovesRegionAndWritesVacatedEdge) {
  struct Case {
    // Direction 1 moves the rows up, -1 down. One line up puts f, the letter of row 6, into row 5
    // and vacates row 10. Zero lines blanks the whole region.
    int direction, lines;
    const char* text;
    const char* rows;  // source row of rows 5 to 10 inside the region, '_' for blank
    int edge_row;
  } cases[] = {
      {1, 1, "new", "fghij_", 10}, {-1, 1, "top", "_efghi", 5}, {1, 2, "", "ghij__", 10},
      {-1, 3, "", "___efg", 5},    {1, 0, "", "______", 10},    {-1, 0, "x", "______", 5},
  };
  for (const auto& c : cases) {
    Paint();
    scrnutil::ScrollRegion(5, 5, 10, 20, c.lines, c.direction, c.text);
    for (int row = 1; row <= 25; ++row) {
      const char own = static_cast<char>('a' + row - 1);
      std::string expected(80, own);
      if (row == 4) expected[3] = '+';
      if (row >= 5 && row <= 10) {
        const char source = c.rows[row - 5];
        std::string inside(16, source == '_' ? ' ' : source);
        // The text overwrites the left end of the edge row and the rest stays blank. It takes the
        // fill colours as well, as the check of column 5 below requires.
        if (row == c.edge_row) inside.replace(0, std::string(c.text).size(), c.text);
        expected.replace(4, 16, inside);
        EXPECT_EQ(CellAttr(machine.memory, row, 5), source == '_' ? 0x4E : 0x07)
            << c.direction << "/" << c.lines << " row " << row;
      }
      EXPECT_EQ(RowBytes(machine.memory, row), expected)
          << c.direction << "/" << c.lines << " row " << row;
    }
  }
}

TEST_F(ScrollRegionTest, OtherDirectionsDoNothing) {
  const auto before = Snapshot();
  for (int direction : {0, 2, -2}) scrnutil::ScrollRegion(5, 5, 10, 20, 1, direction, "text");
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
