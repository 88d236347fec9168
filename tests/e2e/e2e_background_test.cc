// LEXFORGE started where the terminal belongs to another process group: waits, ends, never hangs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/support/pty/pty_term.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono::seconds;
using testing_support::PtyTerm;

const std::string kLexforge = std::string(TV_BIN_DIR) + "/lexforge";
constexpr std::string_view kTitle = "TARN-VEX CATEGORY MAKER UTILITY";

// A shell in the pseudo-terminal runs `script`, with $LEXFORGE naming the program; the shell
// keeps the terminal's foreground, so whatever it starts in a group of its own (a job under
// `set -m`, the child of timeout) is in the background.
testing_support::PtyOptions Shell(const testing_support::TempDir& dir, const std::string& script) {
  testing_support::PtyOptions options;
  options.args = {"-c", script};
  options.dir = dir.path();
  options.env = {{"LEXFORGE", kLexforge}};
  return options;
}

// The pid a script printed as "started PID", once it is there.
pid_t StartedPid(PtyTerm& term) {
  pid_t pid = 0;
  term.WaitFor(
      [&] {
        for (int row = 1; row <= 25; ++row) {
          const std::string text = term.Row(row);
          const auto at = text.find("started ");
          if (at != std::string::npos) pid = std::stoi(text.substr(at + 8));
        }
        return pid > 0;
      },
      seconds(5), "the job's pid");
  return pid;
}

// Whether the process is stopped (job control), as /proc tells.
bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'T';
}

void ExpectNothingDrawn(const PtyTerm& term) {
  EXPECT_FALSE(term.AltScreen()) << term.Dump();
  EXPECT_FALSE(term.Contains(kTitle)) << term.Dump();
}

TEST(LexforgeBackgroundTest, UnderTimeoutItEndsWhenTheTimeIsUp) {
  const testing_support::TempDir dir(false);
  PtyTerm term("/bin/bash", Shell(dir, "timeout 2 \"$LEXFORGE\"; echo \"status $?\""));
  ASSERT_TRUE(
      term.WaitFor([&] { return term.Contains("status "); }, seconds(20), "timeout's status"));
  EXPECT_TRUE(term.Contains("status 124")) << term.Dump();
  ExpectNothingDrawn(term);
  EXPECT_EQ(dir.Listing(), "");
}

TEST(LexforgeBackgroundTest, TerminatedWhileWaitingForTheTerminalItEndsWith143) {
  const testing_support::TempDir dir(false);
  // `wait` comes back when the job stops (status 150, SIGTTOU) and is asked again.
  PtyTerm term("/bin/bash", Shell(dir,
                                  "set -m; \"$LEXFORGE\" & echo \"started $!\"; "
                                  "wait $!; s=$?; while [ $s = 150 ]; do wait $!; s=$?; "
                                  "done; echo \"status $s\""));
  const pid_t pid = StartedPid(term);
  ASSERT_GT(pid, 0) << term.Dump();
  ASSERT_TRUE(term.WaitFor([&] { return Stopped(pid); }, seconds(5), "the job stopped"));
  // What the shell's `kill %1` does to a stopped job: the signal, then a SIGCONT to deliver it.
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  ASSERT_TRUE(
      term.WaitFor([&] { return term.Contains("status "); }, seconds(5), "the job's status"));
  EXPECT_TRUE(term.Contains("status 143")) << term.Dump();
  ExpectNothingDrawn(term);
}

TEST(LexforgeBackgroundTest, BroughtToTheForegroundItStartsAndEndsNormally) {
  const testing_support::TempDir dir(false);
  // The shell waits for the job to stop on the terminal before bringing it forward.
  PtyTerm term("/bin/bash", Shell(dir,
                                  "set -m; \"$LEXFORGE\" & echo \"started $!\"; "
                                  "until [ \"$(cut -d' ' -f3 /proc/$!/stat)\" = T ]; do :; done; "
                                  "fg %1 >/dev/null; echo \"status $?\""));
  // The job's "started" line may be gone under the title screen by the time it is looked
  // for: the title alone says the job came forward and started.
  ASSERT_TRUE(term.WaitFor([&] { return term.Contains(kTitle); }, seconds(5), "the title"));
  term.SendKeys("\x1b[C\x1b[C\r");  // Exit
  ASSERT_TRUE(
      term.WaitFor([&] { return term.Contains("status "); }, seconds(5), "the job's status"));
  EXPECT_TRUE(term.Contains("status 0")) << term.Dump();
  EXPECT_FALSE(term.AltScreen());
}

TEST(LexforgeBackgroundTest, WithStopsIgnoredItRefusesInsteadOfDrawingOverTheShell) {
  const testing_support::TempDir dir(false);
  PtyTerm term("/bin/bash", Shell(dir,
                                  "trap '' TTOU; set -m; \"$LEXFORGE\" & wait $!; "
                                  "echo \"status $?\""));
  ASSERT_TRUE(
      term.WaitFor([&] { return term.Contains("status "); }, seconds(5), "the job's status"));
  EXPECT_TRUE(term.Contains("status 1")) << term.Dump();
  EXPECT_TRUE(term.Contains("lexforge: needs the terminal in the foreground")) << term.Dump();
  ExpectNothingDrawn(term);
}

}  // namespace

namespace {

TEST(LexforgeBackgroundTest, OnATerminalThatIsNotItsControllingOneItRuns) {
  // As under `su -c`: a session of its own, the terminal only on its descriptors, so no job
  // control applies and the program has the terminal to itself.
  const testing_support::TempDir dir(false);
  testing_support::PtyOptions options;
  options.args = {"-w", kLexforge};
  options.dir = dir.path();
  PtyTerm term("/usr/bin/setsid", options);
  ASSERT_TRUE(term.WaitFor([&] { return term.Contains(kTitle); }, seconds(5), "the title"));
  term.SendKeys("\x1b[C\x1b[C\r");  // Exit
  const auto status = term.WaitExit();
  ASSERT_TRUE(status.has_value()) << term.Dump();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << testing_support::DescribeStatus(*status);
}

}  // namespace
