// Screen writer: its output read back through libvterm, cell by cell.
#include "host/screen_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include <tarnvex/pc/interrupts.h>

#include "host/cp437.h"
#include "tests/support/case_name.h"
#include "tests/support/pty/vterm_screen.h"

using namespace tarnvex;

namespace tarnvex::host {
namespace {

using testing_support::VtermScreen;

// PC colour number -> ANSI index, written out rather than computed.
constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Starts from the xterm capabilities and changes only the colour depth. The result is a plain
// copy, so a test for a terminal that lacks something clears that field before it builds the
// writer.
TermCaps Caps(ColourDepth depth = ColourDepth::k16, bool utf8 = true) {
  TermCaps caps = TermCaps::Xterm(utf8);
  caps.depth = depth;
  return caps;
}

// Writes straight into video memory, the character byte first and its attribute after it. Nothing
// tells the writer of the change; it shows only when the next Render reads the memory. Row and
// column count from 0, unlike SetCursor, which counts from 1.
void Put(pc::Memory& memory, int row, int column, uint8_t ch, uint8_t attr) {
  auto text = memory.ActiveText();
  const size_t at = pc::CellOffset(row, column);
  text[at] = ch;
  text[at + 1] = attr;
}

uint8_t CharAt(const pc::Memory& memory, int row, int column) {
  return memory.ActiveText()[pc::CellOffset(row, column)];
}
// The attribute is the second byte of the cell, hence the offset plus one.
uint8_t AttrAt(const pc::Memory& memory, int row, int column) {
  return memory.ActiveText()[pc::CellOffset(row, column) + 1];
}

// A cell that was erased or never written reads back as glyph 0, which looks the same as a space.
// Folding the two lets the writer choose freely between erasing and writing blanks.
char32_t Shown(char32_t g) { return g == 0 ? U' ' : g; }

// Compares every cell of a colour screen on a 16-colour UTF-8 terminal with video memory.
::testing::AssertionResult MatchesColourScreen(const VtermScreen& vt, const pc::Memory& memory,
                                               int rows = 25, int columns = 80) {
  // A wrong frame can differ in all 2000 cells, so the count covers every one but the text
  // describes only the first five.
  std::ostringstream faults;
  int count = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // The attribute holds the foreground in bits 0-3, the background in bits 4-6 and blink in
      // bit 7. For 0x4E the foreground is 14, ANSI 11, the background is 4, ANSI 1, and blink is
      // off.
      const uint8_t ch = CharAt(memory, r, c), attr = AttrAt(memory, r, c);
      const VtermScreen::Cell cell = vt.At(r, c);
      // Bold must be off even for bright colours: with 16 colours, brightness is part of the
      // colour index. Reverse and underline must be off too, so an attribute left over from an
      // earlier cell is noticed.
      const bool ok = Shown(cell.glyph) == kCp437ToUnicode[ch] && cell.fg == kAnsi[attr & 15] &&
                      cell.bg == kAnsi[(attr >> 4) & 7] && cell.blink == ((attr & 0x80) != 0) &&
                      !cell.bold && !cell.reverse && !cell.underline;
      // The count goes up only for a wrong cell, because && stops before the increment when the
      // cell matches.
      if (!ok && ++count <= 5) {
        faults << " (" << r << "," << c << "): want " << int{ch} << "/" << int{attr} << " got U+"
               << std::hex << static_cast<uint32_t>(cell.glyph) << std::dec << " fg " << cell.fg
               << " bg " << cell.bg << " blink " << cell.blink << " bold " << cell.bold << ";";
      }
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " cells differ:" << faults.str();
}

// Glyphs 0-255 on rows 0-3, attributes 0-255 (glyph 'A') on rows 4-7.
void DrawGrid(pc::Memory& memory) {
  // 256 cells take three full rows and 16 columns of a fourth: number 255 lands on column 15 of
  // row 3 as a glyph and of row 7 as an attribute. Tests that read the grid back repeat this
  // arithmetic.
  for (int i = 0; i < 256; ++i) {
    Put(memory, i / 80, i % 80, static_cast<uint8_t>(i), 0x07);
    Put(memory, 4 + i / 80, i % 80, 'A', static_cast<uint8_t>(i));
  }
}

// The string starts empty, so the result holds the bytes of this one frame. The writer remembers
// what it has drawn, so a frame that is not fed to the VtermScreen leaves that screen behind the
// writer's idea of it.
std::string Render(ScreenWriter& writer, const pc::Memory& memory) {
  std::string out;
  writer.Render(memory, out);
  return out;
}

// The comparison takes in the whole screen, so it also covers the rows below the grid, which the
// writer may leave to the clear.
TEST(ScreenWriterTest, FirstFrameShowsEveryGlyphAndAttribute) {
  pc::Memory memory;
  DrawGrid(memory);
  ScreenWriter writer(Caps());
  VtermScreen vt;
  vt.Feed(writer.EnterBytes());
  vt.Feed(Render(writer, memory));
  EXPECT_TRUE(MatchesColourScreen(vt, memory));
}

// Here the colour index has only three bits and brightness moves to bold, so MatchesColourScreen,
// which wants no bold, cannot be used. Attribute 0x1E sits at row 4, column 30: its foreground 6
// gives ANSI 3 with bold, its background 1 gives ANSI 4.
TEST(ScreenWriterTest, EightColourTerminalShowsBrightForegroundAsBold) {
  pc::Memory memory;
  DrawGrid(memory);
  ScreenWriter writer(Caps(ColourDepth::k8));
  VtermScreen vt;
  vt.Feed(Render(writer, memory));
  for (int attr = 0; attr < 256; ++attr) {
    const VtermScreen::Cell cell = vt.At(4 + attr / 80, attr % 80);
    EXPECT_EQ(cell.fg, kAnsi[attr & 7]) << attr;
    EXPECT_EQ(cell.bold, (attr & 8) != 0) << attr;
    EXPECT_EQ(cell.bg, kAnsi[(attr >> 4) & 7]) << attr;
    EXPECT_EQ(cell.blink, (attr & 0x80) != 0) << attr;
  }
}

TEST(ScreenWriterTest, WithoutUtf8GlyphsBecomeAsciiStandIns) {
  pc::Memory memory;
  DrawGrid(memory);
  ScreenWriter writer(Caps(ColourDepth::k16, /*utf8=*/false));
  const std::string out = Render(writer, memory);
  // The cast matters: where char is signed, a byte such as 0xC9 would be negative and pass the
  // test for less than 0x80.
  for (char byte : out) EXPECT_LT(static_cast<uint8_t>(byte), 0x80);
  VtermScreen vt;
  vt.Feed(out);
  // Only the glyph rows 0-3 are compared, each with its table entry, since the frame was drawn
  // without any Unicode.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(Shown(vt.At(i / 80, i % 80).glyph),
              static_cast<char32_t>(kCp437ToAscii[static_cast<size_t>(i)]))
        << i;
  }
}

