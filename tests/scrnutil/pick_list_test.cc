// The pop-up menu in both modes, the one-key prompt and the turning marquee.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <tarnvex/runtime/console.h>
#include <tarnvex/scrnutil/marquee.h>
#include <tarnvex/scrnutil/pick_list.h>

#include "tests/scrnutil/toolkit_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/keys.h"
#include "tests/support/screen_picture.h"

using namespace tarnvex;

namespace {

using testing_support::CaseName;
using testing_support::CellAttr;
using testing_support::CellChar;
using testing_support::kDown;
using testing_support::kEnter;
using testing_support::kEsc;
using testing_support::kUp;
using testing_support::RowBytes;
using testing_support::ScreenText;

class PickListTest : public scrnutil_test::ToolkitTest {
 protected:
  void Script(const std::vector<pc::Key>& keys) {
    for (const pc::Key& key : keys) headless.Press(key);
  }
  // A 6-character title over items of 7, 3 and 5 characters at top 5, left 10: w = 10,
  // right = 22, bottom = 11, centre 16.
  int16_t Arrows(int16_t choice_in = 0, int style = 1) {
    // The value that goes in decides whether Esc may cancel: -1 allows it, 0 and 5 do not. The bar
    // starts on item 1 in each of these cases. The width w is the longest text plus 3, 7 + 3 = 10,
    // and right is 10 + w + 2 = 22.
    int16_t choice = choice_in;
    scrnutil::PickList(5, 10, style, 0, 15, 14, 1, 3, items_, "", choice);
    return choice;
  }
  // Element 0 is the title and the items start at element 1, so the count of 3 passed above leaves
  // the title out.
  std::vector<std::string> items_ = {"Colour", "Seventh", "Two", "Fifth"};
};

TEST_F(PickListTest, ArrowModeGeometry) {
  Script({kEnter});
  EXPECT_EQ(Arrows(), 1);
  EXPECT_EQ(ScreenText(machine.memory, 5, 10, 11, 22),
            "╔═══════════╗\n"
            "║  Colour   ║\n"
            "╠═══════════╣\n"
            "║  Seventh  ║\n"
            "║  Two      ║\n"
            "║  Fifth    ║\n"
            "╚═══════════╝");
  EXPECT_EQ(RowBytes(machine.memory, 6, 13, 18), "Colour");
  // Bar lines are 11 cells wide from column 11, the first one highlighted.
  for (int column = 11; column <= 21; ++column) {
    EXPECT_EQ(CellAttr(machine.memory, 8, column), 112) << column;
    EXPECT_EQ(CellAttr(machine.memory, 9, column), 0x1F) << column;
  }
  EXPECT_EQ(CellAttr(machine.memory, 6, 13), 0x1F);
  EXPECT_EQ(CellAttr(machine.memory, 7, 10), 0x1E);
  EXPECT_EQ(CellAttr(machine.memory, 12, 10), 0x07);  // style 1: no shadow
}

TEST_F(PickListTest, WithoutTitleItemsStartUnderTheTopLine) {
  // An empty title removes its row and the divider, so the items move up from row 8 to 6 and the
  // bottom line from row 11 to 9.
  items_[0] = "";
  Script({kEnter});
  EXPECT_EQ(Arrows(), 1);
  EXPECT_EQ(ScreenText(machine.memory, 5, 10, 9, 22),
            "╔═══════════╗\n"
            "║  Seventh  ║\n"
            "║  Two      ║\n"
            "║  Fifth    ║\n"
            "╚═══════════╝");
}

struct ArrowCase {
  const char* name;
  std::vector<pc::Key> keys;
  int16_t choice_in;
  int16_t choice_out;
  size_t beeps;
};

class PickListArrowTest : public PickListTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(PickListArrowTest, KeysMoveTheBar) {
  Script(GetParam().keys);
  EXPECT_EQ(Arrows(GetParam().choice_in), GetParam().choice_out);
  EXPECT_EQ(Beeps(), GetParam().beeps);
  // After a cancel the bar stays where it stood.
  const int chosen = GetParam().choice_out == 0 ? 2 : GetParam().choice_out;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(CellAttr(machine.memory, 7 + i, 11), i == chosen ? 112 : 0x1F) << "item " << i;
  }
}

