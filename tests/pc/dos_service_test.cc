// The emulated DOS's INT 21h functions on real temporary directories: drives, directory
// search with its state in the transfer area, names and aliases, attributes, removal rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <tarnvex/pc/dos.h>
#include <tarnvex/pc/machine.h>

#include "dos/dos_drives.h"
#include "dos/dos_search.h"
#include "host/faulty_disk.h"
#include "host/posix_disk.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

// Every call made through Dos() carries this segment in DS, and Named() writes its string at
// kNameAt inside it. kAreaSegment starts 0x10000 bytes higher in memory, so storing a name does
// not overwrite a transfer area placed there.
constexpr uint16_t kData = 0x1000;
constexpr uint16_t kNameAt = 0x0100;
constexpr uint16_t kAreaSegment = 0x2000;

bool Carry(const pc::Registers& regs) { return (regs.flags & pc::kCarryFlag) != 0; }

// A machine whose drive D: is a fresh directory; the test runs in another fresh directory
// (the process's, which is C:'s current directory).
class DosTest : public testing::Test {
 protected:
  DosTest() {
    machine.PlugDisk(&disk);
    machine.drives.Map('D', drive_dir.path());
  }

  // Starts from a new register set on every call, so nothing but the machine's own state (default
  // drive, current directories, transfer area) links one call to the next. DS is fixed at kData; a
  // test that needs another segment or SI fills in its own registers.
  pc::Registers Dos(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Registers regs;
    regs.ax = ax;
    regs.cx = cx;
    regs.dx = dx;
    regs.ds = kData;
    pc::Interrupt(machine, 0x21, regs);
    return regs;
  }
  // A function that takes a name in DS:DX.
  pc::Registers Named(uint16_t ax, const std::string& name, uint16_t cx = 0) {
    // The loop runs one step past the last character to store the terminating zero: "D:\" takes
    // four bytes. Without it, the tail of a longer name from an earlier call would be read as part
    // of this one.
    for (size_t i = 0; i <= name.size(); ++i) {
      machine.memory.WriteByte(kData, static_cast<uint16_t>(kNameAt + i),
                               i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    }
    return Dos(ax, cx, kNameAt);
  }
  // Function 1Ah takes the area's address in DS:DX. Dos() cannot be used here because it forces DS
  // to kData.
  void SetArea(uint16_t segment, uint16_t offset) {
    pc::Registers regs;
    regs.ax = 0x1A00;
    regs.ds = segment;
    regs.dx = offset;
    pc::Interrupt(machine, 0x21, regs);
  }
  // The found entry's name in the transfer area in force.
  std::string FoundName() {
    // Reads through the address the machine holds, not a fixed one, so after SetArea() the result
    // belongs to the newly chosen area. It stops at the zero byte, or at the field's full length
    // if there is none.
    std::string name;
    for (uint16_t i = 0; i < pc::kFoundNameBytes; ++i) {
      const auto c = static_cast<char>(machine.memory.ReadByte(
          machine.dos.dta_segment,
          static_cast<uint16_t>(machine.dos.dta_offset + pc::kFoundName + i)));
      if (c == '\0') break;
      name += c;
    }
    return name;
  }
  uint8_t FoundByte(uint16_t at) {
    return machine.memory.ReadByte(machine.dos.dta_segment,
                                   static_cast<uint16_t>(machine.dos.dta_offset + at));
  }
  uint16_t FoundWord(uint16_t at) {
    // The low byte comes first, and the shift binds tighter than the OR. Bytes 0x70, 0x11 give
    // 0x1170.
    return static_cast<uint16_t>(FoundByte(at) | FoundByte(static_cast<uint16_t>(at + 1)) << 8);
  }
  // Every name a whole search yields.
  std::vector<std::string> Search(const std::string& spec, uint16_t mask = 0x3F) {
    std::vector<std::string> names;
    // 4Eh finds the first entry and each 4Fh the next, until carry ends the loop. The 4Fh calls
    // pass no name, so they depend on what 4Eh left behind in the transfer area. A first call that
    // fails for whatever reason gives an empty list, so tests of error codes call Named()
    // directly.
    for (pc::Registers r = Named(0x4E00, spec, mask); !Carry(r); r = Dos(0x4F00)) {
      names.push_back(FoundName());
    }
    return names;
  }
  // The name is a host name and is used in the case given, while searches report it in DOS form.
  void Touch(const std::string& name) { drive_dir.Write(name, "x"); }
  // Missing parents are created too, which lets a test ask for "GAMES/Long Words" in one call.
  void MakeDirectory(const std::string& name) {
    std::filesystem::create_directories(drive_dir.File(name));
  }

  testing_support::TempDir process_dir;
  testing_support::TempDir drive_dir{false};
  // disk wraps posix and the machine is given disk's address, so the declaration order matters:
  // members are destroyed in reverse, and the machine goes before the disks it refers to.
  host::PosixDisk posix;
  host::FaultyDisk disk{posix};
  pc::Machine machine;
};

using Names = std::vector<std::string>;

TEST_F(DosTest, UnknownFunctionsSetCarryWithError1) {
  // 0x4302 has a known function number in AH but a subfunction in AL that is refused like an
  // unknown function. CX is checked as well, since a refused call must leave the caller's other
  // registers alone.
  for (int ax : {0x0000, 0x6C00, 0x4302, 0x9900, 0xFF00}) {
    const pc::Registers regs = Dos(static_cast<uint16_t>(ax), 0x1234, 0x5678);
    EXPECT_TRUE(Carry(regs)) << ax;
    EXPECT_EQ(regs.ax, 0x0001) << ax;
    EXPECT_EQ(regs.cx, 0x1234) << ax;
  }
}

TEST_F(DosTest, SelectDriveReports26DrivesAndIgnoresUnknownLetters) {
  EXPECT_EQ(Dos(0x1900).ax & 0xFF, 2);  // C:
  // 0Eh and 19h count drives from 0, so 2 is C: and 3 is D:. The count of 26 comes back even when
  // the letter is refused, so success has to be read from 19h afterwards.
  EXPECT_EQ(Dos(0x0E00, 0, 3).ax & 0xFF, 26);
  EXPECT_EQ(Dos(0x1900).ax & 0xFF, 3);          // D:
  EXPECT_EQ(Dos(0x0E00, 0, 16).ax & 0xFF, 26);  // Q: names no drive
  EXPECT_EQ(Dos(0x1900).ax & 0xFF, 3);
  EXPECT_EQ(Dos(0x0E00, 0, 200).ax & 0xFF, 26);
  EXPECT_EQ(Dos(0x1900).ax & 0xFF, 3);
}

TEST_F(DosTest, AllocationInfoPointsAtTheMediaByte) {
  // 1Ch and 36h count drives from 1, so D: is 4 here although it is 3 for 0Eh. They report a bad
  // drive through AL = FFh or AX = FFFFh, and the test looks at those values, not at carry.
  const pc::Registers regs = Dos(0x1C00, 0, 4);
  ASSERT_NE(regs.ax & 0xFF, 0xFF);
  // The service returns the pointer in DS:BX, so DS has to be taken from the returned registers,
  // not from kData.
  EXPECT_EQ(machine.memory.ReadByte(regs.ds, regs.bx), pc::kFixedDiskMedia);
  EXPECT_EQ(regs.cx, 512);
  EXPECT_EQ(Dos(0x1C00, 0, 5).ax & 0xFF, 0xFF);  // E: is not mapped
  EXPECT_EQ(Dos(0x3600, 0, 5).ax, 0xFFFF);
  const pc::Registers space = Dos(0x3600, 0, 4);
  EXPECT_LE(space.bx, space.dx);
  EXPECT_EQ(space.cx, 512);
}

struct GeometryCase {
  const char* label;
  uint64_t total;
  uint64_t free;
  pc::DiskGeometry expected;
};

class GeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, FitsDosWords) {
  const pc::DiskGeometry g = pc::GeometryOf(GetParam().total, GetParam().free);
  EXPECT_EQ(g, GetParam().expected);
  // Computed in 64 bits so the products below cannot wrap. The largest geometry in the cases is 64
  // * 512 * 65535 = 2147450880 bytes, just under the 0x7FFFFFFF limit checked last, which keeps
  // the size positive for a program that holds it in a signed 32-bit number.
  const uint64_t cluster = uint64_t{g.bytes_per_sector} * g.sectors_per_cluster;
  // Rounding may only go down: a program must not be told of more free space than the disk has.
  EXPECT_LE(cluster * g.free_clusters, GetParam().free);
  EXPECT_LE(g.free_clusters, g.total_clusters);
  EXPECT_LE(cluster * g.total_clusters, 0x7FFFFFFFu);
}