TEST(ScreenWriterTest, WithoutUtf8LinesUseTheAlternateCharacterSet) {
  TermCaps caps = Caps(ColourDepth::k16, /*utf8=*/false);
  // These sequences switch the terminal's main character set to line drawing and back to ASCII.
  // While the first is in force a plain q shows as a line, so the writer has to switch back before
  // ordinary text.
  caps.acs_on = "\x1b(0";
  caps.acs_off = "\x1b(B";
  for (char letter : std::string("jklmnqtuvwxa`")) caps.acs[static_cast<size_t>(letter)] = letter;
  pc::Memory memory;
  // The literal is split before "Ab" because A and b are hex digits and would be read as part of
  // the escape \xBB.
  const std::string row =
      "\xC9\xCD\xBB"
      "Ab\xB3q\xC4\xB1\x12";  // the last: no line glyph
  for (size_t i = 0; i < row.size(); ++i) {
    Put(memory, 3, static_cast<int>(i), static_cast<uint8_t>(row[i]), 0x1F);
  }
  ScreenWriter writer(caps);
  const std::string out = Render(writer, memory);
  for (char byte : out) EXPECT_LT(static_cast<uint8_t>(byte), 0x80);
  VtermScreen vt;
  vt.Feed(out);
  // Double lines come out single, as the set has no double ones. Entries 6 and 7 are the telling
  // pair: a typed q must stay a letter, while the line glyph 0xC4 next to it is sent as the letter
  // q in the other set.
  const char32_t want[] = {U'\u250C', U'\u2500', U'\u2510', U'A',      U'b',
                           U'\u2502', U'q',      U'\u2500', U'\u2592', U'*'};
  for (size_t i = 0; i < row.size(); ++i)
    EXPECT_EQ(vt.At(3, static_cast<int>(i)).glyph, want[i]) << i;
  // Leaving must select ASCII again, or the shell's text would show as lines.
  EXPECT_NE(writer.LeaveBytes().find("\x1b(B"), std::string::npos);
}

