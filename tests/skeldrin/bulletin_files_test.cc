// SKELDRIN's files under faults: bulletin targets of every kind, the pair replaced together
// or not at all under a failure or a signal at any disk call, overlapping runs, bad inputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <tarnvex/host/headless.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/session.h>

#include "host/faulty_disk.h"
#include "host/signal_guard.h"
#include "skeldrin/skeldrin.h"
#include "tests/support/case_name.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_disks.h"

using namespace tarnvex;

namespace tarnvex::skeldrin {
namespace {

using testing_support::HookDisk;
using testing_support::LimitedDisk;
using testing_support::TempDir;

std::string Player(const std::string& name, float score) {
  std::string record = name;
  record.resize(100, ' ');
  const auto bits = std::bit_cast<uint32_t>(score);
  for (int i = 0; i < 4; ++i)
    record[70 + static_cast<size_t>(i)] = static_cast<char>(bits >> (8 * i));
  return record;
}

// Ten items; the bulletin names are items 9 and 10.
std::string Configuration(const std::string& ansi, const std::string& plain) {
  return "Board\r\nSysop\r\nW\r\nN\r\n10\r\nD\r\nL\r\nHi\r\n" + ansi + "\r\n" + plain + "\r\n";
}

const char kOldPlain[] = "old plain\r\n";
const char kOldAnsi[] = "old ansi\r\n";
const char kGameListing[] = "TVBULL.ANS TVBULL.TXT player.dat tarnvex.cnf";

class BulletinFilesTest : public ::testing::Test, public testing_support::HeadlessPc<> {
 protected:
  // A game directory with last run's bulletins in place.
  void Game(const std::string& player = "Amy", const std::string& ansi = "TVBULL.ANS",
            const std::string& plain = "TVBULL.TXT") {
    dir_.Write("tarnvex.cnf", Configuration(ansi, plain));
    dir_.Write("player.dat", Player(player, 12));
    OldBulletins();
  }
  void OldBulletins() {
    dir_.Write("TVBULL.TXT", kOldPlain);
    dir_.Write("TVBULL.ANS", kOldAnsi);
  }

  int Run() {
    runtime::Session session(machine);
    runtime::ProgramResult result = runtime::RunProgram(skeldrin::Run);
    failure_ = std::move(result.message);
    warnings_ = std::move(result.warnings);
    return result.status;
  }

  // Both bulletins are last run's, or both are the pair `plain` and `ansi`; nothing else is
  // left in the directory.
  void ExpectOneRunsPair(bool new_pair, const std::string& plain, const std::string& ansi) {
    EXPECT_EQ(dir_.Listing(), kGameListing);
    EXPECT_EQ(dir_.Read("TVBULL.TXT"), new_pair ? plain : kOldPlain);
    EXPECT_EQ(dir_.Read("TVBULL.ANS"), new_pair ? ansi : kOldAnsi);
  }

