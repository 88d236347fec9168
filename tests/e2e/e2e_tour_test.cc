// The tour in a pseudo-terminal: every demonstration reached from its menu, worked and left.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/pty/pty_term.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::PtyTerm;

const std::string kTour = std::string(TV_BIN_DIR) + "/tour";

const std::string kDown = "\x1b[B";
const std::string kEnd = "\x1b[F";
const std::string kPgDn = "\x1b[6~";
const std::string kRight = "\x1b[C";
const std::string kCtrlLeft = "\x1b[1;5D";
const std::string kBackspace = "\x7f";

// Keys to send (once the program has rung the bell, when it is to be awaited), then a text
// the screen must come to show.
struct Step {
  std::string keys;
  std::string shows;
  bool after_bell = false;
};

struct TourCase {
  const char* name;
  int section;  // 1-based, in the first menu
  int entry;    // 1-based, in the section's menu
  std::vector<Step> steps;
  // With a printer attached (DOS_PRINTER), the number of bytes it must have received.
  bool printer = false;
  size_t printed = 0;
};

void PrintTo(const TourCase& c, std::ostream* os) { *os << c.name; }

std::string Downs(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += kDown;
  return keys;
}

::testing::AssertionResult Shows(PtyTerm& term, const std::string& text,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(8)) {
  return term.WaitFor([&] { return term.Contains(text); }, timeout, text);
}

class TourE2eTest : public ::testing::TestWithParam<TourCase> {};

TEST_P(TourE2eTest, EntryWorksAndLeadsBackToTheMenus) {
  const testing_support::TempDir dir(false);
  // Files for the drive and file demonstrations, which work on the current directory.
  dir.Write("NOTES.TXT", "first line\r\nsecond line\r\n");
  dir.Write("A long name.text", "x");
  testing_support::PtyOptions options;
  options.dir = dir.path();
  const std::string printer_file = dir.path() + "/lpt1.prn";
  options.env = {{"DOS_PRINTER", GetParam().printer ? std::optional(printer_file) : std::nullopt}};
  PtyTerm term(kTour, options);
  ASSERT_TRUE(Shows(term, "Choose a part"));
  term.SendKeys(Downs(GetParam().section - 1) + "\r");
  ASSERT_TRUE(Shows(term, "Esc goes back"));
  term.SendKeys(Downs(GetParam().entry - 1) + "\r");
  for (const Step& step : GetParam().steps) {
    if (step.after_bell) {
      ASSERT_TRUE(term.WaitFor([&] { return term.Bells() > 0; }, std::chrono::seconds(8), "bell"));
    }
    term.SendKeys(step.keys);
    ASSERT_TRUE(Shows(term, step.shows));
  }
  ASSERT_TRUE(Shows(term, "Press any key to go back"));
  term.SendKeys("x");
  ASSERT_TRUE(Shows(term, "Esc goes back"));
  // Each lone Escape is told from a key sequence by the pause after it.
  term.SendKeys("\x1b");
  ASSERT_TRUE(Shows(term, "Choose a part"));
  term.SendKeys("\x1b");
  const auto status = term.WaitExit();
  ASSERT_TRUE(status.has_value()) << term.Dump();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << testing_support::DescribeStatus(*status);
  EXPECT_FALSE(term.AltScreen());
  EXPECT_NE(term.Modes().c_lflag & ICANON, 0u);
  if (GetParam().printer) {
    EXPECT_EQ(dir.Read("lpt1.prn").size(), GetParam().printed);
  }
}