TEST(ScreenWriterTest, FirstFrameErasesBlanksAndSkipsWhatTheClearMade) {
  pc::Memory memory;  // blank in light grey on black, the clear's colours
  for (int c = 0; c < 40; ++c) {
    Put(memory, 2, c, 0xCD, 0x1E);  // a double line
    Put(memory, 4, c, ' ', 0x40);   // red blanks
  }
  ScreenWriter writer(Caps());
  const std::string out = Render(writer, memory);
  // Forty blanks of one colour go out as a single erase of 40 characters, which takes on the
  // current background, rather than as 40 spaces.
  EXPECT_NE(out.find("\x1b[40X"), std::string::npos) << testing::PrintToString(out);
  // The double line alone costs 120 bytes, 40 glyphs of three UTF-8 bytes each, so fewer than 80
  // are left for moves, colours and the erase.
  EXPECT_LT(out.size(), 200u);  // the blank rest of the screen costs nothing
  VtermScreen vt;
  vt.Feed(out);
  EXPECT_TRUE(MatchesColourScreen(vt, memory));
}

TEST(ScreenWriterTest, ScrollBarThumbsStandOutFromLinesInAscii) {
  // The pager's thumbs (both ways, down, up, neither) between frame and divider lines.
  for (int thumb : {0x12, 0x19, 0x18, 0x08}) {
    for (int line : {0xB3, 0xBA, 0xC4, 0xCD, 0xC5, 0xCE}) {
      EXPECT_NE(kCp437ToAscii[static_cast<size_t>(thumb)], kCp437ToAscii[static_cast<size_t>(line)])
          << thumb << " " << line;
    }
  }
}

// One way for the terminal to move along a row, with the bytes the writer must then send.
struct MoveCase {
  const char* name;
  // The terminfo string for an absolute column, empty where the terminal has none. Its %i counts
  // from 1, so column 40 is sent as 41.
  const char* hpa;
  const char* move;  // the column move to column 41 of row 3
};

class ScreenWriterMoveTest : public ::testing::TestWithParam<MoveCase> {};

// The first frame is fed to the terminal so that the second holds nothing but the two new letters.
// After the a at column 3 the cursor stands at column 4, and the b at column 40 is far enough away
// to need a move. Without hpa the full address is used, with row 2 sent as 3.
TEST_P(ScreenWriterMoveTest, ColumnMovesUseWhatTheTerminalOffers) {
  TermCaps caps = Caps();
  caps.hpa = GetParam().hpa;
  ScreenWriter writer(caps);
  pc::Memory memory;
  VtermScreen vt;
  vt.Feed(Render(writer, memory));
  Put(memory, 2, 3, 'a', 0x07);
  Put(memory, 2, 40, 'b', 0x07);
  const std::string out = Render(writer, memory);
  EXPECT_NE(out.find(GetParam().move), std::string::npos) << testing::PrintToString(out);
  vt.Feed(out);
  EXPECT_TRUE(MatchesColourScreen(vt, memory));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ScreenWriterMoveTest,
    ::testing::Values(MoveCase{"CharacterAbsolute", "\x1b[%i%p1%dG", "\x1b[41G"},
                      MoveCase{"PositionAbsolute", "\x1b[%i%p1%d`", "\x1b[41`"},
                      MoveCase{"WithoutHpaTheCursorAddress", "", "\x1b[3;41H"}),
    testing_support::CaseName());

