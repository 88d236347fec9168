// The record of unfinished output files that a signal handler removes.
#include "runtime/pending_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

// Registers a real file in a temporary directory and checks by listing that a discard removes it,
// while an unregistered neighbour stays.
TEST(PendingFilesTest, DiscardRemovesRegisteredFilesOnly) {
  testing_support::TempDir dir;
  dir.Write("keep", "");
  dir.Write("tmp", "");
  const int dir_fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  const int slot = runtime::RegisterPendingFile(dir_fd, "tmp");
  ASSERT_GE(slot, 0);
  runtime::DiscardPendingFiles();
  EXPECT_EQ(dir.Listing(), "keep");
  dir.Write("tmp", "");
  // Releasing the slot at once takes the new "tmp" off the record, so the discard below must leave
  // it in place.
  runtime::ReleasePendingFile(runtime::RegisterPendingFile(dir_fd, "tmp"));
  runtime::DiscardPendingFiles();
  EXPECT_EQ(dir.Listing(), "keep tmp");
  close(dir_fd);
}

}  // namespace
