// The list chooser: layout, marks, bar moves, scrolling and paging, the thumb, its edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tarnvex/scrnutil/list_chooser.h>

#include "tests/scrnutil/toolkit_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/keys.h"
#include "tests/support/screen_picture.h"

using namespace tarnvex;

namespace {

using testing_support::CaseName;
using testing_support::CellAttr;
using testing_support::CellChar;
using testing_support::Ch;
using testing_support::Ext;
using testing_support::kDown;
using testing_support::kEnd;
using testing_support::kEnter;
using testing_support::kEsc;
using testing_support::kHome;
using testing_support::kPgDn;
using testing_support::kPgUp;
using testing_support::kTab;
using testing_support::kUp;
using testing_support::RowBytes;
using testing_support::ScreenText;

// Runs the list chooser on scripted keys and checks the item it returns, the mark string, the
// beeps and the window left in screen memory. Script queues keys, Choose fills the list if the
// test has not and makes the call, and ExpectView and ExpectThumb then compare the rows, the bar
// and the scroll bar. Keys must be queued before Choose, which comes back at the Enter that ends
// the script. The mark string goes in as the switch for marking and comes out with one digit for
// each item offered.
constexpr pc::Key kSpace = Ch(pc::ctl::kSpace);
// The glyph tells where the list can still go: down from the first item, up from the last, both
// ways in between, and a bullet when there is just one item.
constexpr int kBullet = 8, kDownArrow = 25, kUpDownArrow = 18, kUpArrow = 24;

// A window at top 3, left 10 with 20 columns for the items: rows from column 11 to 32, the
// divider in column 33, the scroll bar in 34, the frame's right side in 35. Items are light
// cyan on blue, the frame yellow.
class ListChooserTest : public scrnutil_test::ToolkitTest {
 protected:
  static constexpr int kTop = 3, kLeft = 10, kWidth = 20, kScrollBar = 34;

  // Adds to the queue, so a test may call it several times to build one long script.
  void Script(const std::vector<pc::Key>& keys) {
    for (const pc::Key& key : keys) headless.Press(key);
  }
  int16_t Choose(int count, int16_t& visible, std::string& marks) {
    if (items_.empty()) {
      // Items count from 1, so element 0 is a filler that must not appear in the window. A test
      // with its own items sets them beforehand, filler included.
      items_ = {"unused"};
      for (int i = 1; i <= count; ++i) items_.push_back("Item " + std::to_string(i));
    }
    // -5 is no item number, so a choice that was never written would be noticed.
    int16_t choice = -5;
    scrnutil::ListChooser(kTop, kLeft, 11, 14, 1, 1, count, visible, kWidth, items_, " Files ",
                          choice, marks);
    return choice;
  }
  int16_t Choose(int count, int visible_rows, std::string marks = "") {
    auto visible = static_cast<int16_t>(visible_rows);
    marks_ = std::move(marks);
    // Goes to the overload above, not back to this one: visible is an int16_t variable, which fits
    // the reference better than a conversion to int. The marks go into the member so that tests
    // can read them after the call.
    return Choose(count, visible, marks_);
  }
  std::string Row(int window_row) const {
    // Columns 11 to 32: the mark column, 20 for the item and the closing mark.
    return RowBytes(machine.memory, kTop + window_row, kLeft + 1, kLeft + kWidth + 2);
  }
  static std::string RowOf(const std::string& item, bool marked = false) {
    std::string row = (marked ? ">" : " ") + item;
    // One mark and 20 item columns make 21; the closing mark is added after. A longer item would
    // be cut here although the chooser writes it in full, so such rows need their own check.
    row.resize(kWidth + 1, ' ');
    return row + (marked ? "<" : " ");
  }
  // The rows show items first.. and the bar stands in bar_row.
  void ExpectView(int first, int bar_row, int visible) {
    for (int i = 1; i <= visible; ++i) {
      EXPECT_EQ(Row(i), RowOf(items_[static_cast<size_t>(first + i - 1)])) << "row " << i;
      // The bar is 112, that is 0x70, black on light grey. Other rows are 1 * 16 + 11 = 0x1B. The
      // attribute is read in the mark column alone.
      EXPECT_EQ(CellAttr(machine.memory, kTop + i, kLeft + 1), i == bar_row ? 112 : 0x1B)
          << "row " << i;
    }
  }
  void ExpectThumb(int row, int glyph, int visible) {
    for (int i = 1; i <= visible; ++i) {
      // The other rows must be blank, which proves that a moved thumb was wiped from its old
      // place.
      EXPECT_EQ(CellChar(machine.memory, kTop + i, kScrollBar), i == row ? glyph : ' ')
          << "row " << i;
    }
    EXPECT_EQ(CellAttr(machine.memory, kTop + row, kScrollBar), 0x1E);
  }

