// The real SKELDRIN binary run in a temporary directory: output, bulletins, exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Where standard output goes: a file, a full disk, or a pipe whose reader has gone, with
// SIGPIPE as the shell leaves it or ignored (as some schedulers start their jobs).
enum class Stdout { kFile, kFullDisk, kClosedPipe, kClosedPipeSigpipeIgnored };

// Runs skeldrin with `args` in `dir`, standard output and error going to files, so the run
// sees no terminal, as under a scheduler. `env` entries are NAME=value additions. The status
// is -1 when the run ended by a signal; `signal` then says which.
Outcome RunSkeldrin(const std::string& dir, const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {}, Stdout to = Stdout::kFile,
                    int* signal = nullptr) {
  const testing_support::TempDir capture(false);
  const std::string binary = std::string(TV_BIN_DIR) + "/skeldrin";
  int pipe_fds[2] = {-1, -1};
  if (to == Stdout::kClosedPipe || to == Stdout::kClosedPipeSigpipeIgnored) {
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    int out = -1;
    switch (to) {
      case Stdout::kFile:
        out = open(capture.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
      case Stdout::kFullDisk:
        out = open("/dev/full", O_WRONLY);
        break;
      case Stdout::kClosedPipe:
      case Stdout::kClosedPipeSigpipeIgnored:
        close(pipe_fds[0]);
        out = pipe_fds[1];
        std::signal(SIGPIPE, to == Stdout::kClosedPipe ? SIG_DFL : SIG_IGN);
        break;
    }
    const int err = open(capture.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) {
      _exit(126);
    }
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  if (pipe_fds[0] >= 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
  }
  Outcome outcome;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  }
  if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  outcome.out = capture.Read("out");
  outcome.err = capture.Read("err");
  return outcome;
}

std::string Examples() {
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "examples").string();
}

void CopySamples(const testing_support::TempDir& dir) {
  for (const char* name : {"tarnvex.cnf", "player.dat"}) {
    std::filesystem::copy_file(Examples() + "/" + name, dir.File(name));
  }
}

const std::string kBanner =
    "\n\n\n\n"
    "                 T A R N - V E X   B u l l e t i n   M a k e r\n"
    "\n"
    "TARN-VEX Utilities Team                                                     2026\n"
    "\n"
    "                         S O R T I N G   P L A Y E R S\n";