// The 64-bit type matters: 4 * kMiB * kMiB is 2 to the power 42 and would overflow 32-bit
// arithmetic.
constexpr uint64_t kMiB = 1u << 20;

// Expected values are sectors per cluster, bytes per sector, total clusters and free clusters. For
// 400 MiB, 8 sectors would need 102400 clusters, too many for a word, while 16 sectors make
// 8192-byte clusters and 51200 of them. At 4 TiB the cluster stays at 64 sectors and both counts
// stop at 65535. With 5 MiB free, 5242880 / 32768 gives 160. 1000 bytes hold one whole 512-byte
// sector, and the rest is dropped.
INSTANTIATE_TEST_SUITE_P(
    Disks, GeometryTest,
    testing::Values(
        GeometryCase{"OneMegabyte", kMiB, kMiB / 2, {1, 512, 2048, 1024}},
        GeometryCase{"FourHundredMegabytes", 400 * kMiB, 100 * kMiB, {16, 512, 51200, 12800}},
        GeometryCase{"FourTerabytes", 4 * kMiB* kMiB, 3 * kMiB* kMiB, {64, 512, 65535, 65535}},
        GeometryCase{"FullDisk", 400 * kMiB, 0, {16, 512, 51200, 0}},
        GeometryCase{"AlmostFull", 4 * kMiB* kMiB, 5 * kMiB, {64, 512, 65535, 160}},
        GeometryCase{"Tiny", 1000, 1000, {1, 512, 1, 1}}),
    testing_support::CaseName());