// The monochrome adapter reads an attribute as a style and not as two colours: 0x01 is underlined,
// 0x70 reversed, 0x00 and 0x08 invisible. With colours, bright is colour 15 and reverse is 0 on 7;
// without them the same styles must come out as bold and reverse.
TEST(ScreenWriterTest, MonochromeAttributesShowAsTheMdaDid) {
  struct Case {
    uint8_t attr;
    ColourDepth depth;
    int fg, bg;  // -1: not checked (no colours)
    // The last flag is false where the attribute hides the character, so that a blank is expected
    // in place of the M.
    bool bold, underline, blink, reverse, shown;
  };
  const Case cases[] = {
      {0x07, ColourDepth::k16, 7, 0, false, false, false, false, true},
      {0x0F, ColourDepth::k16, 15, 0, false, false, false, false, true},
      {0x01, ColourDepth::k16, 7, 0, false, true, false, false, true},
      {0x70, ColourDepth::k16, 0, 7, false, false, false, false, true},
      {0x87, ColourDepth::k16, 7, 0, false, false, true, false, true},
      {0x00, ColourDepth::k16, 0, 0, false, false, false, false, false},
      {0x07, ColourDepth::kNone, -1, -1, false, false, false, false, true},
      {0x0F, ColourDepth::kNone, -1, -1, true, false, false, false, true},
      {0x09, ColourDepth::kNone, -1, -1, true, true, false, false, true},
      {0x70, ColourDepth::kNone, -1, -1, false, false, false, true, true},
      {0xF0, ColourDepth::kNone, -1, -1, false, false, true, true, true},
      {0x08, ColourDepth::kNone, -1, -1, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // Memory, writer and terminal are new for each case, so each one tests a first frame and no
    // style carries over from the case before.
    pc::Memory memory(pc::Adapter::kMonochrome);
    Put(memory, 0, 0, 'M', c.attr);
    ScreenWriter writer(Caps(c.depth));
    const std::string out = Render(writer, memory);
    VtermScreen vt;
    vt.Feed(out);
    const VtermScreen::Cell cell = vt.At(0, 0);
    const std::string what = "attribute " + std::to_string(c.attr);
    if (c.fg >= 0) {
      EXPECT_EQ(cell.fg, c.fg) << what;
      EXPECT_EQ(cell.bg, c.bg) << what;
    } else {
      // Foreground colour sequences start with these bytes. The default colour of the cell, -1,
      // confirms that none was set by another form.
      EXPECT_EQ(out.find("\x1b[3"), std::string::npos) << what << ": colour sent";
      EXPECT_EQ(cell.fg, -1) << what;
    }
    EXPECT_EQ(cell.bold, c.bold) << what;
    EXPECT_EQ(cell.underline, c.underline) << what;
    EXPECT_EQ(cell.blink, c.blink) << what;
    EXPECT_EQ(cell.reverse, c.reverse) << what;
    EXPECT_EQ(Shown(cell.glyph), c.shown ? U'M' : U' ') << what;
  }
}

// The second frame must be exactly empty, without even a cursor move or a colour reset, so
// rendering an unchanged screen costs the terminal nothing.
TEST(ScreenWriterTest, UnchangedScreenWritesNothing) {
  pc::Memory memory;
  DrawGrid(memory);
  ScreenWriter writer(Caps());
  Render(writer, memory);
  EXPECT_EQ(Render(writer, memory), "");
}

TEST(ScreenWriterTest, OneCellChangeWritesOnlyThatCell) {
  pc::Memory memory;
  DrawGrid(memory);
  ScreenWriter writer(Caps());
  VtermScreen vt;
  vt.Feed(Render(writer, memory));
  Put(memory, 12, 40, 0xDB, 0x4E);  // yellow full block on red, mid-screen
  const std::string out = Render(writer, memory);
  // The full address \x1b[13;41H takes 8 bytes and the block 3 in UTF-8, which leaves 28 at most
  // for the colours. Redrawing even the one row would go far over the limit.
  EXPECT_LT(out.size(), 40u) << out;
  vt.Feed(out);
  EXPECT_TRUE(MatchesColourScreen(vt, memory));
}

TEST(ScreenWriterTest, RandomChangesKeepTheTerminalInStep) {
  // The seed is fixed, so a failing frame number fails again on the next run.
  std::mt19937 random(437);
  pc::Memory memory;
  // A start line of 6 gives a visible cursor, which the position checks below rely on.
  memory.SetBiosByte(pc::kBdaCursorStart, 6);
  ScreenWriter writer(Caps());
  VtermScreen vt;
  vt.Feed(writer.EnterBytes());
  for (int frame = 0; frame < 300; ++frame) {
    // From 0 to 39 runs a frame, so frames where only the cursor moves occur as well.
    const int changes = static_cast<int>(random() % 40);
    for (int i = 0; i < changes; ++i) {
      // Runs along a row, as programs write, with occasional jumps.
      const int row = static_cast<int>(random() % 25), column = static_cast<int>(random() % 80);
      // Runs are 1 to 12 cells long and are cut at column 79, so they never spill into the next
      // row.
      const int length = static_cast<int>(random() % 12) + 1;
      // Three runs in four share one attribute, which gives the writer stretches without a colour
      // change; the others take any of the 256.
      const uint8_t attr = static_cast<uint8_t>(random() % 4 == 0 ? random() : 0x1E);
      for (int k = 0; k < length && column + k < 80; ++k) {
        Put(memory, row, column + k, static_cast<uint8_t>(random() % 256), attr);
      }
    }
    memory.SetCursor(static_cast<int>(random() % 25) + 1, static_cast<int>(random() % 80) + 1);
    vt.Feed(Render(writer, memory));
    // The check stops at the first bad frame. Each frame builds on the one before, so later
    // failures would only repeat the first.
    ASSERT_TRUE(MatchesColourScreen(vt, memory)) << "frame " << frame;
    // The terminal counts rows and columns from 0, the BIOS cursor from 1.
    ASSERT_EQ(vt.Cursor().row, memory.CursorRow() - 1) << "frame " << frame;
    ASSERT_EQ(vt.Cursor().col, memory.CursorColumn() - 1) << "frame " << frame;
  }
}

TEST(ScreenWriterTest, RowsMovedByOneAreScrolledNotRewritten) {
  // A pager-like window: text rows 12-19 inside a frame over a busy background.
  const auto fill = [](pc::Memory& memory, int first_line) {
    // The background depends only on row and column, so it is the same in both frames and only the
    // window's text moves.
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c)
        Put(memory, r, c, static_cast<uint8_t>('a' + (r + c) % 26), 0x71);
    }
    for (int r = 12; r < 20; ++r) {
      const int line = first_line + r - 12;
      for (int c = 5; c < 71; ++c) {
        Put(memory, r, c, static_cast<uint8_t>(c < 60 ? 'A' + (line * 7 + c) % 26 : ' '), 0x1F);
      }
    }
  };
  struct Case {
    const char* name;
    int from, to;
  } cases[] = {{"up", 1, 2}, {"down", 2, 1}};
  for (const auto& c : cases) {
    pc::Memory memory;
    fill(memory, c.from);
    ScreenWriter writer(Caps());
    VtermScreen vt;
    vt.Feed(writer.EnterBytes());
    vt.Feed(Render(writer, memory));
    fill(memory, c.to);
    const std::string out = Render(writer, memory);
    // The margins count from 1: 13 to 20 are rows 12-19, the window's own rows and no others.
    EXPECT_NE(out.find("\x1b[13;20r"), std::string::npos) << c.name;
    // Rewriting the window would take at least 440 letters, 55 on each of 8 rows, as moving by a
    // line changes every letter. Scrolling needs only the new line and the repair of the
    // background beside the window, which these margins move along with it.
    EXPECT_LT(out.size(), 400u) << c.name;
    vt.Feed(out);
    EXPECT_TRUE(MatchesColourScreen(vt, memory)) << c.name;
  }
}

