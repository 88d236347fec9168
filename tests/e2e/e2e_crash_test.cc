// The real programs killed by SIGKILL at each system call of their commit (through strace's
// fault injection), then run again: one run's files, whole, and nothing left beside them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/pty/pty_term.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::PtyTerm;
using testing_support::TempDir;

const std::string kSkeldrin = std::string(TV_BIN_DIR) + "/skeldrin";
const std::string kLexforge = std::string(TV_BIN_DIR) + "/lexforge";
constexpr char kStrace[] = "/usr/bin/strace";

// The calls a commit makes on the file system, each killed at in turn.
const std::vector<std::string> kCommitCalls = {"linkat", "renameat",  "renameat2", "unlinkat",
                                               "fsync",  "fdatasync", "flock"};
// No program makes more of any one of them in a run.
constexpr int kMaxCalls = 30;

// Runs `argv` in `dir` with standard input from /dev/null and the rest to /dev/null; the
// wait status.
int RunIn(const std::string& dir, const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(126);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

// The strace command line that runs `program` and kills it on entering its `nth` `call`.
// The leak checker of a sanitizer build refuses to run under ptrace, so it is off there.
std::vector<std::string> KilledAt(const std::string& program, const std::string& call, int nth) {
  return {kStrace,
          "-f",
          "-qq",
          "-o",
          "/dev/null",
          "-E",
          "ASAN_OPTIONS=detect_leaks=0",
          "-e",
          "inject=" + call + ":signal=KILL:when=" + std::to_string(nth),
          "--",
          program};
}

bool Killed(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

// strace is there and may trace (some containers forbid ptrace).
bool CanTrace() {
  if (access(kStrace, X_OK) != 0) return false;
  const TempDir dir(false);
  const int status = RunIn(dir.path(), {kStrace, "-f", "-qq", "-o", "/dev/null", "/bin/true"});
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Player(const std::string& name, float score) {
  std::string record = name;
  record.resize(100, ' ');
  const auto bits = std::bit_cast<uint32_t>(score);
  for (int i = 0; i < 4; ++i)
    record[70 + static_cast<size_t>(i)] = static_cast<char>(bits >> (8 * i));
  return record;
}

const char kConfiguration[] =
    "B\r\nS\r\nW\r\nN\r\n10\r\nD\r\nL\r\nHi\r\nTVBULL.ANS\r\nTVBULL.TXT\r\n";
const char kOldPlain[] = "old plain\r\n";
const char kOldAnsi[] = "old ansi\r\n";
const char kGameListing[] = "TVBULL.ANS TVBULL.TXT player.dat tarnvex.cnf";

class CrashE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanTrace()) GTEST_SKIP() << "strace cannot trace here (no strace, or ptrace refused)";
  }
};

TEST_F(CrashE2eTest, SkeldrinKilledAtAnyCommitCallIsPutRightByTheNextRun) {
  const TempDir dir(false);
  dir.Write("tarnvex.cnf", kConfiguration);
  dir.Write("player.dat", Player("Amy", 12));
  ASSERT_EQ(RunIn(dir.path(), {kSkeldrin}), 0);
  const std::string plain = dir.Read("TVBULL.TXT");
  const std::string ansi = dir.Read("TVBULL.ANS");
  int kills = 0;
  int finished = 0;
  for (const std::string& call : kCommitCalls) {
    for (int nth = 1; nth <= kMaxCalls; ++nth) {
      SCOPED_TRACE("SIGKILL at " + call + " #" + std::to_string(nth));
      dir.Write("TVBULL.TXT", kOldPlain);
      dir.Write("TVBULL.ANS", kOldAnsi);
      dir.Write("player.dat", Player("Amy", 12));
      const int status = RunIn(dir.path(), KilledAt(kSkeldrin, call, nth));
      if (!Killed(status)) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        break;  // the run makes fewer such calls
      }
      ++kills;
      // The next run fails on its player file, but only after it has put the pair right.
      dir.Write("player.dat", Player("Bob", std::nanf("")));
      const int next = RunIn(dir.path(), {kSkeldrin});
      EXPECT_TRUE(WIFEXITED(next) && WEXITSTATUS(next) == 4) << next;
      EXPECT_EQ(dir.Listing(), kGameListing);
      const bool replaced = dir.Read("TVBULL.TXT") != kOldPlain;
      finished += replaced ? 1 : 0;
      EXPECT_EQ(dir.Read("TVBULL.TXT"), replaced ? plain : kOldPlain);
      EXPECT_EQ(dir.Read("TVBULL.ANS"), replaced ? ansi : kOldAnsi);
    }
  }
  EXPECT_GT(kills, 8);
  EXPECT_GT(finished, 0);
  EXPECT_LT(finished, kills);
}

// LEXFORGE writes one category and is killed at the n-th such call; started again, it puts
// the category file right before its title screen shows, and leaves through Exit.
TEST_F(CrashE2eTest, LexforgeKilledAtAnyCommitCallIsPutRightWhenItStartsAgain) {
  const TempDir dir(false);
  const std::string old_file = "OLD\r\n1\r\nWORD\r\n";
  const std::string new_file = "ANIMALS\r\n2\r\nCAT\r\nDOG\r\n";
  testing_support::PtyOptions options;
  options.dir = dir.path();
  const auto start = [&](PtyTerm& term) {
    return term.WaitFor([&] { return term.Contains("Lex-Forge"); }, std::chrono::seconds(10),
                        "the title screen");
  };
  int kills = 0;
  int finished = 0;
  for (const std::string& call : kCommitCalls) {
    for (int nth = 1; nth <= kMaxCalls; ++nth) {
      SCOPED_TRACE("SIGKILL at " + call + " #" + std::to_string(nth));
      dir.Write("CAT05.DAT", old_file);
      bool killed = false;
      {
        testing_support::PtyOptions traced = options;
        const std::vector<std::string> argv = KilledAt(kLexforge, call, nth);
        traced.args.assign(argv.begin() + 1, argv.end());
        PtyTerm term(kStrace, traced);
        std::optional<int> status;
        if (start(term)) {
          term.SendKeys("\x1b[C\r");
          if (term.WaitFor([&] { return term.Contains("Number For This Category:"); },
                           std::chrono::seconds(5), "the category editor")) {
            term.SendKeys("5\ranimals\r2\rcat\rdog\r");
            status = term.WaitExit(std::chrono::milliseconds(500));
            if (!status.has_value()) {
              term.SendKeys("\x1b[D\r");  // Exit, from the menu
              status = term.WaitExit();
            }
          }
        }
        if (!status.has_value()) status = term.WaitExit();
        ASSERT_TRUE(status.has_value()) << term.Dump();
        killed = Killed(*status);
        if (!killed) {
          EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
              << testing_support::DescribeStatus(*status);
        }
      }
      if (!killed) break;  // the run makes fewer such calls
      ++kills;
      PtyTerm again(kLexforge, options);
      ASSERT_TRUE(start(again));
      again.SendKeys("\x1b[D\r");
      const std::optional<int> status = again.WaitExit();
      ASSERT_TRUE(status.has_value()) << again.Dump();
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
          << testing_support::DescribeStatus(*status);
      EXPECT_EQ(dir.Listing(), "CAT05.DAT");
      const std::string got = dir.Read("CAT05.DAT");
      EXPECT_TRUE(got == old_file || got == new_file) << got;
      finished += got == new_file ? 1 : 0;
    }
  }
  EXPECT_GT(kills, 3);
  EXPECT_GT(finished, 0);
}

}  // namespace
