// LEXFORGE on a real terminal: the modes it runs in, resizing, stopping and continuing, and
// the terminal left working after the signals that end it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>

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
  EXPECT_TRUE(term->WaitFor([&] { return term->Row(20).find("80x25") != std::string::npos; },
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

std::string SignalCaseName(const ::testing::TestParamInfo<SignalCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Signals, LexforgeSignalTest,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT, "\x03"},
                                           SignalCase{"Sighup", SIGHUP, nullptr},
                                           SignalCase{"CtrlBackslash", SIGQUIT, "\x1c"},
                                           SignalCase{"Sigpipe", SIGPIPE, nullptr}),
                         SignalCaseName);

}  // namespace
