// LEXFORGE on a real terminal: the modes it runs in, resizing, stopping and continuing, and
// the terminal left working after the signals that end it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <memory>
#include <ostream>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/pty/pty_term.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono::milliseconds;
using testing_support::DescribeStatus;
using testing_support::PtyOptions;
using testing_support::PtyTerm;

const std::string kLexforge = std::string(TV_BIN_DIR) + "/lexforge";

// Glyphs and colours of every cell, to compare two moments of the screen.
std::string Snapshot(const PtyTerm& term) {
  std::string out;
  for (int r = 1; r <= 25; ++r) {
    out += term.Row(r) + "\n";
    for (int c = 1; c <= 80; ++c) {
      const auto cell = term.Cell(r, c);
      out += std::to_string(cell.fg) + "/" + std::to_string(cell.bg) + (cell.blink ? "b " : " ");
    }
    out += "\n";
  }
  return out;
}

class LexforgeTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(kLexforge.c_str(), X_OK), 0) << kLexforge << " is not built";
  }

  // LEXFORGE in a scratch directory, once its first screen has been drawn.
  std::unique_ptr<PtyTerm> Start() {
    PtyOptions options;
    options.dir = dir_.path();
    auto term = std::make_unique<PtyTerm>(kLexforge, options);
    EXPECT_TRUE(term->WaitFor([&] { return term->AltScreen() && !term->Blank(); },
                              std::chrono::seconds(5), "the title screen"));
    term->WaitQuiet(milliseconds(200));
    return term;
  }

  testing_support::TempDir dir_{/*enter=*/false};
};

