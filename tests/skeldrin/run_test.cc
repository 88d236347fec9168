// Whole SKELDRIN runs on a headless machine: both bulletins, the failures and the screen.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/session.h>

#include "skeldrin/skeldrin.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace tarnvex::skeldrin {
namespace {

// The title and headings below are built from this string at start-up. Strings of one source file
// are initialised in the order they are written, so kEsc and kTitle must stay above what uses
// them.
const std::string kEsc = "\x1b";

std::string Blanks(size_t n) { return std::string(n, ' '); }

// A 100-byte player record. The fields we never read hold bytes that are no blanks, so a
// reader that strays into them shows.
std::string Record(const std::string& name, float score) {
  // The fields are 30 bytes of name, 40 of filler, 4 of score and 26 of filler, so the score lies
  // at bytes 70 to 73. A name over 30 bytes would be cut here, a shorter one is padded with
  // blanks.
  std::string record = name;
  record.resize(30, ' ');
  record += std::string(40, '\xB1');
  const auto bits = std::bit_cast<uint32_t>(score);
  // The low byte goes first: 9.0f is 0x41100000 and is stored as 00 00 10 41.
  for (int i = 0; i < 4; ++i) record += static_cast<char>(bits >> (8 * i) & 0xFF);
  record += std::string(26, '\xFF');
  return record;
}

struct Player {
  std::string name;
  float score;
};

// Records follow each other with no header or separator, so record n starts at byte 100 * (n - 1).
std::string Players(const std::vector<Player>& players) {
  std::string file;
  for (const Player& p : players) file += Record(p.name, p.score);
  return file;
}

// Ten lines, of which the ninth names the ANSI bulletin and the tenth the plain one. The order
// matters: swapped arguments would send each text to the other file.
std::string Config(const std::string& ansi, const std::string& plain) {
  return "Lantern Hollow BBS\r\nAgnes Whitcombe\r\nC:\\TARNVEX\\WORDS\r\nC:\\BBS\\NODE1\r\n10\r\n"
         "DORINFO1.DEF\r\nC:\\TARNVEX\\TVLOG.TXT\r\nWelcome\r\n" +
         ansi + "\r\n" + plain + "\r\n";
}

// 26 blanks, 27 characters and 27 blanks fill a row of 80 columns.
const std::string kTitle = Blanks(26) + "T A R N V E X   T O P   1 0" + Blanks(27);

// "Score" ends at column 54, as do the 44 dashes after their 10 blanks and the score field of each
// player line (10 + 2 + 2 + 30 + 10).
const std::string kPlainHeading = kEsc + "[2J\r\n" + kEsc + "[H\r\n" + kTitle + "\r\n\r\n\r\n" +
                                  Blanks(14) + "Player" + Blanks(29) + "Score\r\n" + Blanks(10) +
                                  std::string(44, '-') + "\r\n";

// Colour sequences take up no columns, so "Player" and "Score" stand where the plain heading has
// them. The rule is longer here, 53 dashes, and runs nine columns past the scores.
const std::string kAnsiHeading = kEsc + "[2J\r\n" + kEsc + "[H\r\n" + kEsc + "[0;33;47m" + kTitle +
                                 kEsc + "[0;37;40m\r\n\r\n\r\n" + Blanks(10) + kEsc +
                                 "[0;36m    Player" + kEsc + "[1;37m" + Blanks(29) + "Score\r\n" +
                                 Blanks(10) + kEsc + "[1;33m" + std::string(53, '-') + "\r\n";

// A line expected in the bulletins, its score already rounded. The rank is not kept: it follows
// from the place in the list.
struct Listed {
  std::string name;
  long score;
};

// The player lines, laid out by printf's field widths rather than by the program's texts.
std::string PlainLines(const std::vector<Listed>& listed) {
  std::string out;
  int rank = 0;
  for (const Listed& l : listed) {
    char line[256];
    // An empty string in a field of ten gives the left margin. The name field pads to 30 columns
    // but does not cut, so a longer name in a test would shift the score.
    std::snprintf(line, sizeof line, "%10s%2d  %-30s%10ld\r\n", "", ++rank, l.name.c_str(),
                  l.score);
    out += line;
  }
  return out;
}

std::string AnsiLines(const std::vector<Listed>& listed) {
  std::string out;
  int rank = 0;
  for (const Listed& l : listed) {
    char line[256];
    // The colour sequences stand outside the padded fields; inside one they would count towards
    // its width and the columns would no longer line up.
    std::snprintf(line, sizeof line, "%10s\x1b[1;34m%2d  \x1b[0;36m%-30s\x1b[1;37m%10ld\r\n", "",
                  ++rank, l.name.c_str(), l.score);
    out += line;
  }
  return out;
}

// Each test gets its own machine and temporary directory. Game files are written to the directory
// first, the program finds them there by their relative names, and the bulletins and screen are
// examined after the run.
class SkeldrinRunTest : public ::testing::Test, public testing_support::HeadlessPc<> {
 protected:
  // Runs the program once on the fixture's machine, returning its status and keeping its message
  // in failure_. The session ends on return, but the machine stays, so the screen can still be
  // read. A test may call this repeatedly; failure_ then tells of the last run only.
  int RunSkeldrin() {
    runtime::Session session(machine);
    const runtime::ProgramResult result = runtime::RunProgram(skeldrin::Run);
    failure_ = result.message;
    return result.status;
  }

