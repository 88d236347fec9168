// The command lines of both programs as a user meets them, and LEXFORGE's forms that run
// without a terminal: the same category file as the editor, the old one kept when stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/lexforge/title_picture.h"
#include "tests/support/case_name.h"
#include "tests/support/pty/pty_term.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono::seconds;
using testing_support::PtyTerm;

// TV_BIN_DIR is fixed when the tests are compiled, so the programs have to stay where the build
// put them.
std::string Binary(const char* name) { return std::string(TV_BIN_DIR) + "/" + name; }

// Found from the path of this source file as the compiler saw it, so the source tree must still be
// there when the tests run.
std::string Examples() {
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "examples").string();
}

// Every line gets a CRLF, the last one too: {"OLD", "1", "WORD"} becomes "OLD\r\n1\r\nWORD\r\n".
// An empty list gives an empty string.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Compared byte for byte, as the start of the help and as all that follows an error message, so a
// change to the program's usage has to be made here as well.
const std::string kLexforgeUsage =
    "usage: lexforge\n"
    "       lexforge --make NUMBER TITLE [FILE]\n"
    "       lexforge --list [--long] [DIR]\n"
    "       lexforge --check [FILE...]\n"
    "       lexforge --help | --version\n";
const std::string kSkeldrinUsage = "usage: skeldrin [--help | --version]\n";

struct Program {
  const char* name;
  // Points at one of the constants above, which live as long as the tests do; a temporary string
  // here would leave it dangling.
  const std::string* usage;
};
// GoogleTest calls this when it describes a parameter; without it a failure would show the raw
// bytes of the struct.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class CommandLineTest : public ::testing::TestWithParam<Program> {};

TEST_P(CommandLineTest, HelpKeepsWithin79Columns) {
  const testing_support::TempDir dir(false);
  const auto run =
      testing_support::RunWithoutTerminal(Binary(GetParam().name), {"--help"}, dir.path());
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
      << testing_support::DescribeStatus(run.status);
  // The help may go on after the usage, so only its start is compared. Output shorter than the
  // usage gives a short substring and fails here without throwing.
  EXPECT_EQ(run.out.substr(0, GetParam().usage->size()), *GetParam().usage);
  std::istringstream lines(run.out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // size() counts bytes, which are columns only as long as the help is plain ASCII.
    EXPECT_LE(line.size(), 79u) << line;
  }
  // Empty output would pass the loop above unchecked. SKELDRIN's usage is a single line, so its
  // help needs at least five more.
  EXPECT_GT(count, 5);
}