TEST_F(DosTest, RootListsNoDotsSubdirectoryListsThemFirst) {
  Touch("b.txt");
  MakeDirectory("SUB");
  Touch("SUB/z.txt");
  EXPECT_EQ(Search("D:\\*.*"), (Names{"B.TXT", "SUB"}));
  EXPECT_EQ(Search("D:\\SUB\\*.*"), (Names{".", "..", "Z.TXT"}));
  // The first entry found is ".", so the attribute byte read next is that of a dot entry. Dot
  // entries count as directories, which is why mask 0 drops them in the last search.
  Named(0x4E00, "D:\\SUB\\*.*", 0x10);
  EXPECT_EQ(FoundByte(pc::kFoundAttribute), pc::attr::kDirectory);
  EXPECT_EQ(Search("D:\\SUB\\*.*", 0), (Names{"Z.TXT"}));
}

TEST_F(DosTest, StarAloneMatchesNamesWithoutExtension) {
  Touch("README");
  Touch("notes.txt");
  // A pattern without a dot has an empty extension, so "*" matches README but not NOTES.TXT. "*.*"
  // also admits names that have no extension at all.
  EXPECT_EQ(Search("D:\\*"), (Names{"README"}));
  EXPECT_EQ(Search("D:\\*.*"), (Names{"NOTES.TXT", "README"}));
  EXPECT_EQ(Search("D:\\NOTES.TXT"), (Names{"NOTES.TXT"}));
  EXPECT_EQ(Search("D:\\N?TES.*"), (Names{"NOTES.TXT"}));
  // A drive's current directory, and the default drive's (the process's, a subdirectory).
  EXPECT_EQ(Search("D:*.*"), (Names{"NOTES.TXT", "README"}));
  EXPECT_EQ(Search("*.*"), (Names{".", ".."}));
}

TEST_F(DosTest, SearchErrors) {
  Touch("a.txt");
  // A directory or drive that cannot be reached gives "path not found". A directory that exists
  // but has no match gives "no more files", and so does "D:\", which names a directory but no
  // entry in it.
  EXPECT_EQ(Named(0x4E00, "D:\\NOPE\\*.*").ax, pc::dos_error::kPathNotFound);
  EXPECT_EQ(Named(0x4E00, "D:\\").ax, pc::dos_error::kNoMoreFiles);
  EXPECT_EQ(Named(0x4E00, "D:\\*.BAK").ax, pc::dos_error::kNoMoreFiles);
  EXPECT_EQ(Named(0x4E00, "Q:\\*.*").ax, pc::dos_error::kPathNotFound);
  EXPECT_TRUE(Carry(Named(0x4E00, "D:\\*.BAK")));
}

TEST_F(DosTest, NoDriveHasAVolumeLabel) {
  Touch("a.txt");
  EXPECT_EQ(Named(0x4E00, "D:\\*.*", 0x08).ax, pc::dos_error::kNoMoreFiles);
  EXPECT_EQ(Dos(0x4F00).ax, pc::dos_error::kNoMoreFiles);
  // 0x29 is the label bit plus read-only and archive, and it still asks for labels alone. A mask
  // that adds the hidden, system and directory bits, such as Search()'s default 0x3F, lists
  // ordinary entries in spite of the label bit.
  EXPECT_EQ(Named(0x4E00, "D:\\*.*", 0x29).ax, pc::dos_error::kNoMoreFiles);
}