  // Kept between calls of Choose, so a test that calls it twice gets the same list unless it
  // clears this.
  std::vector<std::string> items_;
  std::string marks_;
};

TEST_F(ListChooserTest, DrawsTheWindow) {
  Script({kEnter});
  EXPECT_EQ(Choose(7, 3), 1);
  EXPECT_EQ(ScreenText(machine.memory, kTop, kLeft, kTop + 4, kLeft + kWidth + 5),
            "╔══ Files ═════════════╦═╗\n"
            "║ Item 1               ║↓║\n"
            "║ Item 2               ║ ║\n"
            "║ Item 3               ║ ║\n"
            "╚══════════════════════╩═╝");
  ExpectView(1, 1, 3);
  ExpectThumb(1, kDownArrow, 3);
  // Marks come back as one 0 for each of the seven items, even though marking was not switched on.
  EXPECT_EQ(marks_, "0000000");
}

TEST_F(ListChooserTest, MarksItemsAndReturnsTheMarkString) {
  Script({kDown, kSpace, kDown, kDown, kDown, kSpace, kEnter});
  // A single y, small or capital, allows marking. One Down leads to item 2 and three more to item
  // 5, so digits 2 and 5 of the result are 1.
  EXPECT_EQ(Choose(7, 7, "y"), 5);
  EXPECT_EQ(marks_, "0100100");
  EXPECT_EQ(Row(2), RowOf("Item 2", true));
  EXPECT_EQ(Row(5), RowOf("Item 5", true));
  EXPECT_EQ(Row(4), RowOf("Item 4"));
  EXPECT_EQ(CellAttr(machine.memory, kTop + 5, kLeft + 1), 112);
  EXPECT_EQ(Beeps(), 0u);
}

// Space toggles: item 1 is marked and cleared again, and its row loses both mark signs.
TEST_F(ListChooserTest, SecondSpaceUnmarks) {
  Script({kSpace, kSpace, kDown, kSpace, kEnter});
  EXPECT_EQ(Choose(3, 3, "Y"), 2);
  EXPECT_EQ(marks_, "010");
  EXPECT_EQ(Row(1), RowOf("Item 1"));
}

// The marks going in decide whether Space is allowed; each refused key costs one beep and changes
// nothing.
struct RefusedCase {
  const char* name;
  std::string marks_in;
  std::vector<pc::Key> keys;
  std::string marks_out;
  int16_t choice;
  size_t beeps;
};

class ListChooserKeyTest : public ListChooserTest,
                           public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ListChooserKeyTest, OnlyTheLastCharacterCounts) {
  Script(GetParam().keys);
  EXPECT_EQ(Choose(4, 4, GetParam().marks_in), GetParam().choice);
  EXPECT_EQ(marks_, GetParam().marks_out);
  EXPECT_EQ(Beeps(), GetParam().beeps);
}

// "YES" does not allow marking, as the whole string has to be one y. Extended keys with code 13 or
// 32 act like Enter and Space, while F1 is refused. Esc does not leave the chooser; it beeps like
// any other key without a use.
INSTANTIATE_TEST_SUITE_P(
    ListChooser, ListChooserKeyTest,
    ::testing::Values(
        RefusedCase{"SpaceRefusedWithoutMarking", "", {kSpace, kEnter}, "0000", 1, 1},
        RefusedCase{"SpaceRefusedWithN", "N", {kSpace, kDown, kSpace, kEnter}, "0000", 2, 2},
        RefusedCase{"MarkingNeedsExactlyY", "YES", {kSpace, kEnter}, "0000", 1, 1},
        RefusedCase{"EscTabAndLettersRefused", "Y", {kEsc, kTab, Ch('a'), kEnter}, "0000", 1, 3},
        RefusedCase{"ExtendedThirteenIsEnter", "", {kDown, Ext(13)}, "0000", 2, 0},
        RefusedCase{"ExtendedThirtyTwoMarks", "Y", {Ext(32), kEnter}, "1000", 1, 0},
        RefusedCase{"OtherExtendedKeysRefused", "", {testing_support::kF1, kEnter}, "0000", 1, 1}),
    CaseName());

TEST_F(ListChooserTest, BarMovesInsideTheWindowThenScrolls) {
  // Four Downs take the bar from row 1 to row 5, and the fifth scrolls the list by one, so item 2
  // is on top and item 6 under the bar.
  Script({kDown, kDown, kDown, kDown, kDown, kEnter});
  EXPECT_EQ(Choose(20, 5), 6);
  ExpectView(2, 5, 5);
  ExpectThumb(2, kUpDownArrow, 5);
}

