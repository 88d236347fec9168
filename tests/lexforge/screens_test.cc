// LEXFORGE's screens: title screen, main menu, editor screen, information page and exit.
#include <gtest/gtest.h>

#include <ostream>

#include "lexforge/title_screen.h"
#include "tests/lexforge/lexforge_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/screen_picture.h"

using namespace tarnvex;

namespace lexforge_test {
namespace {

using testing_support::CellAttr;
using testing_support::CellChar;
using testing_support::ScreenText;

using TitleScreenTest = LexForgeTest;

// No keys are queued, so the run stops at the program's first wait for a key, which is the main
// menu. The screen is compared in that state, before any entry has been chosen.
TEST_F(TitleScreenTest, StartUpShowsBannerTitleWindowAndMenu) {
  Run();
  // A run that ended by itself would have left another screen behind. The assertion stops the test
  // here so that a wrong ending is not reported as a picture mismatch.
  ASSERT_FALSE(finished_);
  EXPECT_EQ(Screen(), Picture(kTitleScreen));
  EXPECT_EQ(Colours(), Picture(kTitleColours));
  // Zero also means that not a single tone was played, since `Beeps()` reports a failure of its
  // own when the tone count is not a multiple of three.
  EXPECT_EQ(Beeps(), 0);
}

// A terminal without colours gets the monochrome adapter; everything draws into its buffer.
class MonochromeTitleScreenTest : public LexForgeTest {
 protected:
  // The adapter has to be handed to the base constructor, because the fixture opens the run-time
  // session on the machine before a test body gets control.
  MonochromeTitleScreenTest() : LexForgeTest(pc::Adapter::kMonochrome) {}
};

TEST_F(MonochromeTitleScreenTest, StartUpDrawsIntoTheMonochromeBuffer) {
  Run();
  ASSERT_FALSE(finished_);
  // The two picture checks below are the same as for the colour adapter and would pass there too.
  // This check is what ties them to the monochrome buffer.
  ASSERT_EQ(machine.memory.ActiveTextSegment(), pc::kMonoTextSegment);
  EXPECT_EQ(Screen(), Picture(kTitleScreen));
  // The legend maps attribute bytes, so the program is expected to store the same colour bytes on
  // both adapters.
  EXPECT_EQ(Colours(), Picture(kTitleColours));
}

// This needs no machine, as the lines are built without drawing anything. Slots 0 and 1 are exempt
// from the padding; the other 28 have one common width, so drawing a line also overwrites whatever
// a longer line left in its row.
TEST(InfoLinesTest, SlotsHoldTheTextPaddedToSixtyThreeColumns) {
  const std::vector<std::string> lines = lexforge::MakeInfoLines();
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " ");
  for (size_t slot = 2; slot < lines.size(); ++slot) {
    EXPECT_EQ(lines[slot].size(), 63u) << "slot " << slot;
  }
  // This text is exactly 63 characters long, so it fills its slot without padding and would show a
  // cut at the right edge.
  EXPECT_EQ(lines[2], "   This is a pretty self explanatory program.  I don't think it");
  EXPECT_EQ(lines[12], std::string(63, ' '));
  // The label "CONTACT :  " takes 11 characters. The four slots after it must begin with 11 blanks
  // and then text, which lines them up under the contact's name.
  EXPECT_EQ(lines[24].substr(0, 11), "CONTACT :  ");
  for (size_t slot = 25; slot <= 28; ++slot) {
    EXPECT_EQ(lines[slot].substr(0, 11), std::string(11, ' ')) << "slot " << slot;
    EXPECT_NE(lines[slot][11], ' ') << "slot " << slot;
  }
}

// Every screen that hands back to the menu repaints the whole title screen first, and the
// menu starts again on "Help" whichever entry led away from it.
struct WayBack {
  const char* name;
  // The script starts at the main menu with "Help" highlighted and must lead back to the menu with
  // no key left over, or the run would go on past the screen under test.
  const char* keys;
};
// Tests print a case by its name.
void PrintTo(const WayBack& c, std::ostream* os) { *os << c.name; }

class WayBackTest : public LexForgeParamTest<WayBack> {};

TEST_P(WayBackTest, RepaintsTitleScreenAndMenuOnHelp) {
  Keys(GetParam().keys);
  Run();
  ASSERT_FALSE(finished_);
  EXPECT_EQ(Screen(), Picture(kTitleScreen));
  // The text is the same whichever entry is highlighted. Only the colours prove that the menu is
  // back on "Help", through the six `h` cells around that word.
  EXPECT_EQ(Colours(), Picture(kTitleColours));
}

// {Right} and Enter open the editor, and the rest of each script answers its prompts. An empty
// number leaves at once. "5", "t", "1", "w" give number, title, word count and the one word. A
// count of 0 goes back without asking for a word. In the last case Enter on "Help" opens the
// information page, and {Esc} leaves it after one page down.
INSTANTIATE_TEST_SUITE_P(MainMenuTest, WayBackTest,
                         ::testing::Values(WayBack{"EmptyCategoryNumber", "{Right}\r\r"},
                                           WayBack{"CompletedCategory", "{Right}\r5\rt\r1\rw\r"},
                                           WayBack{"CategoryWithNoWords", "{Right}\r5\rt\r0\r"},
                                           WayBack{"InformationPage", "\r{PgDn}{Esc}"}),
                         testing_support::CaseName());

struct ExitCase {
  const char* name;
  const char* keys;
  // The number of refusal sounds expected, each of them three tones, as `Beeps()` counts them.
  int beeps;
};
// Tests print a case by its name.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitTest : public LexForgeParamTest<ExitCase> {};

TEST_P(ExitTest, LeavesBlankLightGreyScreenAndEndsRegularly) {
  Keys(GetParam().keys);
  Run();
  // `Run()` stores `result_` only when the program returns. After a run that ran out of keys, the
  // status and message checked next would say nothing about the program.
  ASSERT_TRUE(finished_);
  EXPECT_EQ(result_.status, 0);
  EXPECT_EQ(result_.message, "");
  // All 2000 cells are checked for character and attribute. `ASSERT` ends the test at the first
  // wrong cell, so a screen that was not cleared gives one message and not thousands.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(CellChar(machine.memory, row, column), ' ') << row << "," << column;
      ASSERT_EQ(CellAttr(machine.memory, row, column), 0x07) << row << "," << column;
    }
  }
  EXPECT_EQ(machine.memory.CursorRow(), 1);
  EXPECT_EQ(machine.memory.CursorColumn(), 1);
  EXPECT_EQ(Beeps(), GetParam().beeps);
  // Leaving from the menu must not create a file in the working directory.
  EXPECT_EQ(dir_.Listing(), "");
}