struct MaskCase {
  const char* label;
  uint16_t mask;
  Names names;
};

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in beside the one DosTest has.
class AttributeMaskTest : public DosTest, public testing::WithParamInterface<MaskCase> {};

TEST_P(AttributeMaskTest, AdmitsByMask) {
  for (const char* name : {"NORMAL", "HIDDEN", "SYSTEM", "RDONLY", "ARCHIVE"}) Touch(name);
  MakeDirectory("DIR");
  // A new file starts with the archive bit, so NORMAL has to be set to 0 explicitly, while ARCHIVE
  // is left as created. Each call replaces the whole attribute, so HIDDEN, SYSTEM and RDONLY end
  // up with one bit each.
  ASSERT_FALSE(Carry(Named(0x4301, "D:\\NORMAL", 0x00)));
  ASSERT_FALSE(Carry(Named(0x4301, "D:\\HIDDEN", 0x02)));
  ASSERT_FALSE(Carry(Named(0x4301, "D:\\SYSTEM", 0x04)));
  ASSERT_FALSE(Carry(Named(0x4301, "D:\\RDONLY", 0x01)));
  EXPECT_EQ(Search("D:\\*.*", GetParam().mask), GetParam().names);
}

// Only hidden (0x02), system (0x04) and directory (0x10) entries need their bit in the mask.
// Read-only and archive files are listed without it, so 0x21 gives the same names as 0x00. 0x16 is
// the sum of the three bits and gives the same names as 0x3F.
INSTANTIATE_TEST_SUITE_P(
    Masks, AttributeMaskTest,
    testing::Values(MaskCase{"None", 0x00, {"ARCHIVE", "NORMAL", "RDONLY"}},
                    MaskCase{"Hidden", 0x02, {"ARCHIVE", "HIDDEN", "NORMAL", "RDONLY"}},
                    MaskCase{"Label", 0x08, {}},
                    MaskCase{"Directory", 0x10, {"ARCHIVE", "DIR", "NORMAL", "RDONLY"}},
                    MaskCase{"HiddenSystemDirectory",
                             0x16,
                             {"ARCHIVE", "DIR", "HIDDEN", "NORMAL", "RDONLY", "SYSTEM"}},
                    MaskCase{"ReadOnlyArchive", 0x21, {"ARCHIVE", "NORMAL", "RDONLY"}},
                    MaskCase{
                        "All", 0x3F, {"ARCHIVE", "DIR", "HIDDEN", "NORMAL", "RDONLY", "SYSTEM"}}),
    testing_support::CaseName());

TEST_F(DosTest, InterleavedAndCopiedTransferAreasKeepTheirPlace) {
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) Touch(name);
  const Names all = Search("D:\\*.*");
  ASSERT_EQ(all.size(), 6u);
  // Two searches stepped in turn.
  SetArea(kAreaSegment, 0);
  Named(0x4E00, "D:\\*.*", 0x3F);
  SetArea(kAreaSegment, 0x100);
  Named(0x4E00, "D:\\*.*", 0x3F);
  // 4Eh has already found "A" in both areas, so each list starts with it and five more steps
  // complete the six names.
  Names first{"A"};
  Names second{"A"};
  for (int step = 0; step < 5; ++step) {
    SetArea(kAreaSegment, 0);
    ASSERT_FALSE(Carry(Dos(0x4F00)));
    first.push_back(FoundName());
    SetArea(kAreaSegment, 0x100);
    ASSERT_FALSE(Carry(Dos(0x4F00)));
    second.push_back(FoundName());
  }
  EXPECT_EQ(first, all);
  EXPECT_EQ(second, all);
  // A copy of an area part way through goes on from the same place.
  SetArea(kAreaSegment, 0);
  Named(0x4E00, "D:\\*.*", 0x3F);
  Dos(0x4F00);
  // The copy is taken after "B" was found. Stepping the original to "C" first and then getting "C"
  // again from the copy shows that the place is kept in the area's bytes, and that moving one area
  // on does not move the other.
  for (uint16_t i = 0; i < pc::kTransferAreaBytes; ++i) {
    machine.memory.WriteByte(kAreaSegment, static_cast<uint16_t>(0x200 + i),
                             machine.memory.ReadByte(kAreaSegment, i));
  }
  Dos(0x4F00);
  EXPECT_EQ(FoundName(), "C");
  SetArea(kAreaSegment, 0x200);
  Dos(0x4F00);
  EXPECT_EQ(FoundName(), "C");
}