// P and H are characters 80 and 72, the same numbers as the scan codes of Down and Up; P, P, H
// goes from item 1 to 2, 3 and back to 2. Esc cancels silently when -1 comes in and is refused
// with a beep when 5 does.
INSTANTIATE_TEST_SUITE_P(
    PickList, PickListArrowTest,
    ::testing::Values(
        ArrowCase{"DownOnLastWrapsToFirst", {kDown, kDown, kDown, kEnter}, 0, 1, 0},
        ArrowCase{"UpOnFirstWrapsToLast", {kUp, kEnter}, 0, 3, 0},
        ArrowCase{"LettersPAndHMoveLikeDownAndUp",
                  {pc::Key::Char('P'), pc::Key::Char('P'), pc::Key::Char('H'), kEnter},
                  0,
                  2,
                  0},
        ArrowCase{"EscapeCancelsWhenAllowed", {kDown, kEsc}, -1, 0, 0},
        ArrowCase{"EscapeRefusedOtherwise", {kEsc, kDown, kEnter}, 5, 2, 1},
        ArrowCase{
            "OtherKeysRefused", {pc::Key::Char('x'), testing_support::kRight, kEnter}, 0, 1, 2}),
    CaseName());

TEST_F(PickListTest, StyleWithoutFrameSetDrawsNoDivider) {
  Script({kEnter});
  EXPECT_EQ(Arrows(0, 9), 1);
  // DrawBox draws nothing for style 9, and there is no divider either.
  EXPECT_EQ(CellChar(machine.memory, 7, 10), ' ');
  EXPECT_EQ(CellChar(machine.memory, 7, 22), ' ');
  EXPECT_EQ(RowBytes(machine.memory, 8, 11, 21), "  Seventh  ");
}

// Up from item 1 wraps to item 22, which reaches the far end with one key. Without a title item i
// stands in row i + 1, so the last one is in row 23, and the window still fits the 25 rows.
TEST_F(PickListTest, MoreThanTwentyItemsAllWork) {
  std::vector<std::string> many = {""};
  for (int i = 1; i <= 22; ++i) many.push_back("Item " + std::to_string(i));
  Script({kUp, kEnter});
  int16_t choice = 0;
  scrnutil::PickList(1, 1, 4, 0, 7, 7, 0, 22, many, "", choice);
  EXPECT_EQ(choice, 22);
  EXPECT_EQ(RowBytes(machine.memory, 23, 2, 10), "  Item 22");
  EXPECT_EQ(CellAttr(machine.memory, 23, 2), 112);
}

// With nothing to move to, Down and Up are refused with a beep, and Enter returns 0. The title
// still sets the width: 5 + 3 = 8.
TEST_F(PickListTest, NoItemsLeaveNothingToChoose) {
  Script({kDown, kUp, kEnter});
  int16_t choice = 0;
  scrnutil::PickList(5, 10, 1, 0, 15, 14, 1, 0, {"Empty"}, "", choice);
  EXPECT_EQ(choice, 0);
  EXPECT_EQ(Beeps(), 2u);
  // Title, divider and bottom line only: w = 8, right = 20, bottom = 8.
  EXPECT_EQ(CellChar(machine.memory, 8, 20), 188);
}

class PickListLetterTest : public PickListTest {
 protected:
  // Title, two items and the question "Save?": w = 5 + 4 + 3 = 12, right = 24.
  int16_t Letters(int16_t choice_in = 0) {
    int16_t choice = choice_in;
    // The count of 3 takes in the question, which comes last, so two items remain, and Y and N
    // belong to them by position. In the width, the 4 is the room for the blank, the brackets and
    // the key behind the question.
    letters_ = {"File", "Yes", "No", "Save?"};
    scrnutil::PickList(5, 10, 1, 1, 15, 14, 1, 3, letters_, "YN", choice);
    return choice;
  }
  std::vector<std::string> letters_;
};

TEST_F(PickListLetterTest, Layout) {
  // The key is echoed between the brackets as typed, a small y here, although the key list holds a
  // capital.
  headless.Type("y");
  EXPECT_EQ(Letters(), 1);
  EXPECT_EQ(ScreenText(machine.memory, 5, 10, 12, 24),
            "╔═════════════╗\n"
            "║    File     ║\n"
            "╠═════════════╣\n"
            "║  Yes        ║\n"
            "║  No         ║\n"
            "╠═════════════╣\n"
            "║ Save? [y]   ║\n"
            "╚═════════════╝");
  EXPECT_FALSE(machine.memory.CursorVisible());
}