  // A run over these game files that must end regularly.
  void RunOn(const std::string& players,
             const std::string& config = Config("TVBULL.ANS", "TVBULL.TXT")) {
    dir_.Write("tarnvex.cnf", config);
    dir_.Write("player.dat", players);
    // A fatal assertion leaves only this function, so when the run fails the calling test still
    // goes on to its own checks.
    ASSERT_EQ(RunSkeldrin(), kSuccess) << failure_;
    EXPECT_EQ(failure_, "");
  }

  // Compares whole files, so a stray line or trailing byte fails too. It fits only runs whose
  // configuration uses the two default bulletin names.
  void ExpectBulletins(const std::vector<Listed>& listed) {
    EXPECT_EQ(dir_.Read("TVBULL.TXT"), kPlainHeading + PlainLines(listed));
    EXPECT_EQ(dir_.Read("TVBULL.ANS"), kAnsiHeading + AnsiLines(listed));
  }

  std::string Row(int row) { return testing_support::RowBytes(machine.memory, row); }

  testing_support::TempDir dir_;
  std::string failure_;  // why a failed run ended, for standard error
};

// The lines are spelled out here without PlainLines and AnsiLines, so that a mistake in those
// helpers cannot hide one in the program. Bob is missing because -20 ranks below the zeros of the
// unfilled entries, which take up the rest of the first ten; Dee's 3.5 rounds to 4.
TEST_F(SkeldrinRunTest, WritesBothBulletinsByteForByte) {
  RunOn(Players({{"Amy Lindqvist", 150.0f}, {"Bob", -20.0f}, {"Dee", 3.5f}}));
  const std::string amy = "Amy Lindqvist" + Blanks(17);
  const std::string dee = "Dee" + Blanks(27);
  EXPECT_EQ(dir_.Read("TVBULL.TXT"), kPlainHeading + Blanks(10) + " 1  " + amy + Blanks(7) +
                                         "150\r\n" + Blanks(10) + " 2  " + dee + Blanks(9) +
                                         "4\r\n");
  EXPECT_EQ(dir_.Read("TVBULL.ANS"), kAnsiHeading + Blanks(10) + kEsc + "[1;34m 1  " + kEsc +
                                         "[0;36m" + amy + kEsc + "[1;37m" + Blanks(7) + "150\r\n" +
                                         Blanks(10) + kEsc + "[1;34m 2  " + kEsc + "[0;36m" + dee +
                                         kEsc + "[1;37m" + Blanks(9) + "4\r\n");
  // The full listing also shows that no working file is left behind.
  EXPECT_EQ(dir_.Listing(), "TVBULL.ANS TVBULL.TXT player.dat tarnvex.cnf");
}

// A caller's name that holds escape sequences reaches neither bulletin as such: its control
// bytes are blanks, its 30 columns kept.
TEST_F(SkeldrinRunTest, ControlBytesOfNamesAreBlanksInBothBulletins) {
  // The literal is split before "Eve" because E is a hexadecimal digit: joined, \x07E would be
  // read as one escape.
  const std::string hostile =
      "\x1b[2J\x1b]0;pwned\x07"
      "Eve\r\n\x7f";
  RunOn(Players({{hostile, 9.0f}, {"Amy", 5.0f}}));
  ExpectBulletins({{" [2J ]0;pwned Eve   ", 9}, {"Amy", 5}});
}

// Scores rise with the record number, so the best players come last and a reader that stops early
// gives a wrong list.
std::vector<Player> Numbered(int count) {
  std::vector<Player> players;
  for (int n = 1; n <= count; ++n) {
    players.push_back({(n < 10 ? "P0" : "P") + std::to_string(n), static_cast<float>(n)});
  }
  return players;
}

TEST_F(SkeldrinRunTest, ListsTheFirstTenPositionsThatHoldPlayers) {
  std::vector<Player> fifty_five = Numbered(55);
  // This is record 51, P51's place, just past the table's initial 50 positions. P51 is therefore
  // absent from the expected list, which ends with P46.
  fifty_five[50] = {"Best", 1000.0f};
  // Zed, scoring 0 at record 1, with Max at record 50: at gap 25 Max moves to 25; at gap 12
  // the chain 1, 13, 25, 37, 49 takes Max to 13 and then 1, which sends Zed to 13. No later
  // gap moves a 0 past another 0, so Zed stays at 13, out of the first ten.
  std::vector<Player> zed_and_max(50, {"", 0.0f});
  // The 48 nameless zeros fill the other places of the first ten and print nothing, which leaves
  // Max alone on the list.
  zed_and_max[0] = {"Zed", 0.0f};
  zed_and_max[49] = {"Max", 9.0f};
  const struct {
    const char* what;
    // Kept as raw bytes so that a case can end within a record: the count is the length divided by
    // 100, rounded down, and the rest is ignored.
    std::string players;
    // A left-out name still uses up its place: with DELETED third among eleven players, nine are
    // listed and J, at position 11, does not move up. Rounding has to come before ranking: Eve's
    // -0.5 is listed as 0, whereas unrounded it would fall below the unfilled zeros as MinusOne
    // does. 1234567890 becomes 1234567936 because singles of that size are 128 apart.
    std::vector<Listed> listed;
  } cases[] = {
      {"empty player file", "", {}},
      {"250 bytes hold two records",
       Players({{"Ann", 5.0f}, {"Bob", 7.0f}}) + Record("Ghost", 99.0f).substr(0, 50),
       {{"Bob", 7}, {"Ann", 5}}},
      {"199 bytes hold one record",
       Record("Ann", 5.0f) + Record("Bob", 7.0f).substr(0, 99),
       {{"Ann", 5}}},
      {"deleted player at position 3",
       Players({{"A", 100},
                {"B", 90},
                {"DELETED", 80},
                {"C", 70},
                {"D", 60},
                {"E", 50},
                {"F", 40},
                {"G", 30},
                {"H", 20},
                {"I", 10},
                {"J", 5}}),
       {{"A", 100},
        {"B", 90},
        {"C", 70},
        {"D", 60},
        {"E", 50},
        {"F", 40},
        {"G", 30},
        {"H", 20},
        {"I", 10}}},
      {"only the exact deleted and empty names are left out",
       Players({{"deleted", 9}, {"", 8}, {"DELETED" + Blanks(22) + "x", 7}, {"Deleted", 6}}),
       {{"deleted", 9}, {"DELETED" + Blanks(22) + "x", 7}, {"Deleted", 6}}},
      {"negative scores rank below the unfilled entries",
       Players({{"Five", 5}, {"MinusOne", -1}, {"MinusTwo", -2}}),
       {{"Five", 5}}},
      {"a zero left among the first ten is listed",
       Players({{"Zed", 0}, {"Amy", 5}}),
       {{"Amy", 5}, {"Zed", 0}}},
      {"a zero the exchanges move past position ten is not", Players(zed_and_max), {{"Max", 9}}},
      {"halves round to even",
       Players({{"Bob", 2.5f}, {"Cy", 3.5f}, {"Di", 1.5f}, {"Eve", -0.5f}}),
       {{"Cy", 4}, {"Bob", 2}, {"Di", 2}, {"Eve", 0}}},
      {"the largest scores keep their last ten characters",
       Players({{"Cat", 1234567890.0f}, {"Top", 2147483520.0f}}),
       {{"Top", 2147483520}, {"Cat", 1234567936}}},
      {"every record of a long file is ranked",
       Players(fifty_five),
       {{"Best", 1000},
        {"P55", 55},
        {"P54", 54},
        {"P53", 53},
        {"P52", 52},
        {"P50", 50},
        {"P49", 49},
        {"P48", 48},
        {"P47", 47},
        {"P46", 46}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one directory, so each run after the first must also replace the bulletins
    // of the one before, including longer ones.
    RunOn(c.players);
    ExpectBulletins(c.listed);
  }
}

TEST_F(SkeldrinRunTest, ReplacesExistingBulletinsInsteadOfAppending) {
  dir_.Write("TVBULL.TXT", "last week's bulletin\r\n");
  // Far longer than the new bulletin, so overwriting without dropping the old tail would show.
  dir_.Write("TVBULL.ANS", std::string(5000, 'x'));
  chmod(dir_.File("TVBULL.TXT").c_str(), 0640);
  RunOn(Players({{"Amy", 12}}));
  ExpectBulletins({{"Amy", 12}});
  struct stat st {};
  ASSERT_EQ(stat(dir_.File("TVBULL.TXT").c_str(), &st), 0);
  // The replaced file keeps the permissions it had, even though its contents are new.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir_.Listing(), "TVBULL.ANS TVBULL.TXT player.dat tarnvex.cnf");
}

// RunOn cannot serve here, since it would write player.dat. A missing player file counts as an
// empty one, unlike a directory of that name, which is an error.
TEST_F(SkeldrinRunTest, MissingPlayerFileGivesHeadingsOnlyAndIsNotCreated) {
  dir_.Write("tarnvex.cnf", Config("TVBULL.ANS", "TVBULL.TXT"));
  ASSERT_EQ(RunSkeldrin(), kSuccess) << failure_;
  ExpectBulletins({});
  EXPECT_FALSE(dir_.Exists("player.dat"));
}

TEST_F(SkeldrinRunTest, BulletinNamesAreDosNames) {
  machine.drives.Map('D', dir_.path());
  mkdir(dir_.File("Bulletins").c_str(), 0755);
  dir_.Write("Bulletins/tvbull.txt", "old");
  // Directory and file names match whatever their case: the plain bulletin replaces the existing
  // tvbull.txt, while the ANSI one, not there yet, is created with the configuration's spelling.
  RunOn(Players({{"Amy", 12}}), Config("d:\\BULLETINS\\TvBull.Ans", "D:\\bulletins\\TVBULL.TXT"));
  EXPECT_EQ(dir_.Read("Bulletins/tvbull.txt"), kPlainHeading + PlainLines({{"Amy", 12}}));
  EXPECT_EQ(dir_.Read("Bulletins/TvBull.Ans"), kAnsiHeading + AnsiLines({{"Amy", 12}}));
  // The screen shows the name as configured, not as found on disk. The text is 35 characters; the
  // 36th must be blank.
  EXPECT_EQ(Row(13).substr(0, 36), "Now Writing D:\\bulletins\\TVBULL.TXT ");
}

// A failed run ends at once with the status of the file at fault. It shows no message on the
// screen, leaves one naming the file for standard error, and creates or changes no bulletin,
// even when one was already opened.
TEST_F(SkeldrinRunTest, FailuresEndWithTheirStatusAndLeaveTheBulletinsAlone) {
  const std::string good_config = Config("TVBULL.ANS", "TVBULL.TXT");
  const std::string good_players = Players({{"Amy", 12}});
  const float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::optional<std::string> config;   // nullopt: no tarnvex.cnf
    std::optional<std::string> players;  // nullopt: player.dat is a directory
    int status;
    const char* failure;  // what standard error is told
  };
  // The range cases sit at the edges a single can express: 2147483648 is one above the limit, and
  // -2147483904 is the next single below -2^31. In the case where the order broke, Bo's 5 after
  // Amy's 1 ends the descending order before the bad record arrives.
  const Case table[] = {
      {"no configuration file", std::nullopt, good_players, kConfigurationError,
       "'tarnvex.cnf': file not found"},
      {"empty configuration file", "", good_players, kConfigurationError,
       "'tarnvex.cnf': input past end of file"},
      {"nine items", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nTVBULL.ANS\r\n", good_players,
       kConfigurationError, "'tarnvex.cnf': input past end of file"},
      {"a score that is not a number", good_config,
       Players({{"Amy", 12}, {"NaN", std::numeric_limits<float>::quiet_NaN()}}), kPlayerFileError,
       "'player.dat': record 2: overflow:  NaN is outside -2147483648 to 2147483647"},
      {"an infinite score", good_config, Players({{"Inf", kInf}}), kPlayerFileError,
       "'player.dat': record 1: overflow:  Inf is outside -2147483648 to 2147483647"},
      {"a minus infinite score", good_config, Players({{"Amy", 1}, {"Inf", -kInf}}),
       kPlayerFileError,
       "'player.dat': record 2: overflow: -Inf is outside -2147483648 to 2147483647"},
      {"a minus infinite score after the order broke", good_config,
       Players({{"Amy", 1}, {"Bo", 5}, {"Inf", -kInf}}), kPlayerFileError,
       "'player.dat': record 3: overflow: -Inf is outside -2147483648 to 2147483647"},
      {"a score of 2^31", good_config, Players({{"Big", 2147483648.0f}}), kPlayerFileError,
       "'player.dat': record 1: overflow:  2147483648 is outside -2147483648 to 2147483647"},
      {"a score below -2^31", good_config, Players({{"Low", -2147483904.0f}}), kPlayerFileError,
       "'player.dat': record 1: overflow: -2147483904 is outside -2147483648 to 2147483647"},
      {"a player file that is a directory", good_config, std::nullopt, kPlayerFileError,
       "'player.dat': cannot open: Is a directory"},
      {"a plain bulletin in a missing directory", Config("TVBULL.ANS", "NOWHERE\\TVBULL.TXT"),
       good_players, kBulletinError, "'NOWHERE\\TVBULL.TXT': path not found"},
      {"an ANSI bulletin in a missing directory", Config("NOWHERE\\TVBULL.ANS", "TVBULL.TXT"),
       good_players, kBulletinError, "'NOWHERE\\TVBULL.ANS': path not found"},
      {"a bulletin on a drive that does not exist", Config("Q:\\TVBULL.ANS", "TVBULL.TXT"),
       good_players, kBulletinError, "'Q:\\TVBULL.ANS': no such drive"},
      {"a bulletin name that is a directory", Config("TVBULL.ANS", "ADIR"), good_players,
       kBulletinError, "'ADIR': cannot create: Is a directory"},
  };
  for (const Case& c : table) {
    // Without bulletins the listing shows that none is created; with them, their contents show
    // that none is changed.
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (existing ? ", bulletins exist" : ", no bulletins"));
      testing_support::TempDir dir;  // entered: a fresh current directory
      // Needed by the last case only, but made for each, before the listing is taken.
      mkdir(dir.File("ADIR").c_str(), 0755);
      if (c.config) dir.Write("tarnvex.cnf", *c.config);
      if (c.players) {
        dir.Write("player.dat", *c.players);
      } else {
        mkdir(dir.File("player.dat").c_str(), 0755);
      }
      if (existing) {
        dir.Write("TVBULL.TXT", "old plain\r\n");
        dir.Write("TVBULL.ANS", "old ansi\r\n");
      }
      const std::string before = dir.Listing();
      EXPECT_EQ(RunSkeldrin(), c.status);
      EXPECT_EQ(failure_, c.failure);
      EXPECT_EQ(dir.Listing(), before);
      if (existing) {
        EXPECT_EQ(dir.Read("TVBULL.TXT"), "old plain\r\n");
        EXPECT_EQ(dir.Read("TVBULL.ANS"), "old ansi\r\n");
      }
      // The progress lines come before the bulletins are opened; no message follows.
      const int last_row = c.status == kBulletinError ? 14 : 9;
      // Row 9 holds the sorting line and rows 13 and 14 the two "Now Writing" lines, so after a
      // bulletin error the blank rows start at 15, after other failures at 10.
      for (int row = last_row + 1; row <= 25; ++row) {
        EXPECT_EQ(Row(row), Blanks(80)) << "row " << row;
      }
    }
  }
}

