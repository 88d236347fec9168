// Short names and aliases of host entries, and the templates that searches match.
#include "pc/dos_alias.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

template <typename Case>
std::string Label(const testing::TestParamInfo<Case>& case_info) {
  return case_info.param.label;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Short name of each host name, by host name.
std::vector<std::pair<std::string, std::string>> Named(std::vector<std::string> names) {
  names = Sorted(std::move(names));
  const auto short_names = pc::ShortNames(names);
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i < names.size(); ++i) out.emplace_back(names[i], short_names[i]);
  return out;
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

INSTANTIATE_TEST_SUITE_P(Names, IsShortNameTest,
                         testing::Values(ShortNameCase{"Plain", "CAT05.DAT", true},
                                         ShortNameCase{"LowerCase", "player.dat", true},
                                         ShortNameCase{"EightThree", "ABCDEFGH.IJK", true},
                                         ShortNameCase{"NoExtension", "README", true},
                                         ShortNameCase{"Punctuation", "A!#$%&'(.)-@", true},
                                         ShortNameCase{"Tilde", "LONGNA~1.TXT", true},
                                         ShortNameCase{"NineCharacters", "ABCDEFGHI.TXT", false},
                                         ShortNameCase{"LongExtension", "A.TEXT", false},
                                         ShortNameCase{"TwoDots", "A.B.C", false},
                                         ShortNameCase{"LeadingDot", ".bashrc", false},
                                         ShortNameCase{"TrailingDot", "FOO.", false},
                                         ShortNameCase{"Space", "A B", false},
                                         ShortNameCase{"Bracket", "TEST[X]", false},
                                         ShortNameCase{"Plus", "C++", false},
                                         ShortNameCase{"Utf8", "\xC3\xA9.TXT", false},
                                         ShortNameCase{"Empty", "", false}),
                         Label<ShortNameCase>);

TEST(ShortNamesTest, ValidNamesAreUpperCasedOthersAliased) {
  const auto named =
      Named({"player.dat", "verylongname1.txt", "verylongname2.txt", "test [x]", "a b.c.d",
             ".bashrc", "\xC3\xA9.txt", "archive.tar.gz", "...", "Makefile"});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"...", "_~1"},
      {".bashrc", "BASHRC~1"},
      {"Makefile", "MAKEFILE"},
      {"a b.c.d", "ABC~1.D"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"player.dat", "PLAYER.DAT"},
      {"test [x]", "TEST_X~1"},
      {"verylongname1.txt", "VERYLO~1.TXT"},
      {"verylongname2.txt", "VERYLO~2.TXT"},
      {"\xC3\xA9.txt", "__~1.TXT"},
  };
  EXPECT_EQ(named, expected);
}

TEST(ShortNamesTest, CaseDuplicatesKeepTheFirstInByteOrder) {
  const auto named = Named({"readme.txt", "README.TXT", "ReadMe.txt"});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"README.TXT", "README.TXT"}, {"ReadMe.txt", "README~1.TXT"}, {"readme.txt", "README~2.TXT"}};
  EXPECT_EQ(named, expected);
}

TEST(ShortNamesTest, AliasesSkipNamesThatExistAsTheyAre) {
  // The real LONGNA~1.TXT keeps its name, whichever comes first in byte order.
  const auto named = Named({"longname.txt.bak", "longna~1.bak", "LONGNAME~ONE.BAK"});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"LONGNAME~ONE.BAK", "LONGNA~2.BAK"},
      {"longname.txt.bak", "LONGNA~3.BAK"},
      {"longna~1.bak", "LONGNA~1.BAK"}};
  EXPECT_EQ(named, expected);
}

TEST(ShortNamesTest, NumbersWidenAndStayUnique) {
  std::vector<std::string> names;
  for (int i = 0; i < 1200; ++i) names.push_back("a long name " + std::to_string(i) + ".text");
  names = Sorted(names);
  const auto short_names = pc::ShortNames(names);
  const std::set<std::string> unique(short_names.begin(), short_names.end());
  EXPECT_EQ(unique.size(), names.size());
  for (const auto& name : short_names) EXPECT_TRUE(pc::IsShortName(name)) << name;
  EXPECT_EQ(short_names[0], "ALONGN~1.TEX");
  EXPECT_TRUE(unique.count("ALONG~10.TEX"));
  EXPECT_TRUE(unique.count("ALON~100.TEX"));
  EXPECT_TRUE(unique.count("ALO~1000.TEX"));
}

TEST(ShortNamesTest, SameForAnyCreationOrder) {
  std::vector<std::string> names = {"Zeta file.txt",    "alpha.TXT",        "ALPHA.txt", "b", "B",
                                    "long long long.c", "long long lung.c", "x.y.z"};
  const auto expected = pc::ShortNames(Sorted(names));
  std::mt19937 shuffle(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(names.begin(), names.end(), shuffle);
    EXPECT_EQ(pc::ShortNames(Sorted(names)), expected);
  }
}

std::string Fcb(const pc::FcbName& fcb) { return std::string(fcb.begin(), fcb.end()); }

struct TemplateCase {
  const char* label;
  const char* pattern;
  const char* fcb;  // nullptr: no template
};

class SearchTemplateTest : public testing::TestWithParam<TemplateCase> {};

TEST_P(SearchTemplateTest, Builds) {
  const auto fcb = pc::SearchTemplate(GetParam().pattern);
  if (GetParam().fcb == nullptr) {
    EXPECT_FALSE(fcb.has_value());
  } else {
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
    Label<TemplateCase>);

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
    Label<MatchCase>);

}  // namespace