struct LetterCase {
  const char* name;
  std::string typed;
  int16_t choice_in;
  int16_t choice_out;
  size_t beeps;
};

class PickListHotKeyTest : public PickListLetterTest,
                           public ::testing::WithParamInterface<LetterCase> {};

TEST_P(PickListHotKeyTest, TypedKeyPicks) {
  headless.Type(GetParam().typed);
  EXPECT_EQ(Letters(GetParam().choice_in), GetParam().choice_out);
  EXPECT_EQ(Beeps(), GetParam().beeps);
}

// Case does not matter, and a match returns the key's position in YN. In "q!N" the first two keys
// beep and the question stays open. In the last string the escape ends before y, which is no hex
// digit, so two keys are typed.
INSTANTIATE_TEST_SUITE_P(PickList, PickListHotKeyTest,
                         ::testing::Values(LetterCase{"SmallY", "y", 0, 1, 0},
                                           LetterCase{"CapitalY", "Y", 0, 1, 0},
                                           LetterCase{"SmallN", "n", 0, 2, 0},
                                           LetterCase{"CapitalN", "N", 0, 2, 0},
                                           LetterCase{"OtherKeyAsksAgain", "q!N", 0, 2, 2},
                                           LetterCase{"EscapeCancelsWhenAllowed", "\x1b", -1, 0, 0},
                                           LetterCase{"EscapeRefusedOtherwise", "\x1by", 0, 1, 1}),
                         CaseName());

class PromptKeyTest : public scrnutil_test::ToolkitTest {};

TEST_F(PromptKeyTest, CentresAndShowsTheKeyBetweenBrackets) {
  headless.Type("~");
  int16_t column = 0;
  std::string key;
  // Column 0 asks for centring, and the column used is written back. The blank, the brackets and
  // the key add 4 to the text, so (80 - 16) / 2 = 32, and the key stands at 32 + 12 + 2 = 46.
  scrnutil::PromptKey(10, column, 14, 4, "Overwrite it", key);  // 12 characters, m = 16
  EXPECT_EQ(column, 32);
  EXPECT_EQ(key, "~");
  EXPECT_EQ(RowBytes(machine.memory, 10, 32, 47), "Overwrite it [~]");
  EXPECT_EQ(CellAttr(machine.memory, 10, 32), 0x4E);
  EXPECT_EQ(CellAttr(machine.memory, 10, 46), 0x4E);
  EXPECT_FALSE(machine.memory.CursorVisible());
}

// The character ! (33) is taken while the blank just below it (32) is refused, as is 127 just
// above ~. Up and Left have scan codes 72 and 75, which would be H and K as characters, but here
// extended keys do not pass for letters as they do in reverse in PickList.
TEST_F(PromptKeyTest, RefusesAllButPrintableKeys) {
  for (const pc::Key key : {pc::Key::Char(' '), kEnter, kEsc, kUp, testing_support::kLeft,
                            pc::Key::Char(127), pc::Key::Char(200), pc::Key::Char('!')}) {
    headless.Press(key);
  }
  std::vector<std::pair<int, int>> cursors;  // where the cursor waits, seen at each key poll
  headless.on_present = [&](const pc::Memory& memory) {
    if (memory.CursorVisible()) cursors.emplace_back(memory.CursorRow(), memory.CursorColumn());
  };
  int16_t column = 5;
  std::string key;
  scrnutil::PromptKey(3, column, 7, 0, "Key", key);
  EXPECT_EQ(key, "!");
  EXPECT_EQ(column, 5);
  EXPECT_EQ(Beeps(), 7u);
  ASSERT_FALSE(cursors.empty());
  // 5 + 3 + 2 = 10: the cursor waits between the brackets, where the key will be shown.
  EXPECT_EQ(cursors.front(), std::make_pair(3, 10));
  EXPECT_EQ(machine.memory.CursorStartLine(), 7);
  EXPECT_EQ(machine.memory.CursorEndLine(), 7);
  EXPECT_EQ(RowBytes(machine.memory, 3, 5, 11), "Key [!]");
}

