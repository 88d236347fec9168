// The directory listing: decoded entries, filtered scans of real directories, and the four
// line formats of the directory chooser.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <tarnvex/biosutil/drives.h>
#include <tarnvex/biosutil/files.h>
#include <tarnvex/biosutil/listing.h>

#include "tests/support/case_name.h"
#include "tests/support/keys.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

// A FindBuffer with the given fields.
std::string Buffer(uint8_t attribute, uint16_t time, uint16_t date, uint32_t size,
                   const std::string& name) {
  // The 43 bytes match the length a search leaves. Blanks fill the unused places, so a name ends
  // only at the NUL put behind it and not by luck at a zero byte.
  std::string buffer(43, ' ');
  buffer[21] = static_cast<char>(attribute);
  // Words are stored low byte first, the order in which ParseDirEntry joins them again.
  buffer[22] = static_cast<char>(time & 0xFF);
  buffer[23] = static_cast<char>(time >> 8);
  buffer[24] = static_cast<char>(date & 0xFF);
  buffer[25] = static_cast<char>(date >> 8);
  for (int i = 0; i < 4; ++i)
    buffer[26 + static_cast<size_t>(i)] = static_cast<char>(size >> (8 * i));
  // The replaced range includes the terminator, so the buffer keeps its length for names of up to
  // 12 characters: 30 + 12 + 1 is 43.
  buffer.replace(30, name.size() + 1, name + '\0');
  return buffer;
}