// The menu wraps: one {Left} from "Help", the first entry, lands on "Exit", the last, and two
// {Right} reach it by way of "Lex-Forge". {Esc} at the menu costs one refusal sound and does not
// move the highlight, so the {Left} after it still finds "Exit".
INSTANTIATE_TEST_SUITE_P(MainMenuTest, ExitTest,
                         ::testing::Values(ExitCase{"LeftFromHelp", "{Left}\r", 0},
                                           ExitCase{"RightTwice", "{Right}{Right}\r", 0},
                                           ExitCase{"EscapeIsRefused", "{Esc}{Left}\r", 1}),
                         testing_support::CaseName());

using CategoryEditorScreenTest = LexForgeTest;

TEST_F(CategoryEditorScreenTest, OpensOnTheCategoryNumber) {
  OpenEditor();
  Run();
  ASSERT_FALSE(finished_);
  EXPECT_EQ(Screen(),
            Picture({
                "           TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX             |",
                "   TARN-VEX        TARN-V        Category Maker         VEX        TARN-VEX     |",
                "           TARN-VEX                                        TARN-VEX             |",
                "   TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX     |",
                "           TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX             |",
                "   TARN-V╔═════════════════════════════════════════════════════════════╗VEX     |",
                "         ║                                                             ║        |",
                "   TARN  ║                                                             ║VEX     |",
                "         ║   Number For This Category:                                 ║        |",
                "   TARN  ║                                                             ║VEX     |",
                "         ║                                                             ║        |",
                "   TARN  ║                                                             ║VEX     |",
                "         ║                                                             ║        |",
                "   TARN  ║                                                             ║VEX     |",
                "         ║                                                             ║        |",
                "   TARN  ║                                                             ║VEX     |",
                "         ║                                                             ║        |",
                "   TARN  ╚═════════════════════════════════════════════════════════════╝VEX     |",
                "                                                                                |",
                "   TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX     |",
                "           TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX             |",
                "   TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX     |",
                "           TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX             |",
                "   TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX        TARN-VEX     |",
                "                                                                                |",
            }));
  // The `k` cells are the window's shadow: two columns to the left of the frame and the row
  // beneath it. The `w` cells in row 9 are the entry field, columns 41 to 64.
  EXPECT_EQ(Colours(),
            Picture({
                "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
                "bbbbbbbbbbbbbbbbbbbbbbbbbuuuuuuuyyyyyyyyyyyyyyyyuuuuuuuubbbbbbbbbbbbbbbbbbbbbb..|",
                "bbbbbbbbbbbbbbbbbbbbbbbbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbbbbbbbb..|",
                "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
                "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
                "bbbbbbbbbyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyybbbbbb..|",
                "bbbbbbbkkyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyybbbbbb..|",
                "bbbbbbbkkyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyybbbbbb..|",
                "bbbbbbbkkyypppppppppppppppppppppppppppppwwwwwwwwwwwwwwwwwwwwwwwwppppppyybbbbbb..|",
                "bbbbbbbkkyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyybbbbbb..|",
                "bbbbbbbkkyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyybbbbbb..|",
                "bbbbbbbkkyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyybbbbbb..|",
                "bbbbbbbkkyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyybbbbbb..|",
                "bbbbbbbkkyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyybbbbbb..|",
                "bbbbbbbkkyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyybbbbbb..|",
                "bbbbbbbkkyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyybbbbbb..|",
                "bbbbbbbkkyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyybbbbbb..|",
                "bbbbbbbkkyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyybbbbbb..|",
                "bbbbbbbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbb..|",
                "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
                "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
                "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
                "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
                "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..|",
                "................................................................................|",
            }));
  EXPECT_EQ(machine.memory.CursorRow(), 9);
  EXPECT_EQ(machine.memory.CursorColumn(), 41);
}

