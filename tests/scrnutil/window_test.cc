// Direct video writer, window box and divider: cells, colours, order and limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tarnvex/scrnutil/window.h>

#include "tests/scrnutil/toolkit_fixture.h"
#include "tests/support/screen_picture.h"

using namespace tarnvex;

namespace {

using scrnutil_test::Codes;
using scrnutil_test::Repeat;
using testing_support::CellAttr;
using testing_support::CellChar;
using testing_support::RowBytes;
using testing_support::ScreenText;

// Checks the routines that write text, boxes and dividers straight into video memory, mostly by
// reading back characters and attributes cell by cell. Rows and columns count from 1, and an
// attribute is background * 16 + foreground. Tests about limits compare a snapshot of the whole
// memory, so a stray write anywhere makes them fail. Others first fill the screen with a marker
// character, which shows where drawing stopped.
class FastPrintTest : public scrnutil_test::ToolkitTest {};

TEST_F(FastPrintTest, RunsPastLastColumnIntoNextRow) {
  // Columns 78 to 80 take ABC; the next cell in memory is row 25, column 1, so DE lands there
  // without any wrapping code.
  scrnutil::FastPrint("ABCDE", 24, 78, 0x1E);
  EXPECT_EQ(RowBytes(machine.memory, 24, 77, 80), " ABC");
  EXPECT_EQ(RowBytes(machine.memory, 25, 1, 3), "DE ");
  for (int column : {78, 79, 80}) EXPECT_EQ(CellAttr(machine.memory, 24, column), 0x1E);
  EXPECT_EQ(CellAttr(machine.memory, 25, 2), 0x1E);
  EXPECT_EQ(CellAttr(machine.memory, 25, 3), 0x07);
}

TEST_F(FastPrintTest, StoresLowByteOfAttribute) {
  // 286 is 0x11E, whose low byte 0x1E is 30; -1 likewise leaves 0xFF.
  scrnutil::FastPrint("x", 3, 3, 256 + 30);
  EXPECT_EQ(CellAttr(machine.memory, 3, 3), 30);
  scrnutil::FastPrint("y", 3, 4, -1);
  EXPECT_EQ(CellAttr(machine.memory, 3, 4), 0xFF);
}

TEST_F(FastPrintTest, StoresControlCharactersAsGlyphs) {
  scrnutil::FastPrint(Codes({0, 7, 10, 13, 27, 255}), 1, 1, 0x07);
  EXPECT_EQ(RowBytes(machine.memory, 1, 1, 6), Codes({0, 7, 10, 13, 27, 255}));
  // The codes for bell, line feed and carriage return are stored like any others, and the cursor
  // stays where it was.
  EXPECT_EQ(machine.memory.CursorRow(), 1);
  EXPECT_EQ(machine.memory.CursorColumn(), 1);
}

TEST_F(FastPrintTest, EmptyTextTouchesNothing) {
  const auto before = Snapshot();
  scrnutil::FastPrint("", 1, 1, 0x4F);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(FastPrintTest, EquipmentWordChoosesBufferAtEachCall) {
  const uint16_t colour_equipment = machine.memory.Bios(pc::kBdaEquipment);
  // Both bits of 0x30 set mean a monochrome adapter in the BIOS equipment word. The machine itself
  // stays a colour one, so the change of segment can come only from this word being read at the
  // call.
  machine.memory.SetBios(pc::kBdaEquipment, colour_equipment | 0x30);
  scrnutil::FastPrint("M", 1, 2, 0x0F);
  EXPECT_EQ(machine.memory.ReadByte(pc::kMonoTextSegment, 2), 'M');
  EXPECT_EQ(machine.memory.ReadByte(pc::kMonoTextSegment, 3), 0x0F);
  EXPECT_EQ(machine.memory.ReadByte(pc::kColourTextSegment, 2), ' ');

  machine.memory.SetBios(pc::kBdaEquipment, colour_equipment);
  scrnutil::FastPrint("C", 1, 3, 0x1F);
  EXPECT_EQ(machine.memory.ReadByte(pc::kColourTextSegment, 4), 'C');
  EXPECT_EQ(machine.memory.ReadByte(pc::kMonoTextSegment, 4), ' ');
}

TEST_F(FastPrintTest, ReadsScreenWidthFromBiosData) {
  // At 40 columns, row 2 starts at cell 40, which this 80-column view shows as row 1, column 41.
  machine.memory.SetBios(pc::kBdaScreenColumns, 40);
  scrnutil::FastPrint("W", 2, 1, 0x07);
  EXPECT_EQ(CellChar(machine.memory, 1, 41), 'W');
}

// Offsets are 16-bit: a text starting before the buffer wraps round the segment into it,
// and nothing beyond the buffer's 4000 bytes is ever written.
TEST_F(FastPrintTest, WritesOnlyCellsInsideBuffer) {
  struct Cell {
    int row, column;
    char c;
  };
  // Row 1, column 0 is offset -2, or FFFEh: A falls outside the buffer and B wraps to offset 0.
  // Row 0 starts at FF60h, so 80 characters use up the 160 bytes before the wrap and Y is the
  // first to land on the screen.
  struct Case {
    const char* what;
    std::string text;
    int row, column;
    std::vector<Cell> written;
  } cases[] = {
      {"up to the last cell", "ABC", 25, 78, {{25, 78, 'A'}, {25, 79, 'B'}, {25, 80, 'C'}}},
      {"past the last cell", "ABCD", 25, 78, {{25, 78, 'A'}, {25, 79, 'B'}, {25, 80, 'C'}}},
      {"row 26", "Z", 26, 1, {}},
      {"column 0 wraps to 1, 1", "AB", 1, 0, {{1, 1, 'B'}}},
      {"row 0 wraps to 1, 1", std::string(80, 'x') + "Y", 0, 1, {{1, 1, 'Y'}}},
  };
  for (const auto& c : cases) {
    FillScreen('.', 0x07);
    // Taken after the fill and then patched with the expected cells, so the comparison also covers
    // all memory outside the screen.
    auto expected = Snapshot();
    for (const Cell& cell : c.written) {
      const uint32_t at =
          pc::Memory::Linear(pc::kColourTextSegment,
                             static_cast<uint16_t>(pc::CellOffset(cell.row - 1, cell.column - 1)));
      expected[at] = static_cast<uint8_t>(cell.c);
      expected[at + 1] = 0x2A;
    }
    scrnutil::FastPrint(c.text, c.row, c.column, 0x2A);
    EXPECT_EQ(Snapshot(), expected) << c.what;
  }
}

class DrawBoxTest : public scrnutil_test::ToolkitTest {};

TEST_F(DrawBoxTest, StyleZeroBlanksRectangleWithoutFrameOrShadow) {
  FillScreen('#', 0x4F);
  scrnutil::DrawBox(6, 14, 10, 64, 0, 0, 0, "");
  // Goes one cell beyond the box on every side, where a shadow would show in column 13 and row 11.
  for (int row = 5; row <= 11; ++row) {
    for (int column = 13; column <= 65; ++column) {
      const bool inside = row >= 6 && row <= 10 && column >= 14 && column <= 64;
      EXPECT_EQ(CellChar(machine.memory, row, column), inside ? ' ' : '#') << row << "," << column;
      EXPECT_EQ(CellAttr(machine.memory, row, column), inside ? 0x00 : 0x4F);
    }
  }
}

TEST_F(DrawBoxTest, ShadowStyleDrawsFrameAndLowerLeftShadow) {
  FillScreen('#', 0x4F);
  // The shadow is black blanks, one column to the left and one row down: column 24 in rows 13 to
  // 15, and row 15 from column 24 to 53, that is from left - 1 to right - 2.
  scrnutil::DrawBox(12, 25, 14, 55, 5, 10, 6, "");
  EXPECT_EQ(ScreenText(machine.memory, 11, 23, 16, 57),
            "###################################\n"
            "##╔═════════════════════════════╗##\n"
            "# ║                             ║##\n"
            "# ╚═════════════════════════════╝##\n"
            "#                              ####\n"
            "###################################");
  EXPECT_EQ(CellAttr(machine.memory, 13, 24), 0x00);
  EXPECT_EQ(CellAttr(machine.memory, 15, 24), 0x00);
  EXPECT_EQ(CellAttr(machine.memory, 15, 53), 0x00);
  EXPECT_EQ(CellAttr(machine.memory, 15, 54), 0x4F);
  EXPECT_EQ(CellAttr(machine.memory, 12, 24), 0x4F);
  for (int column = 25; column <= 55; ++column) {
    for (int row = 12; row <= 14; ++row) EXPECT_EQ(CellAttr(machine.memory, row, column), 0x6A);
  }
}

// A box against column 1 casts its shadow into column 80 of the row above, where the frame
// drawn after it wins.
TEST_F(DrawBoxTest, FrameIsDrawnAfterShadow) {
  // Column 0 of rows 6 to 8 is the same memory as column 80 of rows 5 to 7, so the shadow's left
  // edge falls on the right side of the frame. Drawing the shadow last would blank that side.
  scrnutil::DrawBox(5, 1, 7, 80, 5, 15, 1, "");
  EXPECT_EQ(CellChar(machine.memory, 5, 80), 187);
  EXPECT_EQ(CellChar(machine.memory, 6, 80), 186);
  EXPECT_EQ(CellAttr(machine.memory, 6, 80), 0x1F);
  EXPECT_EQ(CellChar(machine.memory, 7, 80), 188);
  EXPECT_EQ(CellAttr(machine.memory, 8, 1), 0x00);
  // The bottom shadow ends at right - 2 = 78, so column 79 keeps its old attribute.
  EXPECT_EQ(CellAttr(machine.memory, 8, 78), 0x00);
  EXPECT_EQ(CellAttr(machine.memory, 8, 79), 0x07);
}

// Styles 5 to 8 repeat the frames of 1 to 4 and add the shadow. The box is four cells each way, so
// two middle rows are compared with the same string.
TEST_F(DrawBoxTest, FrameSetsAndColours) {
  struct Case {
    int style;
    std::string top, middle, bottom;
    bool shadow;
  } cases[] = {
      {1, Codes({201, 205, 205, 187}), Codes({186, 32, 32, 186}), Codes({200, 205, 205, 188}),
       false},
      {2, Codes({213, 205, 205, 184}), Codes({179, 32, 32, 179}), Codes({212, 205, 205, 190}),
       false},
      {3, Codes({214, 196, 196, 183}), Codes({186, 32, 32, 186}), Codes({211, 196, 196, 189}),
       false},
      {4, Codes({218, 196, 196, 191}), Codes({179, 32, 32, 179}), Codes({192, 196, 196, 217}),
       false},
      {5, Codes({201, 205, 205, 187}), Codes({186, 32, 32, 186}), Codes({200, 205, 205, 188}),
       true},
      {6, Codes({213, 205, 205, 184}), Codes({179, 32, 32, 179}), Codes({212, 205, 205, 190}),
       true},
      {7, Codes({214, 196, 196, 183}), Codes({186, 32, 32, 186}), Codes({211, 196, 196, 189}),
       true},
      {8, Codes({218, 196, 196, 191}), Codes({179, 32, 32, 179}), Codes({192, 196, 196, 217}),
       true},
  };
  for (const auto& c : cases) {
    FillScreen('.', 0x07);
    // Background 9 is cut to 1; foreground 14 is added as it is.
    scrnutil::DrawBox(3, 10, 6, 13, c.style, 14, 9, "");
    EXPECT_EQ(RowBytes(machine.memory, 3, 10, 13), c.top) << c.style;
    EXPECT_EQ(RowBytes(machine.memory, 4, 10, 13), c.middle) << c.style;
    EXPECT_EQ(RowBytes(machine.memory, 5, 10, 13), c.middle) << c.style;
    EXPECT_EQ(RowBytes(machine.memory, 6, 10, 13), c.bottom) << c.style;
    EXPECT_EQ(CellAttr(machine.memory, 4, 11), 0x1E) << c.style;
    // Row 7 lies below the box: the shadow covers columns 9 to 11 and leaves 12 and 13. In column
    // 9 it begins one row under the top, so row 3 keeps its dot.
    EXPECT_EQ(RowBytes(machine.memory, 7, 9, 13), c.shadow ? "   .." : ".....") << c.style;
    EXPECT_EQ(RowBytes(machine.memory, 3, 9, 9) + RowBytes(machine.memory, 4, 9, 9),
              c.shadow ? ". " : "..")
        << c.style;
  }
}

TEST_F(DrawBoxTest, ForegroundOf16OrMoreSpillsIntoBackground) {
  scrnutil::DrawBox(3, 10, 5, 20, 1, 17, 2, "");
  // 32 + 17 = 49, or 0x31, which shows as foreground 1 on background 3.
  EXPECT_EQ(CellAttr(machine.memory, 3, 10), 2 * 16 + 17);
}

TEST_F(DrawBoxTest, NarrowAndFlatBoxes) {
  // When top and bottom are the same row, the bottom edge is drawn last and replaces the top one.
  // A right edge left of the left edge still gives two columns, the corners side by side with no
  // fill between them.
  struct Case {
    const char* what;
    int top, bottom, right, style;
    std::string picture;  // rows 3 to 6, columns 10 to 15
  } cases[] = {
      {"two columns", 3, 6, 11, 1, "╔╗....\n║║....\n║║....\n╚╝...."},
      {"two rows", 3, 4, 15, 1, "╔════╗\n╚════╝\n......\n......"},
      {"one row", 3, 3, 15, 1, "╚════╝\n......\n......\n......"},
      {"one column blank", 3, 4, 10, 0, " .....\n .....\n......\n......"},
      {"right before left", 3, 4, 9, 4, "┌┐....\n└┘....\n......\n......"},
  };
  for (const auto& c : cases) {
    FillScreen('.', 0x07);
    scrnutil::DrawBox(c.top, 10, c.bottom, c.right, c.style, 7, 0, "");
    EXPECT_EQ(ScreenText(machine.memory, 3, 10, 6, 15), c.picture) << c.what;
  }
}

TEST_F(DrawBoxTest, TitleStartsAtLeftPlusThreeAndIsNotShortened) {
  // The title's 17 characters run from column 13 to 29, over the corner at column 20 and past the
  // box, and carry the box's colours with them.
  scrnutil::DrawBox(2, 10, 4, 20, 4, 7, 1, "A very long title");
  EXPECT_EQ(ScreenText(machine.memory, 2, 10, 2, 31), "┌──A very long title  ");
  EXPECT_EQ(CellAttr(machine.memory, 2, 29), 0x17);
  EXPECT_EQ(CellAttr(machine.memory, 2, 30), 0x07);

  scrnutil::DrawBox(6, 10, 8, 30, 1, 7, 1, "Short");
  EXPECT_EQ(ScreenText(machine.memory, 6, 10, 6, 20), "╔══Short═══");
}

TEST_F(DrawBoxTest, StylesOutsideZeroToEightDrawNothing) {
  const auto before = Snapshot();
  // The title is held back too, not just the frame.
  for (int style : {-1, 9, 100}) scrnutil::DrawBox(3, 10, 6, 20, style, 7, 1, "Title");
  EXPECT_EQ(Snapshot(), before);
}

class DrawDividerTest : public scrnutil_test::ToolkitTest {};

TEST_F(DrawDividerTest, JoinsFrameOfMatchingBox) {
  // Styles 1 to 4 are horizontal and match the box style of the same number. Among the vertical
  // ones 6 goes with box 3 and 7 with box 2, because the line must match the box's sides while its
  // ends must match the top and bottom edges.
  struct Case {
    int style, box_style;
    std::string line;  // the whole divider from end to end
  } cases[] = {
      {1, 1, Codes({204}) + Repeat(9, 205) + Codes({185})},
      {2, 2, Codes({198}) + Repeat(9, 205) + Codes({181})},
      {3, 3, Codes({199}) + Repeat(9, 196) + Codes({182})},
      {4, 4, Codes({195}) + Repeat(9, 196) + Codes({180})},
      {5, 1, Codes({203, 186, 186, 186, 202})},
      {6, 3, Codes({210, 186, 186, 186, 208})},
      {7, 2, Codes({209, 179, 179, 179, 207})},
      {8, 4, Codes({194, 179, 179, 179, 193})},
  };
  for (const auto& c : cases) {
    FillScreen('.', 0x07);
    scrnutil::DrawBox(5, 10, 9, 20, c.box_style, 7, 1, "");
    // The horizontal line spans columns 10 to 20, two joints and nine line cells; the vertical one
    // spans rows 5 to 9, two joints and three.
    if (c.style < 5) {
      scrnutil::DrawDivider(7, 10, 7, 20, c.style, 14, 4);
      EXPECT_EQ(RowBytes(machine.memory, 7, 10, 20), c.line) << c.style;
      EXPECT_EQ(CellAttr(machine.memory, 7, 15), 0x4E);
    } else {
      scrnutil::DrawDivider(5, 15, 9, 15, c.style, 14, 4);
      std::string column;
      for (int row = 5; row <= 9; ++row)
        column += static_cast<char>(CellChar(machine.memory, row, 15));
      EXPECT_EQ(column, c.line) << c.style;
      EXPECT_EQ(CellAttr(machine.memory, 7, 15), 0x4E);
      // The cell beside the line is still the box's blank, so the divider is one column wide.
      EXPECT_EQ(CellChar(machine.memory, 7, 14), ' ');
    }
  }
}

TEST_F(DrawDividerTest, HorizontalOfOneCellLeavesRightEndAlone) {
  FillScreen('.', 0x07);
  // Both ends fall on column 10, and the right joint, 185, is what remains there; the cells on
  // either side keep their dots.
  scrnutil::DrawDivider(3, 10, 3, 10, 1, 7, 0);
  EXPECT_EQ(RowBytes(machine.memory, 3, 9, 11), Codes({'.', 185, '.'}));
}

TEST_F(DrawDividerTest, StylesOutsideOneToEightDrawNothing) {
  const auto before = Snapshot();
  // Style 0 draws nothing here, whereas for a box it blanks the rectangle.
  for (int style : {0, -3, 9}) scrnutil::DrawDivider(3, 10, 3, 20, style, 7, 1);
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
