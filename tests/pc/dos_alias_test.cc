// Short names and aliases of host entries, given once and kept, and the templates that
// searches match.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <tarnvex/pc/dos_alias.h>

#include "host/faulty_disk.h"
#include "host/posix_disk.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

// Tries a real attribute, because support depends on the file system that holds the directory.
// Flags of 0 create or replace it, so a repeated probe succeeds as well. The probe attribute stays
// on the path.
bool HasRecords(const std::string& path) {
  return setxattr(path.c_str(), "user.tvprobe", "1", 1, 0) == 0;
}

// Short names that a keeper gives the entries of a real directory, by host name, as a
// process that lists it sees them.
using Named = std::vector<std::pair<std::string, std::string>>;

// The fixture's keeper lives through one test and so plays a single process over several listings;
// a second AliasKeeper plays another process, which has only the directory to go by.
class AliasKeeperTest : public testing::Test {
 protected:
  Named ShortNames(pc::AliasKeeper& by) {
    std::vector<pc::DiskEntry> entries;
    EXPECT_TRUE(disk.List(dir.path(), entries).ok());
    // A directory is listed in no set order. Sorting by byte value fixes the order in which
    // aliases are given and lets tests address results by index; capitals come before small
    // letters, and UTF-8 letters after all ASCII.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    struct stat st {};
    EXPECT_TRUE(disk.Stat(dir.path(), st).ok());
    const auto short_names = by.ShortNames(disk, dir.path(), st, entries);
    Named out;
    // The keeper answers in the order of the entries it was given, so the two vectors are paired
    // by index.
    for (size_t i = 0; i < entries.size(); ++i) out.emplace_back(entries[i].name, short_names[i]);
    return out;
  }
  Named ShortNames() { return ShortNames(keeper); }
  void Touch(std::initializer_list<const char*> names) {
    for (const char* name : names) dir.Write(name, "");
  }

  testing_support::TempDir dir{false};
  // Has to stay above disk: members are initialised in the order they are declared, and disk is
  // built on posix.
  host::PosixDisk posix;
  host::FaultyDisk disk{posix};
  pc::AliasKeeper keeper;
};

TEST_F(AliasKeeperTest, ValidNamesAreUpperCasedOthersAliased) {
  // The numbered aliases expected below need records on the files. Where none can be set, aliases
  // are hashed from the name instead, as WithoutRecordsAliasesComeFromTheNameAndStay shows.
  if (!HasRecords(dir.path())) GTEST_SKIP() << "no extended attributes here";
  Touch({"player.dat", "verylongname1.txt", "verylongname2.txt", "test [x]", "a b.c.d", ".bashrc",
         "\xE6\x97\xA5\xE6\x9C\xAC.txt", "caf\xC3\xA9.txt", "archive.tar.gz", "...", "Makefile"});
  // Aliases are numbered in the order they are given, here byte order at the first listing.
  const Named expected = {
      {"...", "_~1"},
      {".bashrc", "BASHRC~2"},
      {"Makefile", "MAKEFILE"},
      {"a b.c.d", "ABC~3.D"},
      {"archive.tar.gz", "ARCHIV~4.GZ"},
      {"caf\xC3\xA9.txt", "CAF\x90.TXT"},  // in code page 437, capital E with acute
      {"player.dat", "PLAYER.DAT"},
      {"test [x]", "TEST_X~5"},
      {"verylongname1.txt", "VERYLO~6.TXT"},
      {"verylongname2.txt", "VERYLO~7.TXT"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~8.TXT"},  // characters the code page lacks
  };
  EXPECT_EQ(ShortNames(), expected);
  // Another process reads the same names from the records.
  pc::AliasKeeper other;
  // This keeper has seen nothing before, so equal names can only come from what the first listing
  // stored.
  EXPECT_EQ(ShortNames(other), expected);
  std::string value(256, '\0');
  const ssize_t size =
      getxattr(dir.File("a b.c.d").c_str(), pc::kDosNameAttribute, value.data(), value.size());
  // getxattr gives -1 for a missing attribute and also for a value larger than the buffer; both
  // end the test before the resize.
  ASSERT_GT(size, 0);
  // Cuts the NUL filling off, so that the parser gets exactly the stored bytes.
  value.resize(static_cast<size_t>(size));
  const auto record = pc::ParseAliasRecord(value);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->alias, "ABC~3.D");
  EXPECT_EQ(record->host_name, "a b.c.d");
}