TEST(ScreenWriterTest, WithoutMarginsMovedRowsAreRewritten) {
  pc::Memory memory;
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c)
      Put(memory, r, c, static_cast<uint8_t>('a' + (r * 3 + c) % 26), 0x07);
  }
  TermCaps caps = Caps();
  // Without margins the writer has no scrolling to use here and must reach the same picture by
  // writing cells.
  caps.scroll_region = false;
  ScreenWriter writer(caps);
  VtermScreen vt;
  vt.Feed(Render(writer, memory));
  // This moves the picture in video memory only; the writer finds out by comparing.
  pc::ScrollWindow(memory, true, 1, 0x07, 0, 0, 24, 79);
  const std::string out = Render(writer, memory);
  // The screen's own text contains the letter r, so the search is for an r with another sequence
  // right behind it, as after setting margins.
  EXPECT_EQ(out.find("r\x1b["), std::string::npos);
  vt.Feed(out);
  EXPECT_TRUE(MatchesColourScreen(vt, memory));
}

TEST(ScreenWriterTest, CursorFollowsTheBiosCursor) {
  struct Case {
    uint8_t start;
    bool visible;
    int shape;
  };
  // The start line of the BIOS cursor picks the shape: a low one, 6 or 7, is an underline and a
  // high one, 0 or 1, a block. The hidden bit wins over the line it is combined with.
  const Case cases[] = {
      {6, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},  // insert mode of the edit field
      {7, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {1, true, VTERM_PROP_CURSORSHAPE_BLOCK},  // overwrite mode
      {0, true, VTERM_PROP_CURSORSHAPE_BLOCK},
      {6 | pc::kCursorHiddenBit, false, 0},
  };
  for (const Case& c : cases) {
    pc::Memory memory;
    memory.SetBiosByte(pc::kBdaCursorStart, c.start);
    memory.SetCursor(5, 10);
    ScreenWriter writer(Caps());
    VtermScreen vt;
    vt.Feed(writer.EnterBytes());
    vt.Feed(Render(writer, memory));
    EXPECT_EQ(vt.cursor_visible(), c.visible) << int{c.start};
    // A hidden cursor has no shape or place that could be seen, so the rest is checked for visible
    // ones only.
    if (!c.visible) continue;
    EXPECT_EQ(vt.cursor_shape(), c.shape) << int{c.start};
    EXPECT_EQ(vt.Cursor().row, 4);
    EXPECT_EQ(vt.Cursor().col, 9);
  }
}

TEST(ScreenWriterTest, CursorChangesAloneAreSent) {
  pc::Memory memory;
  memory.SetBiosByte(pc::kBdaCursorStart, 6);
  ScreenWriter writer(Caps());
  VtermScreen vt;
  vt.Feed(Render(writer, memory));
  memory.SetCursor(20, 70);
  std::string out = Render(writer, memory);
  // The comparison is exact: a move of the cursor alone sends no colours and does not hide and
  // show it.
  EXPECT_EQ(out, "\x1b[20;70H");
  memory.SetBiosByte(pc::kBdaCursorStart, 1);
  out = Render(writer, memory);
  // Only the shape is sent this time, as the position has not changed since the last frame.
  EXPECT_EQ(out, "\x1b[1 q");
  vt.Feed(out);
  // The start line stays at 1, so that visibility is the only difference.
  memory.SetBiosByte(pc::kBdaCursorStart, 1 | pc::kCursorHiddenBit);
  vt.Feed(Render(writer, memory));
  EXPECT_FALSE(vt.cursor_visible());
}

TEST(ScreenWriterTest, NoCursorShapeWithoutTheCapability) {
  pc::Memory memory;
  memory.SetBiosByte(pc::kBdaCursorStart, 1);
  TermCaps caps = Caps();
  caps.cursor_shape = false;
  ScreenWriter writer(caps);
  // Each cursor shape sequence ends in a space and a q, whatever its number. Video memory is
  // blank, so no text can contain that pair. Leaving is checked as well, since it could try to
  // reset the shape.
  EXPECT_EQ(Render(writer, memory).find(" q"), std::string::npos);
  EXPECT_EQ(writer.LeaveBytes().find(" q"), std::string::npos);
}

TEST(ScreenWriterTest, SmallTerminalShowsNoticeAndRedrawsWhenItGrows) {
  pc::Memory memory;
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) Put(memory, r, c, static_cast<uint8_t>('a' + (r + c) % 26), 0x1F);
  }
  memory.SetBiosByte(pc::kBdaCursorStart, 6);
  memory.SetCursor(22, 5);  // below what a 20-row terminal shows
  ScreenWriter writer(Caps(), 20, 60);
  VtermScreen vt(20, 60);
  vt.Feed(Render(writer, memory));
  // Only 19 of the 20 rows are compared with video memory, because the last one carries the
  // notice.
  EXPECT_TRUE(MatchesColourScreen(vt, memory, 19, 60));
  const std::string notice = vt.Row(19);
  // Both sizes are given as columns by rows, the one needed and the one at hand.
  EXPECT_NE(notice.find("80x25"), std::string::npos) << notice;
  EXPECT_NE(notice.find("60x20"), std::string::npos) << notice;
  EXPECT_TRUE(vt.At(19, 0).reverse);
  // The cursor is on row 22, outside the visible part. Showing it would put it at a place where
  // the program did not.
  EXPECT_FALSE(vt.cursor_visible());

  // The program goes on drawing; only the visible part reaches the terminal.
  Put(memory, 3, 70, 'Z', 0x4F);
  Put(memory, 3, 10, 'Y', 0x4F);
  // Of the two letters, column 70 lies beyond the 60 columns and must not be sent, or it would
  // wrap or overwrite the edge; column 10 must appear.
  vt.Feed(Render(writer, memory));
  EXPECT_TRUE(MatchesColourScreen(vt, memory, 19, 60));
  EXPECT_NE(vt.Row(19).find("80x25"), std::string::npos);

  // Writer and terminal both have to learn the new size before the next frame. The writer must
  // then redraw everything, including the parts it had held back.
  writer.SetSize(25, 80);
  vt.Resize(25, 80);
  vt.Feed(Render(writer, memory));
  EXPECT_TRUE(MatchesColourScreen(vt, memory));
  EXPECT_TRUE(vt.cursor_visible());
}

