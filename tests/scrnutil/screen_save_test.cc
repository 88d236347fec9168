// Screen save and restore over word arrays, and the word copy under them.
#include <gtest/gtest.h>

#include <vector>

#include <tarnvex/runtime/console.h>
#include <tarnvex/scrnutil/screen_save.h>

#include "tests/scrnutil/toolkit_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/screen_picture.h"

using namespace tarnvex;

namespace {

using runtime::WordArray;
using scrnutil::kScreenBufferBound;
using testing_support::CellAttr;
using testing_support::CellChar;

// Saves the text screen into word arrays and brings it back, on a colour and on a monochrome
// machine, then checks the raw word copy on segmented addresses. Most of the screen tests follow
// one path: fill the buffer with known cells, save, spoil the screen, restore, and look for cells
// that differ. The array's upper bound sets how many words are copied, so the bound is what the
// edge cases vary.
class ScreenSaveTest : public scrnutil_test::ToolkitTest {
 protected:
  // Every cell different: character and attribute from its number.
  void Pattern() {
    auto text = machine.memory.ActiveText();
    // The two remainders repeat together only after 251 * 127 = 31877 cells, so no two of the 2000
    // share both bytes. Attributes stay at 127 or below, which keeps a cell's word within 32763.
    for (size_t cell = 0; cell < 2000; ++cell) {
      text[cell * 2] = static_cast<uint8_t>(cell % 251 + 1);
      text[cell * 2 + 1] = static_cast<uint8_t>(cell % 127 + 1);
    }
  }
  // Cells that differ from the pattern.
  std::vector<int> Unlike() const {
    std::vector<int> cells;
    const auto text = machine.memory.ActiveText();
    for (size_t cell = 0; cell < 2000; ++cell) {
      if (text[cell * 2] != cell % 251 + 1 || text[cell * 2 + 1] != cell % 127 + 1) {
        cells.push_back(static_cast<int>(cell));
      }
    }
    return cells;
  }
};

TEST_F(ScreenSaveTest, SaveClearRestoreBringsBackEveryCell) {
  Pattern();
  WordArray buffer(kScreenBufferBound);
  buffer.Set(2000, 4321);
  scrnutil::SaveScreen(buffer);
  // Element k is attribute x 256 + character of cell k.
  EXPECT_EQ(buffer.Get(0), 1 * 256 + 1);
  // Cell 1999 has attribute 94 + 1 = 95 and character 242 + 1 = 243, so the word is 95 * 256 + 243
  // = 24563.
  EXPECT_EQ(buffer.Get(1999), (1999 % 127 + 1) * 256 + 1999 % 251 + 1);
  EXPECT_EQ(buffer.Get(2000), 4321);  // one past the last cell: not touched
  runtime::SetColor(7, 0);
  runtime::ClearScreen();
  // The full count holds because no pattern cell equals a blank in attribute 7: the cells with
  // character 32 are 31, 282 and so on up to 1788, and their attributes run from 32 down to 11.
  EXPECT_EQ(Unlike().size(), 2000u);
  scrnutil::RestoreScreen(buffer);
  EXPECT_TRUE(Unlike().empty());
}

TEST_F(ScreenSaveTest, BoundOf1999LeavesTheLastCell) {
  Pattern();
  WordArray buffer(1999);
  scrnutil::SaveScreen(buffer);
  runtime::ClearScreen();
  scrnutil::RestoreScreen(buffer);
  // A bound of 1999 copies 1999 words, cells 0 to 1998. Cell 1999 is row 25, column 80, and stays
  // cleared.
  EXPECT_EQ(Unlike(), std::vector<int>{1999});
  EXPECT_EQ(CellChar(machine.memory, 25, 80), ' ');
}

TEST_F(ScreenSaveTest, BoundOf0CopiesNothing) {
  Pattern();
  WordArray buffer(0);
  // Element 0 exists even with a bound of 0, so a marker in it shows whether the save wrote a
  // word.
  buffer.Set(0, 77);
  scrnutil::SaveScreen(buffer);
  EXPECT_EQ(buffer.Get(0), 77);
  runtime::ClearScreen();
  scrnutil::RestoreScreen(buffer);
  EXPECT_EQ(CellChar(machine.memory, 1, 1), ' ');
}

TEST_F(ScreenSaveTest, CursorIsNeitherSavedNorRestored) {
  runtime::MoveCursor(3, 4, 1, 2, 7);
  WordArray buffer(kScreenBufferBound);
  scrnutil::SaveScreen(buffer);
  runtime::MoveCursor(20, 30, 0, 6, 7);
  scrnutil::RestoreScreen(buffer);
  // Position and visibility are those of the second MoveCursor, made after the save.
  EXPECT_EQ(machine.memory.CursorRow(), 20);
  EXPECT_EQ(machine.memory.CursorColumn(), 30);
  EXPECT_FALSE(machine.memory.CursorVisible());
}

TEST_F(ScreenSaveTest, WindowOverTheScreenIsTakenAwayAgain) {
  Pattern();
  WordArray buffer(kScreenBufferBound);
  scrnutil::SaveScreen(buffer);
  runtime::SetColor(15, 4);
  runtime::MoveCursor(10, 30);
  runtime::PrintText("A message over the screen");
  scrnutil::RestoreScreen(buffer);
  EXPECT_TRUE(Unlike().empty());
  // Row 10, column 30 is cell 749, whose pattern attribute is 114 + 1 = 115; the message had put 4
  // * 16 + 15 = 79 there.
  EXPECT_EQ(CellAttr(machine.memory, 10, 30), (9 * 80 + 29) % 127 + 1);
}

class MonochromeScreenSaveTest : public testing_support::MachineTest {
 protected:
  // The adapter is fixed when the machine is built, so this fixture hands it to the base
  // constructor.
  MonochromeScreenSaveTest() : testing_support::MachineTest(pc::Adapter::kMonochrome) {}
};

TEST_F(MonochromeScreenSaveTest, WorksOnTheMonochromeBuffer) {
  runtime::MoveCursor(1, 1);
  runtime::PrintText("mono");
  WordArray buffer(kScreenBufferBound);
  scrnutil::SaveScreen(buffer);
  EXPECT_EQ(buffer.Get(0) & 0xFF, 'm');
  runtime::ClearScreen();
  scrnutil::RestoreScreen(buffer);
  EXPECT_EQ(CellChar(machine.memory, 1, 4), 'o');
  EXPECT_EQ(machine.memory.ReadByte(pc::kMonoTextSegment, 0), 'm');
}

class CopyWordsTest : public scrnutil_test::ToolkitTest {};

TEST_F(CopyWordsTest, CopiesBytesInAscendingOrder) {
  for (uint16_t i = 0; i < 8; ++i) machine.memory.WriteByte(0x3000, i, static_cast<uint8_t>(i + 1));
  // Three words go from offset 0 to offset 2. Byte 2 takes the 1 from byte 0, and byte 4 then
  // takes that new 1 from byte 2; a copy that protected overlapping data would end in 1, 2, 3, 4,
  // 5, 6 instead.
  scrnutil::CopyWords(0x3000, 0, 0x3000, 2, 3);
  // Forward, byte by byte: the destination overlapping the source repeats its first word.
  const std::vector<int> expected = {1, 2, 1, 2, 1, 2, 1, 2};
  for (uint16_t i = 0; i < 8; ++i) {
    EXPECT_EQ(machine.memory.ReadByte(0x3000, i), expected[i]) << i;
  }
}

TEST_F(CopyWordsTest, OffsetsWrapInTheirSegmentAndAddressesAtOneMegabyte) {
  machine.memory.WriteByte(0x4000, 0xFFFF, 0xAA);
  machine.memory.WriteByte(0x4000, 0x0000, 0xBB);
  // FFFF:0010 is linear 100000h, which wraps to address 0.
  scrnutil::CopyWords(0x4000, 0xFFFF, 0xFFFF, 0x0010, 1);
  // The second source byte comes from 4000:0000, not from the next linear address, 50000h.
  EXPECT_EQ(machine.memory.All()[0], 0xAA);
  EXPECT_EQ(machine.memory.All()[1], 0xBB);
}

TEST_F(CopyWordsTest, NoWordsCopyNothing) {
  const std::vector<uint8_t> before = Snapshot();
  scrnutil::CopyWords(0xB800, 0, 0x5000, 0, 0);
  EXPECT_TRUE(Snapshot() == before);
}

TEST_F(CopyWordsTest, UpperBoundPastTheTextBufferCopiesOnThroughMemory) {
  // Offset 4000 is word 2000, which a bound of 2001 includes.
  machine.memory.WriteByte(0xB800, 4000, 0x5A);  // just after the 25 rows
  WordArray buffer(2001);
  scrnutil::SaveScreen(buffer);
  EXPECT_EQ(buffer.Get(2000) & 0xFF, 0x5A);
}

}  // namespace
