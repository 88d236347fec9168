// The tour in a pseudo-terminal: every demonstration reached from its menu, worked and left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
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
// the screen must come to show (or, with `gone`, no longer show).
struct Step {
  std::string keys;
  std::string shows;
  bool after_bell = false;
  bool gone = false;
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

// The first menu's sections and each section's entries, as the tour lists them.
const std::vector<std::string> kSections = {
    "SCRNUTIL screens and windows", "SCRNUTIL lists, input and bits", "BIOSUTIL drives and files",
    "BIOSUTIL system and printer"};
const std::vector<std::vector<std::string>> kLabels = {
    {"Window frames and dividers", "Menu bar", "Pick list with a bar", "Pick list with hot keys",
     "Key prompt", "Marquee", "Save and restore the screen"},
    {"List chooser with marks", "Edit field", "Text pager", "Text pager, automatic",
     "Bits of a number"},
    {"Drives, media and disk space", "Directory chooser", "File attributes", "Text file viewer",
     "Directories and searches"},
    {"System information", "Printer status and print screen"}};

// Every file under `root` with its type, permissions, size, modification time, contents and
// DOS attributes: what the tour must leave as it found it.
std::string Snapshot(const std::string& root) {
  std::ostringstream out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    out << entry.path().string().substr(root.size()) << " " << std::oct << st.st_mode << std::dec
        << " " << st.st_size << " " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
    char attribute[256];
    const ssize_t n =
        lgetxattr(entry.path().c_str(), "user.DOSATTRIB", attribute, sizeof attribute);
    if (n > 0) out << " attr " << std::string(attribute, static_cast<size_t>(n));
    if (S_ISREG(st.st_mode)) {
      FILE* file = std::fopen(entry.path().c_str(), "rb");
      char chunk[4096];
      out << " ";
      for (size_t got; file != nullptr && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        out.write(chunk, static_cast<std::streamsize>(got));
      }
      if (file != nullptr) std::fclose(file);
    }
    out << "\n";
  }
  return out.str();
}

::testing::AssertionResult Shows(PtyTerm& term, const std::string& text,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(8)) {
  return term.WaitFor([&] { return term.Contains(text); }, timeout, text);
}

// The tour keeps to 24 rows: row 24 always carries key help (yellow on blue), and no size
// notice ever covers it.
::testing::AssertionResult HelpRowShows(PtyTerm& term) {
  const std::string row = term.Row(24);
  if (row.find_first_not_of(' ') == std::string::npos || term.Contains("at least")) {
    return ::testing::AssertionFailure() << "no key help in row 24\n" << term.Dump();
  }
  return ::testing::AssertionSuccess();
}

// A menu is up with its bar (black on light grey) on `label`.
::testing::AssertionResult BarOn(PtyTerm& term, const std::string& label) {
  return term.WaitFor(
      [&] {
        for (int r = 2; r <= 23; ++r) {
          const std::string row = term.Row(r);
          const size_t at = row.find("  " + label + " ");
          if (at == std::string::npos) continue;
          int column = 3;  // after the two blanks, counted in characters, not UTF-8 bytes
          for (size_t i = 0; i < at; ++i) column += (row[i] & 0xC0) != 0x80;
          const testing_support::PtyCell cell = term.Cell(r, column);
          return cell.bg == 7 && cell.fg == 0;
        }
        return false;
      },
      std::chrono::seconds(8), "the bar on " + label);
}

testing_support::PtyOptions TourOptions(const testing_support::TempDir& dir,
                                        const std::string& tmp) {
  testing_support::PtyOptions options;
  options.dir = dir.path();
  options.rows = 24;  // the default of most terminals
  options.env = {{"TMPDIR", tmp}, {"DOS_PRINTER", std::nullopt}};
  return options;
}

// Leaves the section menu and the first one with Escape; the tour ends as it should.
void LeaveTour(PtyTerm& term) {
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
}