TEST(ScreenWriterTest, NoticeOnlyWhileSomethingThatDoesNotFitShows) {
  pc::Memory memory;
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 80; ++c) Put(memory, r, c, static_cast<uint8_t>('a' + (r + c) % 26), 0x1F);
  }
  ScreenWriter writer(Caps(), 24, 80);
  VtermScreen vt(24, 80);
  vt.Feed(Render(writer, memory));
  EXPECT_TRUE(MatchesColourScreen(vt, memory, 24, 80));  // row 25 is blank: no notice

  Put(memory, 24, 79, '#', 0x07);
  vt.Feed(Render(writer, memory));
  // A single character in the last row is enough: it cannot be seen, so the terminal's bottom row
  // is given to the notice.
  EXPECT_NE(vt.Row(23).find("80x25"), std::string::npos) << vt.Row(23);
  EXPECT_TRUE(MatchesColourScreen(vt, memory, 23, 80));

  Put(memory, 24, 79, ' ', 0x00);
  vt.Feed(Render(writer, memory));
  // When the row is empty again the notice goes and the program's own row 23 must come back,
  // although the program did not touch it. A blank in black on black counts as empty.
  EXPECT_TRUE(MatchesColourScreen(vt, memory, 24, 80));

  // Blanks on a colour are not blank, nor is the cursor.
  Put(memory, 24, 0, ' ', 0x10);
  vt.Feed(Render(writer, memory));
  EXPECT_NE(vt.Row(23).find("80x25"), std::string::npos) << vt.Row(23);
  Put(memory, 24, 0, ' ', 0x07);
  // The row is blank once more; this time the visible cursor on row 25 alone brings the notice
  // back.
  memory.SetBiosByte(pc::kBdaCursorStart, 6);
  memory.SetCursor(25, 1);
  vt.Feed(Render(writer, memory));
  EXPECT_NE(vt.Row(23).find("80x25"), std::string::npos) << vt.Row(23);
}

