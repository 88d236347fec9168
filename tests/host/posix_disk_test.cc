// The POSIX disk's attribute read through a directory descriptor against the read by path.
#include "host/posix_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

// Each entry read both ways gives the same value or the same error: a short record, one
// longer than the first read's buffer, none, a link followed to its file, no entry at all.
TEST(PosixDiskTest, AttributeReadThroughTheDirectoryMatchesTheReadByPath) {
  testing_support::TempDir dir;
  dir.Write("short", "");
  dir.Write("long", "");
  dir.Write("none", "");
  const std::string long_value(1000, 'v');
  if (setxattr(dir.File("short").c_str(), "user.test", "0x21", 4, 0) != 0) {
    GTEST_SKIP() << "no user attributes here";
  }
  ASSERT_EQ(
      setxattr(dir.File("long").c_str(), "user.test", long_value.data(), long_value.size(), 0), 0);
  ASSERT_EQ(symlink("short", dir.File("link").c_str()), 0);
  const int handle = open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(handle, 0);
  host::PosixDisk disk;
  for (const char* name : {"short", "long", "none", "link", "missing"}) {
    std::string by_path = "old";
    std::string through = "old";
    const pc::DiskResult path_read = disk.GetAttribute(dir.File(name), "user.test", by_path);
    const pc::DiskResult at_read = disk.GetAttributeAt(handle, name, "user.test", through);
    if (at_read.error == ENOSYS) {
      close(handle);
      GTEST_SKIP() << "no getxattrat in this kernel";
    }
    EXPECT_EQ(at_read.error, path_read.error) << name;
    EXPECT_EQ(at_read.value, path_read.value) << name;
    if (path_read.ok()) {
      EXPECT_EQ(through, by_path) << name;
    }
  }
  std::string value;
  EXPECT_TRUE(disk.GetAttributeAt(handle, "long", "user.test", value).ok());
  EXPECT_EQ(value, long_value);
  close(handle);
}

}  // namespace
