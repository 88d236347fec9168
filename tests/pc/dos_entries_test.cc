// Entries as DOS shows them: time stamps, the attribute record, attributes kept without
// extended attributes, and the listing cache.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <tarnvex/pc/dos_entries.h>

#include "host/faulty_disk.h"
#include "host/posix_disk.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

// Runs the test in the time zone `zone`, as a program that sets TZ and calls tzset does.
class InZone {
 public:
  explicit InZone(const char* zone) {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~InZone() {
    if (saved_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", saved_.c_str(), 1);
    }
    tzset();
  }
  InZone(const InZone&) = delete;
  InZone& operator=(const InZone&) = delete;

 private:
  std::string saved_;
};

// Runs the test in UTC, so a host time gives known DOS words.
class InUtc : public InZone {
 public:
  InUtc() : InZone("UTC") {}
};

struct StampCase {
  const char* label;
  time_t seconds;
  uint16_t date;
  uint16_t time;
};

class StampTest : public testing::TestWithParam<StampCase> {};

TEST_P(StampTest, ClampsToDosRange) {
  InUtc utc;
  const pc::DosStamp stamp = pc::StampOf(GetParam().seconds);
  EXPECT_EQ(stamp.date, GetParam().date);
  EXPECT_EQ(stamp.time, GetParam().time);
}

constexpr uint16_t kLastDate = 127 << 9 | 12 << 5 | 31;
constexpr uint16_t kLastTime = 23 << 11 | 59 << 5 | 29;

INSTANTIATE_TEST_SUITE_P(HostTimes, StampTest,
                         testing::Values(StampCase{"Epoch", 0, 0x0021, 0},
                                         StampCase{"BeforeEpoch", -86400 * 400, 0x0021, 0},
                                         StampCase{"LastSecondOf1979", 315532799, 0x0021, 0},
                                         StampCase{"FirstSecondsOf1980", 315532801, 0x0021, 0},
                                         StampCase{"March1991Evening", 668379908,
                                                   11 << 9 | 3 << 5 | 7, 21 << 11 | 5 << 5 | 4},
                                         StampCase{"Year2107", 4354819199, kLastDate, kLastTime},
                                         StampCase{"Year2150", 5680281600, kLastDate, kLastTime}),
                         testing_support::CaseName());

// Stamps worked out an hour of offset at a time say what the zone rules say, second for
// second: across changes of offset by whole and half hours, in a zone that counts leap
// seconds, before 1980 and after 2107.
struct ZoneCase {
  const char* label;
  const char* zone;
};

class LocalStampsTest : public testing::TestWithParam<ZoneCase> {};

TEST_P(LocalStampsTest, AgreeWithTheZoneRules) {
  if (!std::filesystem::exists(std::string("/usr/share/zoneinfo/") + GetParam().zone)) {
    GTEST_SKIP() << "no zone " << GetParam().zone;
  }
  InZone zone(GetParam().zone);
  pc::LocalStamps stamps;
  const auto expect_same = [&](time_t t) {
    ASSERT_EQ(stamps.Of(t), pc::StampOf(t)) << GetParam().zone << " at " << t;
  };
  // 2016 into 2017 (changes of offset both ways, the leap second at its end), in steps that
  // fall on every second of the minute in turn, and every second near the year's end.
  constexpr time_t kFrom = 1451606400;  // 1 January 2016, 00:00:00 UTC
  for (time_t t = kFrom; t < kFrom + 400 * 86400; t += 613) expect_same(t);
  for (time_t t = 1483228800 - 7300; t < 1483228800 + 7300; ++t) expect_same(t);
  for (const time_t t : {time_t{0}, time_t{315532799}, time_t{315532800}, time_t{-86400 * 400},
                         time_t{4354819199}, time_t{4354819200}, time_t{1} << 41}) {
    expect_same(t);
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalStampsTest,
                         testing::Values(ZoneCase{"Utc", "UTC"},
                                         ZoneCase{"Berlin", "Europe/Berlin"},
                                         ZoneCase{"NewYork", "America/New_York"},
                                         ZoneCase{"LordHoweHalfHour", "Australia/Lord_Howe"},
                                         ZoneCase{"Kathmandu", "Asia/Kathmandu"},
                                         ZoneCase{"LeapSeconds", "right/Europe/London"}),
                         testing_support::CaseName());

TEST(LocalStampsZoneTest, ANewSearchFollowsAZoneTheProgramSet) {
  pc::LocalStamps stamps;
  constexpr time_t kSummer = 1467331200;  // 1 July 2016, 00:00:00 UTC
  {
    InUtc utc;
    EXPECT_EQ(stamps.Of(kSummer), pc::StampOf(kSummer));
  }
  InZone berlin("Europe/Berlin");
  stamps.Forget();
  EXPECT_EQ(stamps.Of(kSummer), pc::StampOf(kSummer));
  EXPECT_EQ(stamps.Of(kSummer).time, 2 << 11);  // two in the morning there
}

struct RecordCase {
  const char* label;
  std::string value;
  std::optional<uint8_t> bits;
};

class AttributeRecordTest : public testing::TestWithParam<RecordCase> {};

TEST_P(AttributeRecordTest, Parses) {
  EXPECT_EQ(pc::ParseAttributeRecord(GetParam().value), GetParam().bits);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AttributeRecordTest,
    testing::Values(
        RecordCase{"Plain", "0x22", 0x22}, RecordCase{"WithNul", std::string("0x22\0", 5), 0x22},
        // A longer record: the text, a NUL, then binary version data.
        RecordCase{"WithBlob", std::string("0x21\0\0\0\5\0\0\0\x21\0\0\0", 16), 0x21},
        RecordCase{"CapitalX", "0X7", 0x07}, RecordCase{"WideBitsKeepLowByte", "0x2020", 0x20},
        RecordCase{"NoPrefix", "22", std::nullopt}, RecordCase{"NoDigits", "0x", std::nullopt},
        RecordCase{"Empty", "", std::nullopt}),
    testing_support::CaseName());

class AttributeStoreTest : public testing::Test {
 protected:
  AttributeStoreTest() { std::filesystem::create_directory(dir.File("sub")); }
  uint8_t Read(const std::string& name) {
    struct stat st {};
    EXPECT_TRUE(disk.Stat(dir.File(name), st).ok()) << name;
    return store.Read(disk, dir.File(name), st, name);
  }
  int Write(const std::string& name, uint8_t bits) {
    struct stat st {};
    EXPECT_TRUE(disk.Stat(dir.File(name), st).ok()) << name;
    return store.Write(disk, dir.File(name), st, bits);
  }
  mode_t Mode(const std::string& name) {
    struct stat st {};
    stat(dir.File(name).c_str(), &st);
    return st.st_mode & 07777;
  }
  bool Writable(const std::string& name) {
    struct stat st {};
    stat(dir.File(name).c_str(), &st);
    return (st.st_mode & S_IWUSR) != 0;
  }
  bool HasRecords() {
    dir.Write("probe", "");
    return setxattr(dir.File("probe").c_str(), pc::kDosAttributeName, "0x20", 4, 0) == 0;
  }

  testing_support::TempDir dir;
  host::PosixDisk posix;
  host::FaultyDisk disk{posix};
  pc::AttributeStore store;
};

TEST_F(AttributeStoreTest, EntriesWithoutRecord) {
  dir.Write("plain.txt", "x");
  dir.Write(".profile", "x");
  dir.Write("locked.txt", "x");
  chmod(dir.File("locked.txt").c_str(), 0444);
  EXPECT_EQ(Read("plain.txt"), pc::attr::kArchive);
  EXPECT_EQ(Read(".profile"), pc::attr::kArchive | pc::attr::kHidden);
  EXPECT_EQ(Read("locked.txt"), pc::attr::kArchive | pc::attr::kReadOnly);
  EXPECT_EQ(Read("sub"), pc::attr::kDirectory);
}

TEST_F(AttributeStoreTest, ReadsRecordsOtherToolsWrote) {
  if (!HasRecords()) GTEST_SKIP() << "no extended attributes here";
  const std::string forms[] = {"0x22", std::string("0x22\0", 5),
                               std::string("0x22\0\0\0\5\0\0\0\x22\0\0\0", 16)};
  for (const std::string& form : forms) {
    dir.Write("f", "x");
    ASSERT_EQ(setxattr(dir.File("f").c_str(), pc::kDosAttributeName, form.data(), form.size(), 0),
              0);
    EXPECT_EQ(Read("f"), 0x22) << form.size();
  }
}

TEST_F(AttributeStoreTest, ReadOnlyIsThePermissionAndTheRestTheRecord) {
  if (!HasRecords()) GTEST_SKIP() << "no extended attributes here";
  dir.Write("f", "x");
  ASSERT_EQ(Write("f", pc::attr::kReadOnly | pc::attr::kHidden), 0);
  EXPECT_EQ(Read("f"), pc::attr::kReadOnly | pc::attr::kHidden);
  EXPECT_FALSE(Writable("f"));
  char value[16] = {};
  const ssize_t size = getxattr(dir.File("f").c_str(), pc::kDosAttributeName, value, sizeof value);
  EXPECT_EQ(std::string(value, static_cast<size_t>(std::max<ssize_t>(size, 0))), "0x3");
  // The record of a read-only file is rewritten too (write permission lent for it).
  ASSERT_EQ(Write("f", pc::attr::kReadOnly | pc::attr::kSystem), 0);
  EXPECT_EQ(Read("f"), pc::attr::kReadOnly | pc::attr::kSystem);
  ASSERT_EQ(Write("f", 0), 0);
  EXPECT_EQ(Read("f"), 0);
  EXPECT_TRUE(Writable("f"));
  // A directory keeps its read-only bit in the record, and its directory bit.
  ASSERT_EQ(Write("sub", pc::attr::kReadOnly | pc::attr::kArchive), 0);
  EXPECT_EQ(Read("sub"), pc::attr::kDirectory | pc::attr::kReadOnly | pc::attr::kArchive);
  EXPECT_TRUE(Writable("sub"));
}

TEST_F(AttributeStoreTest, KeepsBitsWhereTheFileSystemHasNoRecords) {
  disk.Inject({host::DiskOp::kGetAttribute, ENOTSUP, 1, "", true});
  disk.Inject({host::DiskOp::kSetAttribute, ENOTSUP, 1, "", true});
  dir.Write("f", "x");
  dir.Write(".dot", "x");
  EXPECT_EQ(Read(".dot"), pc::attr::kArchive | pc::attr::kHidden);
  ASSERT_EQ(Write("f", pc::attr::kHidden | pc::attr::kSystem | pc::attr::kReadOnly), 0);
  EXPECT_EQ(Read("f"), pc::attr::kHidden | pc::attr::kSystem | pc::attr::kReadOnly);
  EXPECT_FALSE(Writable("f"));
  ASSERT_EQ(Write(".dot", 0), 0);
  EXPECT_EQ(Read(".dot"), 0);
}

TEST_F(AttributeStoreTest, OtherRecordFailuresAreReported) {
  disk.Inject({host::DiskOp::kSetAttribute, EIO});
  dir.Write("f", "x");
  EXPECT_EQ(Write("f", pc::attr::kHidden), EIO);
  EXPECT_EQ(Read("f"), pc::attr::kArchive);
}

// Only the write bits change, from the mode the file has then: a change made by another
// process after the caller's stat (the stale stat here) is kept, not written back.
TEST_F(AttributeStoreTest, WriteBitsChangeFromTheModeAsItIsNow) {
  dir.Write("f", "x");
  chmod(dir.File("f").c_str(), 0640);
  struct stat before {};
  ASSERT_TRUE(disk.Stat(dir.File("f"), before).ok());
  chmod(dir.File("f").c_str(), 0606);  // another process
  ASSERT_EQ(store.Write(disk, dir.File("f"), before, pc::attr::kReadOnly), 0);
  EXPECT_EQ(Mode("f"), 0404u);
  chmod(dir.File("f").c_str(), 0454);  // and again
  ASSERT_EQ(store.Write(disk, dir.File("f"), before, pc::attr::kArchive), 0);
  EXPECT_EQ(Mode("f"), 0654u);
}

// A read-only file's record needs the write permission, lent for the write and taken back;
// a failure on the way is reported, never passed as success. Root needs no lending, so these
// run as nobody (AttributeStoreTest.LendingAsNobody).
TEST_F(AttributeStoreTest, LentPermissionIsTakenBackOrTheWriteFails) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes the record without the permission";
  if (!HasRecords()) GTEST_SKIP() << "no extended attributes here";
  dir.Write("f", "x");
  chmod(dir.File("f").c_str(), 0444);
  ASSERT_EQ(Write("f", pc::attr::kReadOnly | pc::attr::kHidden), 0);
  EXPECT_EQ(Read("f"), pc::attr::kReadOnly | pc::attr::kHidden);
  EXPECT_EQ(Mode("f"), 0444u);

  // Taking the permission back fails: the call fails.
  disk.Inject({host::DiskOp::kChangeMode, EPERM, 2});
  EXPECT_EQ(Write("f", pc::attr::kReadOnly | pc::attr::kSystem), EPERM);
  disk.Clear();
  chmod(dir.File("f").c_str(), 0444);

  // The lent write fails: the permission is taken back, the record as it was.
  disk.Inject({host::DiskOp::kSetAttribute, EIO, 2});
  EXPECT_EQ(Write("f", pc::attr::kArchive), EIO);
  EXPECT_EQ(Mode("f"), 0444u);
  EXPECT_EQ(Read("f"), pc::attr::kReadOnly | pc::attr::kSystem);
  disk.Clear();

  // Made writable: the lent permission stays, as asked.
  ASSERT_EQ(Write("f", pc::attr::kSystem), 0);
  EXPECT_EQ(Read("f"), pc::attr::kSystem);
  EXPECT_EQ(Mode("f"), 0644u);
}

// The record is read again whenever the file's change time moved; a record read within a
// second of the change may be stale under the same change time and is never kept. The stat
// handed to the store is the seam: its change time stands for the file's.
TEST_F(AttributeStoreTest, RecordsAreKeptUntilTheFileChanges) {
  if (!HasRecords()) GTEST_SKIP() << "no extended attributes here";
  dir.Write("f", "x");
  const auto set_record = [&](const char* value) {
    ASSERT_EQ(setxattr(dir.File("f").c_str(), pc::kDosAttributeName, value, strlen(value), 0), 0);
  };
  const auto read_as_of = [&](const timespec& changed) {
    struct stat st {};
    EXPECT_TRUE(disk.Stat(dir.File("f"), st).ok());
    st.st_ctim = changed;
    return store.Read(disk, dir.File("f"), st, "f");
  };
  const timespec settled{1000000000, 5};
  set_record("0x02");
  EXPECT_EQ(read_as_of(settled), pc::attr::kHidden);
  set_record("0x04");
  EXPECT_EQ(read_as_of(settled), pc::attr::kHidden);  // the same change time: kept
  EXPECT_EQ(read_as_of({settled.tv_sec, 6}), pc::attr::kSystem);

  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  EXPECT_EQ(read_as_of(now), pc::attr::kSystem);
  set_record("0x20");
  EXPECT_EQ(read_as_of(now), pc::attr::kArchive);  // too recent to be kept

  // The store's own writes forget what it had read.
  EXPECT_EQ(read_as_of(settled), pc::attr::kArchive);
  struct stat st {};
  ASSERT_TRUE(disk.Stat(dir.File("f"), st).ok());
  ASSERT_EQ(store.Write(disk, dir.File("f"), st, pc::attr::kHidden), 0);
  EXPECT_EQ(read_as_of(settled), pc::attr::kHidden);
}

// A listing keeps each entry's record in its own slot, on the same terms as above, and a slot
// that stands for another file (the name now names a new one) is not used.
TEST_F(AttributeStoreTest, ListingSlotsKeepRecordsUntilTheFileChanges) {
  if (!HasRecords()) GTEST_SKIP() << "no extended attributes here";
  dir.Write("f", "x");
  dir.Write("g", "x");
  const auto set_record = [&](const char* name, const char* value) {
    ASSERT_EQ(setxattr(dir.File(name).c_str(), pc::kDosAttributeName, value, strlen(value), 0), 0);
  };
  pc::AttributeSlot slot;
  const auto read_as_of = [&](const char* name, const timespec& changed) {
    struct stat st {};
    EXPECT_TRUE(disk.Stat(dir.File(name), st).ok());
    st.st_ctim = changed;
    return store.Read(disk, dir.path(), name, st, slot);
  };
  const timespec settled{1000000000, 5};
  set_record("f", "0x02");
  set_record("g", "0x04");
  EXPECT_EQ(read_as_of("f", settled), pc::attr::kHidden);
  set_record("f", "0x20");
  EXPECT_EQ(read_as_of("f", settled), pc::attr::kHidden);  // the same change time: kept
  EXPECT_EQ(read_as_of("f", {settled.tv_sec, 6}), pc::attr::kArchive);
  EXPECT_EQ(read_as_of("g", {settled.tv_sec, 6}), pc::attr::kSystem);  // another inode
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  EXPECT_EQ(read_as_of("f", now), pc::attr::kArchive);
  set_record("f", "0x02");
  EXPECT_EQ(read_as_of("f", now), pc::attr::kHidden);  // too recent to be kept
}

TEST_F(AttributeStoreTest, FailedRecordReadsAreNotKept) {
  if (!HasRecords()) GTEST_SKIP() << "no extended attributes here";
  dir.Write("f", "x");
  ASSERT_EQ(setxattr(dir.File("f").c_str(), pc::kDosAttributeName, "0x02", 4, 0), 0);
  struct stat st {};
  ASSERT_TRUE(disk.Stat(dir.File("f"), st).ok());
  st.st_ctim = {1000000000, 0};
  disk.Inject({host::DiskOp::kGetAttribute, EIO});
  EXPECT_EQ(store.Read(disk, dir.File("f"), st, "f"), pc::attr::kArchive);
  EXPECT_EQ(store.Read(disk, dir.File("f"), st, "f"), pc::attr::kHidden);
}

// Read through a descriptor of the directory, the records are those read by path; a disk
// without that call (the fault-injecting one passes it on to no disk) is read by path, where
// its faults reach the read and a failed read is not kept.
TEST_F(AttributeStoreTest, ListingSlotsReadThroughTheDirectoryDescriptor) {
  if (!HasRecords()) GTEST_SKIP() << "no extended attributes here";
  dir.Write("f", "x");
  dir.Write("g", "x");
  ASSERT_EQ(setxattr(dir.File("f").c_str(), pc::kDosAttributeName, "0x02", 4, 0), 0);
  const int handle = open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(handle, 0);
  const auto read = [&](pc::Disk& through, const char* name, pc::AttributeSlot& slot) {
    struct stat st {};
    EXPECT_TRUE(disk.Stat(dir.File(name), st).ok());
    st.st_ctim = {1000000000, 0};
    return store.Read(through, dir.path(), name, st, slot, handle);
  };
  for (pc::Disk* through : {static_cast<pc::Disk*>(&posix), static_cast<pc::Disk*>(&disk)}) {
    pc::AttributeSlot f_slot;
    pc::AttributeSlot g_slot;
    EXPECT_EQ(read(*through, "f", f_slot), pc::attr::kHidden);
    EXPECT_EQ(read(*through, "g", g_slot), pc::attr::kArchive);
  }
  pc::AttributeSlot slot;
  disk.Inject({host::DiskOp::kGetAttribute, EIO});
  EXPECT_EQ(read(disk, "f", slot), pc::attr::kArchive);
  EXPECT_EQ(read(disk, "f", slot), pc::attr::kHidden);
  close(handle);
}

class DirectoryTableTest : public testing::Test {
 protected:
  std::shared_ptr<const pc::DirectoryListing> Listing(bool fresh) {
    int error = 0;
    auto listing = table.Listing(disk, number, fresh, error);
    EXPECT_EQ(error, 0);
    return listing;
  }
  // Moves the directory's time stamp into the past, as if it had been still for a while.
  void Settle() {
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, dir.path().c_str(), times, 0);
  }

