// The terminal host in a real pseudo-terminal, through the demo program on top of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "host/cp437.h"
#include "tests/support/case_name.h"
#include "tests/support/pty/eager_wrap_screen.h"
#include "tests/support/pty/pty_term.h"

namespace tarnvex::host {
namespace {

using testing_support::DescribeStatus;
using testing_support::PtyOptions;
using testing_support::PtyTerm;

// The path of the demo program, given by the build. The tests run it as a child process in a
// pseudo-terminal, type bytes at it and read the screen its output produces. Its second row lists
// the codes of the keys it has read, which shows what came through.
constexpr const char* kDemo = TV_HOST_DEMO;

// Rows are read at full width, so the blanks after the text are cut before comparing; leading ones
// stay. The check for empty comes first because back() on an empty string is undefined.
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Returns once the first row begins with "keys", so that nothing is typed before the program reads
// keys. It uses EXPECT because ASSERT needs a function returning void; after a timeout the test
// goes on with the terminal as it is.
std::unique_ptr<PtyTerm> StartDemo(PtyOptions options = {}) {
  auto term = std::make_unique<PtyTerm>(kDemo, std::move(options));
  EXPECT_TRUE(term->WaitFor([&] { return term->Row(1).starts_with("keys"); },
                            std::chrono::seconds(5), "the demo's first screen"));
  return term;
}

// Looks for what a shell needs: input by line, echo, Enter turned into a newline, output
// processing, the normal screen and a visible cursor. It is of use only after the program has
// ended.
bool Restored(const PtyTerm& term) {
  const termios modes = term.Modes();
  return (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0 &&
         (modes.c_iflag & ICRNL) != 0 && (modes.c_oflag & OPOST) != 0 && !term.AltScreen() &&
         term.CursorVisible();
}

TEST(TerminalPtyTest, FirstScreenTakesTheTerminal) {
  auto term = StartDemo();
  EXPECT_TRUE(term->AltScreen());
  EXPECT_EQ(Trimmed(term->Row(1)), "keys (colour)");
  EXPECT_EQ(term->Cell(1, 1).fg, 11);  // yellow
  EXPECT_EQ(term->Cell(1, 1).bg, 4);   // on blue
  // The cursor may be shown by bytes that arrive after the text, so the test waits for it.
  EXPECT_TRUE(term->WaitFor([&] { return term->CursorVisible(); }));
  EXPECT_EQ(term->CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  const termios modes = term->Modes();
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
  // Signal keys stay with the terminal driver, so Ctrl+C still stops the program through a signal.
  // With the other modes off, keys arrive at once and unechoed, Ctrl+S and Ctrl+V get through, and
  // Enter stays 13.
  EXPECT_NE(modes.c_lflag & ISIG, 0u);
  EXPECT_EQ(modes.c_iflag & (IXON | ICRNL), 0u);
}

TEST(TerminalPtyTest, KeysReachTheProgramAsDosCodes) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* codes;
  };
  // Keys with a character are listed by that code in the PC's character set, so an e with an acute
  // accent, two bytes in UTF-8, is 130. Keys without one appear as 0 and the scan code. An unknown
  // sequence must vanish whole, without leaving its digits behind as typed text.
  const Case cases[] = {
      {"xterm Up", "\x1b[A", "0,72"},
      {"rxvt Home", "\x1b[7~", "0,71"},
      {"tmux End", "\x1b[4~", "0,79"},
      {"Linux F1", "\x1b[[A", "0,59"},
      {"SS3 F4", "\x1bOS", "0,62"},
      {"Ctrl+Left", "\x1b[1;5D", "0,115"},
      {"PgDn Del Ins", "\x1b[6~\x1b[3~\x1b[2~", "0,81 0,83 0,82"},
      {"Backspace", "\x7f\x08", "8 8"},
      {"Enter", "\r", "13"},
      {"text", "Hi!", "72 105 33"},
      {"UTF-8", "\xc3\xa9\xe2\x96\x91", "130 176"},
      {"lone ESC", "\x1b", "27"},
      {"ESC ESC", "\x1b\x1b", "27 27"},
      {"unknown sequence", "\x1b[99~a", "97"},
      {"Ctrl+D, Ctrl+S and Ctrl+V reach the program", "\x04\x13\x16", "4 19 22"},
  };
  auto term = StartDemo();
  for (const Case& c : cases) {
    term->SendKeys("\x0c" + c.bytes);  // Ctrl+L clears the list first
    // Waiting here also keeps the cases apart: a lone ESC could be the start of a sequence, and
    // bytes sent too early by the next case would be joined to it.
    EXPECT_TRUE(term->WaitFor([&] { return Trimmed(term->Row(2)) == c.codes; },
                              std::chrono::seconds(5), c.what));
  }
}

TEST(TerminalPtyTest, RegularEndRestoresTheTerminal) {
  auto term = StartDemo();
  term->SendKeys("\x11");  // Ctrl+Q
  const auto status = term->WaitExit();
  // Stops here if the program has not ended, as the status is read without a check below.
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  EXPECT_TRUE(Restored(*term)) << term->Dump();
}

// One way for the program to die, by a typed key or by a signal sent from outside.
struct SignalCase {
  const char* name;
  int expected_signal;
  const char* keys;  // typed; none: the signal is sent
};
// Tests print a case by its name.
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class TerminalSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TerminalSignalTest, LeavesAWorkingTerminalAndTellsTheCause) {
  // Under AddressSanitizer the crash must meet our handler, not the sanitizer's report.
  const char* asan = std::getenv("ASAN_OPTIONS");
  PtyOptions options;
  // The setting is added behind any options already there, so those stay in force for the child.
  options.env = {{"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":handle_segv=0"}};
  auto term = StartDemo(options);
  // The terminal must have been taken over first; otherwise finding it restored would prove
  // nothing.
  ASSERT_TRUE(term->AltScreen());
  if (GetParam().keys != nullptr) {
    term->SendKeys(GetParam().keys);
  } else {
    term->Kill(GetParam().expected_signal);
  }
  const auto status = term->WaitExit();
  ASSERT_TRUE(status.has_value()) << "still running\n" << term->Dump();
  // An ordinary exit is not enough. After restoring the terminal the program must die of the same
  // signal, so that its parent sees the true cause.
  EXPECT_TRUE(WIFSIGNALED(*status)) << DescribeStatus(*status);
  EXPECT_EQ(WTERMSIG(*status), GetParam().expected_signal) << DescribeStatus(*status);
  EXPECT_TRUE(Restored(*term)) << term->Dump();
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignalTest,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT, "\x03"},
                                           SignalCase{"CtrlBackslash", SIGQUIT, "\x1c"},
                                           SignalCase{"Sigterm", SIGTERM, nullptr},
                                           SignalCase{"Sighup", SIGHUP, nullptr},
                                           SignalCase{"Sigpipe", SIGPIPE, nullptr},
                                           SignalCase{"Crash", SIGSEGV, "x"}),
                         testing_support::CaseName());

TEST(TerminalPtyTest, HangUpEndsTheProgram) {
  auto term = StartDemo();
  term->HangUp();
  const auto status = term->WaitExit();
  ASSERT_TRUE(status.has_value()) << "still running after the hang-up";
  // The terminal is gone, so only the cause of the end is checked and not its modes.
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << DescribeStatus(*status);
}

TEST(TerminalPtyTest, ContinuingTakesTheTerminalBackAndRedraws) {
  auto term = StartDemo();
  term->SendKeys("\x0cok");
  ASSERT_TRUE(term->WaitFor([&] { return Trimmed(term->Row(2)) == "111 107"; }));
  // SIGSTOP cannot be caught, so the program gets no chance to put the terminal in order before it
  // stops.
  term->Kill(SIGSTOP);
  // While it is stopped, the shell puts its own modes back and draws on the screen.
  termios cooked = term->Modes();
  cooked.c_lflag |= ICANON | ECHO;
  tcsetattr(term->master_fd(), TCSANOW, &cooked);
  // This leaves the alternate screen, clears and writes a prompt, as a shell would. The program's
  // memory does not change, so only a full redraw can bring its screen back.
  term->Inject("\x1b[?1049l\x1b[2J\x1b[Hshell$ fg");
  ASSERT_FALSE(term->AltScreen());
  term->Kill(SIGCONT);
  EXPECT_TRUE(term->WaitFor(
      [&] {
        return term->AltScreen() && Trimmed(term->Row(1)) == "keys (colour)" &&
               Trimmed(term->Row(2)) == "111 107";
      },
      std::chrono::seconds(5), "the redrawn screen"));
  EXPECT_EQ(term->Modes().c_lflag & (ICANON | ECHO), 0u);
  // A new key shows that input works again too, and not just the picture.
  term->SendKeys("\x0c!");
  EXPECT_TRUE(term->WaitFor([&] { return Trimmed(term->Row(2)) == "33"; }));
}

TEST(TerminalPtyTest, SmallTerminalShowsANoticeUntilItGrowsBack) {
  auto term = StartDemo();
  term->SendKeys("\x0cok");
  ASSERT_TRUE(term->WaitFor([&] { return Trimmed(term->Row(2)) == "111 107"; }));
  term->Resize(20, 60);
  // The notice takes the last row, in reverse; the rows above it still belong to the program.
  EXPECT_TRUE(term->WaitFor(
      [&] { return term->Row(20).find("80x25") != std::string::npos && term->Cell(20, 1).reverse; },
      std::chrono::seconds(5), "the size notice"));
  EXPECT_EQ(Trimmed(term->Row(1)), "keys (colour)");
  // The demo is not told to wait while the notice shows: this key is read and listed as usual.
  term->SendKeys("!");  // the program goes on
  EXPECT_TRUE(term->WaitFor([&] { return Trimmed(term->Row(2)) == "111 107 33"; }));
  term->Resize(25, 80);
  EXPECT_TRUE(term->WaitFor(
      [&] { return !term->Contains("80x25") && Trimmed(term->Row(1)) == "keys (colour)"; },
      std::chrono::seconds(5), "the full screen again"));
  EXPECT_EQ(Trimmed(term->Row(2)), "111 107 33");
}

TEST(TerminalPtyTest, OneBellPerBurstOfTones) {
  // 'B' plays three tones, pauses, and plays three more: two bursts, two bells.
  auto term = StartDemo();
  // The literal is split because B is a hex digit and would otherwise become part of the escape
  // \x0c.
  term->SendKeys(
      "\x0c"
      "B");
  ASSERT_TRUE(term->WaitFor([&] { return Trimmed(term->Row(2)) == "66"; }));
  EXPECT_EQ(term->Bells(), 2);
}

TEST(TerminalPtyTest, KeysTypedDuringAToneAreKept) {
  auto term = StartDemo();
  // Split for the same reason, as b is a hex digit as well. All the keys go out at once, so Up and
  // z are already waiting when b starts its tone; they must come out afterwards, complete and in
  // order.
  term->SendKeys(
      "\x0c"
      "b\x1b[A"
      "z");
  EXPECT_TRUE(term->WaitFor([&] { return Trimmed(term->Row(2)) == "98 0,72 122"; }));
}

TEST(TerminalPtyTest, AKeyCutsAToneThatCameBeforeAnyPoll) {
  PtyOptions options;
  // This argument makes the demo sound a tone before it has asked for any key.
  options.args = {"tone-first"};
  auto term = StartDemo(options);
  term->SendKeys("z");
  // The key that ends the tone is not used up by doing so; it is still delivered as 122.
  EXPECT_TRUE(term->WaitFor([&] { return Trimmed(term->Row(2)) == "122"; }));
  EXPECT_EQ(term->Bells(), 1);
}

TEST(TerminalPtyTest, ShowsGlyphsAndColoursAsTheTerminalTypeAllows) {
  struct Case {
    const char* term;
    const char* locale;
    bool utf8;
    bool sixteen;
    bool line_drawing;  // the terminal's alternate character set draws lines
  };
  const Case cases[] = {
      {"xterm-256color", "C.UTF-8", true, true, false},
      {"linux", "C.UTF-8", true, false, false},
      {"xterm-256color", "C", false, true, true},
  };
  for (const Case& c : cases) {
    PtyOptions options;
    options.args = {"grid"};
    options.env = {{"TERM", c.term}, {"LC_ALL", c.locale}};
    // StartDemo is of no use here, since it waits for the key list and the grid shows none.
    PtyTerm term(kDemo, options);
    const std::string what = std::string(c.term) + " " + c.locale;
    // These two cells hold the first and the last attribute of the grid: number 255 is at row 5 +
    // 3, column 1 + 15. With both there, the rest can be compared.
    ASSERT_TRUE(term.WaitFor(
        [&] { return term.Cell(5, 1).glyph == U'A' && term.Cell(8, 16).glyph == U'A'; },
        std::chrono::seconds(5), what));
    for (int i = 1; i < 256; ++i) {
      const char letter = kCp437ToAcs[static_cast<size_t>(i)];
      char32_t want = c.utf8 ? kCp437ToUnicode[static_cast<size_t>(i)]
                             : static_cast<char32_t>(kCp437ToAscii[static_cast<size_t>(i)]);
      // xterm's alternate set has the VT100 letters from ` to ~.
      if (c.line_drawing && letter >= '`') want = testing_support::DecGraphic(letter);
      const char32_t glyph = term.Cell(1 + i / 80, 1 + i % 80).glyph;
      const char32_t got = glyph == 0 ? U' ' : glyph;  // a cell the clear left blank
      EXPECT_EQ(got, want) << what << " glyph " << i;
    }
    for (int attr = 0; attr < 256; ++attr) {
      const auto cell = term.Cell(5 + attr / 80, 1 + attr % 80);
      // PC and ANSI colours have red and blue in opposite bits, so bits 0 and 2 change places
      // while green and brightness stay. Attribute 14 gives 11 with sixteen colours; with eight it
      // is 3 and bold.
      const int fg = (attr & 8) | (attr & 2) | (attr & 1) << 2 | (attr & 4) >> 2;
      EXPECT_EQ(cell.fg, c.sixteen ? fg : fg & 7) << what << " attribute " << attr;
      EXPECT_EQ(cell.bold, !c.sixteen && (attr & 8) != 0) << what << " attribute " << attr;
      EXPECT_EQ(cell.blink, (attr & 0x80) != 0) << what << " attribute " << attr;
    }
    EXPECT_FALSE(term.CursorVisible()) << what;
  }
}

TEST(TerminalPtyTest, TerminalWithoutColoursGetsTheMonochromeAdapter) {
  PtyOptions options;
  options.env = {{"TERM", "vt100"}};
  PtyTerm term(kDemo, options);
  // The demo names the adapter it was given, and a vt100, which has no colours, must lead to the
  // monochrome one. The colour -1 below means that none was set.
  EXPECT_TRUE(term.WaitFor([&] { return Trimmed(term.Row(1)) == "keys (monochrome)"; }));
  EXPECT_EQ(term.Cell(1, 1).fg, -1);
}

TEST(TerminalPtyTest, WithoutATerminalTheProgramSaysSoAndStops) {
  const auto run = testing_support::RunWithoutTerminal(kDemo, {});
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << DescribeStatus(run.status);
  // Exactly one newline, so the message is a single line.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("terminal"), std::string::npos) << run.err;
  // Nothing may go to standard output, where screen sequences would end up in a file or pipe.
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace tarnvex::host