TEST(ScreenWriterTest, NoticeAsksForTheRowsTheScreenUses) {
  // 24 rows in use, as LEXFORGE's screens: a terminal of 23 rows is asked for 24.
  pc::Memory memory;
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 80; ++c) Put(memory, r, c, 'x', 0x1F);
  }
  ScreenWriter writer(Caps(), 23, 80);
  VtermScreen vt(23, 80);
  vt.Feed(Render(writer, memory));
  // Searching backwards from position 0 matches at the very start only, so this means "begins
  // with".
  EXPECT_EQ(vt.Row(22).rfind(" Please make the terminal at least 80x24 (it is 80x23) ", 0), 0u)
      << vt.Row(22);

  // A screen that comes to use row 25 asks for it.
  Put(memory, 24, 3, '#', 0x07);
  vt.Feed(Render(writer, memory));
  EXPECT_NE(vt.Row(22).find("at least 80x25 (it is 80x23)"), std::string::npos) << vt.Row(22);
}

// A terminal width and the wording expected for it.
struct NoticeCase {
  const char* name;
  int columns;
  const char* notice;  // trailing blanks left out
};

class SizeNoticeTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(SizeNoticeTest, LongestWordingThatFits) {
  // 24 rows are needed and 20 are there. The terminal's width and the room for the text are given
  // the same number.
  const std::string notice = SizeNotice(24, 20, GetParam().columns, GetParam().columns);
  // The notice always fills its width exactly, padded with blanks or cut, so it covers what the
  // row held before.
  EXPECT_EQ(notice.size(), static_cast<size_t>(GetParam().columns));
  EXPECT_EQ(notice.substr(0, notice.find_last_not_of(' ') + 1), GetParam().notice);
}