// Starts the tour at 80x24 in a directory of the user's with a scratch directory of its own
// under TMPDIR, reaches the case's entry, works its steps, and, unless `by_escape`, leaves
// its result with a key; then it must be back in the section's menu with the bar on the
// entry, every screen with its key help, and nothing outside the scratch directory changed.
void RunCase(const TourCase& c, bool by_escape) {
  const testing_support::TempDir dir(false), tmp(false), spool(false);
  // A file of the user's own beside the tour: the tour works on its own copies.
  dir.Write("NOTES.TXT", "mine\r\n");
  const std::string before = Snapshot(dir.path());
  testing_support::PtyOptions options = TourOptions(dir, tmp.path());
  if (c.printer) options.env.back().second = spool.File("lpt1.prn");
  PtyTerm term(kTour, options);
  ASSERT_TRUE(Shows(term, "Choose a part"));
  term.SendKeys(Downs(c.section - 1) + "\r");
  ASSERT_TRUE(Shows(term, "Esc goes back"));
  term.SendKeys(Downs(c.entry - 1) + "\r");
  for (const Step& step : c.steps) {
    if (step.after_bell) {
      ASSERT_TRUE(term.WaitFor([&] { return term.Bells() > 0; }, std::chrono::seconds(8), "bell"));
    }
    term.SendKeys(step.keys);
    if (step.gone) {
      ASSERT_TRUE(term.WaitFor([&] { return !term.Contains(step.shows); }, std::chrono::seconds(8),
                               "no more " + step.shows));
    } else {
      ASSERT_TRUE(Shows(term, step.shows));
    }
    ASSERT_TRUE(HelpRowShows(term));
  }
  if (!by_escape) {
    ASSERT_TRUE(Shows(term, "Press any key to go back"));
    ASSERT_TRUE(HelpRowShows(term));
    term.SendKeys("x");
  }
  // Back in the section's menu, with the bar where it was.
  const auto section = static_cast<size_t>(c.section - 1);
  ASSERT_TRUE(BarOn(term, kLabels[section][static_cast<size_t>(c.entry - 1)]));
  ASSERT_TRUE(HelpRowShows(term));
  // Back in the first menu, with the bar on the section.
  term.SendKeys("\x1b");
  ASSERT_TRUE(BarOn(term, kSections[section]));
  term.SendKeys("\x1b");
  const auto status = term.WaitExit();
  ASSERT_TRUE(status.has_value()) << term.Dump();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << testing_support::DescribeStatus(*status);
  EXPECT_FALSE(term.AltScreen());
  EXPECT_NE(term.Modes().c_lflag & ICANON, 0u);
  EXPECT_EQ(Snapshot(dir.path()), before);
  EXPECT_EQ(tmp.Listing(), "") << "the scratch directory is left behind";
  if (c.printer) {
    EXPECT_EQ(spool.Read("lpt1.prn").size(), c.printed);
  }
}

class TourE2eTest : public ::testing::TestWithParam<TourCase> {};

TEST_P(TourE2eTest, EntryWorksAndLeadsBackToTheMenus) { RunCase(GetParam(), false); }

// Every entry is left with Escape: at once where the help row says "Esc goes back", else
// through the routine's own use of it and then the result.
class TourEscapeTest : public ::testing::TestWithParam<TourCase> {};

TEST_P(TourEscapeTest, EscapeLeadsBackToTheMenu) { RunCase(GetParam(), true); }