TEST_F(AliasKeeperTest, CaseDuplicatesKeepTheFirstInByteOrder) {
  Touch({"readme.txt", "README.TXT", "ReadMe.txt"});
  const auto named = ShortNames();
  ASSERT_EQ(named.size(), 3u);
  // 'E' sorts before 'e' and 'R' before 'r', so the order is README.TXT, ReadMe.txt, readme.txt,
  // and the first keeps the name they would all share.
  EXPECT_EQ(named[0], (std::pair<std::string, std::string>{"README.TXT", "README.TXT"}));
  // Only the difference is checked, not the aliases themselves, since these depend on whether the
  // file system takes records. That is why this test needs no skip.
  EXPECT_NE(named[1].second, named[2].second);
  for (const auto& [host, alias] : named) EXPECT_TRUE(pc::IsShortName(alias)) << alias;
}

TEST_F(AliasKeeperTest, AliasesSkipNamesThatExistAsTheyAre) {
  if (!HasRecords(dir.path())) GTEST_SKIP() << "no extended attributes here";
  Touch({"longname.txt.bak", "longna~1.bak", "LONGNAME~ONE.BAK"});
  // LONGNAME~ONE.BAK comes first and would be LONGNA~1.BAK, but the last file of the listing has
  // that name already, so it moves on to 2 and the next takes 3. Names valid as they stand must
  // therefore be claimed before the first alias is given.
  const Named expected = {{"LONGNAME~ONE.BAK", "LONGNA~2.BAK"},
                          {"longname.txt.bak", "LONGNA~3.BAK"},
                          {"longna~1.bak", "LONGNA~1.BAK"}};
  EXPECT_EQ(ShortNames(), expected);
}

TEST_F(AliasKeeperTest, KeptAcrossCreatesDeletesAndRenamesBeside) {
  Touch({"beta long name.txt", "delta long name.txt"});
  const Named first = ShortNames();
  // A name earlier in byte order, a deletion and a rename of the others change nothing.
  Touch({"alpha long name.txt", "another long name.txt"});
  ASSERT_EQ(unlink(dir.File("another long name.txt").c_str()), 0);
  ASSERT_EQ(rename(dir.File("alpha long name.txt").c_str(), dir.File("gamma long.txt").c_str()), 0);
  // The first pass asks the keeper that gave the names, the second a new one that must arrive at
  // the same names by itself. The checks in the loop are EXPECTs, since an ASSERT would return
  // before the delete.
  for (pc::AliasKeeper* k : {&keeper, new pc::AliasKeeper}) {
    const auto named = ShortNames(*k);
    for (const auto& kept : first) {
      // Whole pairs are searched for, because the added file shifts the indexes; host name and
      // alias must both be unchanged.
      EXPECT_NE(std::find(named.begin(), named.end(), kept), named.end()) << kept.first;
    }
    std::set<std::string> unique;
    for (const auto& [host, alias] : named) EXPECT_TRUE(unique.insert(alias).second) << alias;
    if (k != &keeper) delete k;
  }
}

TEST_F(AliasKeeperTest, WithoutRecordsAliasesComeFromTheNameAndStay) {
  // Setting an attribute now fails with ENOTSUP, as on a file system without them, so this path is
  // tested wherever the test runs.
  disk.Inject({host::DiskOp::kSetAttribute, ENOTSUP, 1, "", true});
  Touch({"first long name.txt", "second long name.txt"});
  const Named named = ShortNames();
  // With no record to keep a number, the alias is worked out from the host name alone, which makes
  // it repeatable without stored state.
  EXPECT_EQ(named[0].second, pc::HashedAlias("first long name.txt", 0));
  EXPECT_EQ(named[1].second, pc::HashedAlias("second long name.txt", 0));
  Touch({"a new long name.txt"});
  const Named again = ShortNames();
  // "a new long name.txt" sorts first and pushes the older two up by one place: what was at 0 is
  // now at 1.
  EXPECT_EQ(again[1], named[0]);
  EXPECT_EQ(again[2], named[1]);
  // Another process without records works out the same names.
  pc::AliasKeeper other;
  EXPECT_EQ(ShortNames(other), again);
}

TEST_F(AliasKeeperTest, NothingIsWrittenOnTheEntriesOfOthers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to give a file to another owner";
  Touch({"their long name.txt", "my long name.txt"});
  // The superuser could still write an attribute on this file, so a missing record shows that the
  // keeper itself held back, not that the system stopped it.
  ASSERT_EQ(chown(dir.File("their long name.txt").c_str(), 65534, 65534), 0);
  const Named named = ShortNames();
  EXPECT_EQ(named[1].second, pc::HashedAlias("their long name.txt", 0));
  // With a size of 0 getxattr only reports the length of the value; -1 means it could not find
  // one.
  EXPECT_EQ(getxattr(dir.File("their long name.txt").c_str(), pc::kDosNameAttribute, nullptr, 0),
            -1);
}