// Help on a full disk is an error the shell hears of, as for the programs.
TEST(TourCommandLineTest, HelpOnAFullDiskFails) {
  FILE* run = popen((kTour + " --help 2>&1 >/dev/full").c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string err;
  char chunk[256];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, run)) > 0;) err.append(chunk, n);
  const int status = pclose(run);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
      << testing_support::DescribeStatus(status);
  EXPECT_EQ(err, "tour: standard output: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(
    Tour, TourE2eTest,
    ::testing::Values(
        TourCase{"WindowFrames", 1, 1, {{"", "Style 8"}, {"", "DrawBox styles 0 to 8"}}},
        TourCase{
            "MenuBar", 1, 2, {{"", "Choose one"}, {kRight + "\r", "MenuBar returned 2: Save"}}},
        TourCase{"PickListWithABar",
                 1,
                 3,
                 {{"", "Magenta"}, {kDown + kDown + "\r", "PickList returned 3: Blue"}}},
        TourCase{"PickListCancelled",
                 1,
                 3,
                 {{"", "Magenta"}, {"\x1b", "PickList was cancelled with Esc"}}},
        TourCase{"PickListWithHotKeys",
                 1,
                 4,
                 {{"", "Your answer [ ]"}, {"qn", "PickList returned 2: No, throw them away"}}},
        TourCase{"KeyPrompt",
                 1,
                 5,
                 {{"", "Press a letter, digit or sign [ ]"},
                  {" ~", "PromptKey returned '~' (code 126)"}}},
        TourCase{"Marquee", 1, 6, {{"", "turns this text"}, {"z", "Marquee stopped at the key"}}},
        TourCase{"SaveAndRestore",
                 1,
                 7,
                 {{"", "The screen is saved"},
                  {"k", "A window over the screen"},
                  {"k", "RestoreScreen put back all 2000 cells"},
                  {"", std::string(78, 'H')}}},
        TourCase{"ListChooserWithMarks",
                 2,
                 1,
                 {{"", "Choose and mark"},
                  {kDown + " " + kPgDn + " " + kDown + "\r",
                   "ListChooser returned 15, marks 01000000000001" + std::string(16, '0')}}},
        TourCase{"EditField",
                 2,
                 2,
                 {{"", "Edit this text"},
                  {kCtrlLeft + kCtrlLeft + "X\r", "EditField returned \"Edit Xthis text\""}}},
        TourCase{"TextPager",
                 2,
                 3,
                 {{"", "About the toolkit"},
                  {kEnd, "Esc leaves the pager."},
                  {"\x1b", "TextPager was left with Esc"}}},
        TourCase{"TextPagerAutomatic",
                 2,
                 4,
                 // Keys pressed while it scrolls are thrown away: the key that ends it
                 // comes after the bell at the end.
                 {{"", "Scrolling by itself"},
                  {"", "PromptKey     asks"},
                  {"k", "TextPager reached the end", true}}},
        TourCase{"BitsOfANumber",
                 2,
                 5,
                 {{"", "Value:"},
                  {kBackspace + kBackspace + kBackspace + "-2\r", "Value -2 is 1111111111111110"},
                  {"", "high byte 255, low byte 254"}}},
        TourCase{"DrivesMediaAndSpace",
                 3,
                 1,
                 {{"", "Fixed Disk Drive.  code 1"}, {"", "ListDrives: C"}}},
        TourCase{
            "DirectoryChooser",
            3,
            2,
            {{"", "Line format"},
             {kDown + "\r", "[FileName  -   Size   -   Date   -   Time]"},
             {kDown + kDown + " \r", "DirectoryChooser returned 3: ALONGN~1.TEX, marks 0010"}}},
        TourCase{"FileAttributes",
                 3,
                 3,
                 {{"", "NOTES.TXT"},
                  {kDown + "\r", "GetAttributes NOTES.TXT: _____A"},
                  {"RH\r", "SetAttributes \"ARH\": ok 1, now RH___A"}}},
        TourCase{"TextFileViewer",
                 3,
                 4,
                 {{"", "NOTES.TXT"},
                  {kDown + "\r", "second line"},
                  {"\x1b", "ViewTextFile read 2 lines"}}},
        TourCase{"DirectoriesAndSearches",
                 3,
                 5,
                 {{"", "MakeDir TOURDIR    ok 1   FileOrDirExists TOURDIR 1"},
                  {"", "SCRATCH.TXT   _____A  16 bytes"},
                  {"", "DeleteFile SCRATCH.TXT  ok 1   AnyFileExists *.TXT 0"},
                  {"", "RemoveDir TOURDIR  ok 1   FileOrDirExists TOURDIR 0"}}},
        TourCase{"SystemInformation",
                 4,
                 1,
                 {{"", "DosVersion      DOS 5.0"},
                  {"", "VideoState      mode 3, 80 columns, page 0"},
                  {"v", "GetVerify       1 (on)"},
                  {"\r", "DOS 5.0, 640 KB, video mode 3, verify on"}}},
        TourCase{"PrintScreen",
                 4,
                 2,
                 {{"", "PrinterStatus   port 1: 0000h (ready)"},
                  {"p", "PrintScreen sent the 25 rows to the printer"}},
                 true,
                 25 * 82},
        TourCase{"NoPrinter",
                 4,
                 2,
                 {{"", "PrinterStatus   port 1: 1000h (not selected)"},
                  {"p", "PrintScreen printed nothing: PrinterStatus 1000h"}}}),
    [](const ::testing::TestParamInfo<TourCase>& case_info) { return case_info.param.name; });

}  // namespace
