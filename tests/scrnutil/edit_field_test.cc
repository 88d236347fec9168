// The field editor: layout and centring, typing in both modes, moves, deletes, its edges.
#include <gtest/gtest.h>

#include <string>

#include <tarnvex/scrnutil/edit_field.h>

#include "tests/scrnutil/toolkit_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/screen_picture.h"

using namespace tarnvex;

namespace {

using testing_support::CaseName;
using testing_support::CellAttr;
using testing_support::CellChar;
using testing_support::RowBytes;

// Drives the field editor with scripted keys and checks the returned text, the cursor, the beeps
// and the cells left in screen memory. Edit queues the script, then makes one EditField call that
// works through it up to Enter. While that call runs, a hook in the fixture records where the
// visible cursor stood, since the cursor is hidden again by the time a test can look. Column and
// length go in by reference and come back as the values really used, which the tests read from the
// fixture.
constexpr int kOpening = 16, kClosing = 17;

class EditFieldTest : public scrnutil_test::ToolkitTest {
 protected:
  EditFieldTest() {
    // Where the cursor waits for each key, and its top scan line.
    headless.on_present = [this](const pc::Memory& memory) {
      // The cursor is off once the editor is done; skipping such screens keeps the position of the
      // last wait for a key.
      if (!memory.CursorVisible()) return;
      cursor_ = memory.CursorColumn();
      shape_ = memory.CursorStartLine();
    };
  }
  // A 10-character field after "Name:" centred on row 5: column 32, field 39 to 48.
  std::string Edit(std::string_view script, int16_t length = 10, std::string text = "",
                   std::string_view prompt = "Name:", int16_t column = 0) {
    // The keys have to be queued before the call, because the whole editing session runs inside
    // EditField.
    Keys(script);
    // Column 0 asks for centring. EditField overwrites both members, so a test can read the chosen
    // column and the length without its sign.
    column_ = column;
    length_ = length;
    scrnutil::EditField(5, column_, length_, 14, 1, prompt, text);
    return text;
  }
  int16_t column_ = 0, length_ = 0;
  int cursor_ = 0, shape_ = 0;
};

// Prompt 5, field 10 and 2 more columns make 17, so the prompt starts at 40 - floor(17 / 2) = 32.
// It ends in 36, 37 is the gap, 38 the opening glyph, and the field runs from 39 to 48.
constexpr int kF = 39, kE = 48;

TEST_F(EditFieldTest, CentresPromptAndField) {
  FillScreen('.', 0x07);
  EXPECT_EQ(Edit("\r"), "");
  EXPECT_EQ(column_, 32);
  EXPECT_EQ(RowBytes(machine.memory, 5, 32, 36), "Name:");
  EXPECT_EQ(CellChar(machine.memory, 5, 37), '.');  // between prompt and glyph: not written
  EXPECT_EQ(CellChar(machine.memory, 5, kF - 1), kOpening);
  EXPECT_EQ(RowBytes(machine.memory, 5, kF, kE), std::string(10, ' '));
  EXPECT_EQ(CellChar(machine.memory, 5, kE + 1), kClosing);
  // Colour 14 on background 1: 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(CellAttr(machine.memory, 5, kE + 1), 0x1E);
  EXPECT_EQ(cursor_, kF);
  EXPECT_EQ(shape_, 6);
  EXPECT_FALSE(machine.memory.CursorVisible());
}

TEST_F(EditFieldTest, InsertModeInsertsBeforeTheCursor) {
  // Home puts the cursor on the a, and X pushes the three letters right; the cursor then stands
  // one column into the field.
  EXPECT_EQ(Edit("abc{Home}X\r"), "Xabc");
  EXPECT_EQ(cursor_, kF + 1);
  EXPECT_EQ(RowBytes(machine.memory, 5, kF, kE), "Xabc      ");
}

TEST_F(EditFieldTest, OverwriteModeReplacesWithATallCursor) {
  EXPECT_EQ(Edit("abc{Home}{Ins}X\r"), "Xbc");
  EXPECT_EQ(cursor_, kF + 1);
  EXPECT_EQ(shape_, 1);
  EXPECT_EQ(RowBytes(machine.memory, 5, kF, kE), "Xbc       ");
}

// A negative length means that the field opens with the given text in it and the cursor after that
// text; its size is the absolute value.
TEST_F(EditFieldTest, FilledStartOfLengthMinusEight) {
  EXPECT_EQ(Edit("\r", -8, "hello"), "hello");
  EXPECT_EQ(length_, 8);
  EXPECT_EQ(column_, 33);  // 40 - floor(15 / 2)
  EXPECT_EQ(RowBytes(machine.memory, 5, 40, 47), "hello   ");
  EXPECT_EQ(cursor_, 40 + 5);
}

TEST_F(EditFieldTest, RightGoesOntoTheClosingGlyphOfAFullField) {
  // Field 3 after "Name:": column 35, field 42 to 44, closing glyph in 45.
  EXPECT_EQ(Edit("abc{Home}{Right}{Right}{Right}{Right}d{Del}\r", 3), "abc");
  // Three Rights from column 42 lead to 45, one past the last character.
  EXPECT_EQ(cursor_, 45);
  EXPECT_EQ(Beeps(), 3u);  // the fourth Right, typing and Del there
  EXPECT_EQ(CellChar(machine.memory, 5, 45), kClosing);
}

struct EditCase {
  const char* name;
  std::string script;
  int16_t length;
  std::string text;
  std::string result;
  int cursor;  // field position of the cursor before Enter, 1 = first column of the field
  size_t beeps;
};

class EditFieldKeysTest : public EditFieldTest, public ::testing::WithParamInterface<EditCase> {};

// Column 20 without a prompt is where the field itself begins, so cursor column 20 is position 1.
// The opening glyph goes to the left of it.
TEST_P(EditFieldKeysTest, Edits) {
  const EditCase& c = GetParam();
  EXPECT_EQ(Edit(c.script, c.length, c.text, "", 20), c.result);
  EXPECT_EQ(cursor_ - 20 + 1, c.cursor);
  EXPECT_EQ(Beeps(), c.beeps);
  // The field shows the result, blanks after it.
  std::string shown = c.result;
  // Uses length_ as EditField left it, because the length in the case may be negative and would
  // turn into a huge size here.
  shown.resize(static_cast<size_t>(length_), ' ');
  EXPECT_EQ(RowBytes(machine.memory, 5, 20, 20 + length_ - 1), shown);
}

const std::string kOneTwoThree = "one two three";

// Filled fields start with the cursor after the text, hence the {Home} before counted moves.
// Ctrl+T on the t of "two" removes "two " and leaves "one three"; in the last word it cuts from
// the cursor on. Ctrl+Left does not count a blank right before the cursor: from the w of "two" it
// stops at 5, but from the t at 5 it goes on to 1.
INSTANTIATE_TEST_SUITE_P(
    EditField, EditFieldKeysTest,
    ::testing::Values(
        EditCase{"FullFieldRefusesInsert", "abcd\r", 3, "", "abc", 4, 1},
        EditCase{"FullFieldOverwrites", "abc{Left}{Ins}Z\r", 3, "", "abZ", 4, 0},
        EditCase{"CtrlTDeletesTheWordAndItsBlank", "{Home}{Right}{Right}{Right}{Right}\x14\r", -20,
                 kOneTwoThree, "one three", 5, 0},
        EditCase{"CtrlTInTheLastWordCutsToTheEnd",
                 "{Home}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}\x14\r", -20,
                 kOneTwoThree, "one two t", 10, 0},
        EditCase{"CtrlTAfterTheContentRefused", "\x14\r", -20, "one", "one", 4, 1},
        EditCase{"CtrlLeftToTheWordBefore", "{Left}{Left}{CtrlLeft}\r", -20, "one two", "one two",
                 5, 0},
        EditCase{"CtrlLeftFromAWordStartFindsNoBlank", "{Left}{Left}{Left}{CtrlLeft}\r", -20,
                 "one two", "one two", 1, 0},
        EditCase{"CtrlLeftOnTheSecondCharacterRefused", "{Home}{Right}{CtrlLeft}\r", -20, "one two",
                 "one two", 2, 1},
        EditCase{"CtrlRightToTheNextWord", "{Home}{CtrlRight}\r", -20, "one two", "one two", 5, 0},
        EditCase{"CtrlRightInTheLastWordGoesPastTheEnd", "{Home}{CtrlRight}{CtrlRight}\r", -20,
                 "one two", "one two", 8, 0},
        EditCase{"EscapeEmptiesTheField", "abc{Esc}\r", 10, "", "", 1, 0},
        EditCase{"EscapeThenTypeStartsAfresh", "{Esc}xy\r", -10, "abc", "xy", 3, 0},
        EditCase{"TrailingBlanksAreKept", "ab  \r", 10, "", "ab  ", 5, 0},
        EditCase{"BackspaceDeletesBeforeTheCursor", "abc{Left}{BS}\r", 10, "", "ac", 2, 0},
        EditCase{"BackspaceAtTheStartRefused", "{BS}a{Home}{BS}\r", 10, "", "a", 1, 2},
        EditCase{"DelDeletesUnderTheCursor", "abc{Home}{Del}\r", 10, "", "bc", 1, 0},
        EditCase{"DelAfterTheContentRefused", "abc{Del}\r", 10, "", "abc", 4, 1},
        EditCase{"CtrlDCutsToTheEnd", "abcdef{Home}{Right}{Right}\x04\r", 10, "", "ab", 3, 0},
        EditCase{"HomeAndEndOfAnEmptyFieldRefused", "{Home}{End}\r", 10, "", "", 1, 2},
        EditCase{"EndGoesPastTheContent", "{Home}{End}\r", -10, "abc", "abc", 4, 0},
        EditCase{"LeftAtTheStartRefused", "{Left}\r", 10, "", "", 1, 1},
        EditCase{"RightPastTheContentRefused", "ab{Right}\r", 10, "", "ab", 3, 1},
        EditCase{"OtherKeysRefused", "\t{F1}{Up}\r", 10, "", "", 1, 3},
        // A start text longer than the field gives only what fits.
        EditCase{"LongStartTextCut", "\r", -3, "abcdef", "abc", 4, 0}),
    CaseName());

TEST_F(EditFieldTest, FieldPastColumn79IsShortened) {
  // From column 70 the field can reach 79, as the closing glyph needs 80. That leaves 10 columns,
  // and the last two of the 12 letters are refused with a beep.
  EXPECT_EQ(Edit(std::string(12, 'x') + "\r", 20, "", "", 70), std::string(10, 'x'));
  EXPECT_EQ(CellChar(machine.memory, 5, 69), kOpening);
  EXPECT_EQ(CellChar(machine.memory, 5, 80), kClosing);
  EXPECT_EQ(Beeps(), 2u);
}

// Writing a character in column 80 of row 25 the ordinary way would scroll the screen, so the dots
// in row 24 show that the closing glyph is placed without it.
TEST_F(EditFieldTest, ShortenedFieldOnTheLastRowDoesNotScroll) {
  FillScreen('.', 0x07);
  Keys("ab\r");
  // Edit works on row 5, so this test calls EditField itself, with variables of its own for the
  // two reference arguments.
  int16_t column = 70, length = 20;
  std::string text;
  scrnutil::EditField(25, column, length, 14, 1, "", text);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(CellChar(machine.memory, 24, 80), '.');  // nothing moved up
  EXPECT_EQ(CellChar(machine.memory, 25, 69), kOpening);
  EXPECT_EQ(RowBytes(machine.memory, 25, 70, 72), "ab ");
  EXPECT_EQ(CellChar(machine.memory, 25, 80), kClosing);
  EXPECT_EQ(CellAttr(machine.memory, 25, 80), 0x1E);
}

// Column 1 leaves no room for the opening glyph on the left, so the glyph takes column 1 and the
// field starts in 2.
TEST_F(EditFieldTest, FieldWithoutPromptAtColumnOneMovesRight) {
  EXPECT_EQ(Edit("ab\r", 5, "", "", 1), "ab");
  EXPECT_EQ(CellChar(machine.memory, 5, 1), kOpening);
  EXPECT_EQ(RowBytes(machine.memory, 5, 2, 3), "ab");
}

// The negative length makes the difference from the shortened field above: only the start text is
// followed by a line end.
TEST_F(EditFieldTest, FilledStartOnTheLastRowScrollsTheScreen) {
  FillScreen('.', 0x07);
  Keys("\r");
  int16_t column = 10, length = -5;
  std::string text = "abc";
  scrnutil::EditField(25, column, length, 7, 0, "", text);
  EXPECT_EQ(text, "abc");
  // The line end after the start text scrolled everything up by a row.
  EXPECT_EQ(RowBytes(machine.memory, 24, 10, 12), "abc");
  // The row that scrolled in is blank, without the dots that filled the screen.
  EXPECT_EQ(RowBytes(machine.memory, 25, 1, 5), "     ");
}

}  // namespace