TEST_F(AliasKeeperTest, CopiedRecordsAreNotTrusted) {
  if (!HasRecords(dir.path())) GTEST_SKIP() << "no extended attributes here";
  Touch({"long file name.txt", "other long name.txt"});
  // Run for its effect: it gives both files their records, one of which is then overwritten.
  ShortNames();
  // A record copied with its file onto another name, as `cp -a` does, names that other file.
  const std::string copied = pc::AliasRecord("LONGFI~1.TXT", 1, "long file name.txt");
  ASSERT_EQ(setxattr(dir.File("other long name.txt").c_str(), pc::kDosNameAttribute, copied.data(),
                     copied.size(), 0),
            0);
  // Both files now carry a record for LONGFI~1.TXT. A new keeper has just those records to go by,
  // and has to notice that one names a host file other than the one it sits on.
  pc::AliasKeeper other;
  const Named named = ShortNames(other);
  EXPECT_NE(named[0].second, named[1].second);
}

struct NumberedCase {
  const char* label;
  const char* name;
  // 64 bits wide, since the Huge case is above 56 thousand million.
  uint64_t number;
  const char* alias;
};

class NumberedAliasTest : public testing::TestWithParam<NumberedCase> {};

TEST_P(NumberedAliasTest, StaysEightThree) {
  const std::string alias = pc::NumberedAlias(GetParam().name, GetParam().number);
  EXPECT_EQ(alias, GetParam().alias);
  EXPECT_TRUE(pc::IsShortName(alias)) << alias;
}

// Stem, tilde and number share eight places, so the stem shrinks as the number grows: ALONGN~1,
// ALONG~10, A~999999, and none at seven digits. From 10000000 on, a letter and six base-36 digits
// follow the tilde: 10000000 itself is A000000, and with 26 letters times 36^6 (2176782336) values
// the last is ZZZZZZZ. Extensions are cut to three characters, text to TEX.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberedAliasTest,
    testing::Values(NumberedCase{"One", "a long name.text", 1, "ALONGN~1.TEX"},
                    NumberedCase{"Two", "a long name.text", 10, "ALONG~10.TEX"},
                    NumberedCase{"Six", "a long name.text", 999999, "A~999999.TEX"},
                    NumberedCase{"Seven", "a long name.text", 1000000, "~1000000.TEX"},
                    NumberedCase{"LastDecimal", "x.y.z", 9999999, "~9999999.Z"},
                    NumberedCase{"FirstLettered", "x.y.z", 10000000, "~A000000.Z"},
                    NumberedCase{"Huge", "x", 10000000 + 26ull * 2176782336ull - 1, "~ZZZZZZZ"},
                    NumberedCase{"NoStem", "...", 3, "_~3"}),
    testing_support::CaseName());

TEST(HashedAliasTest, NeverLooksNumbered) {
  for (unsigned probe = 0; probe < 200; ++probe) {
    const std::string alias = pc::HashedAlias("a very long name.document", probe);
    EXPECT_TRUE(pc::IsShortName(alias)) << alias;
    const size_t tilde = alias.find('~');
    // Without a tilde, npos + 1 would wrap to 0 and the next check would look at the first letter
    // of the stem.
    ASSERT_NE(tilde, std::string::npos);
    // A letter here rules out the decimal numbers. Lettered numbers have seven characters after
    // the tilde, while the distance of 5 to the dot leaves a hashed alias exactly four, so the two
    // kinds cannot meet.
    EXPECT_TRUE(alias[tilde + 1] >= 'A' && alias[tilde + 1] <= 'Z') << alias;
    EXPECT_EQ(alias.find('.') - tilde, 5u) << alias;
  }
}

struct ShortNameCase {
  const char* label;
  const char* name;
  bool valid;
};

class IsShortNameTest : public testing::TestWithParam<ShortNameCase> {};

TEST_P(IsShortNameTest, Decides) {
  EXPECT_EQ(pc::IsShortName(GetParam().name), GetParam().valid) << GetParam().name;
}

