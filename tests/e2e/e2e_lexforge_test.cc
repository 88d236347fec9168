// The real LEXFORGE binary in a pseudo-terminal: its screens, a whole session, its ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/lexforge/title_picture.h"
#include "tests/support/case_name.h"
#include "tests/support/pty/eager_wrap_screen.h"
#include "tests/support/pty/pty_term.h"
#include "tests/support/temp_dir.h"

namespace {

// The expected text, in the form ScreenOf builds from the terminal: rows parted by line ends, none
// after the last.
std::string TitleScreenText() { return lexforge_test::Picture(lexforge_test::kTitleScreen); }
std::string TitleColoursText() { return lexforge_test::Picture(lexforge_test::kTitleColours); }

using std::chrono::milliseconds;
using testing_support::PtyTerm;

const std::string kLexforge = std::string(TV_BIN_DIR) + "/lexforge";

// What the terminal sends for the keys. A string_view cannot be joined with +, hence the
// std::string around these where keys are put together.
constexpr std::string_view kRight = "\x1b[C";
constexpr std::string_view kLeft = "\x1b[D";
constexpr std::string_view kPgDn = "\x1b[6~";

// The terminal's colour index for a PC colour: red and blue trade places.
int Ansi(int pc) { return (pc & 0b1010) | (pc & 1) << 2 | (pc & 4) >> 2; }

std::string ScreenOf(const PtyTerm& term) {
  std::string out;
  // Rows and columns count from 1 in PtyTerm, here and in ColoursOf.
  for (int row = 1; row <= 25; ++row) {
    if (row > 1) out += '\n';
    out += term.Row(row);
  }
  return out;
}

// The colours the terminal shows, as legend letters ('?' for a pair not in the legend).
std::string ColoursOf(const PtyTerm& term) {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    if (row > 1) out += '\n';
    for (int column = 1; column <= 80; ++column) {
      const testing_support::PtyCell cell = term.Cell(row, column);
      char letter = '?';
      for (const auto& [attribute, name] : lexforge_test::kLegend) {
        // An attribute has the foreground in its low four bits and the background in the three
        // bits above. With 0x1E the foreground 14 becomes Ansi 11 and the background 1 becomes
        // Ansi 4. The top bit is masked off, so two legend entries differing only there would both
        // match, and the later one would win.
        if (cell.fg == Ansi(attribute & 15) && cell.bg == Ansi(attribute >> 4 & 7)) letter = name;
      }
      out += letter;
    }
  }
  return out;
}

// Options that run the program in `dir`.
testing_support::PtyOptions In(const testing_support::TempDir& dir) {
  testing_support::PtyOptions options;
  options.dir = dir.path();
  return options;
}

// Compares the text alone; tests that care about the colours check ColoursOf as well.
bool ShowsTitleScreen(const PtyTerm& term) { return ScreenOf(term) == TitleScreenText(); }

// The program has put the terminal back as it found it.
void ExpectTerminalRestored(const PtyTerm& term) {
  // Leaving the alternate screen brings back what the shell had shown, and any message printed
  // afterwards stays in view.
  EXPECT_FALSE(term.AltScreen()) << term.Dump();
  EXPECT_TRUE(term.CursorVisible()) << term.Dump();
  const termios modes = term.Modes();
  // Line editing and echo are both switched off for reading single keys; a shell left without them
  // would seem dead to the user.
  EXPECT_NE(modes.c_lflag & ICANON, 0u);
  EXPECT_NE(modes.c_lflag & ECHO, 0u);
}

// A category file as the tests expect it: title, count and words, each line ended by CRLF, the
// last one included.
std::string CategoryLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

TEST(LexforgeE2eTest, ShowsTheTitleScreenCellForCell) {
  const testing_support::TempDir dir(false);
  PtyTerm term(kLexforge, In(dir));
  ASSERT_TRUE(term.WaitFor([&] { return ShowsTitleScreen(term); }, std::chrono::seconds(5),
                           "the title screen"));
  // The text can match while output is still on its way, so the text and colours are compared once
  // the terminal has gone quiet.
  term.WaitQuiet(milliseconds(50));
  EXPECT_EQ(ScreenOf(term), TitleScreenText());
  EXPECT_EQ(ColoursOf(term), TitleColoursText()) << term.Dump();
  EXPECT_TRUE(term.AltScreen());
}

