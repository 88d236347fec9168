// DOS name resolution: drives, separators, case, and names that do not exist yet.
#include "pc/dos_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "pc/pending_files.h"
#include "tests/support/temp_dir.h"

namespace {

class DosNamesTest : public ::testing::Test {
 protected:
  DosNamesTest() {
    std::filesystem::create_directories(dir.File("Game/Bulls"));
    dir.Write("Game/Bulls/Top10.txt", "x");
    drives.Map('G', dir.path());
  }
  testing_support::TempDir dir;
  pc::Drives drives;
};

TEST_F(DosNamesTest, ResolvesCaseAndSeparators) {
  struct Case {
    const char* name;
    std::string path;
    bool exists;
  } cases[] = {
      {"GAME\\BULLS\\TOP10.TXT", "GAME/BULLS/TOP10.TXT", true},
      {"game/bulls/top10.txt", "Game/Bulls/Top10.txt", true},
      {"G:\\game\\BULLS\\new.ans", dir.path() + "/Game/Bulls/new.ans", false},
      {"g:game\\bulls\\TOP10.TXT", dir.path() + "/Game/Bulls/Top10.txt", true},
      {"Fresh.Dat", "Fresh.Dat", false},
  };
  for (const auto& c : cases) {
    const auto r = drives.Resolve(c.name);
    EXPECT_EQ(r.error, pc::NameError::kNone) << c.name;
    EXPECT_EQ(r.exists, c.exists) << c.name;
    if (c.exists && c.path.front() != '/') {
      EXPECT_EQ(r.path, "Game/Bulls/Top10.txt") << c.name;
    } else {
      EXPECT_EQ(r.path, c.path) << c.name;
    }
  }
}

TEST_F(DosNamesTest, ReportsBadNamesMissingPathsAndDrives) {
  EXPECT_EQ(drives.Resolve("").error, pc::NameError::kBadName);
  EXPECT_EQ(drives.Resolve("GAME\\").error, pc::NameError::kBadName);
  EXPECT_EQ(drives.Resolve("C:").error, pc::NameError::kBadName);
  EXPECT_EQ(drives.Resolve(std::string_view("a\0b", 3)).error, pc::NameError::kBadName);
  EXPECT_EQ(drives.Resolve("NOPE\\X.TXT").error, pc::NameError::kPathNotFound);
  EXPECT_EQ(drives.Resolve("GAME\\BULLS\\TOP10.TXT\\X").error, pc::NameError::kPathNotFound);
  EXPECT_EQ(drives.Resolve("Q:X.TXT").error, pc::NameError::kNoDrive);
}

TEST_F(DosNamesTest, EnvironmentMapsDrives) {
  setenv("DOS_DRIVE_E", dir.path().c_str(), 1);
  const pc::Drives from_env = pc::Drives::FromEnvironment();
  unsetenv("DOS_DRIVE_E");
  EXPECT_EQ(from_env.Resolve("E:\\GAME").path, dir.path() + "/Game");
  EXPECT_EQ(from_env.Resolve("C:\\").error, pc::NameError::kBadName);
  EXPECT_TRUE(from_env.Root('C').has_value());
}

TEST(PendingFilesTest, DiscardRemovesRegisteredFilesOnly) {
  testing_support::TempDir dir;
  dir.Write("keep", "");
  dir.Write("tmp", "");
  const int slot = pc::RegisterPendingFile(dir.File("tmp").c_str());
  ASSERT_GE(slot, 0);
  pc::DiscardPendingFiles();
  EXPECT_EQ(dir.Listing(), "keep");
  dir.Write("tmp", "");
  pc::ReleasePendingFile(pc::RegisterPendingFile(dir.File("tmp").c_str()));
  pc::DiscardPendingFiles();
  EXPECT_EQ(dir.Listing(), "keep tmp");
}

}  // namespace