constexpr uint16_t Time(int hours, int minutes, int seconds) {
  // Seconds are stored in steps of two, so an odd second is rounded down: 9 is stored as 4 and
  // reads back as 8.
  return static_cast<uint16_t>(hours << 11 | minutes << 5 | seconds / 2);
}
constexpr uint16_t Date(int year, int month, int day) {
  // 7 March 1991 packs as 11 << 9 | 3 << 5 | 7, which is 1667h. Seven bits hold the year, so 2107,
  // used below, is the last one possible.
  return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

struct StampTextCase {
  const char* label;
  uint16_t time;
  uint16_t date;
  const char* time_text;
  const char* date_text;
};

class ParseDirEntryTest : public testing::TestWithParam<StampTextCase> {};

TEST_P(ParseDirEntryTest, Texts) {
  biosutil::DirEntry entry;
  biosutil::ParseDirEntry(Buffer(0x20, GetParam().time, GetParam().date, 0, "A.TXT"), entry);
  EXPECT_EQ(entry.time, GetParam().time_text);
  EXPECT_EQ(entry.date, GetParam().date_text);
}

// The hours cover each branch of the 12-hour form: 0 becomes 12am, 12 becomes 12pm and 13 becomes
// 1pm. Months and hours below 10 get a blank in front, days and minutes a zero.
INSTANTIATE_TEST_SUITE_P(
    Stamps, ParseDirEntryTest,
    testing::Values(StampTextCase{"Midnight", 0, 0x0021, "12:00:00am", " 1-01-1980"},
                    StampTextCase{"OnePm", Time(13, 0, 0), Date(1991, 3, 7), " 1:00:00pm",
                                  " 3-07-1991"},
                    StampTextCase{"HalfPastNoon", Time(12, 30, 10), Date(2011, 12, 31),
                                  "12:30:10pm", "12-31-2011"},
                    StampTextCase{"FivePastMidnight", Time(0, 5, 0), Date(2012, 1, 1), "12:05:00am",
                                  " 1-01-2012"},
                    StampTextCase{"EveningOddSecond", Time(21, 5, 8), Date(2107, 12, 31),
                                  " 9:05:08pm", "12-31-2107"}),
    testing_support::CaseName());

TEST(ParseDirEntry, NameSizeAndAttribute) {
  biosutil::DirEntry entry;
  biosutil::ParseDirEntry(Buffer(0x21, 0, 0x21, 12345678, "PLAYER.DAT"), entry);
  EXPECT_EQ(entry.name, "PLAYER.DAT  ");
  EXPECT_EQ(entry.size, 12345678);
  EXPECT_EQ(entry.attribute, 0x21);
  // The size is read as a signed 32-bit value, so all bits set come back as -1. A one-character
  // name is still filled up to 12.
  biosutil::ParseDirEntry(Buffer(0x10, 0, 0x21, 0xFFFFFFFF, "."), entry);
  EXPECT_EQ(entry.name, ".           ");
  EXPECT_EQ(entry.size, -1);
}

class ListingTest : public testing_support::MachineTest {
 protected:
  ListingTest() {
    machine.drives.Map('D', drive_dir.path());
    drive_dir.Write("archived.txt", "12345");
    drive_dir.Write("plain.txt", "");
    std::filesystem::create_directories(drive_dir.File("sub/inner"));
    drive_dir.Write("sub/x.dat", "x");
    int16_t ok = 0;
    // An empty set of letters removes the archive bit the new file has, making PLAIN.TXT the one
    // file that only the letter N selects.
    biosutil::SetAttributes("D:\\PLAIN.TXT", "", ok);
  }
  std::vector<std::string> Names(const biosutil::DirTable& table, int16_t count) {
    std::vector<std::string> names;
    // Rows count from 1, and slot 0 of the table stays unused.
    for (int16_t row = 1; row <= count; ++row) names.push_back(table[static_cast<size_t>(row)][0]);
    return names;
  }

  testing_support::TempDir process_dir;
  testing_support::TempDir drive_dir{false};
};

struct FilterCase {
  const char* label;
  const char* path;
  const char* filter;
  std::vector<std::string> names;
};

class ScanDirectoryTest : public ListingTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(ScanDirectoryTest, ListsWhatTheFilterSelects) {
  std::string path = GetParam().path;
  biosutil::DirTable table;
  // ScanDirectory must set the count even when nothing matches; a leftover -1 would pass Names as
  // an empty list.
  int16_t count = -1;
  biosutil::ScanDirectory(path, table, GetParam().filter, count);
  EXPECT_EQ(Names(table, count), GetParam().names);
}

// The dot entries carry the directory bit, so D lists them in SUB but leaves out X.DAT. The
// drive's root has no dot entries, which is why the full filter gives three names there. One
// matching bit is enough to select an entry, and small letters name no bits.
INSTANTIATE_TEST_SUITE_P(
    Filters, ScanDirectoryTest,
    testing::Values(
        FilterCase{"DirectoriesWithDots",
                   "D:\\SUB\\*.*",
                   "D",
                   {".           ", "..          ", "INNER       "}},
        FilterCase{"NoBitsOnly", "D:\\*.*", "N", {"PLAIN.TXT   "}},
        FilterCase{"NoBitsOrArchive", "D:\\*.*", "NA", {"ARCHIVED.TXT", "PLAIN.TXT   "}},
        FilterCase{
            "Everything", "D:\\*.*", "NRHSVDA", {"ARCHIVED.TXT", "PLAIN.TXT   ", "SUB         "}},
        FilterCase{"SmallLettersSelectNothing", "D:\\*.*", "nda", {}}),
    testing_support::CaseName());

TEST_F(ListingTest, RowsHoldTheTextsAndTheTableGrows) {
  std::string path = "D:\\*.*";
  biosutil::DirTable table;
  int16_t count = 0;
  biosutil::ScanDirectory(path, table, "A", count);
  ASSERT_EQ(count, 1);
  // The table grows to the row being filled: slot 0 and one row make 2.
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table[1][0], "ARCHIVED.TXT");
  EXPECT_EQ(table[1][1].size(), 10u);
  EXPECT_EQ(table[1][2].size(), 10u);
  // A size that is not negative has a blank in front, which SizeText strips again before it lines
  // up the column.
  EXPECT_EQ(table[1][3], " 5");
  EXPECT_EQ(table[1][4], "_____A");
  // No match: count 0 and the rows as they were.
  path = "D:\\*.NONE";
  biosutil::ScanDirectory(path, table, "A", count);
  EXPECT_EQ(count, 0);
  // An old row survives a scan without matches, so after a scan the count tells which rows are
  // valid, not the size of the table.
  EXPECT_EQ(table[1][0], "ARCHIVED.TXT");
}