TEST_F(DosTest, ThousandsOfUnfinishedSearchesAllResume) {
  // Two files leave each search exactly one entry to give after its first call.
  for (const char* name : {"one", "two"}) Touch(name);
  constexpr int kSearches = 5000;
  for (int i = 0; i < kSearches; ++i) {
    // A step of 3 in the segment is 48 bytes. The last area is at segment 0x3000 + 4999 * 3 =
    // 0x6A95, so the sum fits a 16-bit segment and the areas stay clear of the names in kData.
    SetArea(static_cast<uint16_t>(0x3000 + i * 3), 0);  // 48 bytes apart
    ASSERT_FALSE(Carry(Named(0x4E00, "D:\\*.*", 0x3F))) << i;
  }
  for (int i : {0, 1, kSearches / 2, kSearches - 1}) {
    SetArea(static_cast<uint16_t>(0x3000 + i * 3), 0);
    ASSERT_FALSE(Carry(Dos(0x4F00))) << i;
    EXPECT_EQ(FoundName(), "TWO") << i;
    EXPECT_TRUE(Carry(Dos(0x4F00))) << i;
  }
}

TEST_F(DosTest, AreaNoSearchWroteEndsTheSearch) {
  Touch("a");
  SetArea(kAreaSegment, 0);
  for (uint16_t i = 0; i < pc::kTransferAreaBytes; ++i) {
    // Blanks, not zeros, make the area plainly non-empty: 4Fh has to see from the contents that no
    // search state is there, and end the search instead of going on from a meaningless place.
    machine.memory.WriteByte(kAreaSegment, i, ' ');
  }
  EXPECT_EQ(Dos(0x4F00).ax, pc::dos_error::kNoMoreFiles);
}

TEST_F(DosTest, SearchStateRoundTrips) {
  pc::SearchState state{3, pc::ToFcbName("LONGNA~1.TXT"), 0x16, 123456, true};
  std::array<uint8_t, pc::kSearchStateBytes> bytes{};
  pc::PackSearchState(state, bytes);
  EXPECT_EQ(pc::UnpackSearchState(bytes), state);
  // One changed bit is enough for unpacking to give nullopt, so damaged bytes are not taken for a
  // different valid state.
  bytes[5] ^= 1;
  EXPECT_EQ(pc::UnpackSearchState(bytes), std::nullopt);
}

TEST_F(DosTest, AliasesListAndResolveToTheirHostEntries) {
  // These two names differ only in case, so the test needs a host file system that tells them
  // apart. DOS sees one name for both, and one of them must get an alias.
  drive_dir.Write("readme.txt", "small");
  drive_dir.Write("README.TXT", "CAPITAL");
  drive_dir.Write("test [x]", "brackets");
  drive_dir.Write("a b.c.d", "spaces");
  MakeDirectory("Long Directory Name");
  drive_dir.Write("Long Directory Name/inner file.text", "inner");
  // Aliases are numbered in the order they are given, here the byte order of the host names;
  // a search lists the entries in the order of their DOS names.
  const Names names = Search("D:\\*.*");
  // Numbers run through the whole directory, not per stem. In byte order the hosts are "Long
  // Directory Name" (~1), "README.TXT" (already a DOS name, no number), "a b.c.d" (~2),
  // "readme.txt" (~3) and "test [x]" (~4). Where the numbered form is not in use, the aliases are
  // hashed, and the rest of the test takes them from HashedAlias() instead.
  const bool recorded = names[0] == "ABC~2.D";
  if (recorded) {
    EXPECT_EQ(names, (Names{"ABC~2.D", "LONGDI~1", "README.TXT", "README~3.TXT", "TEST_X~4"}));
  }
  // Chooses by the host name's first letter, so it serves just the three names used below;
  // anything not starting with r or t gets the directory's alias.
  const auto alias_of = [&](const char* host) {
    if (recorded)
      return std::string(host[0] == 'r'   ? "README~3.TXT"
                         : host[0] == 't' ? "TEST_X~4"
                                          : "LONGDI~1");
    return pc::HashedAlias(host, 0);
  };
  EXPECT_EQ(Search("D:\\" + alias_of("Long Directory Name") + "\\*.*", 0).size(), 1u);
  // Each name reaches its own host file.
  ASSERT_FALSE(Carry(Named(0x4301, "D:\\" + alias_of("readme.txt"), 0x02)));
  // A name spelled exactly like a host entry reaches that entry: the lower-case spelling shows the
  // hidden bit just set through the alias, and the capital one still has its archive bit.
  EXPECT_EQ(Named(0x4300, "D:\\readme.txt").cx, 0x02);
  EXPECT_EQ(Named(0x4300, "D:\\README.TXT").cx, 0x20);
  ASSERT_FALSE(Carry(Named(0x4100, "D:\\" + alias_of("test [x]"))));
  EXPECT_FALSE(drive_dir.Exists("test [x]"));
  ASSERT_FALSE(Carry(Named(0x3B00, "D:\\" + alias_of("Long Directory Name"))));
  // With no backslash after the drive, the search and the deletion below go by D:'s current
  // directory, which 3Bh has just changed. Mask 0 leaves out the dots.
  const Names inner = Search("D:*.*", 0);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_FALSE(Carry(Named(0x4100, "D:" + inner[0])));
  EXPECT_FALSE(drive_dir.Exists("Long Directory Name/inner file.text"));
}