TEST_F(PromptKeyTest, LongCentredPromptStartsAtColumnOne) {
  headless.Type("a");
  int16_t column = 0;
  std::string key;
  // 78 + 4 = 82 cells are more than a row holds, so centring would start left of the screen and
  // column 1 is used. The text ends at 78; the blank and the opening bracket take 79 and 80.
  scrnutil::PromptKey(24, column, 7, 0, std::string(78, 'p'), key);
  EXPECT_EQ(column, 1);
  // The line runs on into the next row; the key lands between the brackets there.
  EXPECT_EQ(RowBytes(machine.memory, 24, 78, 80), "p [");
  EXPECT_EQ(RowBytes(machine.memory, 25, 1, 2), "a]");
}

class MarqueeTest : public scrnutil_test::ToolkitTest {
 protected:
  // Records each new text of the row with the clock reading it appeared at; after `steps`
  // texts a key is typed, which ends the marquee.
  void Watch(int row, int left, int right, size_t steps) {
    headless.on_present = [this, row, left, right, steps](const pc::Memory& memory) {
      const std::string now = RowBytes(memory, row, left, right);
      // An unchanged row returns here, so the size reaches steps in a single call and x is typed
      // once, not at every idle point.
      if (!shown_.empty() && shown_.back().second == now) return;
      shown_.emplace_back(headless.now(), now);
      if (shown_.size() == steps) headless.Type("x");
    };
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& step : shown_) texts.push_back(step.second);
    return texts;
  }
  // Seconds between successive texts, across midnight too.
  void ExpectTenthApart() const {
    for (size_t i = 1; i < shown_.size(); ++i) {
      // Adding a day before fmod keeps a gap across midnight positive: from 86399.95 to 0.05 the
      // difference is -86399.90, and with 86400 added it is 0.10.
      const double gap = std::fmod(shown_[i].first - shown_[i - 1].first + 86400.0, 86400.0);
      EXPECT_NEAR(gap, 0.1, 0.01) << "step " << i;
    }
  }
  std::vector<std::pair<double, std::string>> shown_;
};

TEST_F(MarqueeTest, TurnsOnePlaceEveryTenthOfASecond) {
  headless.SetTime(1000.0);
  Watch(7, 38, 42, 7);
  int16_t column = 0;
  // The column is the centre of the text, not its start; 0 asks for the middle of the screen, and
  // 40 is written back.
  scrnutil::Marquee(7, column, 11, 1, "ABCDE");
  EXPECT_EQ(column, 40);
  // Five characters centred on 40 start at nearest(37.5) = 38; after five steps the text is
  // back as it started.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ABCDE", "BCDEA", "CDEAB", "DEABC", "EABCD", "ABCDE",
                                               "BCDEA"}));
  ExpectTenthApart();
  EXPECT_EQ(headless.pending_keys(), 0u);  // the key was taken
  EXPECT_EQ(CellAttr(machine.memory, 7, 38), 0x1B);
}

TEST_F(MarqueeTest, PauseAcrossMidnightStillLastsATenth) {
  // Four pauses of 0.1 s lead from 86399.75 past 86400, so the clock wraps during the third one.
  headless.SetTime(86399.75);
  Watch(7, 38, 42, 5);
  int16_t column = 40;
  scrnutil::Marquee(7, column, 7, 0, "ABCDE");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ABCDE", "BCDEA", "CDEAB", "DEABC", "EABCD"}));
  EXPECT_LT(headless.now(), 1.0);  // the clock has wrapped, and no step stalled on it
  ExpectTenthApart();
}

TEST_F(MarqueeTest, EmptyTextEndsAtFirstKey) {
  // An empty text draws nothing and leaves the column at 20, but Marquee still takes a key before
  // it returns.
  headless.Type("k");
  int16_t column = 20;
  scrnutil::Marquee(3, column, 7, 0, "");
  EXPECT_EQ(column, 20);
  EXPECT_EQ(RowBytes(machine.memory, 3), std::string(80, ' '));
  EXPECT_EQ(headless.pending_keys(), 0u);
}

TEST_F(MarqueeTest, TextTwiceItsColumnStartsAtColumnOne) {
  headless.Type("k");
  int16_t column = 3;
  // Half of eight characters left of centre 3 would be column -1, so the text starts at 1 instead.
  // The key is already waiting, so the marquee ends with the text still unturned.
  scrnutil::Marquee(3, column, 7, 0, "abcdefgh");
  EXPECT_EQ(RowBytes(machine.memory, 3, 1, 8), "abcdefgh");
}

}  // namespace