  testing_support::TempDir dir;
  host::PosixDisk posix;
  host::FaultyDisk disk{posix};
  pc::DirectoryTable table;
  uint32_t number = *table.Number(dir.path(), false);
};

TEST_F(DirectoryTableTest, NumbersAreStable) {
  EXPECT_EQ(table.Number(dir.path(), false), number);
  const auto root = table.Number(dir.path(), true);
  EXPECT_NE(root, number);
  EXPECT_TRUE(table.IsRoot(*root));
  EXPECT_FALSE(table.IsRoot(number));
  EXPECT_EQ(*table.Path(number), dir.path());
  EXPECT_EQ(table.Path(99), nullptr);
}

TEST_F(DirectoryTableTest, ListingIsSortedWithShortNames) {
  dir.Write("b.txt", "");
  dir.Write("A long name.txt", "");
  dir.Write("a.txt", "");
  const auto listing = Listing(true);
  // In the order of the DOS names.
  EXPECT_EQ(listing->host_names, (std::vector<std::string>{"a.txt", "A long name.txt", "b.txt"}));
  EXPECT_EQ(listing->short_names[0], "A.TXT");
  EXPECT_EQ(listing->short_names[2], "B.TXT");
  EXPECT_EQ(listing->Find(listing->short_names[1]), 1u);
  EXPECT_EQ(listing->Find("C.TXT"), std::nullopt);
}