TEST_F(DosTest, CreationOrderDoesNotChangeListingOrAliases) {
  // The set is full of clashes: alpha.TXT and ALPHA.txt are equal without case, and the two "long
  // long" names share their first letters. If aliases followed creation order, the two directories
  // would list differently.
  std::vector<std::string> names = {"Zeta long name.txt", "alpha.TXT",        "ALPHA.txt", "beta",
                                    "long long long.c",   "long long lung.c", "x.y.z",     "B"};
  MakeDirectory("one");
  MakeDirectory("two");
  for (const auto& name : names) Touch("one/" + name);
  // The fixed seed gives the same order on each run with a given standard library, so a failure
  // can be repeated.
  std::mt19937 shuffle(11);
  std::shuffle(names.begin(), names.end(), shuffle);
  for (const auto& name : names) Touch("two/" + name);
  const Names one = Search("D:\\ONE\\*.*");
  EXPECT_EQ(one.size(), names.size() + 2);
  EXPECT_EQ(one, Search("D:\\TWO\\*.*"));
}

TEST_F(DosTest, FileCreatedAfterASearchAppearsInTheNext) {
  Touch("first");
  EXPECT_EQ(Search("D:\\*.*"), (Names{"FIRST"}));
  Touch("second");
  EXPECT_EQ(Search("D:\\*.*"), (Names{"FIRST", "SECOND"}));
  // Removed on the host, not through DOS, so the next search has to look at the real directory
  // again.
  std::filesystem::remove(drive_dir.File("first"));
  EXPECT_EQ(Search("D:\\*.*"), (Names{"SECOND"}));
}

TEST_F(DosTest, FoundEntryCarriesSizeDateAndTime) {
  drive_dir.Write("data.bin", std::string(70000, 'x'));
  // UTIME_OMIT leaves the access time alone; only the modification time is set, and that is the
  // one the search reports.
  const timespec times[2] = {{0, UTIME_OMIT}, {668379908, 0}};  // 1991-03-07 21:05:08 UTC
  utimensat(AT_FDCWD, drive_dir.File("data.bin").c_str(), times, 0);
  // The found time is local time, so the zone is pinned to UTC while 4Eh fills the area. The
  // fields read afterwards are plain bytes and no longer depend on it.
  setenv("TZ", "UTC", 1);
  tzset();
  ASSERT_FALSE(Carry(Named(0x4E00, "D:\\DATA.BIN", 0)));
  unsetenv("TZ");
  tzset();
  EXPECT_EQ(FoundByte(pc::kFoundAttribute), pc::attr::kArchive);
  // 70000 is 0x11170: low word 0x1170, high word 1. The year is stored from 1980, so 1991 is 11,
  // and seconds are stored in pairs, so 8 becomes 4.
  EXPECT_EQ(FoundWord(pc::kFoundSize), 70000 & 0xFFFF);
  EXPECT_EQ(FoundWord(pc::kFoundSize + 2), 70000 >> 16);
  EXPECT_EQ(FoundWord(pc::kFoundDate), 11 << 9 | 3 << 5 | 7);
  EXPECT_EQ(FoundWord(pc::kFoundTime), 21 << 11 | 5 << 5 | 4);
}

