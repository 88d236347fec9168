// Console services: colours, cursor, the wrap and scroll rules, keys, tones and the clock.
#include <gtest/gtest.h>

#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/errors.h>

#include "tests/support/machine_fixture.h"
#include "tests/support/screen_picture.h"

using namespace tarnvex;

namespace {

using testing_support::CellAttr;
using testing_support::CellChar;
using testing_support::RowBytes;

class ConsoleTest : public testing_support::MachineTest {};

TEST_F(ConsoleTest, SetColorBlinksFrom16AndMasksBackground) {
  // The low four bits are the foreground, the next three the background, and the top bit is set
  // from colour 16 up. 20 on 1 is 4 + 0x10 + 0x80 = 0x94. Background 12 loses its high bit and
  // becomes 4, so 3 on 12 is 0x43.
  struct Case {
    int fg, bg, attribute;
  } cases[] = {{7, 0, 0x07},  {1, 7, 0x71}, {15, 3, 0x3F}, {20, 1, 0x94},
               {3, 12, 0x43}, {4, 9, 0x14}, {31, 15, 0xFF}};
  for (const auto& c : cases) {
    runtime::SetColor(c.fg, c.bg);
    // Going back each time puts every character in the one cell that is read.
    runtime::MoveCursor(1, 1);
    runtime::PrintText("x");
    EXPECT_EQ(CellAttr(machine.memory, 1, 1), c.attribute) << c.fg << " on " << c.bg;
  }
  EXPECT_THROW(runtime::SetColor(32, 0), runtime::RuntimeError);
  EXPECT_THROW(runtime::SetColor(0, 16), runtime::RuntimeError);
}

TEST_F(ConsoleTest, ClearScreenFillsInCurrentColoursAndHomesCursor) {
  // Moved away from the corner first, so that homing can be seen. Rows and columns count from 1
  // here, and 25, 80 is the last cell.
  runtime::MoveCursor(10, 10);
  runtime::SetColor(14, 1);
  runtime::ClearScreen();
  EXPECT_EQ(CellAttr(machine.memory, 25, 80), 0x1E);
  EXPECT_EQ(CellChar(machine.memory, 13, 40), ' ');
  EXPECT_EQ(runtime::CursorRow(), 1);
  EXPECT_EQ(runtime::CursorColumn(), 1);
}

TEST_F(ConsoleTest, PrintTextLeavesCursorBehindAndPrintLineEndsTheLine) {
  runtime::MoveCursor(3, 5);
  runtime::PrintText("abc");
  EXPECT_EQ(runtime::CursorColumn(), 8);
  runtime::PrintLine("de");
  EXPECT_EQ(RowBytes(machine.memory, 3, 5, 9), "abcde");
  EXPECT_EQ(runtime::CursorRow(), 4);
  EXPECT_EQ(runtime::CursorColumn(), 1);
}

TEST_F(ConsoleTest, TextThatDoesNotFitStartsOnTheNextRow) {
  // From column 22, 60 characters would end in column 81, one too far, so the whole text moves to
  // row 5 and nothing is left on row 4.
  runtime::MoveCursor(4, 22);
  runtime::PrintText(std::string(60, 'x'));
  EXPECT_EQ(CellChar(machine.memory, 4, 22), ' ');
  EXPECT_EQ(RowBytes(machine.memory, 5, 1, 60), std::string(60, 'x'));
  EXPECT_EQ(runtime::CursorRow(), 5);
  EXPECT_EQ(runtime::CursorColumn(), 61);
}

TEST_F(ConsoleTest, TextLongerThanARowWrapsFromColumnOne) {
  runtime::MoveCursor(2, 1);
  // No row can hold 85 characters, so it is split: 80 on row 2 and 5 on row 3.
  runtime::PrintText(std::string(85, 'y'));
  EXPECT_EQ(RowBytes(machine.memory, 3, 1, 5), "yyyyy");
  EXPECT_EQ(runtime::CursorRow(), 3);
  EXPECT_EQ(runtime::CursorColumn(), 6);
}

TEST_F(ConsoleTest, TextEndingInColumn80TakesTheLineEndWithIt) {
  runtime::MoveCursor(5, 1);
  // Filling column 80 already takes the cursor to row 6, and the line end that follows must not
  // add an empty row.
  runtime::PrintLine(std::string(80, 'a'));
  EXPECT_EQ(runtime::CursorRow(), 6);
  EXPECT_EQ(runtime::CursorColumn(), 1);
  // Only the line end right after the text is absorbed; the next one moves on.
  runtime::PrintLine("");
  EXPECT_EQ(runtime::CursorRow(), 7);
  // The text covers columns 71 to 80. The pending line end is absorbed even when it comes from a
  // separate call.
  runtime::MoveCursor(8, 71);
  runtime::PrintText(std::string(10, 'b'));
  EXPECT_EQ(runtime::CursorRow(), 9);
  runtime::PrintLine("");
  EXPECT_EQ(runtime::CursorRow(), 9);
}

TEST_F(ConsoleTest, LineEndOnRow25ScrollsWithBlankRowInCurrentColours) {
  runtime::MoveCursor(1, 1);
  runtime::PrintText("top");
  // The line end has no row to go to, so everything moves up: "last" ends on row 24 and "top" is
  // lost. The new row takes colour 2 on 4, attribute 0x42.
  runtime::MoveCursor(25, 1);
  runtime::SetColor(2, 4);
  runtime::PrintLine("last");
  EXPECT_EQ(RowBytes(machine.memory, 24, 1, 4), "last");
  EXPECT_EQ(RowBytes(machine.memory, 1, 1, 3), "   ");
  EXPECT_EQ(RowBytes(machine.memory, 25, 1, 80), std::string(80, ' '));
  EXPECT_EQ(CellAttr(machine.memory, 25, 40), 0x42);
  EXPECT_EQ(runtime::CursorRow(), 25);
}

TEST_F(ConsoleTest, WritingColumn80OfRow25ScrollsOnceAndLineEndAddsNone) {
  runtime::MoveCursor(25, 79);
  // The two blanks fill columns 79 and 80. Had the line end scrolled as well, they would be on row
  // 23.
  runtime::PrintLine("  ");
  EXPECT_EQ(RowBytes(machine.memory, 24, 79, 80), "  ");
  EXPECT_EQ(runtime::CursorRow(), 25);
  EXPECT_EQ(runtime::CursorColumn(), 1);
}

TEST_F(ConsoleTest, PrintNumberHasSignPlaceAndTrailingBlank) {
  runtime::MoveCursor(15, 36);
  // A number that is not negative gets a blank in the sign's place, so 12 takes four cells. The
  // cursor ends on row 17, since PrintNumber also ends the line.
  runtime::PrintNumber(12);
  runtime::MoveCursor(16, 36);
  runtime::PrintNumber(-3);
  EXPECT_EQ(RowBytes(machine.memory, 15, 36, 39), " 12 ");
  EXPECT_EQ(RowBytes(machine.memory, 16, 36, 38), "-3 ");
  EXPECT_EQ(runtime::CursorRow(), 17);
}

TEST_F(ConsoleTest, MoveCursorSetsVisibilityAndShapeAndChecksRanges) {
  runtime::MoveCursor(std::nullopt, std::nullopt, 1, 7, 7);
  EXPECT_TRUE(machine.memory.CursorVisible());
  EXPECT_EQ(machine.memory.CursorStartLine(), 7);
  EXPECT_EQ(machine.memory.CursorEndLine(), 7);
  runtime::MoveCursor(std::nullopt, std::nullopt, 0);
  EXPECT_FALSE(machine.memory.CursorVisible());
  EXPECT_EQ(machine.memory.CursorStartLine(), 7);
  // Rows go from 1 to 25 and columns from 1 to 80; each pair is one step outside.
  for (auto [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    EXPECT_THROW(runtime::MoveCursor(row, column), runtime::RuntimeError);
  }
}

// A character cell has scan lines 0 to 7; a line outside them is refused and changes nothing.
TEST_F(ConsoleTest, MoveCursorScanLinesAre0To7) {
  runtime::MoveCursor(std::nullopt, std::nullopt, 1, 0, 7);
  for (int line : {-1, 8, 31}) {
    SCOPED_TRACE(line);
    // Each bad line is tried first as the start and then as the end, with the other left out.
    EXPECT_THROW(runtime::MoveCursor(std::nullopt, std::nullopt, std::nullopt, line),
                 runtime::RuntimeError);
    EXPECT_THROW(runtime::MoveCursor(std::nullopt, std::nullopt, std::nullopt, std::nullopt, line),
                 runtime::RuntimeError);
    EXPECT_EQ(machine.memory.CursorStartLine(), 0);
    EXPECT_EQ(machine.memory.CursorEndLine(), 7);
  }
}

TEST_F(ConsoleTest, ScreenCellReadsWhatFastWritesLeft) {
  // CellOffset counts from 0 and ScreenCell from 1, so (2, 4) and (3, 5) are the same cell. The
  // last argument picks the character with 0 and the attribute with 1; 2 is refused.
  machine.memory.ActiveText()[pc::CellOffset(2, 4)] = 201;
  machine.memory.ActiveText()[pc::CellOffset(2, 4) + 1] = 0x3F;
  EXPECT_EQ(runtime::ScreenCell(3, 5, 0), 201);
  EXPECT_EQ(runtime::ScreenCell(3, 5, 1), 0x3F);
  EXPECT_THROW(runtime::ScreenCell(3, 5, 2), runtime::RuntimeError);
}

TEST_F(ConsoleTest, MonochromeAdapterPrintsIntoItsOwnBuffer) {
  // Bits 4 and 5 of 0x4032 are both set, which means monochrome. Changing the word on a running
  // machine is enough to redirect printing.
  machine.memory.SetBios(pc::kBdaEquipment, 0x4032);
  runtime::MoveCursor(1, 1);
  runtime::PrintText("M");
  EXPECT_EQ(machine.memory.ReadByte(pc::kMonoTextSegment, 0), 'M');
  EXPECT_EQ(machine.memory.ReadByte(pc::kColourTextSegment, 0), ' ');
}

TEST_F(ConsoleTest, ReadKeyGivesEmptyCharOrExtendedPair) {
  headless.Type("a");
  headless.PressExtended(pc::scan::kLeft);
  EXPECT_EQ(runtime::ReadKey(), "a");
  // An extended key gives a zero and then its scan code, "K" (0x4B) for the left arrow. The length
  // must be given, since a plain literal would end at the zero.
  EXPECT_EQ(runtime::ReadKey(), std::string("\0K", 2));
  headless.SetIdleAllowance(1);
  EXPECT_EQ(runtime::ReadKey(), "");
}

TEST_F(ConsoleTest, ToneLastsItsTicksOnTheClock) {
  const float before = runtime::Clock();
  // The clock has about 18.2 ticks a second, so this tone lasts one second, and the clock must
  // have moved on by at least that when the call returns.
  runtime::Tone(1000, 18.2);
  EXPECT_EQ(headless.tones().size(), 1u);
  EXPECT_EQ(headless.tones()[0].hertz, 1000);
  EXPECT_NEAR(headless.tones()[0].seconds, 1.0, 1e-9);
  EXPECT_GE(runtime::Clock() - before, 1.0f);
  EXPECT_THROW(runtime::Tone(20, 1), runtime::RuntimeError);
}

}  // namespace