TEST_F(ListChooserTest, BarMoveRewritesOnlyTheTwoRowsAndTheThumb) {
  Script({kDown, kDown});
  std::vector<std::vector<uint8_t>> screens;
  headless.on_present = [&](const pc::Memory& memory) {
    const auto text = memory.ActiveText();
    // Copies the text memory, since the chooser goes on changing it after the hook returns.
    screens.emplace_back(text.begin(), text.end());
  };
  // Enter is queued last, so the final two screens are those before and after the second Down.
  Script({kEnter});
  EXPECT_EQ(Choose(20, 5), 3);
  // Between the screens at the second and third key poll, only cells of rows 2 and 3 of the
  // window and the scroll-bar column differ.
  ASSERT_GE(screens.size(), 3u);
  const auto& before = screens[screens.size() - 2];
  const auto& after = screens.back();
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    // A screen row is 80 cells of two bytes, 160 in all, and rows and columns count from 1. Byte
    // 866 is 5 * 160 + 66, so row 6 and column 66 / 2 + 1 = 34, the scroll bar.
    const int row = static_cast<int>(i / 160) + 1, column = static_cast<int>(i % 160) / 2 + 1;
    EXPECT_TRUE(row == kTop + 2 || row == kTop + 3 || column == kScrollBar)
        << "row " << row << " column " << column;
  }
}

TEST_F(ListChooserTest, UpPastTheTopScrollsBack) {
  // End shows items 16 to 20 with the bar on 20. Four Ups bring the bar to item 16 in the top row,
  // and the fifth scrolls back to 15.
  Script({kEnd, kUp, kUp, kUp, kUp, kUp, kEnter});
  EXPECT_EQ(Choose(20, 5), 15);
  ExpectView(15, 1, 5);
}

TEST_F(ListChooserTest, PgDnPastTheEndClampsAndBeeps) {
  // To first 14 with the bar in row 3: End, up to item 14, down two.
  Script({kEnd, kUp, kUp, kUp, kUp, kUp, kUp, kDown, kDown});
  // A full page from first 14 would be 19, but the last full window starts at 20 - 5 + 1 = 16. The
  // window stops there with a beep, and the bar keeps row 3, which is now item 18.
  Script({kPgDn, kEnter});
  EXPECT_EQ(Choose(20, 5), 18);
  EXPECT_EQ(Beeps(), 1u);
  ExpectView(16, 3, 5);
}

TEST_F(ListChooserTest, PgUpPastTheStartClampsAndBeeps) {
  // The page down shows items 6 to 10, and Down puts the bar on 7 in row 2. The first PgUp returns
  // to item 2 in the same row; the second has nowhere to go and beeps.
  Script({kPgDn, kDown, kPgUp, kPgUp, kEnter});
  EXPECT_EQ(Choose(20, 5), 2);
  EXPECT_EQ(Beeps(), 1u);
  ExpectView(1, 2, 5);
}

// The choice is a 16-bit word: the last item it can name is 32767, and a longer list is
// offered up to there (a list of 40000 once gave a negative choice).
class ListChooserSizeTest : public ListChooserTest, public ::testing::WithParamInterface<int> {};

TEST_P(ListChooserSizeTest, EndReachesTheLastItemAChoiceHolds) {
  // End goes to 32767, Down is refused there, and Up gives 32766. The window still starts at
  // 32763, so the bar is in row 4.
  Script({kEnd, kDown, kUp, kEnter});
  std::string marks = "Y";
  int16_t visible = 5;
  EXPECT_EQ(Choose(GetParam(), visible, marks), 32766);
  // A list of 40000 gets marks for the items offered, not for all it holds.
  EXPECT_EQ(marks.size(), 32767u);
  EXPECT_EQ(Beeps(), 1u);  // Down from the last item
  ExpectView(32763, 4, 5);
}

INSTANTIATE_TEST_SUITE_P(ListChooser, ListChooserSizeTest, ::testing::Values(32767, 40000),
                         [](const ::testing::TestParamInfo<int>& count) {
                           return "Items" + std::to_string(count.param);
                         });

TEST_F(ListChooserTest, EndWhenAllFitLeavesFirstAlone) {
  // With three items in three rows the last window start is 1, so End moves the bar without
  // scrolling.
  Script({kEnd, kEnter});
  EXPECT_EQ(Choose(3, 3), 3);
  ExpectView(1, 3, 3);
  ExpectThumb(3, kUpArrow, 3);
}

TEST_F(ListChooserTest, HomeReturnsToTheTop) {
  // The first Home goes back to item 1; the second finds nothing to move and beeps.
  Script({kEnd, kHome, kHome, kEnter});
  EXPECT_EQ(Choose(20, 5), 1);
  EXPECT_EQ(Beeps(), 1u);
  ExpectView(1, 1, 5);
}