TEST_P(CommandLineTest, UnknownOptionIsNamedBeforeTheUsage) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--frob"}, "unknown option '--frob'"},
      {{"-x"}, "unknown option '-x'"},
      // Escaped, so an argument cannot reach the terminal as a control sequence.
      {{"--\x1b]0;owned\x07"}, "unknown option '--\\x1b]0;owned\\x07'"},
      {{"stray"}, "unexpected argument 'stray'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // A new directory for each case, so a file left behind is blamed on the command line that made
    // it.
    const testing_support::TempDir dir(false);
    const auto run =
        testing_support::RunWithoutTerminal(Binary(GetParam().name), c.args, dir.path());
    ASSERT_TRUE(WIFEXITED(run.status)) << testing_support::DescribeStatus(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 2);
    EXPECT_EQ(run.out, "");
    // The whole of standard error, in order: for SKELDRIN and "-x" it is "skeldrin: unknown option
    // '-x'", a line end, then the usage and nothing more.
    EXPECT_EQ(run.err, std::string(GetParam().name) + ": " + c.message + "\n" + *GetParam().usage);
    EXPECT_EQ(dir.Listing(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(CommandLineE2eTest, CommandLineTest,
                         ::testing::Values(Program{"lexforge", &kLexforgeUsage},
                                           Program{"skeldrin", &kSkeldrinUsage}),
                         testing_support::CaseName());

// --- Colour on a terminal ------------------------------------------------------------------

struct ColourCase {
  const char* name;
  testing_support::EnvChanges env;
  bool colour;  // SKELDRIN's log in colour
};
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ColourTest : public ::testing::TestWithParam<ColourCase> {};

// The program runs on copies of the example files, so what it writes lands in the temporary
// directory and the examples stay as they are.
TEST_P(ColourTest, SkeldrinsLogFollowsNoColorAndTheTerminalType) {
  const testing_support::TempDir dir(false);
  for (const char* name : {"tarnvex.cnf", "player.dat"}) {
    std::filesystem::copy_file(Examples() + "/" + name, dir.File(name));
  }
  testing_support::PtyOptions options;
  options.dir = dir.path();
  options.env = GetParam().env;
  PtyTerm term(Binary("skeldrin"), options);
  const auto status = term.WaitExit();
  ASSERT_TRUE(status.has_value()) << term.Dump();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << testing_support::DescribeStatus(*status);
  // Asked for in every case, so that a run which printed nothing cannot pass for one without
  // colour.
  EXPECT_TRUE(term.Contains("B u l l e t i n   M a k e r")) << term.Dump();
  // Looks at the raw bytes, not the screen, since the screen no longer holds the escape sequences.
  // A single ESC counts as colour; an empty NO_COLOR is expected to leave it on.
  EXPECT_EQ(term.Output().find('\x1b') != std::string::npos, GetParam().colour) << term.Output();
}

TEST_P(ColourTest, LexforgesFormsWriteNoControlSequences) {
  const testing_support::TempDir dir(false);
  dir.Write("CAT05.DAT", Lines({"ANIMALS", "3", "CAT", "DOG", "EMU"}));
  // The title carries an escape sequence of its own: a form that copied it out unchanged would put
  // an ESC on the terminal and fail below.
  dir.Write("CAT06.DAT", "bad\x1b[31m\r\n0\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--list", "--long"}, {"--check"}, {"--help"}}) {
    SCOPED_TRACE(args[0]);
    testing_support::PtyOptions options;
    options.dir = dir.path();
    options.env = GetParam().env;
    options.args = args;
    PtyTerm term(Binary("lexforge"), options);
    const auto status = term.WaitExit();
    ASSERT_TRUE(status.has_value()) << term.Dump();
    // Any exit status will do, since a bad file is among those looked at and this test is about
    // the bytes written.
    EXPECT_TRUE(WIFEXITED(*status)) << testing_support::DescribeStatus(*status);
    EXPECT_FALSE(term.Output().empty());
    EXPECT_EQ(term.Output().find('\x1b'), std::string::npos) << term.Output();
  }
}

INSTANTIATE_TEST_SUITE_P(CommandLineE2eTest, ColourTest,
                         ::testing::Values(ColourCase{"ColourTerminal", {}, true},
                                           ColourCase{"NoColorSet", {{"NO_COLOR", "1"}}, false},
                                           ColourCase{"NoColorEmpty", {{"NO_COLOR", ""}}, true},
                                           ColourCase{"DumbTerminal", {{"TERM", "dumb"}}, false},
                                           ColourCase{
                                               "NoTerminalType", {{"TERM", std::nullopt}}, false}),
                         testing_support::CaseName());

// --- The editor and --make -----------------------------------------------------------------

bool ShowsTitleScreen(const PtyTerm& term) {
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += (row > 1 ? "\n" : "") + term.Row(row);
  // All 25 rows have to match, so a half-drawn screen is not taken for the title screen and a
  // WaitFor on this goes on waiting.
  return screen == lexforge_test::Picture(lexforge_test::kTitleScreen);
}

struct Category {
  const char* name;
  // Kept as text because it is typed as it stands. The file names expected for "5", "123" and "-4"
  // are CAT05.DAT, CAT23.DAT and CAT-4.DAT.
  std::string number;
  std::string title;
  std::vector<std::string> words;
  std::string file;
};
void PrintTo(const Category& c, std::ostream* os) { *os << c.name; }

class EditorAndMakeTest : public ::testing::TestWithParam<Category> {};

// The same category is made twice, typed into the editor in one directory and given to --make in
// another, and the two files are compared.
TEST_P(EditorAndMakeTest, WriteTheSameBytes) {
  const Category& c = GetParam();
  const testing_support::TempDir typed(false);
  testing_support::PtyOptions options;
  options.dir = typed.path();
  PtyTerm term(Binary("lexforge"), options);
  ASSERT_TRUE(term.WaitFor([&] { return ShowsTitleScreen(term); }, seconds(5), "title screen"));
  // Right and Enter open the category editor; the number, the title and the count of words follow,
  // each ended by Enter. For Animals the part after the menu is "5\ranimals\r3\r", then the words.
  std::string keys =
      "\x1b[C\r" + c.number + "\r" + c.title + "\r" + std::to_string(c.words.size()) + "\r";
  for (const std::string& word : c.words) keys += word + "\r";
  term.SendKeys(keys);
  // Both are needed: the title screen is also what showed before the keys took effect, and the
  // file may appear before the menu is back to take the next key.
  ASSERT_TRUE(term.WaitFor([&] { return typed.Exists(c.file) && ShowsTitleScreen(term); },
                           seconds(5), "the category written"));
  term.SendKeys("\x1b[D\r");
  const auto status = term.WaitExit();
  ASSERT_TRUE(status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << term.Dump();

  const testing_support::TempDir made(false);
  // --make is given no count, so it has to get it from the list. This line must not be taken for a
  // word, or the files would differ.
  std::string list = "# typed as in the editor\n";
  for (const std::string& word : c.words) list += word + "\n";
  made.Write("words.txt", list);
  const auto run = testing_support::RunWithoutTerminal(
      Binary("lexforge"), {"--make", c.number, c.title, "words.txt"}, made.path());
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
      << testing_support::DescribeStatus(run.status) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(made.Listing(), c.file + " words.txt");
  EXPECT_EQ(made.Read(c.file), typed.Read(c.file));
  // Two empty files would be equal too, so one of them is checked for content.
  EXPECT_FALSE(typed.Read(c.file).empty());
}

INSTANTIATE_TEST_SUITE_P(
    CommandLineE2eTest, EditorAndMakeTest,
    ::testing::Values(Category{"Animals", "5", "animals", {"cat", "Dog", "emu"}, "CAT05.DAT"},
                      Category{"PunctuationAndBlanks",
                               "123",
                               "  Q&A, \"quotes\"",
                               {"a,b", " snow  leopard  ", "~!@#$%^&*()_+{}|:<>?"},
                               "CAT23.DAT"},
                      Category{"FullWidthsAndANegativeNumber",
                               "-4",
                               "abcdefghijklmnopqrstuvwx",
                               {"abcdefghijklmnopqrstuvwxy", "z"},
                               "CAT-4.DAT"}),
    testing_support::CaseName());

// --make reading its words from the terminal, stopped before they end: the old category
// stays, nothing is left beside it, and the terminal's modes are as they were.
struct Stop {
  const char* name;
  // A plain function pointer, so the lambdas given for it cannot capture anything; all they act on
  // is the terminal passed in.
  void (*act)(PtyTerm& term);
  int signal;  // 0: the words end (Ctrl+D) and the category is written
};
void PrintTo(const Stop& s, std::ostream* os) { *os << s.name; }

class MakeStoppedTest : public ::testing::TestWithParam<Stop> {};

TEST_P(MakeStoppedTest, LeavesTheOldCategoryOrWritesTheWholeNewOne) {
  const testing_support::TempDir dir(false);
  const std::string old = Lines({"OLD", "1", "WORD"});
  dir.Write("CAT05.DAT", old);
  testing_support::PtyOptions options;
  options.dir = dir.path();
  options.args = {"--make", "5", "new"};
  PtyTerm term(Binary("lexforge"), options);
  const termios before = term.Modes();
  ASSERT_TRUE(term.WaitFor([&] { return term.Contains("Ctrl+D ends them"); }, seconds(5),
                           "the words asked for"));
  term.SendKeys("one\rtwo\r");
  // The echo shows that the terminal has taken both lines before the stop, so the program is
  // stopped with words already given to it.
  ASSERT_TRUE(term.WaitFor([&] { return term.Contains("two"); }, seconds(5), "the words echoed"));
  GetParam().act(term);
  const auto status = term.WaitExit();
  ASSERT_TRUE(status.has_value()) << term.Dump();
  if (GetParam().signal == 0) {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << testing_support::DescribeStatus(*status);
    // The words typed before Ctrl+D make up the whole file, in capitals and with their count, 2,
    // in the second line.
    EXPECT_EQ(dir.Read("CAT05.DAT"), Lines({"NEW", "2", "ONE", "TWO"}));
  } else {
    // Death by the signal itself is wanted, so that a calling shell can tell it from an ordinary
    // exit; a status of 128 plus the signal would fail.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam().signal)
        << testing_support::DescribeStatus(*status);
    EXPECT_EQ(dir.Read("CAT05.DAT"), old);
  }
  EXPECT_EQ(dir.Listing(), "CAT05.DAT");
  const termios after = term.Modes();
  // Checked after SIGKILL as well, where the program gets no chance to clean up, so it must not be
  // holding changed modes while it reads the words.
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// Ctrl+C and Ctrl+D go in as keys through the terminal, while the last two cases send their signal
// to the process directly.
INSTANTIATE_TEST_SUITE_P(
    CommandLineE2eTest, MakeStoppedTest,
    ::testing::Values(Stop{"EndOfWords", [](PtyTerm& term) { term.SendKeys("\x04"); }, 0},
                      Stop{"CtrlC", [](PtyTerm& term) { term.SendKeys("\x03"); }, SIGINT},
                      Stop{"Terminated", [](PtyTerm& term) { term.Kill(SIGTERM); }, SIGTERM},
                      Stop{"Killed", [](PtyTerm& term) { term.Kill(SIGKILL); }, SIGKILL}),
    testing_support::CaseName());

}  // namespace