// Of a case group the first name in byte order keeps its own name, however far into the
// names the first difference lies (the listing sorts names eight bytes at a time).
TEST_F(DirectoryTableTest, CaseGroupsGoToTheFirstNameInByteOrder) {
  const std::vector<std::vector<std::string>> groups = {
      {"abc.txt", "ABC.TXT", "Abc.txt"},
      // E with acute, two bytes in UTF-8, differs from its small form in the second byte.
      {"AAAAAAA\xC3\xA9.TXT", "AAAAAAA\xC3\x89.TXT"},  // at byte 8
      {"\xC3\x89\xC3\x89\xC3\x89\xC3\x89.TXt", "\xC3\x89\xC3\x89\xC3\x89\xC3\x89.TXT"},  // byte 11
      {"\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89.txt",
       "\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89.TXT"},  // byte 17
      {"LONGNAME", "longname"},
  };
  for (const auto& group : groups) {
    for (const auto& name : group) dir.Write(name, "");
  }
  dir.Write("longnamex", "");  // shares eight bytes with a case group, is longer
  const auto listing = Listing(true);
  for (const auto& group : groups) {
    const std::string first = *std::min_element(group.begin(), group.end());
    for (const auto& name : group) {
      const auto at = std::find(listing->host_names.begin(), listing->host_names.end(), name);
      ASSERT_NE(at, listing->host_names.end()) << name;
      const std::string& shown =
          listing->short_names[static_cast<size_t>(at - listing->host_names.begin())];
      EXPECT_EQ(shown.find('~') == std::string::npos, name == first) << name << " as " << shown;
    }
  }
}

