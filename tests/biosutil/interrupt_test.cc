// The interrupt request record: number checks, flags on entry, segments and the BIOS scroll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tarnvex/biosutil/interrupt.h>

#include "tests/support/machine_fixture.h"
#include "tests/support/screen_picture.h"

using namespace tarnvex;

namespace {

using testing_support::CellAttr;
using testing_support::RowBytes;

// Sends interrupt requests through both record forms and checks what comes back in registers and
// memory. One group covers requests that must do nothing: a number outside a byte is refused and
// set to -1, while a number with no service, such as the one below, returns the registers as
// loaded, which exposes the rules for flags and segments. The other group calls real BIOS services
// and reads their effect from the registers or from text memory. Snapshot and PaintRows supply the
// states to compare with.
constexpr int16_t kNoService = 0x60;

bool Same(const biosutil::RegisterSet& a, const biosutil::RegisterSet& b) {
  return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx && a.bp == b.bp &&
         a.si == b.si && a.di == b.di && a.flags == b.flags;
}

class CallInterruptTest : public testing_support::MachineTest {
 protected:
  std::vector<uint8_t> Snapshot() {
    const auto all = machine.memory.All();
    return {all.begin(), all.end()};
  }
  // Rows of letters, 'a' for row 1 on.
  void PaintRows() {
    auto text = machine.memory.ActiveText();
    for (size_t i = 0; i < text.size(); i += 2) {
      // A row is 80 cells of two bytes, character then attribute, so dividing the offset by 160
      // gives the row from 0.
      text[i] = static_cast<uint8_t>('a' + i / 160);
      text[i + 1] = 0x07;
    }
  }
};

TEST_F(CallInterruptTest, NumberOutsideByteIssuesNothing) {
  // AX 0600h would blank the screen if the low byte of the number were taken as 10h.
  biosutil::RegisterSet in;
  // A scroll by 0 lines clears its window, and DX 184Fh puts the lower corner at row 24, column
  // 79, the end of the screen.
  in.ax = 0x0600;
  in.bx = 0x4F00;
  in.dx = 0x184F;
  const biosutil::RegisterSet sentinel{1, 2, 3, 4, 5, 6, 7, 8};
  // 0110h is the telling value: its low byte is 10h, the video interrupt, so cutting the number to
  // a byte would clear the screen.
  for (int16_t bad :
       {int16_t{256}, int16_t{0x0110}, int16_t{-1}, int16_t{-32768}, int16_t{0x7FFF}}) {
    const auto before = Snapshot();
    int16_t number = bad;
    biosutil::RegisterSet out = sentinel;
    biosutil::CallInterrupt(number, in, out);
    EXPECT_EQ(number, -1) << bad;
    EXPECT_TRUE(Same(out, sentinel)) << bad;
    EXPECT_EQ(Snapshot(), before) << bad;

    number = bad;
    biosutil::RegisterSetEx in_ex{0x0600, 0x4F00, 0, 0x184F, 0, 0, 0, 0, -1, -1};
    biosutil::RegisterSetEx out_ex{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    biosutil::CallInterruptEx(number, in_ex, out_ex);
    EXPECT_EQ(number, -1) << bad;
    EXPECT_EQ(out_ex.ax, 1);
    EXPECT_EQ(out_ex.ds, 9);
    EXPECT_EQ(out_ex.es, 10);
    EXPECT_EQ(Snapshot(), before) << bad;
  }
}

// The flags pass through the mask 0FD5h on the way in, and -1 shows the whole mask. For example,
// 0AAAh keeps only 0A80h, and F000h keeps nothing.
TEST_F(CallInterruptTest, UnservedNumberReturnsRegistersAsLoaded) {
  struct Case {
    int16_t flags_in, flags_out;
  } cases[] = {
      {-1, 0x0FD5},
      {0x0001, 0x0001},
      {0x0002, 0},
      {0x0028, 0},
      {static_cast<int16_t>(0xF000), 0},
      {0x0AAA, 0x0A80},
  };
  for (const auto& c : cases) {
    int16_t number = kNoService;
    const biosutil::RegisterSet in{0x1234, -2, 3, 4, 5, 6, 0x7777, c.flags_in};
    biosutil::RegisterSet out;
    // The plain form must leave the output's DI alone: 7777h goes in, but the 99 stored here is
    // expected back.
    out.di = 99;
    biosutil::CallInterrupt(number, in, out);
    EXPECT_EQ(number, kNoService);
    EXPECT_TRUE(Same(out, biosutil::RegisterSet{0x1234, -2, 3, 4, 5, 6, 99, c.flags_out}))
        << std::hex << c.flags_in << " gave " << out.flags;
  }
}

TEST_F(CallInterruptTest, ExtendedFormCarriesSegments) {
  struct Case {
    int16_t ds, es;
    uint16_t ds_out, es_out;
  } cases[] = {
      {-1, -1, biosutil::kDataSegment, biosutil::kDataSegment},
      {0x2345, -1, 0x2345, biosutil::kDataSegment},
      {-1, static_cast<int16_t>(0xB800), biosutil::kDataSegment, 0xB800},
      {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    int16_t number = kNoService;
    biosutil::RegisterSetEx regs{1, 2, 3, 4, 5, 6, 7, -1, c.ds, c.es};
    biosutil::CallInterruptEx(number, regs, regs);
    EXPECT_EQ(static_cast<uint16_t>(regs.ds), c.ds_out);
    EXPECT_EQ(static_cast<uint16_t>(regs.es), c.es_out);
    EXPECT_EQ(regs.flags, 0x0FD5);
    EXPECT_EQ(regs.ax, 1);
  }
}

TEST_F(CallInterruptTest, ServicesAnswerThroughTheSameRecord) {
  int16_t number = 0x11;
  // One record serves as input and output here, so the request must be read completely before the
  // answer is written over it.
  biosutil::RegisterSet regs{0, 7, 0, 0, 0, 0, 0, 0};
  biosutil::CallInterrupt(number, regs, regs);
  EXPECT_EQ(static_cast<uint16_t>(regs.ax), machine.memory.Bios(pc::kBdaEquipment));
  EXPECT_EQ(regs.bx, 7);

  number = 0x10;
  biosutil::RegisterSetEx video{0x0F00, 0x0100, 0, 0, 0, 0, 0, 0, -1, -1};
  biosutil::CallInterruptEx(number, video, video);
  // Function 0Fh answers with 80 columns (50h) in AH and mode 3 in AL. BH is the active page, so
  // the 1 sent in BX must be replaced by 0.
  EXPECT_EQ(static_cast<uint16_t>(video.ax), 0x5003);
  EXPECT_EQ(video.bx, 0);
}

// INT 10h 06h/07h through the record on the window rows 5-10, columns 6-21 (0-based 4-9,
// 5-20): AL 0 or at least the height blanks it; DL past the screen is cut to column 80.
TEST_F(CallInterruptTest, VideoScrollMovesWindow) {
  struct Case {
    int ah, al, dl;
    const char* rows;  // letters of rows 5 to 10 inside the window, '_' blank
    int right;         // last column of the window, 1-based
  } cases[] = {
      {6, 1, 20, "fghij_", 21}, {7, 1, 20, "_efghi", 21}, {6, 0, 20, "______", 21},
      {6, 6, 20, "______", 21}, {7, 7, 20, "______", 21}, {6, 200, 20, "______", 21},
      {6, 2, 99, "ghij__", 80}, {7, 5, 20, "_____e", 21},
  };
  for (const auto& c : cases) {
    PaintRows();
    int16_t number = 0x10;
    biosutil::RegisterSet regs;
    regs.ax = static_cast<int16_t>(c.ah << 8 | c.al);
    // BH is the attribute for the blanked cells. Moved cells keep their 07h, so the attribute
    // tells a cleared row from a copied one.
    regs.bx = 0x1E00;
    regs.cx = 0x0405;
    regs.dx = static_cast<int16_t>(0x0900 | c.dl);
    const biosutil::RegisterSet sent = regs;
    biosutil::CallInterrupt(number, regs, regs);
    EXPECT_TRUE(Same(regs, sent));
    for (int row = 1; row <= 25; ++row) {
      std::string expected(80, static_cast<char>('a' + row - 1));
      if (row >= 5 && row <= 10) {
        const char source = c.rows[row - 5];
        // Column 6 has index 5, so a right edge of 21 replaces 16 characters and one of 80
        // replaces 75. The rest of the row must keep its letter.
        expected.replace(
            5, static_cast<size_t>(c.right - 5),
            std::string(static_cast<size_t>(c.right - 5), source == '_' ? ' ' : source));
        EXPECT_EQ(CellAttr(machine.memory, row, 6), source == '_' ? 0x1E : 0x07);
      }
      EXPECT_EQ(RowBytes(machine.memory, row), expected)
          << "AH " << c.ah << " AL " << c.al << " DL " << c.dl << " row " << row;
    }
  }
}

}  // namespace