// There is no Enter in the script, so the program is still reading the field. The two letters move
// the cursor from column 41 to 43, and the 22 unused cells keep the field's colour.
TEST_F(CategoryEditorScreenTest, TypedKeysShowInCapitalsWhiteOnMagenta) {
  OpenEditor();
  Keys("ab");
  Run();
  ASSERT_FALSE(finished_);
  EXPECT_EQ(ScreenText(machine.memory, 9, 41, 9, 64), "AB" + std::string(22, ' '));
  for (int column = 41; column <= 64; ++column)
    EXPECT_EQ(CellAttr(machine.memory, 9, column), 0x5F);
  EXPECT_EQ(machine.memory.CursorColumn(), 43);
}

TEST_F(CategoryEditorScreenTest, AcceptedValueStaysRedOnCyanAndTitleIsAsked) {
  OpenEditor();
  Keys("5\r");
  Run();
  ASSERT_FALSE(finished_);
  EXPECT_EQ(ScreenText(machine.memory, 9, 12, 10, 71),
            "  Number For This Category:  5                              \n"
            "   Title For This Category:                                 ");
  // Column 40 is the last cell of the prompt. Its unchanged colour shows that the repainting of
  // the accepted value starts exactly at column 41.
  EXPECT_EQ(CellAttr(machine.memory, 9, 40), 0x31);
  // Both fields are checked over their full 24 columns: the number's has taken the accepted
  // colour, blanks included, and the title's is open for typing.
  for (int column = 41; column <= 64; ++column) {
    EXPECT_EQ(CellAttr(machine.memory, 9, column), 0x34) << column;
    EXPECT_EQ(CellAttr(machine.memory, 10, column), 0x5F) << column;
  }
  EXPECT_EQ(machine.memory.CursorRow(), 10);
  EXPECT_EQ(machine.memory.CursorColumn(), 41);
}

TEST_F(CategoryEditorScreenTest, WordLoopCountsDownBesideARedOnBlueField) {
  OpenEditor();
  Fields({"5", "t", "10"});
  Run();
  ASSERT_FALSE(finished_);
  // The word field runs from column 41 to 65, one column wider than the fields for number and
  // title.
  EXPECT_EQ(ScreenText(machine.memory, 13, 12, 13, 65),
            "       Enter The Next Word:  " + std::string(25, ' '));
  EXPECT_EQ(ScreenText(machine.memory, 15, 12, 15, 39), "Number Of Word(s) Left   10 ");
  for (int column = 41; column <= 65; ++column)
    EXPECT_EQ(CellAttr(machine.memory, 13, column), 0x14);
  // Column 12 is the start of the label and column 37 the first digit of the count; the two have
  // different colours.
  EXPECT_EQ(CellAttr(machine.memory, 15, 12), 0x31);
  EXPECT_EQ(CellAttr(machine.memory, 15, 37), 0x34);
  // The category file is still unwritten: the old one, if any, stays until the last word.
  EXPECT_FALSE(dir_.Exists("CAT05.DAT"));
}

TEST_F(CategoryEditorScreenTest, WordAcceptedClearsTheFieldAndCountsDown) {
  OpenEditor();
  Fields({"5", "t", "10", "a"});
  Run();
  ASSERT_FALSE(finished_);
  // The shorter count is followed by a blank that covers the longer one.
  EXPECT_EQ(ScreenText(machine.memory, 15, 36, 15, 39), " 9  ");
  EXPECT_EQ(ScreenText(machine.memory, 13, 41, 13, 65), std::string(25, ' '));
  EXPECT_EQ(machine.memory.CursorRow(), 13);
  EXPECT_EQ(machine.memory.CursorColumn(), 41);
}

// A number the 16-bit fields cannot hold is refused with the refusal sound and asked again.
struct RefusedNumber {
  const char* name;
  // The last entry is the refused one. Those before it are valid and only bring the dialogue to
  // the prompt under test.
  std::vector<std::string> fields;
  // The screen row of the refusing field: 9 for the category number, 11 for the word count.
  int row;
};
// Tests print a case by its name.
void PrintTo(const RefusedNumber& c, std::ostream* os) { *os << c.name; }