TEST_F(DosTest, ReadOnlyFileIsNotDeleted) {
  Touch("keep.txt");
  ASSERT_FALSE(Carry(Named(0x4301, "D:\\KEEP.TXT", 0x01)));
  const pc::Registers regs = Named(0x4100, "D:\\KEEP.TXT");
  EXPECT_TRUE(Carry(regs));
  EXPECT_EQ(regs.ax, pc::dos_error::kAccessDenied);
  EXPECT_TRUE(drive_dir.Exists("keep.txt"));
  // 4301h replaces the attribute as a whole, so writing 0x20 clears the read-only bit and the same
  // deletion then succeeds.
  ASSERT_FALSE(Carry(Named(0x4301, "D:\\KEEP.TXT", 0x20)));
  EXPECT_FALSE(Carry(Named(0x4100, "D:\\KEEP.TXT")));
  EXPECT_FALSE(drive_dir.Exists("keep.txt"));
}

struct FailureCase {
  const char* label;
  uint16_t ax;
  const char* name;
  uint16_t error;
};

class DosFailureTest : public DosTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(DosFailureTest, SetsCarryAndCode) {
  Touch("file.txt");
  MakeDirectory("FULL");
  Touch("FULL/x");
  MakeDirectory("EMPTY");
  // CX = 0x10 goes with every case but is there for DirectoryBitOnFile, where it asks 4301h to
  // turn a file into a directory.
  const pc::Registers regs = Named(GetParam().ax, GetParam().name, 0x10);
  EXPECT_TRUE(Carry(regs));
  EXPECT_EQ(regs.ax, GetParam().error);
  EXPECT_TRUE(drive_dir.Exists("file.txt"));
  EXPECT_TRUE(drive_dir.Exists("FULL/x"));
}

// Code 2 is a missing file in a directory that exists, 3 a missing or unusable path, 5 a refusal.
// A wildcard is not expanded: it counts as a bad path when making a directory and as a missing
// file when deleting.
INSTANTIATE_TEST_SUITE_P(
    Functions, DosFailureTest,
    testing::Values(FailureCase{"MakeExisting", 0x3900, "D:\\FULL", 0x05},
                    FailureCase{"MakeUnderMissing", 0x3900, "D:\\NOPE\\NEW", 0x03},
                    FailureCase{"MakeWithWildcard", 0x3900, "D:\\NEW*", 0x03},
                    FailureCase{"RemoveMissing", 0x3A00, "D:\\NOPE", 0x03},
                    FailureCase{"RemoveFull", 0x3A00, "D:\\FULL", 0x05},
                    FailureCase{"RemoveRoot", 0x3A00, "D:\\", 0x05},
                    FailureCase{"RemoveFile", 0x3A00, "D:\\FILE.TXT", 0x03},
                    FailureCase{"ChangeToFile", 0x3B00, "D:\\FILE.TXT", 0x03},
                    FailureCase{"ChangeToMissing", 0x3B00, "D:\\NOPE", 0x03},
                    FailureCase{"DeleteMissing", 0x4100, "D:\\NOPE.TXT", 0x02},
                    FailureCase{"DeleteUnderMissing", 0x4100, "D:\\NOPE\\X.TXT", 0x03},
                    FailureCase{"DeleteWildcard", 0x4100, "D:\\*.TXT", 0x02},
                    FailureCase{"DeleteDirectory", 0x4100, "D:\\EMPTY", 0x05},
                    FailureCase{"AttributesOfMissing", 0x4300, "D:\\NOPE.TXT", 0x02},
                    FailureCase{"DirectoryBitOnFile", 0x4301, "D:\\FILE.TXT", 0x05}),
    testing_support::CaseName());

TEST_F(DosTest, CurrentDirectoryIsNotRemoved) {
  MakeDirectory("WORK");
  ASSERT_FALSE(Carry(Named(0x3B00, "D:\\WORK")));
  const pc::Registers regs = Named(0x3A00, "D:\\WORK");
  EXPECT_TRUE(Carry(regs));
  EXPECT_EQ(regs.ax, pc::dos_error::kCurrentDirectory);
  EXPECT_TRUE(drive_dir.Exists("WORK"));
  // Moving D: to its root releases the directory, and the same removal then works.
  ASSERT_FALSE(Carry(Named(0x3B00, "D:\\")));
  EXPECT_FALSE(Carry(Named(0x3A00, "D:\\WORK")));
  EXPECT_FALSE(drive_dir.Exists("WORK"));
}

TEST_F(DosTest, NewDirectoryIsCreatedAsGiven) {
  EXPECT_FALSE(Carry(Named(0x3900, "D:\\NewDir")));
  EXPECT_TRUE(drive_dir.Exists("NewDir"));
}

