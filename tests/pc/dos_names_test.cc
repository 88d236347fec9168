// DOS name resolution: drives, separators, case, and names that do not exist yet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include <tarnvex/pc/dos_names.h>

#include "host/faulty_disk.h"
#include "host/posix_disk.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

// The tree on disk mixes upper and lower case on purpose: a name typed in another case can only
// match by a search that ignores case, and the path handed back shows whether the spelling on disk
// was taken over.
class DosNamesTest : public ::testing::Test {
 protected:
  DosNamesTest() {
    std::filesystem::create_directories(dir.File("Game/Bulls"));
    dir.Write("Game/Bulls/Top10.txt", "x");
    drives.Map('G', dir.path());
  }
  testing_support::TempDir dir;
  pc::Disk& disk = host::SystemDisk();
  pc::Drives drives;
};

// Directories and files that exist come back in their spelling on disk, while a last part that
// does not exist keeps the spelling typed: G:\game\BULLS\new.ans gives Game/Bulls/new.ans below
// the mapped root. A name with a drive letter gives an absolute path here, one without stays
// relative.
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
    const auto r = drives.Resolve(disk, c.name);
    EXPECT_EQ(r.error, pc::NameError::kNone) << c.name;
    EXPECT_EQ(r.exists, c.exists) << c.name;
    // Relative names that exist are compared with the literal below, so for these rows the path
    // field only selects this branch by not starting with a slash.
    if (c.exists && c.path.front() != '/') {
      EXPECT_EQ(r.path, "Game/Bulls/Top10.txt") << c.name;
    } else {
      EXPECT_EQ(r.path, c.path) << c.name;
    }
  }
}

TEST_F(DosNamesTest, ReportsBadNamesMissingPathsAndDrives) {
  EXPECT_EQ(drives.Resolve(disk, "").error, pc::NameError::kBadName);
  // The directory exists, but a separator at the end leaves no last part to name, so the error is
  // a bad name and not a missing path.
  EXPECT_EQ(drives.Resolve(disk, "GAME\\").error, pc::NameError::kBadName);
  // The length is passed because a view built from the bare literal would end at the NUL and hold
  // just "a".
  EXPECT_EQ(drives.Resolve(disk, std::string_view("a\0b", 3)).error, pc::NameError::kBadName);
  EXPECT_EQ(drives.Resolve(disk, "NOPE\\X.TXT").error, pc::NameError::kPathNotFound);
  // Top10.txt exists but is a file, so it cannot serve as a directory on the way to X.
  EXPECT_EQ(drives.Resolve(disk, "GAME\\BULLS\\TOP10.TXT\\X").error, pc::NameError::kPathNotFound);
  EXPECT_EQ(drives.Resolve(disk, "Q:X.TXT").error, pc::NameError::kNoDrive);
}

TEST_F(DosNamesTest, EnvironmentMapsDrives) {
  setenv("DOS_DRIVE_E", dir.path().c_str(), 1);
  const pc::Drives from_env = pc::Drives::FromEnvironment();
  // Unset before the first lookup: the mapping must have been read when from_env was built, and
  // the variable does not reach later tests in this process.
  unsetenv("DOS_DRIVE_E");
  EXPECT_EQ(from_env.Resolve(disk, "E:\\GAME").path, dir.path() + "/Game");
  EXPECT_EQ(from_env.Resolve(disk, "C:\\").path, "/");
  EXPECT_TRUE(from_env.Root('C').has_value());
}