class RefusedNumberTest : public LexForgeParamTest<RefusedNumber> {};

TEST_P(RefusedNumberTest, BeepsAndShowsTheFieldEmptyAgain) {
  OpenEditor();
  Fields(GetParam().fields);
  Run();
  ASSERT_FALSE(finished_);
  EXPECT_EQ(Beeps(), 1);
  const int row = GetParam().row;
  // The refused digits must be gone, with the cursor back at the start of the same field, just as
  // when it was first opened.
  EXPECT_EQ(ScreenText(machine.memory, row, 41, row, 64), std::string(24, ' '));
  for (int column = 41; column <= 64; ++column)
    EXPECT_EQ(CellAttr(machine.memory, row, column), 0x5F);
  EXPECT_EQ(machine.memory.CursorRow(), row);
  EXPECT_EQ(machine.memory.CursorColumn(), 41);
  EXPECT_EQ(dir_.Listing(), "");
}

// The signed 16-bit range is -32768 to 32767, so the first two cases miss it by one. 32767.5 lies
// between 32767 and 32768 and is refused because it rounds up, and 1E9 is read as a thousand
// million. The count has a tighter lower limit: -1 would fit in 16 bits but is no usable number of
// words.
INSTANTIATE_TEST_SUITE_P(
    CategoryEditorScreenTest, RefusedNumberTest,
    ::testing::Values(RefusedNumber{"NumberAboveRange", {"32768"}, 9},
                      RefusedNumber{"NumberBelowRange", {"-32769"}, 9},
                      RefusedNumber{"NumberRoundingOutOfRange", {"32767.5"}, 9},
                      RefusedNumber{"NumberWithExponent", {"1E9"}, 9},
                      RefusedNumber{"CountAboveRange", {"5", "t", "40000"}, 11},
                      RefusedNumber{"NegativeCount", {"5", "t", "-1"}, 11}),
    testing_support::CaseName());

using InformationPageTest = LexForgeTest;

TEST_F(InformationPageTest, OpensWithTheFirstEightLinesAndItsShadow) {
  Keys("\r");
  Run();
  ASSERT_FALSE(finished_);
  EXPECT_EQ(ScreenText(machine.memory, 12, 8, 12, 49),
            " INFORMATION  - PgUp, PgDn or ESC to Exit ");
  EXPECT_EQ(ScreenText(machine.memory, 13, 6, 20, 71),
            Picture({
                "                                                                  |",
                "   This is a pretty self explanatory program.  I don't think it   |",
                "requires a whole lot of instructions.  Basically all you have     |",
                "to do is answer the prompts when you come to them.  You will be   |",
                "asked the name of the category, how many words for each cate-     |",
                "gory and the number of the category.  Thats all there is to it    |",
                "basically.  You may onle specify up to 24 characters for a cat-   |",
                "egory title.  Each word can be up to 26 characters long.  You     |",
            }));
  EXPECT_EQ(CellAttr(machine.memory, 14, 6), 0x1F);
  EXPECT_EQ(CellAttr(machine.memory, 12, 5), 0x1A);
  // The shadow lies in column 4, left of the frame, and in row 22. It begins at row 13, one below
  // the frame's top, and the two loops meet in the corner cell.
  for (int row = 13; row <= 22; ++row) EXPECT_EQ(CellAttr(machine.memory, row, 4), 0x00) << row;
  for (int column = 4; column <= 69; ++column) {
    EXPECT_EQ(CellAttr(machine.memory, 22, column), 0x00) << column;
  }
}

TEST_F(InformationPageTest, PagedToTheEndShowsTheSupportLines) {
  // The third PgDn is cut short at the last page and answered with the refusal sound.
  Keys("\r{PgDn}{PgDn}{PgDn}");
  Run();
  ASSERT_FALSE(finished_);
  // These eight rows match slots 22 to 29 of `MakeInfoLines()`: the contact label of slot 24 is in
  // the third row, and the blank last row is the final slot. The last page is therefore full, not
  // a short remainder.
  EXPECT_EQ(ScreenText(machine.memory, 13, 6, 20, 71),
            Picture({
                "For future releases or Support :                                  |",
                "                                                                  |",
                "CONTACT :  TARN-VEX Utilities Team                                |",
                "           The Vexed Lexicon BBS                                  |",
                "           Port Ashgrove                                          |",
                "           (555) 014-2231  300/1200/2400 baud                     |",
                "           FidoNet 1:555/42                                       |",
                "                                                                  |",
            }));
  EXPECT_EQ(Beeps(), 1);
}

}  // namespace
}  // namespace lexforge_test
