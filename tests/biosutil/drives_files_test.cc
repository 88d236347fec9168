// BIOSUTIL's drive, disk, file and directory routines on real temporary directories.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include <tarnvex/biosutil/drives.h>
#include <tarnvex/biosutil/files.h>
#include <tarnvex/biosutil/interrupt.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/files.h>

#include "biosutil/dos_text.h"
#include "host/faulty_disk.h"
#include "host/posix_disk.h"
#include "tests/support/case_name.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_disks.h"

using namespace tarnvex;

namespace {

// Checks the drive, disk, file and directory calls against real host directories that stand behind
// DOS drive letters. The fixture maps D: to a temporary directory while the process works in
// another one, seen as C:, so tests can tell the current drive from the drive a name gives. Tests
// prepare files on the host, act through DOS names, then compare the DOS answers with the host's
// state, such as the permission bits from ModeOf. Parameterized suites carry the tables of
// accepted and refused texts, and plugged-in disks simulate outside changes and failures.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Drive D: is a fresh directory; the test runs in another (C:'s current directory).
class BiosutilDosTest : public testing_support::MachineTest {
 protected:
  // drive_dir is a member of this class, so it is already constructed when this body asks for its
  // path.
  BiosutilDosTest() { machine.drives.Map('D', drive_dir.path()); }
  std::string Current() {
    std::string drive;
    biosutil::GetDrive(drive);
    return drive;
  }
  std::string Attributes(const std::string& name) {
    std::string text;
    int16_t ok = 0;
    // The result flag is dropped, but a failed read still shows: GetAttributes empties the text
    // then, as AttributesOfDirectoriesAreNotSet checks.
    biosutil::GetAttributes(name, text, ok);
    return text;
  }