TEST_F(LexforgeTerminalTest, RunsInRawModeWithTheSignalKeysKept) {
  auto term = Start();
  const termios modes = term->Modes();
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
  EXPECT_EQ(modes.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(modes.c_oflag & OPOST, 0u);
  EXPECT_NE(modes.c_lflag & ISIG, 0u);
}

TEST_F(LexforgeTerminalTest, SmallTerminalShowsANoticeAndTheScreenComesBackWhole) {
  auto term = Start();
  const std::string before = Snapshot(*term);
  term->Resize(20, 60);
  EXPECT_TRUE(term->WaitFor(
      [&] { return term->Row(20).find("at least 80x24 (it is 60x20)") != std::string::npos; },
      std::chrono::seconds(5), "the size notice"));
  term->Resize(25, 80);
  EXPECT_TRUE(term->WaitFor([&] { return Snapshot(*term) == before; }, std::chrono::seconds(5),
                            "the whole screen again"));
}

TEST_F(LexforgeTerminalTest, ContinuedAfterAStopItTakesTheTerminalBackAndRedraws) {
  auto term = Start();
  const std::string before = Snapshot(*term);
  term->Kill(SIGSTOP);
  // Meanwhile the shell restores its own modes and writes on the screen.
  termios cooked = term->Modes();
  cooked.c_lflag |= ICANON | ECHO;
  tcsetattr(term->master_fd(), TCSANOW, &cooked);
  term->Inject("\x1b[?1049l\x1b[2J\x1b[H$ fg\r\n");
  term->Kill(SIGCONT);
  EXPECT_TRUE(term->WaitFor([&] { return term->AltScreen() && Snapshot(*term) == before; },
                            std::chrono::seconds(5), "the redrawn screen"));
  EXPECT_EQ(term->Modes().c_lflag & (ICANON | ECHO), 0u);
}

// The menu's entries on the title screen: the highlight is black on light grey.
constexpr int kMenuRow = 13;
constexpr int kLexForgeColumn = 36;
bool Highlighted(const PtyTerm& term, int column) { return term.Cell(kMenuRow, column).bg == 7; }

TEST_F(LexforgeTerminalTest, RefusedKeysLeaveNoBacklogBehindThem) {
  auto term = Start();
  ASSERT_FALSE(Highlighted(*term, kLexForgeColumn));
  // A hundred letters the menu refuses, then Right, all at once: Right takes effect as soon
  // as the refusals are through (each one used to cost a sixth of a second of tones).
  term->SendKeys(std::string(100, 'a') + "\x1b[C");
  const auto sent = PtyTerm::Clock::now();
  ASSERT_TRUE(term->WaitFor([&] { return Highlighted(*term, kLexForgeColumn); },
                            std::chrono::seconds(5), "the highlight on Lex-Forge"));
  // Generous for a loaded machine; the benchmark measures the real figure.
  EXPECT_LT(term->LastOutputTime() - sent, std::chrono::seconds(2));
  EXPECT_GE(term->Bells(), 1);  // the refusals are heard
  term->WaitQuiet(milliseconds(100));
  EXPECT_TRUE(Highlighted(*term, kLexForgeColumn));
  EXPECT_FALSE(Highlighted(*term, 28));  // Help
}

TEST_F(LexforgeTerminalTest, CaretShowsInTheFieldsAndNowhereElse) {
  auto term = Start();
  EXPECT_FALSE(term->CursorVisible());
  term->SendKeys("\x1b[C\r");
  ASSERT_TRUE(term->WaitFor(
      [&] { return term->CursorVisible() && term->CursorRow() == 9 && term->CursorColumn() == 41; },
      std::chrono::seconds(5), "the caret in field 1"));
  EXPECT_EQ(term->CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  term->SendKeys("5");
  EXPECT_TRUE(term->WaitFor([&] { return term->CursorColumn() == 42; }, std::chrono::seconds(5),
                            "the caret after the typed 5"));
  term->SendKeys("\b\r");  // erased again, and the empty field leads back to the menu
  EXPECT_TRUE(term->WaitFor([&] { return term->Contains("Lex-Forge") && !term->CursorVisible(); },
                            std::chrono::seconds(5), "the menu without a caret"));
}

TEST_F(LexforgeTerminalTest, AltKeysAreKeysOfTheirOwn) {
  auto term = Start();
  term->SendKeys("\r");
  ASSERT_TRUE(term->WaitFor([&] { return term->Contains(" INFORMATION "); },
                            std::chrono::seconds(5), "the information page"));
  // Alt+J arrives as ESC J: the pager refuses it instead of taking the ESC and leaving.
  const int bells = term->Bells();
  term->SendKeys("\x1bj");
  ASSERT_TRUE(term->WaitFor([&] { return term->Bells() > bells; }, std::chrono::seconds(5),
                            "the refusal of Alt+J"));
  EXPECT_TRUE(term->Contains(" INFORMATION "));
  term->SendKeys("\x1b");
  EXPECT_TRUE(term->WaitFor([&] { return !term->Contains(" INFORMATION "); },
                            std::chrono::seconds(5), "the title screen after ESC"));
}

TEST_F(LexforgeTerminalTest, MouseReportsAreNotTypedIntoAField) {
  auto term = Start();
  term->SendKeys("\x1b[C\r");
  ASSERT_TRUE(term->WaitFor([&] { return term->Contains("Number For This Category:"); },
                            std::chrono::seconds(5), "the category editor"));
  // Clicks and a wheel turn in the X10, SGR and urxvt forms, from a mouse mode some earlier
  // program left on, around a typed 7.
  term->SendKeys("\x1b[M !!\x1b[<64;40;9M7\x1b[<0;40;9m\x1b[32;41;9M\r");
  ASSERT_TRUE(term->WaitFor([&] { return term->Contains("Title For This Category:"); },
                            std::chrono::seconds(5), "the title field"));
  term->WaitQuiet(milliseconds(50));
  const std::string row = term->Row(9);
  EXPECT_NE(row.find("Number For This Category:  7" + std::string(30, ' ')), std::string::npos)
      << term->Dump();
}

TEST_F(LexforgeTerminalTest, KeysTypedRightAfterExitReachTheShell) {
  // A shell that runs LEXFORGE and then reads a line: what was typed after Exit is its.
  PtyOptions options;
  options.dir = dir_.path();
  options.args = {"-c", "\"$0\"; IFS= read -r line; echo \"shell got [$line]\"", kLexforge};
  PtyTerm term("/bin/sh", options);
  ASSERT_TRUE(term.WaitFor([&] { return term.Contains("Lex-Forge"); }, std::chrono::seconds(5),
                           "the title screen"));
  term.SendKeys("\x1b[D\rls -l\n");  // Left to Exit, Enter, and the next command at once
  EXPECT_TRUE(term.WaitFor([&] { return term.Contains("shell got [ls -l]"); },
                           std::chrono::seconds(5), "the shell's line"));
}

// Every screen of LEXFORGE leaves row 25 blank, so a terminal of 80x24 shows it whole.
struct ShortScreen {
  const char* name;
  const char* keys;
  const char* marker;  // on the screen once it is drawn
};
// Tests print a case by its name.
void PrintTo(const ShortScreen& c, std::ostream* os) { *os << c.name; }

class LexforgeShortTerminalTest : public LexforgeTerminalTest,
                                  public ::testing::WithParamInterface<ShortScreen> {};

TEST_P(LexforgeShortTerminalTest, ShowsTheScreenWithoutTheSizeNotice) {
  PtyOptions options;
  options.dir = dir_.path();
  options.rows = 24;
  PtyTerm term(kLexforge, options);
  ASSERT_TRUE(term.WaitFor([&] { return term.Contains("Lex-Forge"); }, std::chrono::seconds(5),
                           "the title screen"));
  term.SendKeys(GetParam().keys);
  ASSERT_TRUE(term.WaitFor([&] { return term.Contains(GetParam().marker); },
                           std::chrono::seconds(5), GetParam().marker));
  term.WaitQuiet(milliseconds(50));
  EXPECT_FALSE(term.Contains("at least")) << term.Dump();
  EXPECT_NE(term.Row(24).find("TARN-VEX"), std::string::npos) << term.Dump();
}

INSTANTIATE_TEST_SUITE_P(Screens, LexforgeShortTerminalTest,
                         ::testing::Values(ShortScreen{"Menu", "", "Use your Arrow Keys"},
                                           ShortScreen{"Information", "\r", " INFORMATION "},
                                           ShortScreen{"CategoryEditor", "\x1b[C\r",
                                                       "Number For This Category:"}),
                         testing_support::CaseName());

// Ctrl+C, SIGTERM and a hang-up are run in the middle of a category by the program's own
// end-to-end tests; these are the other ways a user or the system ends it.
struct SignalCase {
  const char* name;
  int signal;
  const char* keys;  // typed; none: the signal is sent
};
// Tests print a case by its name.
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class LexforgeSignalTest : public LexforgeTerminalTest,
                           public ::testing::WithParamInterface<SignalCase> {};

TEST_P(LexforgeSignalTest, LeavesAWorkingTerminal) {
  auto term = Start();
  if (GetParam().keys != nullptr) {
    term->SendKeys(GetParam().keys);
  } else {
    term->Kill(GetParam().signal);
  }
  const auto status = term->WaitExit();
  ASSERT_TRUE(status.has_value()) << "still running\n" << term->Dump();
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam().signal)
      << DescribeStatus(*status);
  const termios modes = term->Modes();
  EXPECT_NE(modes.c_lflag & ICANON, 0u);
  EXPECT_NE(modes.c_lflag & ECHO, 0u);
  EXPECT_FALSE(term->AltScreen()) << term->Dump();
  EXPECT_TRUE(term->CursorVisible()) << term->Dump();
  EXPECT_EQ(dir_.Listing(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, LexforgeSignalTest,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT, "\x03"},
                                           SignalCase{"Sighup", SIGHUP, nullptr},
                                           SignalCase{"CtrlBackslash", SIGQUIT, "\x1c"},
                                           SignalCase{"Sigpipe", SIGPIPE, nullptr}),
                         testing_support::CaseName());

}  // namespace