TEST_F(ListingTest, EmptyPathBecomesTheCurrentDirectory) {
  int16_t ok = 0;
  biosutil::SetDrive("D", ok);
  std::string path;
  biosutil::DirTable table;
  int16_t count = 0;
  biosutil::ScanDirectory(path, table, "DA", count);
  // A root comes back as the three characters "D:\", so the pattern is added without a second
  // backslash.
  EXPECT_EQ(path, "D:\\*.*");
  // The two are ARCHIVED.TXT by its archive bit and SUB by its directory bit; PLAIN.TXT has
  // neither.
  EXPECT_EQ(count, 2);
  biosutil::ChangeDir("SUB", ok);
  // The scan has written its pattern into path. Without clearing, the next call would search the
  // root again instead of asking for the current directory.
  path.clear();
  biosutil::ScanDirectory(path, table, "D", count);
  EXPECT_EQ(path, "D:\\SUB\\*.*");
  // The three are the two dot entries and INNER; the file X.DAT has no directory bit.
  EXPECT_EQ(count, 3);
}

// A program started deeper than DOS's 63 characters lists the directory it is in, and one
// whose directory was removed lists nothing: never the drive's root in their place.
TEST_F(ListingTest, EmptyPathListsTheCurrentDirectoryAtAnyDepth) {
  int16_t ok = 0;
  biosutil::SetDrive("D", ok);
  ASSERT_EQ(ok, 1);
  std::string dos_path = "D:";
  std::string host_path;
  for (int level = 1; level <= 11; ++level) {
    // The padding keeps each name at eight characters, so a level adds nine with its backslash,
    // and eleven levels make 2 + 99 = 101 characters, well past 63.
    const std::string name = "DEPTH" + std::string(level < 10 ? "00" : "0") + std::to_string(level);
    host_path += name + "/";
    dos_path += "\\" + name;
  }
  ASSERT_GT(dos_path.size(), 90u);
  const std::string deep = drive_dir.File(host_path);
  std::filesystem::create_directories(deep);
  drive_dir.Write(host_path + "here.txt", "x");
  // The process moves on the host side, without ChangeDir, and D: must follow it, as a program
  // started in that directory would find.
  std::filesystem::current_path(deep);

  std::string current;
  biosutil::GetCurrentDir(current);
  EXPECT_EQ(current, dos_path);
  std::string path;
  biosutil::DirTable table;
  int16_t count = 0;
  biosutil::ScanDirectory(path, table, "NRHSVDA", count);
  // The path shown to the caller is the full one, although the search itself uses the short form
  // "D:*.*", which depends on D:'s current directory.
  EXPECT_EQ(path, dos_path + "\\*.*");
  EXPECT_EQ(Names(table, count),
            (std::vector<std::string>{".           ", "..          ", "HERE.TXT    "}));

  // The process is still inside the directory being removed. GetCurrentDir then gives an empty
  // text, and the scan returns before searching, with path still empty.
  std::filesystem::remove_all(deep);
  path.clear();
  biosutil::ScanDirectory(path, table, "NRHSVDA", count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(path, "");
  // The text is also the input, so the old path has to go or it would be read as naming a drive.
  current.clear();
  biosutil::GetCurrentDir(current);
  EXPECT_EQ(current, "");
}

// The unnamed row ends the list as the chooser counts it, so AFTER.END must never appear. LABEL
// has both V and D, which checks that the volume mark wins over the directory mark.
biosutil::DirTable SampleTable() {
  return {{},
          {"CAT05.DAT   ", " 3-07-1991", " 9:05:08pm", " 1234", "_____A"},
          {"GAMES       ", " 1-01-1980", "12:00:00am", " 0", "____D_"},
          {"LABEL       ", " 1-01-1980", "12:00:00am", " 0", "___VD_"},
          {"HUGE.BIN    ", "12-31-2011", "12:30:10pm", " 123456789", "R____A"},
          {"", "", "", "", ""},
          {"AFTER.END   ", "", "", "", ""}};
}

struct ModeCase {
  const char* label;
  int mode;
  const char* title;
  std::vector<std::string> lines;
};

class DirectoryChooserTest : public ListingTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(DirectoryChooserTest, ShowsTheRowsInTheFormat) {
  // The keys are queued before the chooser runs. Down moves from row 1 to row 2 and Enter accepts
  // it, hence the choice of 2.
  headless.Press(testing_support::kDown);
  headless.Press(testing_support::kEnter);
  int16_t visible = 10;
  int16_t choice = 0;
  std::string marks = "Y";
  biosutil::DirectoryChooser(3, 5, 15, 14, 1, 1, GetParam().mode, visible, SampleTable(), choice,
                             marks);
  EXPECT_EQ(choice, 2);
  // Ten rows were asked for but the table offers four, and the chooser writes the reduced number
  // back to the caller.
  EXPECT_EQ(visible, 4);
  // The marks come back with one character for each offered row, all 0 because no row was marked.
  EXPECT_EQ(marks, "0000");
  const std::string screen = testing_support::ScreenText(machine.memory);
  EXPECT_NE(screen.find(GetParam().title), std::string::npos) << screen;
  for (const std::string& line : GetParam().lines) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
  EXPECT_EQ(screen.find("AFTER.END"), std::string::npos);
}

// Sizes take seven columns and longer ones keep their last seven digits, so 123456789 shows as
// 3456789. A line in mode 1 is 12 + 2 + 7 = 21 characters; date and time add 24 for 45, and the
// attributes 8 more for 53.
INSTANTIATE_TEST_SUITE_P(
    Modes, DirectoryChooserTest,
    testing::Values(ModeCase{"NameAndSize",
                             1,
                             "[FileName  -  Size]",
                             {"CAT05.DAT        1234", "GAMES           <DIR>",
                              "LABEL           <VOL>", "HUGE.BIN      3456789"}},
                    ModeCase{"WithDateAndTime",
                             2,
                             "[FileName  -   Size   -   Date   -   Time]",
                             {"CAT05.DAT        1234   3-07-1991   9:05:08pm"}},
                    ModeCase{"WithAttributes",
                             3,
                             "[FileName  -   Size   -   Date   -   Time  -   Attr]",
                             {"HUGE.BIN      3456789  12-31-2011  12:30:10pm  R____A"}},
                    ModeCase{"NameAlone", 0, "[FileName]", {"CAT05.DAT   ", "LABEL       "}}),
    testing_support::CaseName());

TEST_F(ListingTest, EmptyTableShowsNothing) {
  const std::string before = testing_support::ScreenText(machine.memory);
  int16_t visible = 5;
  int16_t choice = 7;
  std::string marks = "kept";
  // This table has a row 1 with an empty name and the next call's table has no slots at all. Both
  // count as no rows, so the chooser returns before it draws or changes the choice or marks.
  biosutil::DirectoryChooser(3, 5, 15, 14, 1, 1, 1, visible, biosutil::DirTable{{}, {}}, choice,
                             marks);
  biosutil::DirectoryChooser(3, 5, 15, 14, 1, 1, 1, visible, biosutil::DirTable{}, choice, marks);
  EXPECT_EQ(choice, 7);
  EXPECT_EQ(marks, "kept");
  EXPECT_EQ(testing_support::ScreenText(machine.memory), before);
}

TEST_F(ListingTest, ChooserShowsCodePageLettersOfHostNames) {
  // The literal is split because b and e are hex digits and would be read as part of the escape
  // before them. The file name itself is UTF-8, with two bytes for the first letter.
  drive_dir.Write(
      "sub/\xC3\xBC"
      "ber.txt",
      "");  // über.txt
  std::string path = "D:\\SUB\\*.TXT";
  biosutil::DirTable table;
  int16_t count = 0;
  biosutil::ScanDirectory(path, table, "NRHSDA", count);
  ASSERT_EQ(count, 1);
  // In code page 437 the capital letter is the single byte 9Ah, so the name takes 8 characters and
  // four blanks fill it to 12. Counting the host's two bytes would misplace the padding.
  EXPECT_EQ(table[1][0],
            "\x9A"
            "BER.TXT    ");
  headless.Press(testing_support::kEnter);
  int16_t visible = 5;
  int16_t choice = 0;
  std::string marks;
  biosutil::DirectoryChooser(3, 5, 15, 14, 1, 1, 0, visible, table, choice, marks);
  const std::string screen = testing_support::ScreenText(machine.memory);
  // ScreenText gives UTF-8, so the one byte in the row is looked for as the two bytes of the
  // capital letter.
  EXPECT_NE(screen.find("\xC3\x9C"
                        "BER.TXT"),
            std::string::npos)
      << screen;  // ÜBER.TXT
}

TEST_F(ListingTest, ChooserTakesMoreThan255Rows) {
  // The single empty slot is slot 0, so the first name pushed becomes row 1.
  biosutil::DirTable table(1);
  for (int i = 1; i <= 400; ++i) table.push_back({"F" + std::to_string(i), "", "", " 1", "_____A"});
  headless.Press(testing_support::kEnd);
  headless.Press(testing_support::kEnter);
  int16_t visible = 10;
  int16_t choice = 0;
  std::string marks;
  biosutil::DirectoryChooser(3, 5, 15, 14, 1, 1, 0, visible, table, choice, marks);
  // A row number cut to a byte would come back as 144 here, since 400 - 256 is 144.
  EXPECT_EQ(choice, 400);
}

}  // namespace