  testing_support::TempDir process_dir;
  testing_support::TempDir drive_dir{false};
};

// The reported flag and the resulting drive are separate expectations because they can disagree: a
// call may report 0 and still have switched.
struct SetDriveCase {
  const char* label;
  const char* drive;
  int16_t ok;
  const char* current;
};

class SetDriveTest : public BiosutilDosTest, public testing::WithParamInterface<SetDriveCase> {};

TEST_P(SetDriveTest, ReportsAsTheTextCompares) {
  // No case expects -1, so a call that never writes its result fails the test.
  int16_t ok = -1;
  biosutil::SetDrive(GetParam().drive, ok);
  EXPECT_EQ(ok, GetParam().ok);
  EXPECT_EQ(Current(), GetParam().current);
}

// "d" and "D:" both end on D:, but only the bare letter reports 1. "Q" also reports 0 and stays on
// C:, so a 0 alone does not tell whether the drive changed.
INSTANTIATE_TEST_SUITE_P(Texts, SetDriveTest,
                         testing::Values(SetDriveCase{"SmallLetter", "d", 1, "D:"},
                                         SetDriveCase{"LetterAndColon", "D:", 0, "D:"},
                                         SetDriveCase{"Empty", "", 0, "C:"},
                                         SetDriveCase{"NoSuchDrive", "Q", 0, "C:"}),
                         testing_support::CaseName());

TEST_F(BiosutilDosTest, DriveExistsLeavesTheCurrentDriveAlone) {
  int16_t ok = -1;
  for (const char* drive : {"D", "q", "C:"}) {
    biosutil::DriveExists(drive, ok);
    // "C:" must give 0 although that drive is there and current: the colon spoils the answer, as
    // it does for SetDrive. "q" gives 0 because no drive Q is mapped.
    EXPECT_EQ(ok, std::string(drive) == "D" ? 1 : 0) << drive;
    EXPECT_EQ(Current(), "C:") << drive;
  }
  // The starting text shows that ListDrives appends its letters to what the caller's string holds
  // instead of replacing it.
  std::string list = "drives: ";
  biosutil::ListDrives(list);
  EXPECT_EQ(list, "drives: CD");
}

TEST_F(BiosutilDosTest, MediaTypeOfAFixedDriveAndOfNone) {
  // An empty drive means the current one, and the call writes its name back, so the same variable
  // reads "C:" afterwards.
  std::string drive;
  std::string text = "kept";
  int16_t code = -1;
  biosutil::DriveMediaType(drive, text, code);
  EXPECT_EQ(drive, "C:");
  EXPECT_EQ(text, "Fixed Disk Drive.");
  EXPECT_EQ(code, 1);
  drive = "Q";
  // Both outputs get fresh marker values here, so the checks below prove that a missing drive
  // leaves them untouched and not merely equal to the earlier answer.
  text = "kept";
  code = -1;
  biosutil::DriveMediaType(drive, text, code);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(code, -1);
}

TEST_F(BiosutilDosTest, DiskSpaceFromTheClusterWords) {
  std::string drive = "d";
  int16_t total_clusters = 0, sectors = 0, bytes = 0, free_clusters = 0;
  biosutil::DiskClusters(drive, total_clusters, sectors, bytes, free_clusters);
  EXPECT_EQ(bytes, 512);
  EXPECT_GE(sectors, 1);
  EXPECT_LE(sectors, 64);
  int32_t total = 0, free = 0, used = 0;
  biosutil::DiskSpace(drive, total, free, used);
  // The counts are unsigned 16-bit words carried in int16_t, so they are widened through uint16_t
  // before multiplying. With 8 sectors a cluster is 4096 bytes, and 40000 clusters, held as
  // -25536, still give 163840000 bytes instead of a negative total.
  const uint32_t cluster = 512u * static_cast<uint16_t>(sectors);
  EXPECT_EQ(static_cast<uint32_t>(total), cluster * static_cast<uint16_t>(total_clusters));
  // This check is signed, so together with the unsigned one above it requires the reported total
  // to stay below 2^31 bytes, whatever the size of the host's disk.
  EXPECT_GT(total, 0);
  EXPECT_LE(free, total);
  EXPECT_EQ(used, total - free);
  drive = "";
  biosutil::DiskSpace(drive, total, free, used);
  EXPECT_EQ(drive, "C:");
  drive = "Q";
  biosutil::DiskClusters(drive, total_clusters, sectors, bytes, free_clusters);
  EXPECT_EQ(sectors, -1);  // DOS's answer for no drive, passed on
}

TEST_F(BiosutilDosTest, CurrentDirectoryOfEachDrive) {
  // The directories are created in small letters on the host, while the DOS side must report them
  // in capitals.
  std::filesystem::create_directories(drive_dir.File("games/words"));
  int16_t ok = 0;
  // The one string carries the drive in and the directory out, so it has to be set again before
  // each call.
  std::string path = "d";
  biosutil::GetCurrentDir(path);
  EXPECT_EQ(path, "D:\\");
  biosutil::ChangeDir("D:\\games\\words", ok);
  ASSERT_EQ(ok, 1);
  path = "d:";
  biosutil::GetCurrentDir(path);
  EXPECT_EQ(path, "D:\\GAMES\\WORDS");
  // With D: current, an empty text now asks for D:'s directory and must give the same path as "d:"
  // did.
  biosutil::SetDrive("D", ok);
  path = "";
  biosutil::GetCurrentDir(path);
  EXPECT_EQ(path, "D:\\GAMES\\WORDS");
  // An unknown drive yields an empty text, which a caller can tell from a root, since that comes
  // back as three characters such as "D:\".
  path = "Q";
  biosutil::GetCurrentDir(path);
  EXPECT_EQ(path, "");
}

TEST_F(BiosutilDosTest, RootOfTheCurrentDriveAndDriveA) {
  // C: mapped away from the process's directory starts at its root.
  testing_support::TempDir c_root(false);
  testing_support::TempDir a_root(false);
  machine.drives.Map('C', c_root.path());
  machine.drives.Map('A', a_root.path());
  std::string path;
  biosutil::GetCurrentDir(path);
  EXPECT_EQ(path, "C:\\");
  path = "a";
  biosutil::GetCurrentDir(path);
  EXPECT_EQ(path, "A:\\");
  int16_t ok = 0;
  biosutil::SetDrive("a", ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(Current(), "A:");
  std::string list;
  // Listing with A: current, the newly mapped drive, checks both that it appears first and that
  // the listing does not leave another drive selected.
  biosutil::ListDrives(list);
  EXPECT_EQ(list, "ACD");
  EXPECT_EQ(Current(), "A:");
}

TEST_F(BiosutilDosTest, FindNextRefusesBuffersOfAnotherLength) {
  drive_dir.Write("a.txt", "");
  // A buffer filled by FindFirstEntry has 43 bytes, so these are the nearest wrong lengths on
  // either side. The refusal is 2, distinct from the 1 that marks the end of a search, and the
  // buffer must come back unchanged.
  for (size_t length : {size_t{42}, size_t{44}}) {
    std::string buffer(length, 'x');
    int16_t err = 0;
    biosutil::FindNextEntry("", buffer, err, 0x3F);
    EXPECT_EQ(err, 2);
    EXPECT_EQ(buffer, std::string(length, 'x'));
  }
}

TEST_F(BiosutilDosTest, SearchesStepAndPutTheTransferAreaBack) {
  drive_dir.Write("one.txt", "");
  drive_dir.Write("two.txt", "");
  biosutil::RegisterSetEx regs;
  // Function 1Ah of INT 21h sets the disk transfer area to DS:DX. The address 3000h:0040h set here
  // must still be in force after three searches, including the last one, which fails.
  regs.ax = 0x1A00;
  regs.ds = 0x3000;
  regs.dx = 0x0040;
  int16_t number = 0x21;
  biosutil::CallInterruptEx(number, regs, regs);
  std::string buffer;
  int16_t err = -1;
  biosutil::FindFirstEntry("D:\\*.TXT", buffer, err, 0);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(buffer.size(), 43u);
  // The length is passed explicitly because a string built from the literal alone would stop at
  // the NUL, and the terminator after the name is part of what is checked.
  EXPECT_EQ(buffer.substr(30, 8), std::string("ONE.TXT\0", 8));
  // The position of the search lives in the buffer, so the name given here has no influence and
  // the next match of the first pattern is returned.
  biosutil::FindNextEntry("ignored", buffer, err, 0);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(buffer.substr(30, 8), std::string("TWO.TXT\0", 8));
  biosutil::FindNextEntry("", buffer, err, 0);
  EXPECT_EQ(err, 1);
  EXPECT_EQ(machine.dos.dta_segment, 0x3000);
  EXPECT_EQ(machine.dos.dta_offset, 0x0040);
}

TEST_F(BiosutilDosTest, ExistenceTests) {
  drive_dir.Write("plain.txt", "");
  drive_dir.Write("hidden.txt", "");
  std::filesystem::create_directory(drive_dir.File("sub"));
  int16_t ok = 0;
  biosutil::SetAttributes("D:\\HIDDEN.TXT", "H", ok);
  ASSERT_EQ(ok, 1);
  // The two calls differ only on the hidden file: FileOrDirExists misses it, AnyFileExists finds
  // it. Both find a directory, and both answer 1 for the wildcard, where PLAIN.TXT is enough for a
  // match. An empty name matches nothing.
  struct Case {
    const char* spec;
    int16_t file_or_dir;
    int16_t any;
  } cases[] = {{"D:\\PLAIN.TXT", 1, 1}, {"D:\\SUB", 1, 1},    {"D:\\HIDDEN.TXT", 0, 1},
               {"D:\\*.TXT", 1, 1},     {"D:\\NONE.*", 0, 0}, {"", 0, 0}};
  for (const Case& c : cases) {
    int16_t found = -1;
    biosutil::FileOrDirExists(c.spec, found);
    EXPECT_EQ(found, c.file_or_dir) << c.spec;
    biosutil::AnyFileExists(c.spec, found);
    EXPECT_EQ(found, c.any) << c.spec;
  }
}

TEST_F(BiosutilDosTest, DirectoriesAndFilesByUpperCasedName) {
  int16_t ok = 0;
  biosutil::MakeDir("d:\\newdir", ok);
  EXPECT_EQ(ok, 1);
  // The name was passed in small letters; the host directory must exist under the capital form,
  // which matters where host names are case-sensitive.
  EXPECT_TRUE(drive_dir.Exists("NEWDIR"));
  biosutil::ChangeDir("d:\\newdir", ok);
  EXPECT_EQ(ok, 1);
  // D: is not the current drive, yet its own current directory is protected. The removal succeeds
  // only after ChangeDir has moved D: back to its root.
  biosutil::RemoveDir("d:\\newdir", ok);
  EXPECT_EQ(ok, 0);  // the drive's current directory
  biosutil::ChangeDir("d:\\", ok);
  biosutil::RemoveDir("d:\\newdir", ok);
  EXPECT_EQ(ok, 1);
  drive_dir.Write("GONE.TXT", "");
  biosutil::MakeDir("", ok);
  EXPECT_EQ(ok, 0);
  // An empty name must be refused and not taken as a pattern or as the directory itself, so the
  // file written above has to survive.
  biosutil::DeleteFile("", ok);
  EXPECT_EQ(ok, 0);
  EXPECT_TRUE(drive_dir.Exists("GONE.TXT"));
  biosutil::DeleteFile("d:\\gone.txt", ok);
  EXPECT_EQ(ok, 1);
  EXPECT_FALSE(drive_dir.Exists("GONE.TXT"));
}

// One check for every service that creates: the characters DOS refuses in names and the
// control bytes are refused by MakeDir (DOS error 03h) and by a run-time output file (bad
// file name), in any component, and nothing is created; the other odd names DOS takes.
struct NewNameCase {
  const char* label;
  std::string name;
  // True when the services accept the name, false when each of them must refuse it without
  // creating anything.
  bool taken;
};

class NewNameTest : public BiosutilDosTest, public testing::WithParamInterface<NewNameCase> {};

TEST_P(NewNameTest, RefusedByEveryServiceThatCreates) {
  std::filesystem::create_directory(drive_dir.File("SUB"));
  // With this directory present, a refusal of S|B\NEW can only come from the character in its
  // first part and not from a missing parent.
  std::filesystem::create_directory(drive_dir.File("S|B"));  // made on the host
  const std::string name = "D:\\" + GetParam().name;
  const std::string before = drive_dir.Listing();
  int16_t ok = -1;
  biosutil::MakeDir(name, ok);
  EXPECT_EQ(ok, GetParam().taken ? 1 : 0);
  // MakeDir gives only 0 or 1, so a refused name is sent again through INT 21h function 39h to see
  // the error code. PlaceName puts the name where the request finds it, at kNameOffset in the data
  // segment, which DS -1 selects.
  if (!GetParam().taken) {
    biosutil::PlaceName(name);
    biosutil::RegisterSetEx regs;
    regs.ax = 0x3900;
    regs.ds = -1;
    regs.dx = static_cast<int16_t>(biosutil::kNameOffset);
    int16_t number = 0x21;
    biosutil::CallInterruptEx(number, regs, regs);
    EXPECT_EQ(regs.ax, 0x03);
    EXPECT_EQ(drive_dir.Listing(), before);
  }
  // The added letter keeps an accepted name apart from the directory MakeDir has just created: "A
  // B" is a directory by now, so the file becomes "A BF".
  const std::string file = name + "F";
  try {
    runtime::OpenFile(file, 3, runtime::FileMode::kOutput);
    runtime::CloseFile(3);
    // This line is reached only if opening threw nothing, so it fails for a name that should have
    // been refused; the handler holds the opposite check.
    EXPECT_TRUE(GetParam().taken);
  } catch (const runtime::RuntimeError& error) {
    EXPECT_FALSE(GetParam().taken) << error.what();
    EXPECT_EQ(error.code(), runtime::ErrorCode::kBadFileName);
    EXPECT_NE(std::string(error.what()).find("bad file name: "), std::string::npos);
  }
  // The listing is compared a second time because the output file is another way in which a
  // refused name could have left something behind.
  if (!GetParam().taken) {
    EXPECT_EQ(drive_dir.Listing(), before);
  }
}

// The table pairs S|B\NEW with SUB\NEW! to show that a separator is fine but each component is
// checked. Blanks, tildes, several dots and names beyond 8.3 are accepted.
INSTANTIATE_TEST_SUITE_P(
    Names, NewNameTest,
    testing::Values(NewNameCase{"Bar", "A|B", false}, NewNameCase{"Less", "A<B", false},
                    NewNameCase{"Greater", "A>B", false}, NewNameCase{"Quote", "A\"B", false},
                    NewNameCase{"Plus", "A+B", false}, NewNameCase{"Star", "A*B", false},
                    NewNameCase{"Question", "A?B", false}, NewNameCase{"Comma", "A,B", false},
                    NewNameCase{"Semicolon", "A;B", false}, NewNameCase{"Equals", "A=B", false},
                    NewNameCase{"Brackets", "A[B]", false}, NewNameCase{"Colon", "A:B", false},
                    NewNameCase{"EscapeSequence", "\x1b[2J\x07", false},
                    NewNameCase{"Tab", "A\tB", false}, NewNameCase{"ByteOne", "\x01", false},
                    NewNameCase{"Byte1F", "A\x1f", false},
                    NewNameCase{"InADirectoryPart", "S|B\\NEW", false},
                    NewNameCase{"Blank", "A B", true}, NewNameCase{"Tilde", "A~B", true},
                    NewNameCase{"LongWithDots", "LONG NAME.TXT.OLD", true},
                    NewNameCase{"InASubdirectory", "SUB\\NEW!", true}),
    testing_support::CaseName());

struct LettersCase {
  const char* label;
  const char* before;
  const char* letters;
  const char* after;
};

class SetAttributesTest : public BiosutilDosTest,
                          public testing::WithParamInterface<LettersCase> {};

// The first call brings the file to a known state and the second must replace it, not add to it: H
// followed by RA reads back as R____A, with H gone.
TEST_P(SetAttributesTest, SetsExactlyTheCapitalLetters) {
  drive_dir.Write("f.txt", "");
  int16_t ok = 0;
  biosutil::SetAttributes("D:\\F.TXT", GetParam().before, ok);
  ASSERT_EQ(ok, 1);
  biosutil::SetAttributes("D:\\F.TXT", GetParam().letters, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(Attributes("D:\\F.TXT"), GetParam().after);
}

// "rh" holds no capital, so it asks for an empty set and clears all four attributes. Other
// characters are skipped and order does not matter: "x S-H!" gives _HS___.
INSTANTIATE_TEST_SUITE_P(
    Letters, SetAttributesTest,
    testing::Values(LettersCase{"SmallLettersClearAll", "RHSA", "rh", "______"},
                    LettersCase{"HiddenBecomesReadOnlyArchive", "H", "RA", "R____A"},
                    LettersCase{"AnyOrderAmongOthers", "", "x S-H!", "_HS___"},
                    LettersCase{"AllFour", "", "ASHR", "RHS__A"}),
    testing_support::CaseName());

// Read-only is the write permission: SetAttributes changes only the write bits, from the
// mode the file has when they change, so a chmod another process makes while the call runs
// (here as the record is written) stays; and a failure to change them is reported.
TEST_F(BiosutilDosTest, SetAttributesKeepsAnOutsideChmodAndReportsFailures) {
  drive_dir.Write("f.txt", "");
  const std::string file = drive_dir.File("f.txt");
  chmod(file.c_str(), 0640);
  bool outside = true;
  testing_support::HookDisk hook(host::SystemDisk(), [&](const char* call) {
    // The flag limits the outside change to one time and, checked after the call, proves that the
    // hook ran at all.
    if (outside && std::string_view(call) == "set attribute") {
      outside = false;
      chmod(file.c_str(), 0606);
    }
  });
  machine.PlugDisk(&hook);
  int16_t ok = 0;
  biosutil::SetAttributes("D:\\F.TXT", "RA", ok);
  EXPECT_EQ(ok, 1);
  EXPECT_FALSE(outside);
  // Clearing the write bits of the outside mode 0606 gives 0404. Working from the 0640 seen before
  // the call would give 0440 and undo the other process's change.
  EXPECT_EQ(ModeOf(file), 0404u);
  EXPECT_EQ(Attributes("D:\\F.TXT"), "R____A");

  host::FaultyDisk faulty(host::SystemDisk());
  machine.PlugDisk(&faulty);
  // The change of mode itself now fails with EPERM, so the call must report 0 and the file must
  // keep 0404.
  faulty.Inject({host::DiskOp::kChangeMode, EPERM, 1, "", true});
  biosutil::SetAttributes("D:\\F.TXT", "A", ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(ModeOf(file), 0404u);
  faulty.Clear();
  biosutil::SetAttributes("D:\\F.TXT", "A", ok);
  EXPECT_EQ(ok, 1);
  // Dropping R gives the write bit back to the owner only: 0404 becomes 0604, not the 0606 the
  // file had before it was made read-only.
  EXPECT_EQ(ModeOf(file), 0604u);
}

TEST_F(BiosutilDosTest, AttributesOfDirectoriesAreNotSet) {
  std::filesystem::create_directory(drive_dir.File("sub"));
  // Starting from 1 makes the expected 0 prove that the call wrote its result.
  int16_t ok = 1;
  biosutil::SetAttributes("D:\\SUB", "H", ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(Attributes("D:\\SUB"), "____D_");
  std::string text = "kept";
  biosutil::GetAttributes("D:\\NONE", text, ok);
  EXPECT_EQ(ok, 0);
  // Unlike DriveMediaType, which keeps the caller's text for a missing drive, a failed
  // GetAttributes clears it.
  EXPECT_EQ(text, "");
  biosutil::SetAttributes("D:\\NONE", "R", ok);
  EXPECT_EQ(ok, 0);
}

// Bit 0 is R and bit 5 is A, so 21h gives R____A. Bits 6 and 7 have no letter, and C0h therefore
// reads like no attributes.
TEST(AttributeTextTest, LettersInBitOrder) {
  EXPECT_EQ(biosutil::AttributeText(0x21), "R____A");
  EXPECT_EQ(biosutil::AttributeText(0x10), "____D_");
  EXPECT_EQ(biosutil::AttributeText(0x3F), "RHSVDA");
  EXPECT_EQ(biosutil::AttributeText(0), "______");
  EXPECT_EQ(biosutil::AttributeText(0xC0), "______");
}

}  // namespace