// Two mapped drives in a temporary directory: C: with the process in C:\GAME, D: with its
// current directory D:\SUB, and a symbolic link D:\LINK to a directory outside both.
class DriveTreeTest : public ::testing::Test {
 protected:
  DriveTreeTest() {
    std::filesystem::create_directories(dir.File("c/GAME/Bulls"));
    std::filesystem::create_directories(dir.File("d/SUB"));
    std::filesystem::create_directories(dir.File("outside"));
    dir.Write("c/GAME/Bulls/Top10.txt", "x");
    dir.Write("d/SUB/F.txt", "x");
    dir.Write("outside/O.txt", "x");
    // A relative link target counts from the directory that holds the link, so ../outside in d
    // leads to the sibling of c and d.
    std::filesystem::create_directory_symlink("../outside", dir.File("d/LINK"));
    drives.Map('C', dir.File("c"));
    drives.Map('D', dir.File("d"));
    EnterDir("c/GAME");
    // C: is the default drive, so this sets only the directory remembered for D: and leaves the
    // process in c/GAME.
    EXPECT_EQ(drives.ChangeDirectory(disk, "D:\\SUB"), pc::NameError::kNone);
  }
  // A fatal assertion needs a function that returns void, which a constructor cannot satisfy. On
  // failure it leaves this helper only, and the caller goes on.
  void EnterDir(const std::string& name) const {
    ASSERT_EQ(chdir(dir.File(name).c_str()), 0) << name;
  }
  // The system reports this path with symbolic links resolved, so tests compare it with a
  // canonical path and not with dir.File() directly.
  std::string Cwd() const { return std::filesystem::current_path().string(); }
  // Letter 0 asks for the default drive, and case does not matter. The answer has no drive letter
  // or leading backslash, so a drive's root is the empty string.
  std::string Current(char letter) {
    std::string dos_path;
    EXPECT_EQ(drives.CurrentDirectory(disk, letter, dos_path), pc::NameError::kNone) << letter;
    return dos_path;
  }

  testing_support::TempDir dir;
  pc::Disk& disk = host::SystemDisk();
  pc::Drives drives;
};

struct ResolveCase {
  const char* name;
  std::string dos_name;
  pc::NameError error;
  std::string path;  // "@" stands for the temporary directory
  bool exists;
};

// GoogleTest finds this by argument type and prints the row's label in place of the bytes of the
// struct.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class ResolveTableTest : public DriveTreeTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolveTableTest, ResolvesInsideTheDrive) {
  const ResolveCase& c = GetParam();
  const pc::ResolvedName r = drives.Resolve(disk, c.dos_name);
  EXPECT_EQ(r.error, c.error);
  // Rows that expect an error carry an empty path, so this return also keeps front() below from
  // being called on an empty string.
  if (c.error != pc::NameError::kNone) return;
  std::string expected = c.path;
  if (expected.front() == '@') expected.replace(0, 1, dir.path());
  EXPECT_EQ(r.path, expected);
  EXPECT_EQ(r.exists, c.exists);
}

// With the three characters of "D:\" this makes a name of exactly 80, the longest accepted; one
// more n makes 81 and is refused.
const std::string k77(77, 'n');