// The longest wording has 54 characters and a closing blank, so 55 columns just hold it and 50
// take the next shorter one. Each step drops words before it drops numbers; at 3 columns even the
// size is cut.
INSTANTIATE_TEST_SUITE_P(
    Widths, SizeNoticeTest,
    ::testing::Values(
        NoticeCase{"Wide", 79, " Please make the terminal at least 80x24 (it is 79x20)"},
        NoticeCase{"Exact", 55, " Please make the terminal at least 80x24 (it is 55x20)"},
        NoticeCase{"Fifty", 50, " Make the terminal at least 80x24 (it is 50x20)"},
        NoticeCase{"Thirty", 30, " Needs 80x24, is 30x20"},
        NoticeCase{"Fifteen", 15, " Needs 80x24"}, NoticeCase{"Eight", 8, "80x24"},
        NoticeCase{"Three", 3, "80x"}),
    testing_support::CaseName());

TEST(ScreenWriterTest, BottomRightCellNeverScrollsTheScreen) {
  // The second round leaves out the enter bytes and with them the switching off of automatic wrap,
  // so the writer has to handle the corner itself.
  for (bool autowrap_off : {true, false}) {
    pc::Memory memory;
    // Every row has its own digit, so a screen scrolled by one line would differ on all rows.
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) Put(memory, r, c, static_cast<uint8_t>('0' + r % 10), 0x07);
    }
    memory.SetBiosByte(pc::kBdaCursorStart, 6);
    memory.SetCursor(1, 1);
    ScreenWriter writer(Caps());
    VtermScreen vt;
    if (autowrap_off) vt.Feed(writer.EnterBytes());
    vt.Feed(Render(writer, memory));
    // The corner is also changed by itself in a later frame, together with the first cell, so the
    // writer must move away from the corner and go on drawing correctly.
    Put(memory, 24, 79, '#', 0x70);
    Put(memory, 0, 0, '*', 0x07);
    vt.Feed(Render(writer, memory));
    EXPECT_TRUE(MatchesColourScreen(vt, memory)) << "autowrap off " << autowrap_off;
    EXPECT_EQ(vt.Cursor().row, 0);
  }
}

TEST(ScreenWriterTest, InvalidateRepaintsWhatSomeoneElseDrew) {
  pc::Memory memory;
  DrawGrid(memory);
  ScreenWriter writer(Caps());
  VtermScreen vt;
  vt.Feed(Render(writer, memory));
  // These bytes reach the terminal without the writer knowing. Video memory is unchanged, so
  // without Invalidate the next frame would be empty and the foreign text would stay.
  vt.Feed("\x1b[0m\x1b[2J\x1b[5;5Hshell output");
  writer.Invalidate();
  vt.Feed(Render(writer, memory));
  EXPECT_TRUE(MatchesColourScreen(vt, memory));
}

TEST(ScreenWriterTest, EnterAndLeaveSwitchScreensAndCursor) {
  pc::Memory memory;
  ScreenWriter writer(Caps());
  VtermScreen vt;
  // This text is on the normal screen and must survive everything drawn on the alternate one.
  vt.Feed("before");
  vt.Feed(writer.EnterBytes());
  EXPECT_TRUE(vt.alt_screen());
  // Entering hides the cursor until a frame decides whether and where to show it.
  EXPECT_FALSE(vt.cursor_visible());
  vt.Feed(Render(writer, memory));
  vt.Feed(writer.LeaveBytes());
  EXPECT_FALSE(vt.alt_screen());
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_EQ(vt.Row(0).substr(0, 6), "before");
}

TEST(ScreenWriterTest, WithoutAlternateScreenLeavingClearsTheScreen) {
  TermCaps caps = Caps(ColourDepth::k8);
  // Both strings are emptied together; the program then draws over the shell's only screen, and
  // the old content cannot be brought back.
  caps.enter_alt.clear();
  caps.leave_alt.clear();
  pc::Memory memory;
  DrawGrid(memory);
  ScreenWriter writer(caps);
  VtermScreen vt;
  vt.Feed(writer.EnterBytes());
  vt.Feed(Render(writer, memory));
  vt.Feed(writer.LeaveBytes());
  // What remains must be blank rows with the cursor at the top left, where the shell can go on.
  for (int r = 0; r < 25; ++r) EXPECT_EQ(vt.Row(r), std::string(80, ' ')) << r;
  EXPECT_EQ(vt.Cursor().row, 0);
  EXPECT_EQ(vt.Cursor().col, 0);
}

}  // namespace
}  // namespace tarnvex::host