  TempDir dir_;
  std::string failure_;
  std::vector<std::string> warnings_;
};

// The bulletins a clean run writes for the game in the current directory, read from a copy.
struct Pair {
  std::string plain;
  std::string ansi;
};

// --- Bulletin targets that are no regular file ---------------------------------------------

struct TargetCase {
  const char* name;
  // Makes the plain bulletin's target in `dir` and returns the name for the configuration.
  std::function<std::string(const TempDir& dir, int& keep_fd)> make;
  int status;
  const char* failure;
  // Checks what the target holds afterwards, given the plain bulletin a good run writes.
  std::function<void(const TempDir& dir, int keep_fd, const std::string& plain)> check;
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class BulletinTargetTest : public BulletinFilesTest,
                           public ::testing::WithParamInterface<TargetCase> {};

bool IsCharDevice(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

TEST_P(BulletinTargetTest, DevicesAndFifosAreWrittenInPlaceOtherKindsRefused) {
  const TargetCase& c = GetParam();
  Game();
  ASSERT_EQ(Run(), kSuccess) << failure_;
  const std::string plain = dir_.Read("TVBULL.TXT");
  OldBulletins();
  int keep_fd = -1;
  const std::string name = c.make(dir_, keep_fd);
  dir_.Write("tarnvex.cnf", Configuration("TVBULL.ANS", name));
  EXPECT_EQ(Run(), c.status);
  EXPECT_EQ(failure_, c.failure);
  if (c.status != kSuccess) {
    EXPECT_EQ(dir_.Read("TVBULL.ANS"), kOldAnsi);
  }
  c.check(dir_, keep_fd, plain);
  if (keep_fd >= 0) close(keep_fd);
  EXPECT_TRUE(IsCharDevice("/dev/null"));
}

INSTANTIATE_TEST_SUITE_P(
    SkeldrinRunTest, BulletinTargetTest,
    ::testing::Values(
        TargetCase{"DevNull", [](const TempDir&, int&) { return "/dev/null"; }, kSuccess, "",
                   [](const TempDir&, int, const std::string&) {}},
        TargetCase{"DevFullIsAFullDisk", [](const TempDir&, int&) { return "/dev/full"; },
                   kBulletinError, "'/dev/full': cannot write: No space left on device",
                   [](const TempDir&, int, const std::string&) {
                     EXPECT_TRUE(IsCharDevice("/dev/full"));
                   }},
        TargetCase{"LinkToADevice",
                   [](const TempDir& dir, int&) {
                     std::filesystem::remove(dir.File("TVBULL.TXT"));
                     std::filesystem::create_symlink("/dev/null", dir.File("TVBULL.TXT"));
                     return "TVBULL.TXT";
                   },
                   kSuccess, "",
                   [](const TempDir& dir, int, const std::string&) {
                     EXPECT_TRUE(std::filesystem::is_symlink(dir.File("TVBULL.TXT")));
                   }},
        TargetCase{"FifoWithAReader",
                   [](const TempDir& dir, int& keep_fd) {
                     mkfifo(dir.File("PIPE").c_str(), 0600);
                     keep_fd = open(dir.File("PIPE").c_str(), O_RDONLY | O_NONBLOCK);
                     return "PIPE";
                   },
                   kSuccess, "",
                   [](const TempDir& dir, int keep_fd, const std::string& plain) {
                     EXPECT_EQ(ReadAll(keep_fd), plain);
                     struct stat st {};
                     EXPECT_TRUE(lstat(dir.File("PIPE").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
                   }},
        TargetCase{"FifoWithoutAReader",
                   [](const TempDir& dir, int&) {
                     mkfifo(dir.File("PIPE").c_str(), 0600);
                     return "PIPE";
                   },
                   kBulletinError, "'PIPE': cannot create: nothing reads from it",
                   [](const TempDir&, int, const std::string&) {}},
        // Our own descriptor, here a log opened for appending as a shell's >> does: the
        // bulletin is added at its end and the log stays the same file.
        TargetCase{"OwnDescriptor",
                   [](const TempDir& dir, int& keep_fd) {
                     dir.Write("log", "earlier\n");
                     keep_fd = open(dir.File("log").c_str(), O_WRONLY | O_APPEND);
                     return "/dev/fd/" + std::to_string(keep_fd);
                   },
                   kSuccess, "",
                   [](const TempDir& dir, int keep_fd, const std::string& plain) {
                     EXPECT_EQ(dir.Read("log"), "earlier\n" + plain);
                     struct stat by_fd {
                     }, by_name{};
                     fstat(keep_fd, &by_fd);
                     stat(dir.File("log").c_str(), &by_name);
                     EXPECT_EQ(by_fd.st_ino, by_name.st_ino);
                   }},
        // A target name too long for any temporary name made from it.
        TargetCase{"LinkToALongName",
                   [](const TempDir& dir, int&) {
                     const std::string long_name(250, 'L');
                     dir.Write(long_name, "old");
                     std::filesystem::remove(dir.File("TVBULL.TXT"));
                     std::filesystem::create_symlink(long_name, dir.File("TVBULL.TXT"));
                     return "TVBULL.TXT";
                   },
                   kSuccess, "",
                   [](const TempDir& dir, int, const std::string& plain) {
                     EXPECT_EQ(dir.Read(std::string(250, 'L')), plain);
                     EXPECT_EQ(dir.Listing(), std::string(250, 'L') +
                                                  " TVBULL.ANS TVBULL.TXT player.dat tarnvex.cnf");
                   }},
        TargetCase{"Socket",
                   [](const TempDir& dir, int& keep_fd) {
                     keep_fd = socket(AF_UNIX, SOCK_STREAM, 0);
                     sockaddr_un address{};
                     address.sun_family = AF_UNIX;
                     const std::string path = dir.File("SOCK");
                     std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
                     bind(keep_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                     return "SOCK";
                   },
                   kBulletinError, "'SOCK': cannot create: Is a socket",
                   [](const TempDir& dir, int, const std::string&) {
                     EXPECT_EQ(dir.Read("TVBULL.TXT"), kOldPlain);
                   }}),
    testing_support::CaseName());

// --- The pair under a failure or a signal at every disk call -------------------------------

struct FileSystemCase {
  const char* name;
  LimitedDisk::Lacks lacks;
};
void PrintTo(const FileSystemCase& c, std::ostream* os) { *os << c.name; }

class BulletinPairTest : public BulletinFilesTest,
                         public ::testing::WithParamInterface<FileSystemCase> {
 protected:
  // The pair a good run writes over the old bulletins, and how many disk calls of each kind
  // it makes, counted on `counting`.
  Pair Reference(host::FaultyDisk& counting) {
    Game();
    machine.PlugDisk(&counting);
    EXPECT_EQ(Run(), kSuccess) << failure_;
    EXPECT_EQ(dir_.Listing(), kGameListing);
    return {dir_.Read("TVBULL.TXT"), dir_.Read("TVBULL.ANS")};
  }

  LimitedDisk base_{GetParam().lacks};
};

TEST_P(BulletinPairTest, AFailedDiskCallLeavesBothOldBulletins) {
  host::FaultyDisk counting(base_);
  const Pair good = Reference(counting);
  int failed_runs = 0;
  for (int op = 0; op <= static_cast<int>(host::DiskOp::kChangeOwner); ++op) {
    const auto kind = static_cast<host::DiskOp>(op);
    // The name resolver's own questions (where the process is, where a drive really lies)
    // belong to its tests.
    if (kind == host::DiskOp::kRealPath || kind == host::DiskOp::kCurrentDir) continue;
    for (int nth = 1; nth <= counting.calls(kind); ++nth) {
      SCOPED_TRACE(std::string(host::DiskOpName(kind)) + " #" + std::to_string(nth));
      OldBulletins();
      host::FaultyDisk faulty(base_);
      faulty.Inject({kind, EIO, nth});
      machine.PlugDisk(&faulty);
      const int status = Run();
      // Only calls whose failure costs nothing may let the run succeed unremarked: keeping
      // the old file's owner and mode, closing what was only read, letting a lock go, a name
      // lookup that the resolver makes again by listing the directory. Any other may only
      // leave something for the next run to tidy up (a leftover not removed, a directory
      // not synced once the pair is in place), and says so in a warning.
      using host::DiskOp;
      if (status == kSuccess) {
        if (kind != DiskOp::kChangeOwner && kind != DiskOp::kChangeMode && kind != DiskOp::kClose &&
            kind != DiskOp::kStat && kind != DiskOp::kLock) {
          EXPECT_EQ(warnings_.size(), 1u) << "a failure the run neither noticed nor reported";
        }
        if (kind == DiskOp::kUnlink) {
          for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
            if (e.path().filename().string().rfind(".tv", 0) == 0) std::filesystem::remove(e);
          }
        }
      } else {
        ++failed_runs;
        EXPECT_NE(failure_, "");
      }
      ExpectOneRunsPair(status == kSuccess, good.plain, good.ansi);
    }
  }
  EXPECT_GT(failed_runs, 20);
}

// A catchable signal at any call ends the run by that signal. Before the pair commit the
// old bulletins stay; once it has begun, the signal waits until both new ones are in place.
TEST_P(BulletinPairTest, ASignalAtAnyDiskCallLeavesOneRunsPairAndNoTemporaryFile) {
  host::FaultyDisk counting(base_);
  const Pair good = Reference(counting);
  int calls = 0;
  HookDisk count_all(base_, [&](const char*) { ++calls; });
  OldBulletins();
  machine.PlugDisk(&count_all);
  ASSERT_EQ(Run(), kSuccess);
  int old_pairs = 0;
  int new_pairs = 0;
  for (int at = 1; at <= calls; ++at) {
    SCOPED_TRACE("SIGTERM at disk call " + std::to_string(at));
    OldBulletins();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const host::SignalGuard guard;
      int seen = 0;
      HookDisk hook(base_, [&](const char*) {
        if (++seen == at) raise(SIGTERM);
      });
      machine.PlugDisk(&hook);
      _exit(Run() == kSuccess ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    const bool replaced = dir_.Read("TVBULL.TXT") != kOldPlain;
    (replaced ? new_pairs : old_pairs)++;
    ExpectOneRunsPair(replaced, good.plain, good.ansi);
  }
  EXPECT_GT(old_pairs, 0);
  EXPECT_GT(new_pairs, 0);
}

// The process ends right after any disk call of a run (SIGKILL, a power cut: from the
// disk's point of view nothing more happens). The next run, whether it writes its own pair
// or fails on its player file before writing anything, leaves exactly one run's pair and
// nothing else: the crashed commit is finished or undone and what it left removed.
TEST_P(BulletinPairTest, ACrashAtAnyDiskCallIsPutRightByTheNextRun) {
  host::FaultyDisk counting(base_);
  const Pair crashed = Reference(counting);
  const int calls = counting.total_calls();
  dir_.Write("player.dat", Player("Bob", 99));
  OldBulletins();
  ASSERT_EQ(Run(), kSuccess);
  const Pair next = {dir_.Read("TVBULL.TXT"), dir_.Read("TVBULL.ANS")};
  int finished = 0;
  int undone = 0;
  for (const bool next_commits : {true, false}) {
    for (int after = 0; after < calls; ++after) {
      SCOPED_TRACE(std::string(next_commits ? "next run commits" : "next run fails") +
                   ", crash after disk call " + std::to_string(after));
      OldBulletins();
      dir_.Write("player.dat", Player("Amy", 12));
      host::FaultyDisk crashing(base_);
      crashing.CrashAfter(after);
      machine.PlugDisk(&crashing);
      Run();
      machine.PlugDisk(&base_);
      dir_.Write("player.dat", Player("Bob", next_commits ? 99 : std::nanf("")));
      if (next_commits) {
        EXPECT_EQ(Run(), kSuccess) << failure_;
        ExpectOneRunsPair(true, next.plain, next.ansi);
      } else {
        EXPECT_EQ(Run(), kPlayerFileError) << failure_;
        const bool replaced = dir_.Read("TVBULL.TXT") != kOldPlain;
        (replaced ? finished : undone)++;
        ExpectOneRunsPair(replaced, crashed.plain, crashed.ansi);
      }
      EXPECT_TRUE(warnings_.empty()) << warnings_.front();
    }
  }
  EXPECT_GT(finished, 0);
  EXPECT_GT(undone, 0);
}

INSTANTIATE_TEST_SUITE_P(SkeldrinRunTest, BulletinPairTest,
                         ::testing::Values(FileSystemCase{"ModernFileSystem", {}},
                                           FileSystemCase{"NoUnnamedFiles", {true, false}},
                                           FileSystemCase{"NoExchangingRename", {false, true}},
                                           FileSystemCase{"NeitherUnnamedFilesNorExchange",
                                                          {true, true}}),
                         testing_support::CaseName());

// --- Replacing the pair when putting back fails too ----------------------------------------

std::string HiddenFile(const TempDir& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.size() == 11 && name.rfind(".tv", 0) == 0) return name;
  }
  return {};
}

// The ANSI bulletin's link fails, and so does giving the plain bulletin its old file back:
// the old file is kept, under the name the message gives, with the commit's record; the
// next run puts the old pair back even though it then fails itself.
TEST_F(BulletinFilesTest, WhenUndoingFailsTooTheOldFileIsKeptAndTheNextRunPutsItBack) {
  Game();
  host::FaultyDisk faulty(host::SystemDisk());
  faulty.Inject({host::DiskOp::kLink, EIO, 2});
  faulty.Inject({host::DiskOp::kRename, EIO, 2});
  machine.PlugDisk(&faulty);
  EXPECT_EQ(Run(), kBulletinError);
  const std::string kept = HiddenFile(dir_);
  ASSERT_NE(kept, "") << dir_.Listing();
  EXPECT_EQ(dir_.Read(kept), kOldPlain);
  EXPECT_EQ(failure_,
            "'TVBULL.ANS': cannot replace: Input/output error; the previous TVBULL.TXT "
            "is kept as '" +
                dir_.File(kept) + "'");
  EXPECT_EQ(dir_.Read("TVBULL.ANS"), kOldAnsi);
  EXPECT_TRUE(dir_.Exists(".tv-commit"));

  machine.PlugDisk(&host::SystemDisk());
  dir_.Write("player.dat", Player("Bob", std::nanf("")));
  EXPECT_EQ(Run(), kPlayerFileError);
  ExpectOneRunsPair(false, "", "");
}

// Removing the old plain bulletin's hidden name fails once the pair is in place: the run
// succeeds, names the leftover in a warning, and the next run removes it.
TEST_F(BulletinFilesTest, ALeftoverThatCannotBeRemovedIsAWarningAndTheNextRunRemovesIt) {
  Game();
  host::FaultyDisk faulty(host::SystemDisk());
  faulty.Inject({host::DiskOp::kUnlink, EIO, 1});
  machine.PlugDisk(&faulty);
  EXPECT_EQ(Run(), kSuccess) << failure_;
  const std::string left = HiddenFile(dir_);
  ASSERT_NE(left, "") << dir_.Listing();
  EXPECT_EQ(dir_.Read(left), kOldPlain);
  EXPECT_EQ(warnings_, std::vector<std::string>{"warning: cannot remove '" + dir_.File(left) +
                                                "': Input/output error"});
  const std::string plain = dir_.Read("TVBULL.TXT");
  EXPECT_NE(plain, kOldPlain);

  machine.PlugDisk(&host::SystemDisk());
  dir_.Write("player.dat", Player("Bob", std::nanf("")));
  EXPECT_EQ(Run(), kPlayerFileError);
  EXPECT_EQ(dir_.Listing(), kGameListing);
  EXPECT_EQ(dir_.Read("TVBULL.TXT"), plain);
}

// A commit record that others may write is not followed: it could name any file.
TEST_F(BulletinFilesTest, ACommitRecordOthersCouldHaveWrittenIsLeftAlone) {
  Game();
  dir_.Write("victim", "keep me");
  struct stat st {};
  ASSERT_EQ(stat(dir_.File("victim").c_str(), &st), 0);
  const auto field = [](const std::string& text) {
    return std::to_string(text.size()) + " " + text + "\n";
  };
  // "Undo the creation of victim": its inode is the new file's, and there was no old one.
  dir_.Write(".tv-commit", "TARN-VEX commit 1\n" + field("1") + field(dir_.path()) +
                               field("victim") + field(".tvaaaaaaaa") + field(".tvbbbbbbbb") +
                               field(std::to_string(st.st_ino)) + field("0") + "end\n");
  ASSERT_EQ(chmod(dir_.File(".tv-commit").c_str(), 0666), 0);
  EXPECT_EQ(Run(), kBulletinError) << failure_;  // the commit cannot write its own record
  EXPECT_EQ(dir_.Read("victim"), "keep me");
  ASSERT_FALSE(warnings_.empty());
  EXPECT_EQ(warnings_.front(),
            "warning: '" + dir_.File(".tv-commit") + "': not a record of this user's; left alone");
  EXPECT_EQ(dir_.Read("TVBULL.TXT"), kOldPlain);
  EXPECT_EQ(dir_.Read("TVBULL.ANS"), kOldAnsi);
}

// --- Overlapping runs ---------------------------------------------------------------------

TEST_F(BulletinFilesTest, ARunThatCannotLockTheBulletinsDirectoryGivesUp) {
  Game();
  const int held = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  EXPECT_EQ(Run(), kBulletinsLocked);
  EXPECT_EQ(failure_,
            "'TVBULL.TXT': cannot replace: another program held its directory for 30 seconds");
  ExpectOneRunsPair(false, "", "");
  flock(held, LOCK_UN);
  close(held);
  EXPECT_EQ(Run(), kSuccess);
  EXPECT_NE(dir_.Read("TVBULL.TXT"), kOldPlain);
}

// Run A stops inside its commit, holding the lock; run B, from another game directory whose
// configuration names the same bulletins, cannot commit its pair and gives up; A then ends
// with its own pair in place.
TEST_F(BulletinFilesTest, OverlappingRunsNeverMixTheirBulletins) {
  Game("Amy");
  int to_parent[2];
  int to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  const pid_t run_a = fork();
  ASSERT_GE(run_a, 0);
  if (run_a == 0) {
    bool stopped = false;
    HookDisk hook(host::SystemDisk(), [&](const char* call) {
      if (stopped || std::strcmp(call, "rename") != 0) return;
      stopped = true;
      char byte = 'a';
      if (write(to_parent[1], &byte, 1) != 1 || read(to_child[0], &byte, 1) != 1) _exit(3);
    });
    machine.PlugDisk(&hook);
    _exit(Run() == kSuccess ? 0 : 1);
  }
  char byte = 0;
  ASSERT_EQ(read(to_parent[0], &byte, 1), 1);  // A is inside its commit

  {
    const TempDir other;  // entered: run B's game directory
    machine.drives.Map('G', dir_.path());
    other.Write("tarnvex.cnf", Configuration("G:\\TVBULL.ANS", "G:\\TVBULL.TXT"));
    other.Write("player.dat", Player("Bob", 99));
    EXPECT_EQ(Run(), kBulletinsLocked) << failure_;
  }
  ASSERT_EQ(write(to_child[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(run_a, &status, 0), run_a);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(dir_.Listing(), kGameListing);
  EXPECT_NE(dir_.Read("TVBULL.TXT").find("Amy"), std::string::npos);
  EXPECT_NE(dir_.Read("TVBULL.ANS").find("Amy"), std::string::npos);
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) close(fd);
}

// A device or FIFO is written in place, so both bulletins may go to one (both to /dev/null,
// to switch them off); only a file that would be replaced twice is refused.
TEST_F(BulletinFilesTest, BothBulletinsMayGoToOneDevice) {
  Game();
  dir_.Write("tarnvex.cnf", Configuration("/dev/null", "/dev/null"));
  EXPECT_EQ(Run(), kSuccess) << failure_;
  EXPECT_EQ(dir_.Read("TVBULL.TXT"), kOldPlain);
}

// --- Inputs that are no regular file, or too long -----------------------------------------

struct InputCase {
  const char* name;
  std::function<void(const TempDir& dir)> make;
  int status;
  const char* failure;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class BadInputTest : public BulletinFilesTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(BadInputTest, EndsWithTheFilesStatusAndReasonBeforeAnyBulletinIsTouched) {
  Game();
  GetParam().make(dir_);
  EXPECT_EQ(Run(), GetParam().status);
  EXPECT_EQ(failure_, GetParam().failure);
  EXPECT_EQ(dir_.Read("TVBULL.TXT"), kOldPlain);
  EXPECT_EQ(dir_.Read("TVBULL.ANS"), kOldAnsi);
}

void Replace(const TempDir& dir, const char* name, const std::function<void(std::string)>& by) {
  std::filesystem::remove(dir.File(name));
  by(dir.File(name));
}

INSTANTIATE_TEST_SUITE_P(
    SkeldrinRunTest, BadInputTest,
    ::testing::Values(
        InputCase{"ConfigurationLinkedToDevZero",
                  [](const TempDir& dir) {
                    Replace(dir, "tarnvex.cnf", [](const std::string& path) {
                      std::filesystem::create_symlink("/dev/zero", path);
                    });
                  },
                  kConfigurationError, "'tarnvex.cnf': cannot open: Is a character device"},
        InputCase{"ConfigurationIsAFifoWithoutWriter",
                  [](const TempDir& dir) {
                    Replace(dir, "tarnvex.cnf",
                            [](const std::string& path) { mkfifo(path.c_str(), 0600); });
                  },
                  kConfigurationError, "'tarnvex.cnf': cannot open: Is a FIFO"},
        InputCase{"ConfigurationWithAHugeItem",
                  [](const TempDir& dir) {
                    dir.Write("tarnvex.cnf",
                              std::string(1 << 20, 'x') + "\r\n" + Configuration("A", "B"));
                  },
                  kConfigurationError, "'tarnvex.cnf': item longer than 32767 characters"},
        InputCase{"BulletinNameWithAnEscapeSequence",
                  [](const TempDir& dir) {
                    dir.Write("tarnvex.cnf", Configuration("TV\x1b[2J.ANS", "TVBULL.TXT"));
                  },
                  kConfigurationError,
                  "'tarnvex.cnf': item 9: 'TV\\x1b[2J.ANS': bad file name: control byte 1Bh"},
        InputCase{"BulletinNameWithACharacterDosRefuses",
                  [](const TempDir& dir) {
                    dir.Write("tarnvex.cnf", Configuration("TVBULL.ANS", "TOP|TEN.TXT"));
                  },
                  kConfigurationError,
                  "'tarnvex.cnf': item 10: 'TOP|TEN.TXT': bad file name: character '|'"},
        InputCase{"BothBulletinsNameOneFile",
                  [](const TempDir& dir) {
                    dir.Write("tarnvex.cnf", Configuration(".\\tvbull.txt", "TVBULL.TXT"));
                  },
                  kConfigurationError,
                  "'tarnvex.cnf': items 9 and 10 name the same file: '.\\tvbull.txt' and "
                  "'TVBULL.TXT'"},
        InputCase{"BothBulletinsNameOneNewFile",
                  [](const TempDir& dir) {
                    dir.Write("tarnvex.cnf", Configuration("new.bul", "NEW.BUL"));
                  },
                  kConfigurationError,
                  "'tarnvex.cnf': items 9 and 10 name the same file: 'new.bul' and 'NEW.BUL'"},
        InputCase{"OneBulletinLinkedToTheOther",
                  [](const TempDir& dir) {
                    std::filesystem::create_symlink("TVBULL.TXT", dir.File("LINKED.ANS"));
                    dir.Write("tarnvex.cnf", Configuration("LINKED.ANS", "TVBULL.TXT"));
                  },
                  kConfigurationError,
                  "'tarnvex.cnf': items 9 and 10 name the same file: 'LINKED.ANS' and "
                  "'TVBULL.TXT'"},
        InputCase{"PlayerFileIsAFifo",
                  [](const TempDir& dir) {
                    Replace(dir, "player.dat",
                            [](const std::string& path) { mkfifo(path.c_str(), 0600); });
                  },
                  kPlayerFileError, "'player.dat': cannot open: Is a FIFO"},
        InputCase{"PlayerFileLinkedToDevZero",
                  [](const TempDir& dir) {
                    Replace(dir, "player.dat", [](const std::string& path) {
                      std::filesystem::create_symlink("/dev/zero", path);
                    });
                  },
                  kPlayerFileError, "'player.dat': cannot open: Is a character device"}),
    testing_support::CaseName());

}  // namespace
}  // namespace tarnvex::skeldrin