// A directory listed again after a change keeps the attribute records read for the entries
// it still holds.
TEST_F(DirectoryTableTest, AttributeRecordsOutliveANewListing) {
  dir.Write("a", "");
  dir.Write("b", "");
  const auto first = Listing(true);
  pc::AttributeStore store;
  struct stat st {};
  ASSERT_TRUE(disk.Stat(dir.File("b"), st).ok());
  st.st_ctim = {1000000000, 0};  // settled
  ASSERT_EQ(first->host_names[1], "b");
  store.Read(disk, dir.path(), "b", st, first->attributes[1]);
  const int reads = disk.calls(host::DiskOp::kGetAttribute);
  dir.Write("0", "");
  const auto second = Listing(true);
  ASSERT_NE(second, first);
  ASSERT_EQ(second->host_names[2], "b");
  store.Read(disk, dir.path(), "b", st, second->attributes[2]);
  EXPECT_EQ(disk.calls(host::DiskOp::kGetAttribute), reads);
}

TEST_F(DirectoryTableTest, CachedUntilTheDirectoryChanges) {
  dir.Write("a", "");
  Settle();
  Listing(true);
  Listing(true);
  Listing(false);
  EXPECT_EQ(disk.calls(host::DiskOp::kList), 1);
  dir.Write("b", "");                                // the directory's time stamp moves to now
  EXPECT_EQ(Listing(false)->host_names.size(), 1u);  // a search's next step
  EXPECT_EQ(Listing(true)->host_names.size(), 2u);   // a new search
  EXPECT_EQ(disk.calls(host::DiskOp::kList), 2);
  EXPECT_EQ(Listing(false)->host_names.size(), 2u);
}

TEST_F(DirectoryTableTest, FreshListingSeesChangesWithinTheSameTimeStamp) {
  dir.Write("a", "");
  struct stat before {};
  stat(dir.path().c_str(), &before);
  Listing(true);
  dir.Write("b", "");
  // The old time stamp put back, as a change within one tick of the clock leaves it: the
  // listing was made too soon after that stamp to be trusted for a new search.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  utimensat(AT_FDCWD, dir.path().c_str(), times, 0);
  EXPECT_EQ(Listing(true)->host_names.size(), 2u);
}

TEST_F(DirectoryTableTest, ListingFailureIsReported) {
  disk.Inject({host::DiskOp::kList, EACCES});
  int error = 0;
  EXPECT_EQ(table.Listing(disk, number, true, error), nullptr);
  EXPECT_EQ(error, EACCES);
}

}  // namespace