// Dot-dot works on the DOS name and stops at the drive's root: from D:\SUB the first of three
// steps reaches the root and the others stay there. After D:\LINK it returns to D:\, not to the
// parent of the link's target. On the default drive a path stays relative while it lies at or
// below the process's directory, so ..\GAME\BULLS shrinks to Bulls, but ..\..\..\BULL.TXT leaves
// C:\GAME and becomes absolute.
INSTANTIATE_TEST_SUITE_P(
    Names, ResolveTableTest,
    ::testing::Values(
        ResolveCase{"RootWithBackslash", "C:\\", pc::NameError::kNone, "@/c", true},
        ResolveCase{"BackslashIsTheDefaultRoot", "\\", pc::NameError::kNone, "@/c", true},
        ResolveCase{"BareDriveIsItsCurrentDir", "c:", pc::NameError::kNone, ".", true},
        ResolveCase{"OtherDriveRoot", "D:\\", pc::NameError::kNone, "@/d", true},
        ResolveCase{"OtherDriveCurrentDir", "D:", pc::NameError::kNone, "@/d/SUB", true},
        ResolveCase{"OtherDriveRelative", "d:f.txt", pc::NameError::kNone, "@/d/SUB/F.txt", true},
        ResolveCase{"DotDotStopsAtMappedRoot", "D:\\..\\X.ANS", pc::NameError::kNone, "@/d/X.ANS",
                    false},
        ResolveCase{"DotDotFromDriveDirStopsAtRoot", "D:..\\..\\..\\X.ANS", pc::NameError::kNone,
                    "@/d/X.ANS", false},
        ResolveCase{"DotDotAboveProcessDirIsAbsolute", "..\\..\\..\\BULL.TXT", pc::NameError::kNone,
                    "@/c/BULL.TXT", false},
        ResolveCase{"RelativeStaysRelative", "bulls\\top10.txt", pc::NameError::kNone,
                    "Bulls/Top10.txt", true},
        ResolveCase{"DotDotBackIntoProcessDir", "..\\GAME\\BULLS", pc::NameError::kNone, "Bulls",
                    true},
        ResolveCase{"LinkInsideDriveIsFollowed", "D:\\link\\o.txt", pc::NameError::kNone,
                    "@/d/LINK/O.txt", true},
        ResolveCase{"DotDotAfterLinkComesBack", "D:\\LINK\\..\\SUB\\F.TXT", pc::NameError::kNone,
                    "@/d/SUB/F.txt", true},
        ResolveCase{"LetterAfterZ", "[:\\X", pc::NameError::kNoDrive, "", false},
        ResolveCase{"LetterBeforeA", "@:X", pc::NameError::kNoDrive, "", false},
        ResolveCase{"UnmappedLetter", "Q:X", pc::NameError::kNoDrive, "", false},
        ResolveCase{"NameOf80Characters", "D:\\" + k77, pc::NameError::kNone, "@/d/" + k77, false},
        ResolveCase{"NameOf81Characters", "D:\\" + k77 + "n", pc::NameError::kPathNotFound, "",
                    false},
        ResolveCase{"SeparatorAfterDirectory", "D:\\SUB\\", pc::NameError::kBadName, "", false}),
    testing_support::CaseName());

// The steps build on each other: each change of directory or default drive is the starting state
// for the checks after it, so their order matters.
TEST_F(DriveTreeTest, EachDriveKeepsItsCurrentDirectory) {
  EXPECT_EQ(Current('C'), "GAME");
  EXPECT_EQ(Current(0), "GAME");
  EXPECT_EQ(Current('d'), "SUB");
  const std::string c_game = Cwd();

  // Another drive's directory changes alone; the process stays where it is.
  EXPECT_EQ(drives.ChangeDirectory(disk, "D:\\"), pc::NameError::kNone);
  EXPECT_EQ(Current('D'), "");
  EXPECT_EQ(Cwd(), c_game);

  // 63 characters fit a current directory, 64 do not.
  const std::string fits(63, 'a');
  const std::string too_long(64, 'b');
  std::filesystem::create_directory(dir.File("d/" + fits));
  std::filesystem::create_directory(dir.File("d/" + too_long));
  EXPECT_EQ(drives.ChangeDirectory(disk, "D:\\" + fits), pc::NameError::kNone);
  EXPECT_EQ(drives.ChangeDirectory(disk, "D:\\" + too_long), pc::NameError::kPathNotFound);
  // The refused change above must leave the directory set before it in place.
  EXPECT_EQ(Current('D'), fits);
  EXPECT_EQ(drives.ChangeDirectory(disk, "D:\\SUB\\F.TXT"), pc::NameError::kPathNotFound);
  // A bare drive letter names that drive's current directory, so this succeeds and changes
  // nothing.
  EXPECT_EQ(drives.ChangeDirectory(disk, "D:"), pc::NameError::kNone);
  EXPECT_EQ(Current('D'), fits);

  // The default drive carries the process with it, and C: keeps the directory it had.
  EXPECT_EQ(drives.SetDefaultDrive(disk, '['), pc::NameError::kNoDrive);
  EXPECT_EQ(drives.SetDefaultDrive(disk, 'd'), pc::NameError::kNone);
  EXPECT_EQ(drives.DefaultDrive(), 'D');
  EXPECT_EQ(Cwd(), std::filesystem::canonical(dir.File("d/" + fits)).string());
  EXPECT_EQ(drives.Resolve(disk, "NEW.TXT").path, "NEW.TXT");
  // C: is no longer the default, so its remembered GAME has to be spelled out as an absolute path;
  // a relative one would land in D:.
  EXPECT_EQ(drives.Resolve(disk, "C:NEW.TXT").path, dir.path() + "/c/GAME/NEW.TXT");
  EXPECT_EQ(Current('C'), "GAME");
  EXPECT_EQ(drives.ChangeDirectory(disk, "\\SUB"), pc::NameError::kNone);
  EXPECT_EQ(Cwd(), std::filesystem::canonical(dir.File("d/SUB")).string());
  EXPECT_EQ(drives.SetDefaultDrive(disk, 'C'), pc::NameError::kNone);
  EXPECT_EQ(Cwd(), c_game);
}

