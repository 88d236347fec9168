// The emulated PC's memory: BIOS data area defaults and the BIOS window scroll.
#include <gtest/gtest.h>

#include <utility>

#include <tarnvex/pc/interrupts.h>
#include <tarnvex/pc/memory.h>

using namespace tarnvex;

namespace {

TEST(MemoryTest, BiosDataAreaDescribesAColourPc) {
  pc::Memory memory;
  // Bits 4 and 5 of the equipment word give the display: 2 is 80-column colour, 3 is monochrome.
  EXPECT_EQ((memory.Bios(pc::kBdaEquipment) >> 4) & 3, 2);
  EXPECT_EQ(memory.Bios(pc::kBdaMemoryKb), 640);
  EXPECT_EQ(memory.Bios(pc::kBdaScreenColumns), 80);
  EXPECT_EQ(memory.Bios(pc::kBdaCrtPort), 0x3D4);
  EXPECT_EQ(memory.ActiveTextSegment(), pc::kColourTextSegment);
  // Offset 1 is the attribute byte of the first cell, light grey on black.
  EXPECT_EQ(memory.ReadByte(0xB800, 1), 0x07);
}

TEST(MemoryTest, MonochromeSetsEquipmentBitsAndBuffer) {
  pc::Memory memory(pc::Adapter::kMonochrome);
  EXPECT_EQ((memory.Bios(pc::kBdaEquipment) >> 4) & 3, 3);
  EXPECT_EQ(memory.ActiveTextSegment(), pc::kMonoTextSegment);
}

// A memory moved from is still a whole memory with what it held: a move copies.
TEST(MemoryTest, MovedFromMemoryKeepsItsContents) {
  pc::Memory from;
  from.WriteByte(0x1234, 5, 0xA5);
  pc::Memory to = std::move(from);
  pc::Memory assigned;
  assigned = std::move(to);
  // All three are checked so that neither move emptied its source. 0xA5 is a byte the test wrote,
  // 0x07 one the memory was built with.
  for (const pc::Memory* memory : {&from, &to, &assigned}) {
    EXPECT_EQ(memory->ReadByte(0x1234, 5), 0xA5);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(memory->ReadByte(0xB800, 1), 0x07);
  }
}

// Fills each row with its own letter so moves are visible.
pc::Memory Lettered() {
  // Rows count from 0, so row 2 is "C", row 6 is "G" and row 24 is "Y". Attribute bytes are left
  // alone.
  pc::Memory memory;
  auto text = memory.ActiveText();
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) text[pc::CellOffset(r, c)] = static_cast<uint8_t>('A' + r);
  }
  return memory;
}

std::string Column(const pc::Memory& m, int column, int top, int bottom) {
  std::string s;
  for (int r = top; r <= bottom; ++r) {
    s += static_cast<char>(m.ActiveText()[pc::CellOffset(r, column)]);
  }
  return s;
}

TEST(ScrollWindowTest, MovesAndBlanksByLineCount) {
  struct Case {
    bool up;
    int lines;
    // Rows 2 to 6 hold CDEFG. Up by one drops C and blanks the bottom: "DEFG ". Down by three
    // leaves C and D under three blanks. A count of 0, or one at least as large as the five rows,
    // blanks the whole window.
    const char* rows_2_to_6;  // column 10 of rows 2..6 after scrolling rows 2..6, cols 5..20
  } cases[] = {{true, 1, "DEFG "}, {true, 2, "EFG  "}, {false, 1, " CDEF"}, {false, 3, "   CD"},
               {true, 0, "     "}, {true, 5, "     "}, {true, 9, "     "},  {false, 200, "     "}};
  for (const auto& c : cases) {
    pc::Memory m = Lettered();
    pc::ScrollWindow(m, c.up, c.lines, 0x1F, 2, 5, 6, 20);
    EXPECT_EQ(Column(m, 10, 2, 6), c.rows_2_to_6) << c.up << " " << c.lines;
    EXPECT_EQ(Column(m, 4, 2, 6), "CDEFG");   // left of the window untouched
    EXPECT_EQ(Column(m, 21, 2, 6), "CDEFG");  // right of it too
  }
  pc::Memory m = Lettered();
  pc::ScrollWindow(m, true, 1, 0x1F, 2, 5, 6, 20);
  // The freed row also takes the given attribute, in the byte after each character.
  EXPECT_EQ(m.ActiveText()[pc::CellOffset(6, 5) + 1], 0x1F);
}

TEST(ScrollWindowTest, ClipsToTheScreenAndIgnoresInvertedWindows) {
  pc::Memory m = Lettered();
  // Bottom 99 is cut to row 24 and right 99 to column 79, so X and Y become Y and a blank.
  pc::ScrollWindow(m, true, 1, 7, 23, 0, 99, 99);
  EXPECT_EQ(Column(m, 79, 23, 24), "Y ");
  pc::Memory n = Lettered();
  // Top 6 lies below bottom 2, so nothing moves.
  pc::ScrollWindow(n, true, 1, 7, 6, 0, 2, 79);
  EXPECT_EQ(Column(n, 0, 2, 6), "CDEFG");
}

TEST(VideoServiceTest, ScrollFunctionsReadTheirRegisters) {
  pc::Memory m = Lettered();
  pc::Registers regs;
  // AH is the function and AL the line count, BH the attribute, CH and CL the top left corner (2,
  // 5), DH and DL the bottom right (6, 20).
  regs.ax = 0x0601;
  regs.bx = 0x4E00;
  regs.cx = 0x0205;
  regs.dx = 0x0614;
  EXPECT_TRUE(pc::VideoService(m, regs));
  EXPECT_EQ(Column(m, 10, 2, 6), "DEFG ");
  regs.ax = 0x0F00;
  EXPECT_TRUE(pc::VideoService(m, regs));
  // AH = 0x50 is 80 columns and AL = 3 the video mode. The function tried next is not handled,
  // which the false result tells the caller.
  EXPECT_EQ(regs.ax, 0x5003);
  regs.ax = 0x0200;
  EXPECT_FALSE(pc::VideoService(m, regs));
}

}  // namespace