TEST(LexforgeE2eTest, TerminalThatWrapsAtOnceShowsTheTitleScreenCellForCell) {
  // The ansi type has automatic margins without the delayed wrap, and no way to turn them
  // off: the last column and the bottom-right cell must not move or scroll anything.
  const testing_support::TempDir dir(false);
  testing_support::PtyOptions options = In(dir);
  options.env = {{"TERM", "ansi"}};
  PtyTerm term(kLexforge, options);
  // Waits for one piece of text instead of the full picture, so that a wrongly drawn screen fails
  // in the comparison below, where the difference is shown.
  ASSERT_TRUE(term.WaitFor([&] { return term.Contains("Lex-Forge"); }, std::chrono::seconds(5),
                           "the title screen"));
  term.WaitQuiet(milliseconds(50));
  testing_support::EagerWrapScreen screen;
  // The raw output is played again into a screen that wraps at once, because the one PtyTerm keeps
  // delays the wrap and would hide a stray line feed or scroll.
  screen.Feed(term.Output());
  std::string shown;
  for (int row = 1; row <= 25; ++row) shown += (row > 1 ? "\n" : "") + screen.Row(row);
  EXPECT_EQ(shown, TitleScreenText());
  // On such a terminal, writing the bottom-right cell in the plain way moves the cursor past the
  // end and scrolls the whole screen up a line.
  EXPECT_EQ(screen.Scrolls(), 0);
  EXPECT_EQ(ScreenOf(term), TitleScreenText());  // and on a terminal that delays the wrap
}

TEST(LexforgeE2eTest, TerminalThatCannotPlaceTheCursorIsRefused) {
  const testing_support::TempDir dir(false);
  testing_support::PtyOptions options = In(dir);
  // The dumb type has no cursor addressing, so the full-screen editor cannot be drawn on it.
  options.env = {{"TERM", "dumb"}};
  PtyTerm term(kLexforge, options);
  const auto status = term.WaitExit();
  ASSERT_TRUE(status.has_value()) << term.Dump();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
      << testing_support::DescribeStatus(*status);
  EXPECT_TRUE(term.Contains("lexforge: the terminal type \"dumb\" cannot place the cursor"))
      << term.Dump();
  // Nothing but the message reached the terminal.
  EXPECT_EQ(term.Output().find('\x1b'), std::string::npos) << term.Output();
}

TEST(LexforgeE2eTest, CursorShapeIsResetOnlyWhenItWasChanged) {
  struct Case {
    const char* what;
    std::string keys;  // ending in Exit
    bool shaped;
  };
  // The second case goes Right and Enter into the category editor, gives an empty number with
  // Enter, and then leaves from the menu with Left and Enter.
  const Case cases[] = {
      {"menu only", "\x1b[D\r", false},
      {"through a field", "\x1b[C\r\r\x1b[D\r", true},
  };
  for (const Case& c : cases) {
    const testing_support::TempDir dir(false);
    PtyTerm term(kLexforge, In(dir));
    ASSERT_TRUE(term.WaitFor([&] { return ShowsTitleScreen(term); }, std::chrono::seconds(5),
                             "the title screen"));
    term.SendKeys(c.keys);
    ASSERT_TRUE(term.WaitExit().has_value()) << c.what;
    // The sequence is the one that sets the cursor back to the terminal's default shape. Comparing
    // with the flag catches a reset that is missing and one that is not called for.
    EXPECT_EQ(term.Output().find("\x1b[0 q") != std::string::npos, c.shaped) << c.what;
  }
}