// The scratch directory holds the sample files on a fresh start, wherever the tour is run.
TEST(TourFilesTest, SampleFilesInAFreshScratchDirectory) {
  const testing_support::TempDir dir(false), tmp(false);
  PtyTerm term(kTour, TourOptions(dir, tmp.path()));
  ASSERT_TRUE(Shows(term, "Choose a part"));
  term.SendKeys(Downs(2) + "\r");
  ASSERT_TRUE(Shows(term, "Esc goes back"));
  term.SendKeys(kDown + "\r");
  ASSERT_TRUE(Shows(term, "Line format"));
  term.SendKeys("\r");
  ASSERT_TRUE(Shows(term, "SUBDIR"));
  for (const char* name : {"ALONGN~1.TEX", "CAT05.DAT", "HIDDEN.DAT", "NOTES.TXT", "OLD.BAK",
                           "README.TXT", "SUBDIR"}) {
    EXPECT_TRUE(term.Contains(name)) << name << "\n" << term.Dump();
  }
  EXPECT_TRUE(term.Contains("ScanDirectory T:\\*.*: 7 entries")) << term.Dump();
  // The directory is the tour's own, under TMPDIR, while it runs.
  EXPECT_EQ(tmp.Listing().substr(0, 4), "TOUR") << tmp.Listing();
  term.SendKeys("\x1b");
  ASSERT_TRUE(Shows(term, "Esc goes back"));
  LeaveTour(term);
  EXPECT_EQ(dir.Listing(), "");
  EXPECT_EQ(tmp.Listing(), "");
}

