// The menu bar: entry splitting, layout cell for cell, the highlight and its keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/scrnutil/menu.h>

#include "tests/scrnutil/toolkit_fixture.h"
#include "tests/support/keys.h"
#include "tests/support/screen_picture.h"

using namespace tarnvex;

namespace {

using testing_support::CellAttr;
using testing_support::CellChar;
using testing_support::kDown;
using testing_support::kEnter;
using testing_support::kEsc;
using testing_support::kF1;
using testing_support::kLeft;
using testing_support::kRight;
using testing_support::kTab;
using testing_support::kUp;
using testing_support::RowBytes;
using testing_support::ScreenText;

// Keys are queued before MenuBar is called. The sequences end with Enter, on which MenuBar returns
// the number of the highlighted entry.
class MenuBarTest : public scrnutil_test::ToolkitTest {
 protected:
  void Script(const std::vector<pc::Key>& keys) {
    for (const pc::Key& key : keys) headless.Press(key);
  }
  // The main menu of the category maker.
  int16_t MainMenu() {
    // 9 is no entry's number, so a result from 1 to 3 must have been written by MenuBar. The bar
    // opens on the first entry whatever value comes in: Enter alone turns 9 into 1.
    int16_t choice = 9;
    scrnutil::MenuBar(12, 25, 5, 1, 10, 6, "Help Lex-Forge Exit", "Use your Arrow Keys", choice);
    return choice;
  }
  // Columns of the three main-menu entries, and whether each is highlighted.
  void ExpectHighlight(int chosen) {
    // An entry has one blank on either side, and two more separate neighbours. With left at 25,
    // Help and its blanks take 27 to 32; after the gap of 33 and 34, Lex-Forge takes 35 to 45.
    const int starts[] = {27, 35, 48}, ends[] = {32, 45, 53};
    for (int entry = 1; entry <= 3; ++entry) {
      for (int column = starts[entry - 1]; column <= ends[entry - 1]; ++column) {
        // The high half of an attribute is the background, the low half the text colour: 0x61 is
        // colour 1 on 6, as MainMenu passes them, and 0x70 is black on light grey.
        EXPECT_EQ(CellAttr(machine.memory, 13, column), entry == chosen ? 0x70 : 0x61)
            << "entry " << entry << " column " << column;
      }
    }
  }
};

TEST_F(MenuBarTest, MainMenuLayoutCellForCell) {
  Script({kEnter});
  EXPECT_EQ(MainMenu(), 1);
  EXPECT_EQ(ScreenText(machine.memory, 11, 24, 16, 56),
            "                                 \n"
            " ╔═Use your Arrow Keys═════════╗ \n"
            " ║  Help    Lex-Forge    Exit  ║ \n"
            " ╚═════════════════════════════╝ \n"
            "                                 \n"
            "                                 ");
  struct Span {
    int row, first, last, attribute;
  } spans[] = {
      {12, 24, 24, 0x07}, {12, 25, 55, 0x6A}, {12, 56, 56, 0x07}, {13, 24, 24, 0x00},
      {13, 25, 26, 0x6A}, {13, 27, 32, 0x70}, {13, 33, 53, 0x61}, {13, 54, 55, 0x6A},
      {14, 24, 24, 0x00}, {14, 25, 55, 0x6A}, {15, 24, 53, 0x00}, {15, 54, 56, 0x07},
  };
  for (const Span& s : spans) {
    for (int column = s.first; column <= s.last; ++column) {
      EXPECT_EQ(CellAttr(machine.memory, s.row, column), s.attribute) << s.row << "," << column;
    }
  }
  // The entry row ends with a line end; the last entry's colours stay set.
  EXPECT_EQ(runtime::CursorRow(), 14);
  EXPECT_EQ(runtime::CursorColumn(), 1);
  // The text goes on at the cursor in the current colours. They are 0x61 because Exit, the last
  // entry drawn, is not the highlighted one.
  runtime::PrintText("z");
  EXPECT_EQ(CellAttr(machine.memory, 14, 1), 0x61);
  EXPECT_TRUE(headless.tones().empty());
}

// M and K are characters 77 and 75, the same numbers as the scan codes of Right and Left. Small m
// is 109, matches neither and is refused.
TEST_F(MenuBarTest, ArrowsAndTheirLettersMoveRoundTheBar) {
  struct Case {
    const char* what;
    std::vector<pc::Key> keys;
    int16_t choice;
  } cases[] = {
      {"Right", {kRight}, 2},
      {"Right on the last entry wraps to the first", {kRight, kRight, kRight}, 1},
      {"Left on the first entry wraps to the last", {kLeft}, 3},
      {"Left twice", {kLeft, kLeft}, 2},
      {"capital M acts as Right", {pc::Key::Char('M')}, 2},
      {"capital K acts as Left", {pc::Key::Char('K')}, 3},
      {"refused keys change nothing", {kRight, kEsc, kUp, kDown, pc::Key::Char('m')}, 2},
  };
  for (const auto& c : cases) {
    Script(c.keys);
    Script({kEnter});
    EXPECT_EQ(MainMenu(), c.choice) << c.what;
    ExpectHighlight(c.choice);
    EXPECT_EQ(headless.pending_keys(), 0u) << c.what;
  }
}

TEST_F(MenuBarTest, RefusedKeysBeepWithoutRedraw) {
  // A mark put into the entry row once the bar waits for its first key survives only if
  // nothing redraws the row afterwards.
  bool marked = false;
  // The hook runs while the bar waits, when the row is already drawn. The offset counts from zero,
  // so (12, 33) is the cell read below as row 13, column 34, in the gap after Help. The flag
  // allows one write; a mark put back at every call would hide a redraw.
  headless.on_present = [&](const pc::Memory&) {
    if (!marked) {
      machine.memory.WriteByte(pc::kColourTextSegment,
                               static_cast<uint16_t>(pc::CellOffset(12, 33)), '@');
      marked = true;
    }
  };
  Script({kEsc, kUp, kDown, pc::Key::Char('x'), kTab, kF1, kEnter});
  EXPECT_EQ(MainMenu(), 1);
  EXPECT_EQ(Beeps(), 6u);
  const std::vector<host::ToneRecord>& tones = headless.tones();
  constexpr int kBeepHertz[] = {1000, 1500, 600};
  // A beep is three tones, so the index modulo 3 picks the pitch: tone 3 starts the second beep at
  // 1000 again.
  for (size_t i = 0; i < tones.size(); ++i) EXPECT_EQ(tones[i].hertz, kBeepHertz[i % 3]);
  EXPECT_EQ(CellChar(machine.memory, 13, 34), '@');

  // A highlight move does redraw it.
  marked = false;
  headless.ClearTones();
  Script({kRight, kEnter});
  EXPECT_EQ(MainMenu(), 2);
  EXPECT_EQ(CellChar(machine.memory, 13, 34), ' ');
  EXPECT_EQ(Beeps(), 0u);
}

// An empty word becomes an entry of two blanks, as in the middle of "ab  cd". A last word of one
// character gives no entry, so "x y" leaves one, and the list made from twelve letters stops at
// ten.
TEST_F(MenuBarTest, SplitsEntriesText) {
  struct Case {
    const char* text;
    std::vector<std::string> entries;
  } cases[] = {
      {"Help Lex-Forge Exit", {" Help ", " Lex-Forge ", " Exit "}},
      {"Alpha Beta C", {" Alpha ", " Beta "}},
      {"ab  cd", {" ab ", "  ", " cd "}},
      {"a  b", {" a ", "  "}},
      {" lead", {"  ", " lead "}},
      {"Help ", {" Help "}},
      {"Solo", {" Solo "}},
      {"ab", {" ab "}},
      {"x y", {" x "}},
      {"a b c d e f g h i j k l",
       {" a ", " b ", " c ", " d ", " e ", " f ", " g ", " h ", " i ", " j "}},
  };
  for (const auto& c : cases) {
    FillScreen('.', 0x07);
    std::string row;
    int words = 0;
    for (const auto& entry : c.entries) {
      row += (row.empty() ? "" : "  ") + entry;
      words += static_cast<int>(entry.size()) - 2;
    }
    const int n = static_cast<int>(c.entries.size());
    // Per entry, 4 covers its own two blanks and two cells of spacing. "ab  cd" has 4 letters in 3
    // entries, so right is 3 + 4 + 12 + 1 = 20 and the row fills columns 5 to 18.
    const int left = 3, right = left + words + 4 * n + 1;
    // Left from the first entry lands on the last: it tells how many entries there are.
    Script({kLeft, kEnter});
    int16_t choice = 0;
    scrnutil::MenuBar(5, left, 1, 7, 7, 0, c.text, "", choice);
    EXPECT_EQ(choice, n) << c.text;
    EXPECT_EQ(RowBytes(machine.memory, 6, left + 2, right - 2), row) << c.text;
    EXPECT_EQ(CellChar(machine.memory, 5, right), 187) << c.text;
    EXPECT_EQ(CellChar(machine.memory, 6, right), 186) << c.text;
    EXPECT_EQ(CellChar(machine.memory, 6, right + 1), '.') << c.text;
  }
}

// With one entry, Right and Left wrap onto it again; they count as accepted moves and make no
// beep.
TEST_F(MenuBarTest, SingleEntryStaysHighlighted) {
  Script({kRight, kLeft, kEnter});
  int16_t choice = 0;
  scrnutil::MenuBar(3, 3, 1, 7, 7, 0, "Only", "", choice);
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(CellAttr(machine.memory, 4, 5), 0x70);
  EXPECT_EQ(Beeps(), 0u);
}

TEST_F(MenuBarTest, TextWithoutEntriesIsRefused) {
  for (const char* text : {"", "x"}) {
    // The refusal has to come before anything is drawn or choice is written. No key is queued,
    // since MenuBar must throw before it waits for one.
    const auto before = Snapshot();
    int16_t choice = 7;
    try {
      scrnutil::MenuBar(3, 3, 1, 7, 7, 0, text, "Prompt", choice);
      ADD_FAILURE() << "no error for \"" << text << "\"";
    } catch (const runtime::RuntimeError& error) {
      EXPECT_EQ(error.code(), runtime::ErrorCode::kIllegalFunctionCall);
    }
    EXPECT_EQ(choice, 7);
    EXPECT_EQ(Snapshot(), before) << text;
  }
}

}  // namespace