TEST(LexforgeE2eTest, WholeSessionWritesACategoryPagesTheHelpAndExits) {
  const testing_support::TempDir dir(false);
  PtyTerm term(kLexforge, In(dir));
  ASSERT_TRUE(term.WaitFor([&] { return ShowsTitleScreen(term); }, std::chrono::seconds(5),
                           "the title screen"));

  term.SendKeys(std::string(kRight) + "\r");
  ASSERT_TRUE(term.WaitFor([&] { return term.Contains("Number For This Category:"); },
                           std::chrono::seconds(5), "the category editor"));
  // Number, title, count and three words in one go. The words are typed in mixed case and expected
  // in capitals in the file.
  term.SendKeys("5\ranimals\r3\rcat\rDog\remu\r");
  // The editor had replaced the title screen by now, so this match is a new drawing of it and not
  // the one from the start.
  ASSERT_TRUE(term.WaitFor([&] { return ShowsTitleScreen(term); }, std::chrono::seconds(5),
                           "the title screen after the category"));
  EXPECT_EQ(dir.Listing(), "CAT05.DAT");
  EXPECT_EQ(dir.Read("CAT05.DAT"), CategoryLines({"ANIMALS", "3", "CAT", "DOG", "EMU"}));

  term.SendKeys("\r");
  ASSERT_TRUE(term.WaitFor([&] { return term.Contains(" INFORMATION  - PgUp, PgDn or ESC"); },
                           std::chrono::seconds(5), "the information page"));
  // Three keys in a single write: the program has to take the sequences apart and turn a page for
  // each.
  term.SendKeys(std::string(kPgDn) + std::string(kPgDn) + std::string(kPgDn));
  ASSERT_TRUE(
      term.WaitFor([&] { return term.Row(19).find("FidoNet 1:555/42") != std::string::npos; },
                   std::chrono::seconds(5), "the last page of the information"));
  EXPECT_NE(term.Row(13).find("For future releases or Support :"), std::string::npos);
  // A lone ESC is told from a key sequence by the pause after it.
  term.SendKeys("\x1b");
  ASSERT_TRUE(term.WaitFor([&] { return ShowsTitleScreen(term); }, std::chrono::seconds(5),
                           "the title screen after the information page"));
  // The text has already matched; this makes sure that no colour of the information page stays
  // behind on the menu.
  EXPECT_EQ(ColoursOf(term), TitleColoursText()) << term.Dump();

  term.SendKeys(std::string(kLeft) + "\r");
  const auto status = term.WaitExit();
  ASSERT_TRUE(status.has_value()) << term.Dump();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << testing_support::DescribeStatus(*status);
  ExpectTerminalRestored(term);
  // Looked at once more after the exit: paging the help and leaving must neither change the
  // category nor add a file.
  EXPECT_EQ(dir.Listing(), "CAT05.DAT");
  EXPECT_EQ(dir.Read("CAT05.DAT"), CategoryLines({"ANIMALS", "3", "CAT", "DOG", "EMU"}));
}

// However the program is stopped in the middle of a category, the old file stays as it was
// and nothing half-written is left beside it.
struct Interruption {
  const char* name;
  void (*act)(PtyTerm& term);
  // The signal the program is expected to die from, or with `ignored` set, the one its exit status
  // is worked out from.
  int signal;
  bool terminal_left;    // the terminal is still there to be looked at afterwards
  bool ignored = false;  // the program starts with the signal ignored, as under nohup
};
// Tests print a case by its name.
void PrintTo(const Interruption& c, std::ostream* os) { *os << c.name; }

class LexforgeInterruptedTest : public ::testing::TestWithParam<Interruption> {};

TEST_P(LexforgeInterruptedTest, LeavesTheOldCategoryFileAlone) {
  const testing_support::TempDir dir(false);
  const std::string old = CategoryLines({"OLD", "1", "WORD"});
  dir.Write("CAT05.DAT", old);
  testing_support::PtyOptions options = In(dir);
  // An ignored signal stays ignored across exec, so the program finds it that way when it starts.
  if (GetParam().ignored) options.ignored_signals = {GetParam().signal};
  PtyTerm term(kLexforge, options);
  ASSERT_TRUE(term.WaitFor([&] { return ShowsTitleScreen(term); }, std::chrono::seconds(5),
                           "the title screen"));
  // Opens the editor for category 5, the one already on disk, announces three words and gives just
  // the first.
  term.SendKeys(std::string(kRight) + "\r5\rnew\r3\rone\r");
  // One of three words is in, so the counter shows 2. Stopping before this could leave the old
  // file alone merely because nothing had been started.
  ASSERT_TRUE(term.WaitFor([&] { return term.Row(15).find("Left   2 ") != std::string::npos; },
                           std::chrono::seconds(5), "the second word to be asked"));

  GetParam().act(term);
  const auto status = term.WaitExit();
  ASSERT_TRUE(status.has_value()) << term.Dump();
  if (GetParam().ignored) {
    // The signal cannot end it, so it ends with the status the shell would report.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + GetParam().signal)
        << testing_support::DescribeStatus(*status);
  } else {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam().signal)
        << testing_support::DescribeStatus(*status);
  }
  // After a hang-up there is no terminal to look at, and after SIGKILL the program had no chance
  // to restore it.
  if (GetParam().terminal_left) ExpectTerminalRestored(term);
  EXPECT_EQ(dir.Listing(), "CAT05.DAT");
  EXPECT_EQ(dir.Read("CAT05.DAT"), old);
}

