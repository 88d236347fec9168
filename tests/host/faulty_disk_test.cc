// The fault-injecting disk: which call of a fixed file session each planned fault fails.
#include "host/faulty_disk.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "host/posix_disk.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

using host::DiskFault;
using host::DiskOp;

// Writes a.txt in three writes and b.txt in one, each synced and closed, renames a.txt to
// c.txt and sets an attribute on it. Returns the calls that failed, as "write#2:ENOSPC ...",
// and leaves the files for the caller to read.
std::string RunSession(host::FaultyDisk& disk, const testing_support::TempDir& dir) {
  std::string failed;
  int step = 0;
  const auto note = [&](const char* what, const pc::DiskResult& r) {
    ++step;
    if (!r.ok()) {
      failed += (failed.empty() ? "" : " ") + std::string(what) + "#" + std::to_string(step) + ":" +
                strerrorname_np(r.error);
    }
    return r;
  };
  for (const char* name : {"a.txt", "b.txt"}) {
    const auto opened = note("open", disk.Open(dir.File(name), O_WRONLY | O_CREAT | O_TRUNC));
    if (!opened.ok()) continue;
    const int fd = static_cast<int>(opened.value);
    for (int i = 0; i < (name[0] == 'a' ? 3 : 1); ++i) note("write", disk.Write(fd, "x", 1));
    note("sync", disk.Sync(fd, false));
    note("close", disk.Close(fd));
  }
  note("rename", disk.RenameAt(AT_FDCWD, dir.File("a.txt"), AT_FDCWD, dir.File("c.txt"), 0));
  note("setattr", disk.SetAttribute(dir.File("c.txt"), "user.test", "1", 0));
  return failed;
}

struct FaultCase {
  const char* name;
  DiskFault fault;
  const char* failed;
  const char* kept;  // the first file's bytes, under c.txt or still a.txt ("-" when neither)
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultyDiskTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyDiskTest, FailsThePlannedCallOnly) {
  const FaultCase& c = GetParam();
  testing_support::TempDir dir;
  if (setxattr(dir.path().c_str(), "user.probe", "1", 1, 0) != 0) {
    GTEST_SKIP() << "no user extended attributes on this file system";
  }
  host::FaultyDisk disk(host::SystemDisk());
  disk.Inject(c.fault);
  EXPECT_EQ(RunSession(disk, dir), c.failed);
  const std::string kept = dir.Exists("c.txt")   ? dir.Read("c.txt")
                           : dir.Exists("a.txt") ? dir.Read("a.txt")
                                                 : "-";
  EXPECT_EQ(kept, c.kept);
}

// Steps: open a.txt #1, writes #2-#4, sync #5, close #6; open b.txt #7, write #8, sync #9,
// close #10; rename #11; set attribute #12.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyDiskTest,
    ::testing::Values(
        FaultCase{"NoFault", {DiskOp::kLink, EIO}, "", "xxx"},
        FaultCase{"DiskFullOnSecondWrite", {DiskOp::kWrite, ENOSPC, 2}, "write#3:ENOSPC", "xx"},
        FaultCase{"QuotaFromSecondWriteOn",
                  {DiskOp::kWrite, EDQUOT, 2, "", true},
                  "write#3:EDQUOT write#4:EDQUOT write#8:EDQUOT",
                  "x"},
        FaultCase{"FlushErrorOnOneFileOnly", {DiskOp::kSync, EIO, 1, "b.txt"}, "sync#9:EIO", "xxx"},
        FaultCase{"CloseErrorOnFirstClose", {DiskOp::kClose, EIO}, "close#6:EIO", "xxx"},
        FaultCase{"ReadOnlyFileSystemAtOpen",
                  {DiskOp::kOpen, EROFS, 1, "", true},
                  "open#1:EROFS open#2:EROFS rename#3:ENOENT setattr#4:ENOENT",
                  "-"},
        FaultCase{"PermissionDeniedOnRenameTarget",
                  {DiskOp::kRename, EACCES, 1, "c.txt"},
                  "rename#11:EACCES setattr#12:ENOENT",
                  "xxx"},
        // ENOTSUP is EOPNOTSUPP on Linux.
        FaultCase{"NoAttributeSupport",
                  {DiskOp::kSetAttribute, ENOTSUP},
                  "setattr#12:EOPNOTSUPP",
                  "xxx"}),
    testing_support::CaseName());

TEST(FaultyDiskCloseTest, FailedCloseStillReleasesTheDescriptor) {
  testing_support::TempDir dir;
  host::FaultyDisk disk(host::SystemDisk());
  disk.Inject({DiskOp::kClose, EIO});
  const auto opened = disk.Open(dir.File("f"), O_WRONLY | O_CREAT);
  ASSERT_TRUE(opened.ok());
  const int fd = static_cast<int>(opened.value);
  EXPECT_EQ(disk.Close(fd).error, EIO);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(disk.calls(DiskOp::kClose), 1);
}

}  // namespace