// Around the most rows a 16-bit count holds: the listing stops at 32767 rows, and the chooser
// offers every one of them, its last row reachable by End, Up and PgUp from there.
class ListingSizeTest : public ListingTest, public testing::WithParamInterface<int> {};

TEST_P(ListingSizeTest, ScanStopsAtTheLargestCount) {
  testing_support::TempDir big{false};
  machine.drives.Map('E', big.path());
  for (int i = 0; i < GetParam(); ++i) {
    char name[16];
    // Zero padding makes the order of names equal to the order of numbers. Numbering starts at 0,
    // so row 32767 must hold F032766.
    std::snprintf(name, sizeof name, "F%06d.TXT", i);
    big.Write(name, "");
  }
  std::string path = "E:\\*.*";
  biosutil::DirTable table;
  int16_t count = 0;
  biosutil::ScanDirectory(path, table, "A", count);
  // Both parameters give this count for different reasons: with 32767 files the search runs out,
  // with 40000 the loop stops at the limit. Going on would overflow the 16-bit count.
  ASSERT_EQ(count, 32767);
  EXPECT_EQ(table.size(), 32768u);
  EXPECT_EQ(table[1][0], "F000000.TXT ");
  EXPECT_EQ(table[32767][0], "F032766.TXT ");

  // The chooser over the table the scan left: End, then Up, then PgUp.
  headless.Press(testing_support::kEnd);
  headless.Press(testing_support::kEnter);
  int16_t visible = 10;
  int16_t choice = 0;
  std::string marks = "Y";
  biosutil::DirectoryChooser(3, 5, 15, 14, 1, 1, 1, visible, table, choice, marks);
  EXPECT_EQ(choice, 32767);
  // The marks grow with the rows offered, so their length confirms that the chooser counted the
  // whole table.
  EXPECT_EQ(marks.size(), 32767u);
}

