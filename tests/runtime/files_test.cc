// File services: text lines and items, atomic output, record reads, DOS names.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/files.h>

#include "host/faulty_disk.h"
#include "host/posix_disk.h"
#include "runtime/file_table.h"
#include "tests/support/case_name.h"
#include "tests/support/error_of.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_disks.h"

using namespace tarnvex;

namespace {

using runtime::FileMode;
using testing_support::ErrorOf;

// Drives the file services through the runtime's public calls and judges them by what is then on
// the host's disk: contents, names, permissions and links. New output stays apart from its target
// until the file is closed, so the tests look at the directory before and after CloseFile,
// CloseFiles or DiscardAll. Some plug in another disk that lacks features, stops after a number of
// calls or fails a chosen one. Such a disk has to be plugged in before the OpenFile it is meant to
// affect.
class FilesTest : public testing_support::MachineTest {
 protected:
  // Creating it also makes it the current directory, so a bare name given to OpenFile and the same
  // name given to dir mean one file.
  testing_support::TempDir dir;
};

TEST_F(FilesTest, OutputReplacesTheTargetOnlyWhenClosed) {
  dir.Write("CAT05.DAT", "OLD\r\n");
  runtime::OpenFile("CAT05.DAT", 1, FileMode::kOutput);
  runtime::WriteLine(1, "ANIMALS");
  runtime::WriteLine(1, "3");
  EXPECT_EQ(dir.Read("CAT05.DAT"), "OLD\r\n");
  runtime::CloseFile(1);
  EXPECT_EQ(dir.Read("CAT05.DAT"), "ANIMALS\r\n3\r\n");
  EXPECT_EQ(dir.Listing(), "CAT05.DAT");
}

TEST_F(FilesTest, UnfinishedOutputIsDiscardedWithoutTrace) {
  dir.Write("B.TXT", "before");
  runtime::OpenFile("B.TXT", 2, FileMode::kOutput);
  runtime::WriteLine(2, "half");
  // Stands for a program that ends without closing its files: the open output is dropped, not
  // committed.
  session.files().DiscardAll();
  EXPECT_EQ(dir.Read("B.TXT"), "before");
  EXPECT_EQ(dir.Listing(), "B.TXT");
}

TEST_F(FilesTest, OutputKeepsPermissionsAndWritesThroughLinks) {
  dir.Write("real.txt", "x");
  // The mode is neither 0644 nor 0600, so finding it again at the end shows that it was carried
  // over from the old file.
  chmod(dir.File("real.txt").c_str(), 0640);
  std::filesystem::create_symlink("real.txt", dir.File("link.txt"));
  runtime::OpenFile("link.txt", 1, FileMode::kOutput);
  runtime::WriteLine(1, "via link");
  runtime::CloseFile(1);
  // Replacing link.txt itself would turn the link into a plain file and leave the old contents in
  // real.txt.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.txt")));
  EXPECT_EQ(dir.Read("real.txt"), "via link\r\n");
  struct stat st {};
  stat(dir.File("real.txt").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

using testing_support::FileSizeLimit;

TEST_F(FilesTest, FlushFileWritesTheLinesButLeavesTheTargetUntilClosed) {
  dir.Write("B.TXT", "old");
  runtime::OpenFile("B.TXT", 1, FileMode::kOutput);
  runtime::WriteLine(1, "new");
  runtime::FlushFile(1);
  EXPECT_EQ(dir.Read("B.TXT"), "old");
  EXPECT_EQ(dir.Listing(), "B.TXT");  // the new file has no name until it replaces the old
  runtime::CloseFile(1);
  EXPECT_EQ(dir.Read("B.TXT"), "new\r\n");
  EXPECT_EQ(dir.Listing(), "B.TXT");

  runtime::OpenFile("B.TXT", 1, FileMode::kOutput);
  runtime::WriteLine(1, std::string(100, 'x'));
  {
    // The line's 102 bytes, 100 and the line end, are still held back when the limit of 50 comes
    // into force, so it is the flush that fails and not WriteLine. The block ends the limit before
    // the files are looked at.
    const FileSizeLimit full_disk(50);
    EXPECT_EQ(ErrorOf([] { runtime::FlushFile(1); }), runtime::ErrorCode::kDeviceIoError);
  }
  session.files().DiscardAll();
  EXPECT_EQ(dir.Read("B.TXT"), "new\r\n");
  EXPECT_EQ(dir.Listing(), "B.TXT");
  dir.Write("A.TXT", "a");
  runtime::OpenFile("A.TXT", 2, FileMode::kInput);
  EXPECT_EQ(ErrorOf([] { runtime::FlushFile(2); }), runtime::ErrorCode::kBadFileMode);
}

TEST_F(FilesTest, OutputThatCannotBeCreatedNamesTheFile) {
  // A directory already bears the name, so no output file can take its place.
  std::filesystem::create_directory(dir.File("CAT01.DAT"));
  try {
    runtime::OpenFile("CAT01.DAT", 1, FileMode::kOutput);
    FAIL();
  } catch (const runtime::RuntimeError& e) {
    EXPECT_EQ(e.code(), runtime::ErrorCode::kPermissionDenied);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the host's reason after it open.
    EXPECT_EQ(std::string(e.what()).rfind("'CAT01.DAT': cannot create", 0), 0u) << e.what();
  }
  EXPECT_EQ(ErrorOf([] { runtime::OpenFile("NODIR\\X.TXT", 1, FileMode::kOutput); }),
            runtime::ErrorCode::kPathNotFound);
}

TEST_F(FilesTest, ReadOnlyTargetIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  dir.Write("RO.TXT", "keep");
  chmod(dir.File("RO.TXT").c_str(), 0444);
  EXPECT_EQ(ErrorOf([] { runtime::OpenFile("RO.TXT", 1, FileMode::kOutput); }),
            runtime::ErrorCode::kPermissionDenied);
  EXPECT_EQ(dir.Read("RO.TXT"), "keep");
  EXPECT_EQ(dir.Listing(), "RO.TXT");
}

TEST_F(FilesTest, OutputLandsWhereItWasOpenedAfterAChangeOfDirectory) {
  dir.Write("CAT05.DAT", "OLD\r\n");
  runtime::OpenFile("CAT05.DAT", 1, FileMode::kOutput);
  // One output has an old file to replace and the other has none; both must remember their
  // directory from the time of opening.
  runtime::OpenFile("NEW.DAT", 2, FileMode::kOutput);
  {
    const testing_support::TempDir elsewhere;  // entered: the current directory moves
    runtime::WriteLine(1, "NEW");
    runtime::WriteLine(2, "ONE");
    runtime::CloseFiles({1, 2});
    EXPECT_EQ(elsewhere.Listing(), "");
  }
  EXPECT_EQ(dir.Read("CAT05.DAT"), "NEW\r\n");
  EXPECT_EQ(dir.Read("NEW.DAT"), "ONE\r\n");
  EXPECT_EQ(dir.Listing(), "CAT05.DAT NEW.DAT");
}

// Where the file system has no unnamed files, the new file is written under a short hidden
// name, whatever the length of the target's, and that name is gone once the file is
// committed or discarded.
TEST_F(FilesTest, WithoutUnnamedFilesAShortHiddenNameStandsIn) {
  // The field tells what the disk lacks, so true takes the feature away.
  testing_support::LimitedDisk old_file_system({.unnamed_files = true});
  machine.PlugDisk(&old_file_system);
  // Linux file systems commonly allow 255 bytes in a name, so a temporary name made by adding more
  // than five characters to this one would be refused. The program reaches the file through the
  // short link.
  const std::string long_name(250, 'L');
  dir.Write(long_name, "old");
  std::filesystem::create_symlink(long_name, dir.File("LONG"));
  // Discarding comes first because it expects the old contents, which the commit then replaces for
  // good.
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "discarded");
    runtime::OpenFile("LONG", 1, FileMode::kOutput);
    runtime::WriteLine(1, "new");
    // Brings the line into the hidden file, so that its contents can be checked while the output
    // is still open.
    runtime::FlushFile(1);
    const std::string listing = dir.Listing();
    ASSERT_EQ(listing.substr(0, 3), ".tv") << listing;
    // The listing puts a blank between names, so its position is the length of the hidden name:
    // ".tv" and eight more characters.
    EXPECT_EQ(listing.find(' '), 11u) << listing;
    EXPECT_EQ(dir.Read(listing.substr(0, 11)), "new\r\n");
    if (commit) {
      runtime::CloseFile(1);
    } else {
      session.files().DiscardAll();
    }
    EXPECT_EQ(dir.Listing(), long_name + " LONG");
    EXPECT_EQ(dir.Read(long_name), commit ? "new\r\n" : "old");
  }
}

// The process ends right after any disk call of writing and replacing a file (SIGKILL, a
// power cut: from the disk's point of view nothing more happens). The next run that writes
// there, or that only gets ready to and then fails, leaves one whole file, the old one or
// the crashed run's, and nothing beside it.
struct CrashCase {
  const char* name;
  testing_support::LimitedDisk::Lacks lacks;
};
// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// place of its raw bytes.
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

// Runs the crash test on disks with different features missing, because the steps that put a new
// file in place depend on what the disk offers.
class OutputCrashTest : public FilesTest, public ::testing::WithParamInterface<CrashCase> {
 protected:
  // One full replacement, from opening to commit. The counted, the crashed and the next run all go
  // through it, so a crash point means the same call in each round.
  void WriteCategory(const std::string& word) {
    runtime::OpenFile("CAT05.DAT", 1, FileMode::kOutput);
    runtime::WriteLine(1, word);
    runtime::CloseFile(1);
  }
  // GoogleTest sets the parameter before it builds the fixture, so GetParam can be used in a
  // member's initializer.
  testing_support::LimitedDisk base{GetParam().lacks};
};

TEST_P(OutputCrashTest, TheNextRunLeavesOneWholeFileAndNothingElse) {
  // An undisturbed run first counts the disk calls of one replacement. The loops then crash after
  // 0, 1 and so on up to calls - 1 of them, starting from the same old file as the counted run.
  host::FaultyDisk counting(base);
  machine.PlugDisk(&counting);
  dir.Write("CAT05.DAT", "OLD\r\n");
  WriteCategory("CRASHED");
  const int calls = counting.total_calls();
  int finished = 0;
  int undone = 0;
  for (const bool next_commits : {true, false}) {
    for (int after = 0; after < calls; ++after) {
      SCOPED_TRACE(std::string(next_commits ? "next run commits" : "next run fails") +
                   ", crash after disk call " + std::to_string(after));
      // The round before may have left CRASHED or NEXT in the file.
      dir.Write("CAT05.DAT", "OLD\r\n");
      host::FaultyDisk crashing(base);
      crashing.CrashAfter(after);
      machine.PlugDisk(&crashing);
      // Whether the crashed run notices an error depends on the call at which the disk stops, so
      // both outcomes are accepted here.
      try {
        WriteCategory("CRASHED");
      } catch (const runtime::RuntimeError&) {
      }
      // The open file must be dropped while the crashed disk is still plugged in. With the working
      // disk back in place first, this call could tidy up what a dead process would have left
      // behind. The warnings are emptied so that the check below sees only those of the next run.
      session.files().DiscardAll();
      session.TakeWarnings();
      machine.PlugDisk(&base);
      if (next_commits) {
        WriteCategory("NEXT");
        EXPECT_EQ(dir.Read("CAT05.DAT"), "NEXT\r\n");
      } else {
        // Stands for a next run that gets ready to write but commits nothing. The crashed
        // replacement is either undone or finished by it, and the counters note which.
        runtime::RecoverOutput("CAT05.DAT");
        const std::string got = dir.Read("CAT05.DAT");
        EXPECT_TRUE(got == "OLD\r\n" || got == "CRASHED\r\n") << got;
        (got == "OLD\r\n" ? undone : finished)++;
      }
      EXPECT_EQ(dir.Listing(), "CAT05.DAT");
      EXPECT_TRUE(session.warnings().empty()) << session.warnings().front();
    }
  }
  // Both results have to turn up over the crash points. A counter left at 0 would mean that the
  // crashes fell on only one side of the point where the new file takes over.
  EXPECT_GT(finished, 0);
  EXPECT_GT(undone, 0);
}

// The flags name what is missing: with {true, false} the disk has no unnamed files but can
// exchange two names in a rename. The four cases are all the combinations of the two.
INSTANTIATE_TEST_SUITE_P(
    FilesTest, OutputCrashTest,
    ::testing::Values(CrashCase{"ModernFileSystem", {}}, CrashCase{"NoUnnamedFiles", {true, false}},
                      CrashCase{"NoExchangingRename", {false, true}},
                      CrashCase{"NeitherUnnamedFilesNorExchange", {true, true}}),
    testing_support::CaseName());

// A failed disk call in any file service is a run-time error of its kind that names the
// file, and leaves every file on disk as it was, with no temporary file beside it.
struct DiskFaultCase {
  const char* name;
  host::DiskFault fault;
  runtime::ErrorCode code;
  const char*
      message;  // the start of the error's text; "." in a fault's path is the output's directory
};
void PrintTo(const DiskFaultCase& c, std::ostream* os) { *os << c.name; }

// The faulty disk wraps the system's own and is plugged in by the constructor, before the test
// opens anything. It fails nothing until a fault is injected.
class FileServicesOnAFaultyDiskTest : public FilesTest,
                                      public ::testing::WithParamInterface<DiskFaultCase> {
 protected:
  FileServicesOnAFaultyDiskTest() { machine.PlugDisk(&disk); }
  host::FaultyDisk disk{host::SystemDisk()};
};

// Each case makes the same pass: read a line, read a record, write a line, close everything. Only
// the injected fault differs, and it decides how far the pass gets before the error.
TEST_P(FileServicesOnAFaultyDiskTest, FailsCleanlyLeavingTheFilesAsTheyWere) {
  const DiskFaultCase& c = GetParam();
  dir.Write("OUT.TXT", "old out\r\n");
  dir.Write("INPUT", "line\r\n");
  // Two records of 100 bytes. Asking for the second makes the service go to byte 100, which gives
  // the seek fault a call to hit.
  dir.Write("RECORDS", std::string(200, 'r'));
  disk.Inject(c.fault);
  try {
    runtime::OpenFile("INPUT", 1, FileMode::kInput);
    EXPECT_EQ(runtime::ReadLine(1), "line");
    runtime::OpenFile("RECORDS", 2, FileMode::kRecord, 100);
    std::string record;
    runtime::ReadRecord(2, 2, record);
    runtime::OpenFile("OUT.TXT", 3, FileMode::kOutput);
    runtime::WriteLine(3, "new out");
    // The short line is held back until now, so writing, syncing and putting the new file in place
    // happen in this call, and the faults in those steps surface here.
    runtime::CloseFiles({1, 2, 3});
    ADD_FAILURE() << "no run-time error";
  } catch (const runtime::RuntimeError& e) {
    EXPECT_EQ(e.code(), c.code) << e.what();
    EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
  }
  // An output that was open when the error came is dropped before the directory is examined, as at
  // the end of a failed run.
  session.files().DiscardAll();
  // Proves that the fault met a disk call; an error from some other cause would otherwise pass for
  // it.
  EXPECT_GT(disk.injected(), 0);
  EXPECT_EQ(dir.Read("OUT.TXT"), "old out\r\n");
  EXPECT_EQ(dir.Listing(), "INPUT OUT.TXT RECORDS");
}

using host::DiskOp;
using runtime::ErrorCode;

// The cases show how the host's errors become run-time codes: EACCES and EROFS are permission
// denied, ENOSPC and EDQUOT are disk full, EIO is a device error. The verb in the message tells
// the stage that failed. A number after the errno picks which matching call fails: the first sync
// belongs to writing the new file, the second to replacing the old one, so the same EIO gives
// "cannot write" in one case and "cannot replace" in the other.
INSTANTIATE_TEST_SUITE_P(
    FilesTest, FileServicesOnAFaultyDiskTest,
    ::testing::Values(DiskFaultCase{"InputCannotBeOpened",
                                    {DiskOp::kOpen, EACCES, 1, "INPUT"},
                                    ErrorCode::kPermissionDenied,
                                    "'INPUT': cannot open: Permission denied"},
                      DiskFaultCase{"InputReadError",
                                    {DiskOp::kRead, EIO, 1, "INPUT"},
                                    ErrorCode::kDeviceIoError,
                                    "'INPUT': cannot read: Input/output error"},
                      DiskFaultCase{"RecordReadError",
                                    {DiskOp::kRead, EIO, 1, "RECORDS"},
                                    ErrorCode::kDeviceIoError,
                                    "'RECORDS': cannot read: Input/output error"},
                      DiskFaultCase{"RecordSeekError",
                                    {DiskOp::kSeek, EIO},
                                    ErrorCode::kDeviceIoError,
                                    "'RECORDS': cannot read"},
                      DiskFaultCase{"OutputDirectoryDenied",
                                    {DiskOp::kOpen, EACCES, 1, "."},
                                    ErrorCode::kPermissionDenied,
                                    "'OUT.TXT': cannot create: Permission denied"},
                      DiskFaultCase{"OutputTargetNotWritable",
                                    {DiskOp::kAccess, EACCES},
                                    ErrorCode::kPermissionDenied,
                                    "'OUT.TXT': cannot create: Permission denied"},
                      DiskFaultCase{"ReadOnlyFileSystemAtCreate",
                                    {DiskOp::kOpen, EROFS, 3, "."},
                                    ErrorCode::kPermissionDenied,
                                    "'OUT.TXT': cannot create: Read-only file system"},
                      DiskFaultCase{"DiskFullAtCreate",
                                    {DiskOp::kOpen, ENOSPC, 3, "."},
                                    ErrorCode::kDiskFull,
                                    "'OUT.TXT': cannot create: No space left on device"},
                      DiskFaultCase{"DiskFullOnWrite",
                                    {DiskOp::kWrite, ENOSPC},
                                    ErrorCode::kDiskFull,
                                    "'OUT.TXT': cannot write: No space left on device"},
                      DiskFaultCase{"QuotaOnWrite",
                                    {DiskOp::kWrite, EDQUOT},
                                    ErrorCode::kDiskFull,
                                    "'OUT.TXT': cannot write: Disk quota exceeded"},
                      DiskFaultCase{"IoErrorOnFlush",
                                    {DiskOp::kSync, EIO},
                                    ErrorCode::kDeviceIoError,
                                    "'OUT.TXT': cannot write: Input/output error"},
                      DiskFaultCase{"QuotaOnClose",
                                    {DiskOp::kClose, EDQUOT, 2, "."},
                                    ErrorCode::kDiskFull,
                                    "'OUT.TXT': cannot write: Disk quota exceeded"},
                      DiskFaultCase{"CannotLinkTheNewFile",
                                    {DiskOp::kLink, EIO},
                                    ErrorCode::kDeviceIoError,
                                    "'OUT.TXT': cannot replace: Input/output error"},
                      DiskFaultCase{"CannotRename",
                                    {DiskOp::kRename, EACCES, 1, "", true},
                                    ErrorCode::kPermissionDenied,
                                    "'OUT.TXT': cannot replace: Permission denied"},
                      DiskFaultCase{"IoErrorSyncingTheDirectory",
                                    {DiskOp::kSync, EIO, 2},
                                    ErrorCode::kDeviceIoError,
                                    "'OUT.TXT': cannot replace: Input/output error"}),
    testing_support::CaseName());

TEST_F(FilesTest, DosNamesResolveWithoutRegardToCase) {
  // The directory is in mixed case while the program asks for it in capitals and with a backslash.
  // The existing directory must be used, and the new file in it keeps the spelling it was asked
  // for.
  std::filesystem::create_directory(dir.File("Bulletins"));
  runtime::OpenFile("BULLETINS\\TOP.TXT", 1, FileMode::kOutput);
  runtime::WriteLine(1, "a");
  runtime::CloseFile(1);
  EXPECT_EQ(dir.Read("Bulletins/TOP.TXT"), "a\r\n");
  dir.Write("Bulletins/top.ans", "");
  runtime::OpenFile("bulletins/TOP.ANS", 1, FileMode::kOutput);
  runtime::CloseFile(1);
  EXPECT_EQ(dir.Read("Bulletins/top.ans"), "");
  EXPECT_FALSE(
      dir.Exists("Bulletins/TOP.ANS") &&
      std::filesystem::equivalent(dir.File("Bulletins/TOP.ANS"), dir.File("Bulletins/TOP.TXT")));
}

TEST_F(FilesTest, DriveLettersMapToHostDirectories) {
  // The drive is mapped as D and used as d:, so the letter's case does not matter, and the
  // backslash after the colon leads to the mapped directory itself. Q is not mapped, hence the
  // device error below.
  machine.drives.Map('D', dir.path());
  runtime::OpenFile("d:\\Game.Cnf", 1, FileMode::kOutput);
  runtime::CloseFile(1);
  EXPECT_TRUE(dir.Exists("Game.Cnf"));
  EXPECT_EQ(ErrorOf([] { runtime::OpenFile("Q:\\X", 1, FileMode::kOutput); }),
            runtime::ErrorCode::kDeviceUnavailable);
}

TEST_F(FilesTest, ReadLineTakesEveryLineEndAndStopsAtCtrlZ) {
  // Ctrl-Z (1Ah) ends the text, so "trailing" is not read as a line. FileLength still counts every
  // byte: 5 + 4 + 6 + 6 for the lines, 1 for Ctrl-Z and 8 after it make 30.
  dir.Write("T.TXT", std::string("one\r\ntwo\nthree\rfour\r\n\x1Atrailing"));
  runtime::OpenFile("t.txt", 1, FileMode::kInput);
  std::vector<std::string> lines;
  while (!runtime::EndOfFile(1)) lines.push_back(runtime::ReadLine(1));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(runtime::FileLength(1), 30);
  EXPECT_EQ(ErrorOf([] { runtime::ReadLine(1); }), runtime::ErrorCode::kInputPastEnd);
}

TEST_F(FilesTest, ReadItemSplitsAtCommasAndLineEnds) {
  // Blanks around a plain item are dropped, but a tab inside one stays. A quoted item keeps its
  // comma, and whatever follows the closing quote up to the next comma is thrown away. A quote
  // that is not closed runs to the end of its line, and an empty line is one empty item.
  dir.Write("C.CNF",
            "Board Name,Second  \r\n"
            "  \"Quoted, with comma\" dropped,next\r\n"
            "\r\n"
            "\"unclosed, quote\r\n"
            "\"q\",\r\n"
            "u,\r\n"
            "12.5\tx\r\n"
            "last");
  runtime::OpenFile("C.CNF", 1, FileMode::kInput);
  std::vector<std::string> items;
  // The lines hold 2, 2, 1, 1, 2, 2 and 1 items, 11 together, which leaves "last" for the numeric
  // read.
  for (int i = 0; i < 11; ++i) {
    std::string item;
    runtime::ReadItem(1, item);
    items.push_back(item);
  }
  // A comma at the end of a line ends its item; the line end then ends an empty one.
  EXPECT_EQ(items, (std::vector<std::string>{"Board Name", "Second", "Quoted, with comma", "next",
                                             "", "unclosed, quote", "q", "", "u", "", "12.5\tx"}));
  double number = 0;
  // Text that is no number gives 0 without an error, and the item is used up all the same, so the
  // next read is past the end.
  runtime::ReadItem(1, number);
  EXPECT_EQ(number, 0.0);  // "last" holds no number
  std::string more;
  EXPECT_EQ(ErrorOf([&] { runtime::ReadItem(1, more); }), runtime::ErrorCode::kInputPastEnd);
}

TEST_F(FilesTest, ReadItemAtCtrlZIsPastTheEnd) {
  // The mark stands at the start of the second line, so "b" is out of reach although the file goes
  // on.
  dir.Write("Z.CNF", "a\r\n\x1A\r\nb\r\n");
  runtime::OpenFile("Z.CNF", 1, FileMode::kInput);
  std::string item;
  runtime::ReadItem(1, item);
  EXPECT_EQ(item, "a");
  EXPECT_EQ(ErrorOf([&] { runtime::ReadItem(1, item); }), runtime::ErrorCode::kInputPastEnd);
}

TEST_F(FilesTest, RecordsAreReadByNumberAndTheTailIsNoRecord) {
  std::string bytes;
  for (int r = 0; r < 3; ++r) bytes += std::string(100, static_cast<char>('a' + r));
  bytes += std::string(50, 'z');
  dir.Write("player.dat", bytes);
  runtime::OpenFile("PLAYER.DAT", 1, FileMode::kRecord, 100);
  // The length counts the 50 odd bytes too. Record 4 would start at byte 300 and find only those
  // 50, so it is past the end, while 0 is refused as a number because records count from 1.
  EXPECT_EQ(runtime::FileLength(1), 350);
  std::string record;
  runtime::ReadRecord(1, 3, record);
  EXPECT_EQ(record, std::string(100, 'c'));
  runtime::ReadRecord(1, 1, record);
  EXPECT_EQ(record, std::string(100, 'a'));
  EXPECT_EQ(ErrorOf([&] { runtime::ReadRecord(1, 4, record); }), runtime::ErrorCode::kInputPastEnd);
  EXPECT_EQ(ErrorOf([&] { runtime::ReadRecord(1, 0, record); }),
            runtime::ErrorCode::kBadRecordNumber);
}

// Walking a file larger than the read window by views: whole records only, each once, in
// order, never more than asked for, and the tail that is no record left out.
TEST_F(FilesTest, RecordViewsHoldWholeRecordsInOrder) {
  constexpr int kRecords = 3000;
  std::string bytes;
  for (int r = 1; r <= kRecords; ++r) {
    std::string record = std::to_string(r);
    // The number at the front and a letter that changes from record to record make a view that is
    // off by a whole record show up. Record 27, for example, is "27" followed by 98 times "b".
    record.resize(100, static_cast<char>('a' + r % 26));
    bytes += record;
  }
  bytes += std::string(50, 'z');
  dir.Write("player.dat", bytes);
  runtime::OpenFile("PLAYER.DAT", 1, FileMode::kRecord, 100);
  EXPECT_EQ(runtime::ReadRecords(1, 1, 2), bytes.substr(0, 200));
  // Asking for no records gives an empty view and is not an error.
  EXPECT_EQ(runtime::ReadRecords(1, 5, 0), "");
  int views = 0;
  for (int64_t n = 1; n <= kRecords; ++views) {
    // Asks for all that is left, but the view may hold less, so the loop moves on by the number of
    // records it got.
    const std::string_view view = runtime::ReadRecords(1, n, kRecords - n + 1);
    // An empty view would leave n where it is and the loop would not end, so this check has to
    // stop the test.
    ASSERT_FALSE(view.empty());
    ASSERT_EQ(view.size() % 100, 0u);
    ASSERT_EQ(view, std::string_view(bytes).substr(static_cast<size_t>(n - 1) * 100, view.size()));
    n += static_cast<int64_t>(view.size() / 100);
  }
  // More than one view shows that the file did not fit into a single one.
  EXPECT_GT(views, 1);
  EXPECT_EQ(ErrorOf([&] { runtime::ReadRecords(1, kRecords + 1, 1); }),
            runtime::ErrorCode::kInputPastEnd);
  // Back and forth once the walk is done, across the reads' boundaries.
  std::string record;
  // Record 656 takes bytes 65500 to 65599 and so lies across offset 65536; 655 and 657 are its
  // neighbours. The jumps between the first and last records force reads in both directions.
  for (const int r : {1, kRecords, 656, 655, 657, 2, kRecords - 1}) {
    runtime::ReadRecord(1, r, record);
    EXPECT_EQ(record, bytes.substr(static_cast<size_t>(r - 1) * 100, 100)) << r;
  }
}

TEST_F(FilesTest, MissingRecordFileReadsEmptyAndIsNotCreated) {
  // Opening for records accepts a missing file and treats it as empty, whereas kInput raises
  // kFileNotFound.
  runtime::OpenFile("player.dat", 1, FileMode::kRecord, 100);
  EXPECT_EQ(runtime::FileLength(1), 0);
  runtime::CloseFile(1);
  EXPECT_EQ(dir.Listing(), "");
}

TEST_F(FilesTest, FileNumbersAreChecked) {
  dir.Write("A.TXT", "a");
  runtime::OpenFile("A.TXT", 1, FileMode::kInput);
  EXPECT_EQ(ErrorOf([] { runtime::OpenFile("A.TXT", 1, FileMode::kInput); }),
            runtime::ErrorCode::kFileAlreadyOpen);
  // The refused second opening leaves number 1 open for input, so this call gets as far as the
  // check of the mode.
  EXPECT_EQ(ErrorOf([] { runtime::WriteLine(1, "x"); }), runtime::ErrorCode::kBadFileMode);
  // A number that is not open and one outside the permitted range, 256 below, give the same code.
  EXPECT_EQ(ErrorOf([] { runtime::ReadLine(7); }), runtime::ErrorCode::kBadFileNumber);
  EXPECT_EQ(ErrorOf([] { runtime::OpenFile("A.TXT", 256, FileMode::kInput); }),
            runtime::ErrorCode::kBadFileNumber);
  EXPECT_EQ(ErrorOf([] { runtime::OpenFile("GONE.TXT", 2, FileMode::kInput); }),
            runtime::ErrorCode::kFileNotFound);
}

}  // namespace