TEST_F(ListChooserTest, LongItemIsWrittenInFull) {
  // The mark is in column 11 and the 26 letters run from 12 to 37, which leaves the closing mark
  // in 38.
  items_ = {"unused", std::string(26, 'L'), "short"};
  Script({kDown, kEnter});
  EXPECT_EQ(Choose(2, 2), 2);
  // Mark column, 26 characters and the closing mark: over the divider (33), the scroll bar
  // (34, where the thumb is drawn afterwards), the frame (35) and on to column 38.
  EXPECT_EQ(RowBytes(machine.memory, kTop + 1, 11, 32), " " + std::string(21, 'L'));
  EXPECT_EQ(RowBytes(machine.memory, kTop + 1, 33, 33), "L");
  EXPECT_EQ(RowBytes(machine.memory, kTop + 1, 35, 38), "LLL ");
}

TEST_F(ListChooserTest, SingleItemRefusesEveryMove) {
  Script({kDown, kUp, kHome, kEnd, kPgUp, kPgDn, kEnter});
  // Four rows are asked for, but one item lowers the window to one row. Each of the six moves
  // beeps, and the bullet says there is nowhere to scroll.
  EXPECT_EQ(Choose(1, 4), 1);
  EXPECT_EQ(Beeps(), 6u);
  ExpectThumb(1, kBullet, 1);
}

TEST_F(ListChooserTest, VisibleLoweredToCount) {
  Script({kEnter});
  int16_t visible = 12;
  std::string marks;
  items_ = {"", "a", "b", "c"};
  Choose(3, visible, marks);
  // The lowered value is handed back to the caller through the reference.
  EXPECT_EQ(visible, 3);
  // The frame shrinks too: top row 3, three item rows, then the bottom edge in row 7.
  EXPECT_EQ(CellChar(machine.memory, kTop + 4, kLeft), 200);  // bottom-left corner
}

// A window of no rows or fewer is one row: the bar, the page moves and the marks stay inside
// the list (they read and wrote past the marks before).
TEST_F(ListChooserTest, VisibleBelowOneRaisedToOneRow) {
  for (const int16_t asked : {int16_t{0}, int16_t{-3}}) {
    SCOPED_TRACE(asked);
    // With one row, a page is one item: two PgDn and a Down lead to item 4, which Space marks,
    // PgUp goes to 3 and End to 5.
    Script({kPgDn, kPgDn, kDown, kSpace, kPgUp, kEnd, kEnter});
    int16_t visible = asked;
    std::string marks = "Y";
    items_.clear();
    EXPECT_EQ(Choose(5, visible, marks), 5);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(marks.size(), 5u);
    ExpectView(5, 1, 1);
  }
}

// A count of 0 gives choice 0 and empties the marks, but neither lowers visible nor draws
// anything. No keys are queued, so the call must not wait for one.
TEST_F(ListChooserTest, NoItemsReturnAtOnce) {
  const std::vector<uint8_t> before = Snapshot();
  marks_ = "Y";
  int16_t visible = 5, choice = 3;
  scrnutil::ListChooser(kTop, kLeft, 11, 14, 1, 1, 0, visible, kWidth, items_, "", choice, marks_);
  EXPECT_EQ(choice, 0);
  EXPECT_EQ(marks_, "");
  EXPECT_EQ(visible, 5);
  EXPECT_TRUE(Snapshot() == before);
}

struct ThumbCase {
  const char* name;
  int current;
  int row;
  int glyph;
};

class ListChooserThumbTest : public ListChooserTest,
                             public ::testing::WithParamInterface<ThumbCase> {};

// Four items share a thumb row: items 1 to 3 are in row 1, item 6 is in row 2 and item 20 in row
// 5. The glyph follows the item, not the row, so item 2 already shows the arrow both ways.
TEST_P(ListChooserThumbTest, ThumbFollowsTheCurrentItem) {
  for (int i = 1; i < GetParam().current; ++i) headless.Press(kDown);
  Script({kEnter});
  EXPECT_EQ(Choose(20, 5), GetParam().current);
  ExpectThumb(GetParam().row, GetParam().glyph, 5);
}

// count 20 and visible 5: a row of the thumb is four items.
INSTANTIATE_TEST_SUITE_P(ListChooser, ListChooserThumbTest,
                         ::testing::Values(ThumbCase{"Current1", 1, 1, kDownArrow},
                                           ThumbCase{"Current2", 2, 1, kUpDownArrow},
                                           ThumbCase{"Current3", 3, 1, kUpDownArrow},
                                           ThumbCase{"Current6", 6, 2, kUpDownArrow},
                                           ThumbCase{"Current20", 20, 5, kUpArrow}),
                         CaseName());

}  // namespace