using testing_support::FileSizeLimit;

// Room for the plain bulletin but not for the longer ANSI one, which is written second: the
// plain one must not replace its file either.
TEST_F(SkeldrinRunTest, ADiskTooFullForTheAnsiBulletinLeavesBothAsTheyWere) {
  const std::vector<Listed> amy = {{"Amy", 12}};
  const size_t plain_size = (kPlainHeading + PlainLines(amy)).size();
  // The test rests on this: the limit equals the plain bulletin's size, so that one just fits and
  // only the ANSI one can fail.
  ASSERT_LT(plain_size, (kAnsiHeading + AnsiLines(amy)).size());
  dir_.Write("tarnvex.cnf", Config("TVBULL.ANS", "TVBULL.TXT"));
  dir_.Write("player.dat", Players({{"Amy", 12}}));
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "bulletins exist" : "no bulletins");
    if (existing) {
      dir_.Write("TVBULL.TXT", "old plain\r\n");
      dir_.Write("TVBULL.ANS", "old ansi\r\n");
    }
    const std::string before = dir_.Listing();
    int status = 0;
    {
      // The limit holds for this block alone, so the test's own writes in the next pass are not
      // subject to it.
      const FileSizeLimit full_disk(static_cast<rlim_t>(plain_size));
      status = RunSkeldrin();
    }
    EXPECT_EQ(status, kBulletinError);
    // The plain bulletin was complete by then, yet the checks below want it unpublished: neither
    // file may be replaced until both are written.
    EXPECT_EQ(failure_, "'TVBULL.ANS': cannot write: File too large");
    EXPECT_EQ(dir_.Listing(), before);
    if (existing) {
      EXPECT_EQ(dir_.Read("TVBULL.TXT"), "old plain\r\n");
      EXPECT_EQ(dir_.Read("TVBULL.ANS"), "old ansi\r\n");
    }
  }
  RunOn(Players({{"Amy", 12}}));  // with room, the same run writes both
  ExpectBulletins(amy);
}