// The process is moved behind the back of drives, to a place below neither root. C: then counts as
// being at its root, and names must resolve to absolute paths, since a relative X.TXT would land
// in outside. Changing directory on C: brings the process back in, and relative paths return.
TEST_F(DriveTreeTest, ProcessOutsideTheDefaultDriveUsesTheDrivesOwnDirectory) {
  EnterDir("outside");
  EXPECT_EQ(Current('C'), "");
  EXPECT_EQ(drives.Resolve(disk, "X.TXT").path, dir.path() + "/c/X.TXT");
  EXPECT_EQ(drives.ChangeDirectory(disk, "GAME"), pc::NameError::kNone);
  EXPECT_EQ(Cwd(), std::filesystem::canonical(dir.File("c/GAME")).string());
  EXPECT_EQ(drives.Resolve(disk, "X.TXT").path, "X.TXT");
}

// When the disk cannot say where the process is, a relative name is an error: taking the
// drive's root instead would read or write somewhere the operator never named.
TEST_F(DriveTreeTest, ProcessDirectoryThatCannotBeReadIsAnError) {
  // Finding the process's place on a drive depends on both disk calls, so each is made to fail in
  // turn.
  for (const host::DiskOp op : {host::DiskOp::kCurrentDir, host::DiskOp::kRealPath}) {
    SCOPED_TRACE(host::DiskOpName(op));
    // A new wrapper for each pass keeps the fault of one pass out of the next; drives itself is
    // shared by both.
    host::FaultyDisk faulty(disk);
    faulty.Inject({op, EIO, 1, "", true});
    EXPECT_EQ(drives.Resolve(faulty, "X.TXT").error, pc::NameError::kDiskError);
    std::string current;
    EXPECT_EQ(drives.CurrentDirectory(faulty, 'C', current), pc::NameError::kDiskError);
    // An absolute name does not need the process's directory.
    EXPECT_EQ(drives.Resolve(faulty, "C:\\GAME").error, pc::NameError::kNone);
  }
}

TEST(DriveLettersTest, OnlyLettersAreDrives) {
  pc::Drives drives;
  // The first four are the direct neighbours of A to Z and a to z in ASCII, where a range check
  // off by one would let them through. Zero means the default drive in CurrentDirectory but cannot
  // be mapped.
  for (const char c : {'@', '[', '`', '{', '\0', '1'}) {
    // Printed as a number, because a NUL would not be readable in the failure message.
    EXPECT_FALSE(drives.Map(c, "/tmp")) << int{c};
    EXPECT_FALSE(drives.Root(c).has_value()) << int{c};
    drives.Unmap(c);
  }
  // Mapped in lower case and looked up in upper case: both must reach the same drive.
  EXPECT_TRUE(drives.Map('z', "/tmp"));
  EXPECT_EQ(drives.Root('Z'), "/tmp");
}

}  // namespace