// The rows are made in memory, with no files behind them, so at 40000 the table really is longer
// than the limit and the chooser's own counting has to stop.
TEST_P(ListingSizeTest, ChooserOffersEveryRowUpToTheLargestCount) {
  biosutil::DirTable table(1);
  for (int i = 1; i <= GetParam(); ++i)
    table.push_back({"F" + std::to_string(i), "", "", " 1", "_____A"});
  headless.Press(testing_support::kEnd);
  headless.Press(testing_support::kUp);
  headless.Press(testing_support::kPgUp);
  headless.Press(testing_support::kEnter);
  int16_t visible = 10;
  int16_t choice = 0;
  std::string marks = "Y";
  biosutil::DirectoryChooser(3, 5, 15, 14, 1, 1, 0, visible, table, choice, marks);
  // End goes to 32767, Up to 32766, and PgUp moves back by the 10 visible rows to 32756.
  EXPECT_EQ(choice, 32767 - 1 - 10);
  EXPECT_EQ(marks.size(), 32767u);
}

// One value sits exactly on the limit and the other well beyond it.
INSTANTIATE_TEST_SUITE_P(Rows, ListingSizeTest, testing::Values(32767, 40000),
                         [](const testing::TestParamInfo<int>& rows) {
                           return "Rows" + std::to_string(rows.param);
                         });