// tools/screenshots.sh makes every picture of the README, each a PNG of the whole 80x25
// screen in nine-pixel cells (720x400).
TEST(ScreenshotsTest, ScriptMakesEveryPicture) {
  const testing_support::TempDir out(false);
  const std::string command = "SCREENSHOTS_BIN=" + std::string(TV_BIN_DIR) + "/screenshots " +
                              std::string(TV_SOURCE_DIR) + "/tools/screenshots.sh " + out.path();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* name : {"lexforge-title", "lexforge-editor", "lexforge-info", "tour-windows",
                           "tour-list-chooser", "tour-directory-chooser"}) {
    const std::string png = out.Read(std::string(name) + ".png");
    ASSERT_GT(png.size(), 24u) << name;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    const auto be32 = [&](size_t at) {
      return static_cast<uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
             static_cast<uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16 |
             static_cast<uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8 |
             static_cast<uint32_t>(static_cast<unsigned char>(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 720u) << name;  // the IHDR chunk's width and height
    EXPECT_EQ(be32(20), 400u) << name;
  }
  // The pictures alone: the screens' files and LEXFORGE's category stay in the script's own
  // directory, which it removes.
  EXPECT_EQ(out.Listing(),
            "lexforge-editor.png lexforge-info.png lexforge-title.png tour-directory-chooser.png "
            "tour-list-chooser.png tour-windows.png");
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
        TourCase{
            "PickListWithHotKeys",
            1,
            4,
            {{"", "[N]o, throw them away"}, {"qn", "PickList returned 2: [N]o, throw them away"}}},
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
        // Refused: out of range, not a number; 65535 keeps its 16 bits.
        TourCase{"BitsRefused",
                 2,
                 5,
                 {{"", "Value:"},
                  {kBackspace + kBackspace + kBackspace + "70000\r",
                   "Refused: \"70000\" is not a whole number from -32768 to 65535"},
                  {"\x1b", "Value: \u25ba        \u25c4"},
                  {"abc\r", "Refused: \"abc\" is not a whole number"},
                  {"\x1b", "Value: \u25ba        \u25c4"},
                  {"65535\r", "Value 65535 is the word -1, 1111111111111111"}}},
        TourCase{"DrivesMediaAndSpace",
                 3,
                 1,
                 {{"", "T:  DriveMediaType  Fixed Disk Drive. (code 1)"},
                  {"", "ListDrives   CT"},
                  {"", "Sectors per cluster"}}},
        TourCase{
            "DirectoryChooser",
            3,
            2,
            {{"", "Line format"},
             {kDown + "\r", "[FileName  -   Size   -   Date   -   Time]"},
             {kDown + kDown + " \r", "DirectoryChooser returned 3: HIDDEN.DAT, marks 0010000"}}},
        TourCase{"FileAttributes",
                 3,
                 3,
                 {{"", "OLD.BAK            16"},
                  {kDown + kDown + kDown + "\r", "GetAttributes NOTES.TXT: _____A"},
                  {"RH\r", "SetAttributes \"ARH\": ok 1, now RH___A"}}},
        TourCase{"TextFileViewer",
                 3,
                 4,
                 {{"", "README.TXT"},
                  {kDown + kDown + kDown + kDown + kDown + "\r", "The tour's sample files"},
                  {kEnd, "Esc leaves the pager."},
                  {"\x1b", "ViewTextFile read 20 lines"}}},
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
    testing_support::CaseName());

const std::string kEsc = "\x1b";
const std::string kResult = "Press any key to go back";

INSTANTIATE_TEST_SUITE_P(
    Tour, TourEscapeTest,
    ::testing::Values(
        TourCase{"WindowFrames", 1, 1, {{"", kResult}, {kEsc, kResult, false, true}}},
        TourCase{"MenuBar", 1, 2, {{"", "Choose one"}, {kEsc, "Choose one", false, true}}},
        TourCase{"PickListWithABar",
                 1,
                 3,
                 {{"", "Magenta"}, {kEsc, kResult}, {kEsc, kResult, false, true}}},
        TourCase{"PickListWithHotKeys",
                 1,
                 4,
                 {{"", "Your answer"}, {kEsc, kResult}, {kEsc, kResult, false, true}}},
        TourCase{
            "KeyPrompt", 1, 5, {{"", "Press a letter"}, {kEsc, "Press a letter", false, true}}},
        TourCase{"Marquee",
                 1,
                 6,
                 {{"", "turns this text"}, {kEsc, kResult}, {kEsc, kResult, false, true}}},
        TourCase{"SaveAndRestore",
                 1,
                 7,
                 {{"", "The screen is saved"},
                  {kEsc, "A window over the screen"},
                  {kEsc, kResult},
                  {kEsc, kResult, false, true}}},
        TourCase{
            "ListChooser", 2, 1, {{"", "Choose and mark"}, {kEsc, "Choose and mark", false, true}}},
        TourCase{"EditField",
                 2,
                 2,
                 {{"", "Edit this text"},
                  {kEsc, "Edit this text", false, true},
                  {kEsc, "Your text:", false, true}}},
        TourCase{"TextPager",
                 2,
                 3,
                 {{"", "About the toolkit"}, {kEsc, kResult}, {kEsc, kResult, false, true}}},
        TourCase{"TextPagerAutomatic",
                 2,
                 4,
                 {{"", "Scrolling by itself"}, {kEsc, "Scrolling by itself", false, true}}},
        TourCase{"BitsOfANumber",
                 2,
                 5,
                 {{"", "Value:"}, {kEsc, "258", false, true}, {kEsc, "Value:", false, true}}},
        TourCase{"Drives", 3, 1, {{"", kResult}, {kEsc, kResult, false, true}}},
        TourCase{"DirectoryChooserFormat",
                 3,
                 2,
                 {{"", "Line format"}, {kEsc, "No format chosen"}, {kEsc, kResult, false, true}}},
        TourCase{"DirectoryChooser",
                 3,
                 2,
                 {{"", "Line format"}, {"\r", "[FileName"}, {kEsc, "[FileName", false, true}}},
        TourCase{"FileAttributesChooser",
                 3,
                 3,
                 {{"", "Choose a file"}, {kEsc, "Choose a file", false, true}}},
        TourCase{"FileAttributesLetters",
                 3,
                 3,
                 {{"", "Choose a file"},
                  {"\r", "Letters:"},
                  {kEsc, "Letters: A", false, true},
                  {kEsc, "Letters:", false, true}}},
        TourCase{"TextFileViewer",
                 3,
                 4,
                 {{"", "Choose a text file"}, {kEsc, "Choose a text file", false, true}}},
        TourCase{"Directories", 3, 5, {{"", kResult}, {kEsc, kResult, false, true}}},
        TourCase{
            "SystemInformation", 4, 1, {{"", "DosVersion"}, {kEsc, "DosVersion", false, true}}},
        TourCase{"Printer", 4, 2, {{"", "PrinterStatus"}, {kEsc, "PrinterStatus", false, true}}}),
    testing_support::CaseName());

}  // namespace