TEST_F(SkeldrinRunTest, ScreenShowsTheBannerAndBothProgressLines) {
  RunOn(Players({{"Amy", 12}}));
  const pc::Memory& m = machine.memory;
  // Attributes hold the background in the high four bits and the foreground in the low four: 0x1F
  // is bright white on blue, 0x07 the normal grey on black.
  const struct {
    int row;
    std::string text;
    int attribute;  // of every cell of the row's text, or of the whole row when it is blank
  } rows[] = {
      {4, "", 0x07},
      {5, Blanks(17) + "T A R N - V E X   B u l l e t i n   M a k e r" + Blanks(18), 0x43},
      {6, "", 0x07},
      {7, "TARN-VEX Utilities Team" + Blanks(53) + "2026", 0x06},
      {8, "", 0x07},
      {9, Blanks(25) + "S O R T I N G   P L A Y E R S" + Blanks(26), 0x1F},
      {10, "", 0x07},
      {12, "", 0x07},
      {13, "Now Writing TVBULL.TXT", 0x0F},
      {14, "Now Writing TVBULL.ANS", 0x0F},
      {15, "", 0x07},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.row));
    EXPECT_EQ(Row(r.row), r.text + Blanks(80 - r.text.size()));
    // Text shorter than the row is checked only over its own length, since the cells after it keep
    // another attribute.
    const int width = r.text.empty() ? 80 : static_cast<int>(r.text.size());
    for (int column = 1; column <= width; ++column) {
      ASSERT_EQ(testing_support::CellAttr(m, r.row, column), r.attribute) << "column " << column;
    }
  }
  // "Now Writing TVBULL.TXT" takes 22 columns, so column 23 is the first cell after it and must be
  // back to normal.
  EXPECT_EQ(testing_support::CellAttr(m, 13, 23), 0x07);
  EXPECT_EQ(m.CursorRow(), 15);
  EXPECT_EQ(m.CursorColumn(), 1);
}

}  // namespace
}  // namespace tarnvex::skeldrin