TEST_F(DosTest, ChangeDirectoryOnAnotherDriveLeavesDefaultAndProcessAlone) {
  MakeDirectory("GAMES/Long Words");
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  // The alias drops the blank, keeps six characters and adds the number: "Long Words" becomes
  // LONGWO~1. Default drive and host directory must stay as they were, as each drive has its own
  // current directory.
  ASSERT_FALSE(Carry(Named(0x3B00, "D:\\GAMES\\LONGWO~1")));
  EXPECT_EQ(Dos(0x1900).ax & 0xFF, 2);
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, before);
  // 47h writes the directory in short names, and nothing past its 64 bytes.
  for (uint16_t i = 0; i < 80; ++i)
    machine.memory.WriteByte(kData, static_cast<uint16_t>(0x400 + i), 0xEE);
  // Filled by hand because 47h takes its buffer in DS:SI, which Dos() does not set. DL counts from
  // 1, so 4 is D:.
  pc::Registers regs;
  regs.ax = 0x4700;
  regs.dx = 4;
  regs.ds = kData;
  regs.si = 0x400;
  pc::Interrupt(machine, 0x21, regs);
  ASSERT_FALSE(Carry(regs));
  std::string path;
  for (uint16_t i = 0; machine.memory.ReadByte(kData, static_cast<uint16_t>(0x400 + i)) != 0; ++i) {
    path += static_cast<char>(machine.memory.ReadByte(kData, static_cast<uint16_t>(0x400 + i)));
  }
  // The path has neither drive letter nor leading backslash.
  EXPECT_EQ(path, "GAMES\\LONGWO~1");
  EXPECT_EQ(machine.memory.ReadByte(kData, 0x400 + 64), 0xEE);
  // AX is loaded again because the first call may have changed it; DS and SI still point at the
  // buffer.
  regs.ax = 0x4700;
  regs.dx = 5;  // E: is not mapped
  pc::Interrupt(machine, 0x21, regs);
  EXPECT_TRUE(Carry(regs));
  EXPECT_EQ(regs.ax, pc::dos_error::kInvalidDrive);
}

TEST_F(DosTest, AttributesSetExactlyAndReadOnlyIsThePermission) {
  Touch("f.txt");
  MakeDirectory("SUB");
  // 0x03 is read-only plus hidden. Read-only takes the write permission from owner, group and
  // others alike; clearing it must give it back at least to the owner.
  ASSERT_FALSE(Carry(Named(0x4301, "D:\\F.TXT", 0x03)));
  EXPECT_EQ(Named(0x4300, "D:\\F.TXT").cx, 0x03);
  struct stat st {};
  stat(drive_dir.File("f.txt").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_FALSE(Carry(Named(0x4301, "D:\\F.TXT", 0x00)));
  EXPECT_EQ(Named(0x4300, "D:\\F.TXT").cx, 0x00);
  stat(drive_dir.File("f.txt").c_str(), &st);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(Named(0x4301, "D:\\F.TXT", 0x08).ax, 0x05);
  EXPECT_EQ(Named(0x4301, "D:\\F.TXT", 0x40).ax, 0x05);
  EXPECT_EQ(Named(0x4300, "D:\\SUB").cx, 0x10);
  EXPECT_EQ(Named(0x4300, "D:\\").cx, 0x10);
}

TEST_F(DosTest, AttributesWithoutExtendedAttributesLiveInTheMachine) {
  // The host refuses to store attributes, yet hidden plus system (0x06) must still read back and
  // steer the searches: mask 0 hides the file, mask 0x06 shows it.
  disk.Inject({host::DiskOp::kGetAttribute, ENOTSUP, 1, "", true});
  disk.Inject({host::DiskOp::kSetAttribute, ENOTSUP, 1, "", true});
  Touch("f.txt");
  ASSERT_FALSE(Carry(Named(0x4301, "D:\\F.TXT", 0x06)));
  EXPECT_EQ(Named(0x4300, "D:\\F.TXT").cx, 0x06);
  EXPECT_EQ(Search("D:\\*.*", 0), Names{});
  EXPECT_EQ(Search("D:\\*.*", 0x06), Names{"F.TXT"});
}

TEST_F(DosTest, DiskFailuresBecomeDosErrors) {
  Touch("f.txt");
  // A host error with no DOS counterpart of its own, such as EIO, reaches the program as "access
  // denied".
  disk.Inject({host::DiskOp::kUnlink, EIO});
  EXPECT_EQ(Named(0x4100, "D:\\F.TXT").ax, pc::dos_error::kAccessDenied);
  disk.Inject({host::DiskOp::kList, EACCES, 1, "", true});
  EXPECT_TRUE(Carry(Named(0x4E00, "D:\\*.*")));
}

}  // namespace