TEST(SkeldrinE2eTest, WritesTheSampleBulletinsAndLogsItsProgressAsPlainLines) {
  const testing_support::TempDir dir(false);
  CopySamples(dir);
  const Outcome run = RunSkeldrin(dir.path(), {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kBanner + "\n\n\nNow Writing TVBULL.TXT\nNow Writing TVBULL.ANS\n");
  EXPECT_EQ(dir.Read("TVBULL.TXT"),
            "\x1b[2J\r\n\x1b[H\r\n"
            "                          T A R N V E X   T O P   1 0                           \r\n"
            "\r\n\r\n"
            "              Player                             Score\r\n"
            "          --------------------------------------------\r\n"
            "           1  Sysop                               3600\r\n"
            "           2  Marisol Teague                      2315\r\n"
            "           3  The Night Owl                       2315\r\n"
            "           4  Kestrel                             2044\r\n"
            "           5  Priya Castellanos                   1775\r\n"
            "           6  Wendel Okafor                       1480\r\n"
            "           7  Lucius Ferreira                     1210\r\n"
            "           8  Jory Blankenship                     950\r\n"
            "           9  Bertram Oyelaran                     505\r\n");
  const std::string ansi = dir.Read("TVBULL.ANS");
  EXPECT_EQ(ansi.rfind("\x1b[2J\r\n\x1b[H\r\n\x1b[0;33;47m", 0), 0u);
  EXPECT_NE(ansi.find("          \x1b[1;34m 1  \x1b[0;36mSysop                         "
                      "\x1b[1;37m      3600\r\n"),
            std::string::npos);
  EXPECT_EQ(dir.Listing(), "TVBULL.ANS TVBULL.TXT player.dat tarnvex.cnf");
}

TEST(SkeldrinE2eTest, BulletinNamesReachMappedDrives) {
  const testing_support::TempDir dir(false);
  const testing_support::TempDir board(false);
  mkdir(board.File("Bulletins").c_str(), 0755);
  dir.Write("tarnvex.cnf",
            "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n"
            "b:\\BULLETINS\\TVBULL.ANS\r\nB:\\bulletins\\TVBULL.TXT\r\n");
  const Outcome run = RunSkeldrin(dir.path(), {}, {"DOS_DRIVE_B=" + board.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(board.Read("Bulletins/TVBULL.TXT").substr(0, 7), "\x1b[2J\r\n\x1b");
  EXPECT_TRUE(board.Exists("Bulletins/TVBULL.ANS"));
  EXPECT_EQ(dir.Listing(), "tarnvex.cnf");  // the missing player file is not created
}

// A bulletin named /dev/stdout goes to standard output, here a log file, which is written
// into rather than replaced: the bulletin comes first, the screen's lines after it.
TEST(SkeldrinE2eTest, ABulletinNamedDevStdoutGoesToStandardOutput) {
  const testing_support::TempDir dir(false);
  CopySamples(dir);
  dir.Write("tarnvex.cnf", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nTVBULL.ANS\r\n/dev/stdout\r\n");
  const Outcome run = RunSkeldrin(dir.path(), {});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("\x1b[2J\r\n\x1b[H\r\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("           1  Sysop                               3600\r\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("Now Writing /dev/stdout\nNow Writing TVBULL.ANS\n"), std::string::npos);
  EXPECT_EQ(dir.Listing(), "TVBULL.ANS player.dat tarnvex.cnf");
}

TEST(SkeldrinE2eTest, ArgumentsAndFailuresGiveTheirExitStatus) {
  const std::string usage = "usage: skeldrin [--help | --version]\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool samples;
    int status;
    std::string out_start;
    std::string err;
  } cases[] = {
      {"version", {"--version"}, true, 0, "skeldrin " TV_VERSION "\n", ""},
      {"help", {"--help"}, true, 0, usage, ""},
      {"unknown option", {"--bogus"}, true, 2, "", "skeldrin: unknown option '--bogus'\n" + usage},
      {"help with more",
       {"--help", "x"},
       true,
       2,
       "",
       "skeldrin: unexpected argument 'x'\n" + usage},
      {"no configuration", {}, false, 3, kBanner, "skeldrin: 'tarnvex.cnf': file not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing_support::TempDir dir(false);
    if (c.samples) CopySamples(dir);
    const std::string before = dir.Listing();
    const Outcome run = RunSkeldrin(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out.substr(0, c.out_start.size()), c.out_start);
    if (c.out_start.empty()) {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(dir.Listing(), before);
  }
}

// True once process `pid` waits in a write to a full pipe.
bool BlockedWritingToAPipe(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream wchan(proc + "/wchan");
  std::string where;
  std::getline(wchan, where);
  if (where.find("pipe_write") != std::string::npos) return true;
  std::ifstream syscall(proc + "/syscall");
  long number = -1;
  return (syscall >> number) && number == SYS_write;
}

// Killed while it writes its bulletins, with no chance to clean up, SKELDRIN leaves the
// old bulletins and no new file. The ANSI bulletin goes to a FIFO whose buffer is full, so
// the run stops in its write after the plain bulletin is written out but not yet in place.
TEST(SkeldrinE2eTest, KilledWhileWritingTheBulletinsLeavesNoNewFile) {
  const testing_support::TempDir dir(false);
  CopySamples(dir);
  dir.Write("tarnvex.cnf", "B\r\nS\r\nW\r\nN\r\n10\r\nD\r\nL\r\nHi\r\nANSI.FIFO\r\nTVBULL.TXT\r\n");
  dir.Write("TVBULL.TXT", "old plain\r\n");
  ASSERT_EQ(mkfifo(dir.File("ANSI.FIFO").c_str(), 0600), 0);
  const int reader = open(dir.File("ANSI.FIFO").c_str(), O_RDONLY | O_NONBLOCK);
  const int filler = open(dir.File("ANSI.FIFO").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_GE(filler, 0);
  fcntl(filler, F_SETPIPE_SZ, 4096);
  const std::string block(512, 'f');
  while (write(filler, block.data(), block.size()) > 0) {
  }
  close(filler);
  const std::string before = dir.Listing();

  const std::string binary = std::string(TV_BIN_DIR) + "/skeldrin";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || chdir(dir.path().c_str()) != 0) {
      _exit(126);
    }
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool blocked = false;
  while (!(blocked = BlockedWritingToAPipe(pid)) && std::chrono::steady_clock::now() < deadline) {
    poll(nullptr, 0, 2);  // waiting for the run to reach its write, not for a time
  }
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(reader);
  ASSERT_TRUE(blocked) << "the run never waited on the FIFO";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(dir.Listing(), before);
  EXPECT_EQ(dir.Read("TVBULL.TXT"), "old plain\r\n");
}

// A log that cannot be written is the run's failure with its own status, after the bulletins
// are written; a log reader that has gone is no failure at all. Either way the bulletins are
// committed first, and a failed run still says why on standard error.
TEST(SkeldrinE2eTest, StandardOutputErrorsAreReportedAndAClosedPipeIsQuiet) {
  const struct {
    const char* what;
    Stdout to;
    bool configured;
    int status;
    std::string err;
  } cases[] = {
      {"full disk", Stdout::kFullDisk, true, 7,
       "skeldrin: standard output: No space left on device\n"},
      {"full disk, failed run", Stdout::kFullDisk, false, 3,
       "skeldrin: 'tarnvex.cnf': file not found\n"
       "skeldrin: standard output: No space left on device\n"},
      {"closed pipe", Stdout::kClosedPipe, true, 0, ""},
      {"closed pipe, SIGPIPE ignored", Stdout::kClosedPipeSigpipeIgnored, true, 0, ""},
      {"closed pipe, failed run", Stdout::kClosedPipe, false, 3,
       "skeldrin: 'tarnvex.cnf': file not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing_support::TempDir dir(false);
    CopySamples(dir);
    if (!c.configured) std::filesystem::remove(dir.File("tarnvex.cnf"));
    int signal = -1;
    const Outcome run = RunSkeldrin(dir.path(), {}, {}, c.to, &signal);
    EXPECT_EQ(signal, 0);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(dir.Listing(),
              c.configured ? "TVBULL.ANS TVBULL.TXT player.dat tarnvex.cnf" : "player.dat");
  }
}

// Names in messages are quoted, with what a terminal would take as control bytes escaped,
// and a very long one is shortened. A name holding control bytes is refused with the
// configuration (status 3), before any bulletin is opened.
TEST(SkeldrinE2eTest, MessagesShowNamesSafely) {
  const std::string items = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nTVBULL.ANS\r\n";
  const struct {
    const char* what;
    std::string plain_name;
    int status;
    std::string err;
  } cases[] = {
      {"empty name", "", 5, "skeldrin: '': bad file name\n"},
      {"NUL in the name", std::string("TV\0BULL.TXT", 11), 3,
       "skeldrin: 'tarnvex.cnf': item 10: 'TV\\x00BULL.TXT': bad file name: control byte 00h\n"},
      {"terminal title sequence", "NOWHERE\\\x1b]0;owned\x07", 3,
       "skeldrin: 'tarnvex.cnf': item 10: 'NOWHERE\\\\x1b]0;owned\\x07': bad file name: "
       "control byte 1Bh\n"},
      {"very long name", "NOWHERE\\" + std::string(5000, 'X'), 5,
       "skeldrin: 'NOWHERE\\" + std::string(192, 'X') + "'... (5008 bytes): path not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing_support::TempDir dir(false);
    dir.Write("tarnvex.cnf", items + c.plain_name + "\r\n");
    const Outcome run = RunSkeldrin(dir.path(), {}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