INSTANTIATE_TEST_SUITE_P(
    LexforgeE2eTest, LexforgeInterruptedTest,
    ::testing::Values(
        Interruption{"CtrlC", [](PtyTerm& term) { term.SendKeys("\x03"); }, SIGINT, true},
        Interruption{"Terminated", [](PtyTerm& term) { term.Kill(SIGTERM); }, SIGTERM, true},
        Interruption{"HungUp", [](PtyTerm& term) { term.HangUp(); }, SIGHUP, false},
        // No handler runs: the unfinished file must never have had a name.
        Interruption{"Killed", [](PtyTerm& term) { term.Kill(SIGKILL); }, SIGKILL, false},
        Interruption{"HungUpWithHangUpsIgnored", [](PtyTerm& term) { term.HangUp(); }, SIGHUP,
                     false, true}),
    testing_support::CaseName());

TEST(LexforgeE2eTest, UncreatableCategoryFileEndsWithAMessageAfterTheTerminalIsBack) {
  const testing_support::TempDir dir(false);
  // A directory with the file's name stops the file from being put there even for root, whom
  // permission bits would not hold back.
  std::filesystem::create_directory(dir.File("CAT05.DAT"));
  PtyTerm term(kLexforge, In(dir));
  ASSERT_TRUE(term.WaitFor([&] { return ShowsTitleScreen(term); }, std::chrono::seconds(5),
                           "the title screen"));
  // The count is 1 but no word follows: the program has to end on the failure by itself, with no
  // further key.
  term.SendKeys(std::string(kRight) + "\r5\rt\r1\r");
  const auto status = term.WaitExit();
  ASSERT_TRUE(status.has_value()) << term.Dump();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
      << testing_support::DescribeStatus(*status);
  ExpectTerminalRestored(term);
  // Standard error is the terminal too: the message lands on the normal screen.
  EXPECT_TRUE(term.Contains("lexforge: 'CAT05.DAT': ")) << term.Dump();
  // The directory in the way must survive; the program may not clear it away to make room for its
  // file.
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("CAT05.DAT")));
  EXPECT_EQ(dir.Listing(), "CAT05.DAT");
}

// A macro and not a constant, so that the compiler can join it to the message before it in the
// `err` of the cases below.
#define kUsage                                   \
  "usage: lexforge\n"                            \
  "       lexforge --make NUMBER TITLE [FILE]\n" \
  "       lexforge --list [--long] [DIR]\n"      \
  "       lexforge --check [FILE...]\n"          \
  "       lexforge --help | --version\n"

struct CommandLine {
  const char* name;
  std::vector<std::string> args;
  int status;
  // Only the start of standard output is compared, so the help can grow without a change here; an
  // empty string asks nothing of it.
  const char* out_start;
  // Standard error is compared whole, so an empty string means that nothing may be written there.
  const char* err;
};
// Tests print a case by its name.
void PrintTo(const CommandLine& c, std::ostream* os) { *os << c.name; }

class LexforgeCommandLineTest : public ::testing::TestWithParam<CommandLine> {};

TEST_P(LexforgeCommandLineTest, AnswersWithoutTakingOverTheTerminal) {
  const testing_support::TempDir dir(false);
  const CommandLine& c = GetParam();
  // Standard input and output are no terminal here, which is what the NoTerminal case relies on to
  // be turned away.
  const testing_support::PipedRun run =
      testing_support::RunWithoutTerminal(kLexforge, c.args, dir.path());
  ASSERT_TRUE(WIFEXITED(run.status)) << testing_support::DescribeStatus(run.status);
  EXPECT_EQ(WEXITSTATUS(run.status), c.status);
  EXPECT_EQ(run.out.substr(0, std::string_view(c.out_start).size()), c.out_start) << run.out;
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(dir.Listing(), "");
}

// A command line that cannot be understood ends with 2 and the usage; a valid one that cannot run
// here, as in NoTerminal, ends with 1 and the message alone.
INSTANTIATE_TEST_SUITE_P(
    LexforgeE2eTest, LexforgeCommandLineTest,
    ::testing::Values(
        CommandLine{"Help", {"--help"}, 0, "usage: lexforge\n", ""},
        CommandLine{"Version", {"--version"}, 0, "lexforge " TV_VERSION "\n", ""},
        CommandLine{"UnknownArgument", {"-x"}, 2, "", "lexforge: unknown option '-x'\n" kUsage},
        CommandLine{"TwoArguments",
                    {"--help", "--version"},
                    2,
                    "",
                    "lexforge: --version cannot be given with --help\n" kUsage},
        CommandLine{"NoTerminal",
                    {},
                    1,
                    "",
                    "lexforge: needs a terminal (standard input and output must be a terminal)\n"}),
    testing_support::CaseName());

}  // namespace