// Case does not matter for validity: player.dat passes and is upper-cased elsewhere. The
// Punctuation case fills both fields, eight characters and three. Bytes above ASCII count as code
// page letters, so 0x90 passes, but 0xFF is a blank there and is refused like a space.
INSTANTIATE_TEST_SUITE_P(
    Names, IsShortNameTest,
    testing::Values(
        ShortNameCase{"Plain", "CAT05.DAT", true}, ShortNameCase{"LowerCase", "player.dat", true},
        ShortNameCase{"EightThree", "ABCDEFGH.IJK", true},
        ShortNameCase{"NoExtension", "README", true},
        ShortNameCase{"Punctuation", "A!#$%&'(.)-@", true},
        ShortNameCase{"Tilde", "LONGNA~1.TXT", true},
        ShortNameCase{"NineCharacters", "ABCDEFGHI.TXT", false},
        ShortNameCase{"LongExtension", "A.TEXT", false}, ShortNameCase{"TwoDots", "A.B.C", false},
        ShortNameCase{"LeadingDot", ".bashrc", false}, ShortNameCase{"TrailingDot", "FOO.", false},
        ShortNameCase{"Space", "A B", false}, ShortNameCase{"Bracket", "TEST[X]", false},
        ShortNameCase{"Plus", "C++", false}, ShortNameCase{"CodePageLetters", "CAF\x90.TXT", true},
        ShortNameCase{"NoBreakSpace", "A\xFF.TXT", false}, ShortNameCase{"Empty", "", false}),
    testing_support::CaseName());

// Built from the range because the name is a fixed field padded with blanks, with no NUL to end
// it.
std::string Fcb(const pc::FcbName& fcb) { return std::string(fcb.begin(), fcb.end()); }

struct TemplateCase {
  const char* label;
  const char* pattern;
  // Eleven characters, eight for the stem and three for the extension, padded with blanks and
  // without the dot.
  const char* fcb;  // nullptr: no template
};

class SearchTemplateTest : public testing::TestWithParam<TemplateCase> {};

TEST_P(SearchTemplateTest, Builds) {
  const auto fcb = pc::SearchTemplate(GetParam().pattern);
  if (GetParam().fcb == nullptr) {
    EXPECT_FALSE(fcb.has_value());
  } else {
    // ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(fcb.has_value());
    EXPECT_EQ(Fcb(*fcb), GetParam().fcb);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SearchTemplateTest,
    testing::Values(TemplateCase{"StarDotStar", "*.*", "???????????"},
                    TemplateCase{"StarAlone", "*", "????????   "},
                    TemplateCase{"PrefixStar", "cat*.dat", "CAT?????DAT"},
                    TemplateCase{"CharactersAfterStarIgnored", "A*B.T*X", "A???????T??"},
                    TemplateCase{"Question", "CAT0?.DAT", "CAT0?   DAT"},
                    TemplateCase{"LongNameCut", "verylongname.text", "VERYLONGTEX"},
                    TemplateCase{"Dot", ".", ".          "},
                    TemplateCase{"DotDot", "..", "..         "},
                    TemplateCase{"ExtensionOnly", "*.", "????????   "},
                    TemplateCase{"SecondDot", "a.b.c", nullptr},
                    TemplateCase{"Refused", "a+b", nullptr}, TemplateCase{"Space", "a b", nullptr}),
    testing_support::CaseName());

struct MatchCase {
  const char* label;
  const char* pattern;
  const char* name;
  bool matches;
};

class TemplateMatchesTest : public testing::TestWithParam<MatchCase> {};

TEST_P(TemplateMatchesTest, Matches) {
  const auto fcb = pc::SearchTemplate(GetParam().pattern);
  ASSERT_TRUE(fcb.has_value());
  // The name is put into the same eleven-place form as the pattern, so matching goes place by
  // place and the dot plays no part.
  EXPECT_EQ(pc::TemplateMatches(*fcb, pc::ToFcbName(GetParam().name)), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Wildcards, TemplateMatchesTest,
    testing::Values(MatchCase{"StarMatchesNoExtension", "*", "README", true},
                    MatchCase{"StarRefusesExtension", "*", "README.TXT", false},
                    MatchCase{"StarDotStarAll", "*.*", "README.TXT", true},
                    MatchCase{"StarDotStarNoExtension", "*.*", "README", true},
                    MatchCase{"StarDotStarDot", "*.*", ".", true},
                    MatchCase{"StarDotDot", "*", "..", true},
                    MatchCase{"QuestionMatchesPadding", "CAT??.DAT", "CAT5.DAT", true},
                    MatchCase{"QuestionNeedsNoCharacter", "A?", "A", true},
                    MatchCase{"Exact", "player.dat", "PLAYER.DAT", true},
                    MatchCase{"ExactOther", "player.dat", "PLAYERS.DAT", false},
                    MatchCase{"ExtensionStar", "CAT05.*", "CAT05", true},
                    MatchCase{"DotOnlyDot", ".", "..", false}),
    testing_support::CaseName());

}  // namespace
