// The word lists that --make takes, and the category files that --check and --list read.
#include "lexforge/word_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/posix_disk.h"
#include "lexforge/category_check.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

using lexforge::CategoryScan;
using lexforge::WordList;

// Reads `bytes` as a word list from a file in a fresh directory.
WordList ListOf(const std::string& bytes) {
  const testing_support::TempDir dir(false);
  dir.Write("words.txt", bytes);
  const int fd = open(dir.File("words.txt").c_str(), O_RDONLY);
  // EXPECT rather than ASSERT, since an ASSERT macro returns without a value and so compiles only
  // in functions returning void. A failed open is recorded and the helper carries on with fd at
  // -1.
  EXPECT_GE(fd, 0);
  WordList list = lexforge::ReadWordList(host::SystemDisk(), fd);
  close(fd);
  return list;
}

// Refusals as "LINE: reason" lines.
std::vector<std::string> Refusals(const WordList& list) {
  // Flattened to strings, a whole list compares in one EXPECT_EQ and a mismatch prints readably.
  // Lines count from 1; a 0 stands for the list as a whole, as in "0: no words: a category needs
  // at least one".
  std::vector<std::string> out;
  for (const lexforge::Refusal& r : list.refusals) {
    out.push_back(std::to_string(r.line) + ": " + r.reason);
  }
  return out;
}

struct WordListCase {
  const char* name;
  // A plain literal turned into std::string ends at its first NUL, so a case with a NUL byte
  // inside has to give its length explicitly.
  std::string bytes;
  std::vector<std::string> words;
  std::vector<std::string> refusals;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WordListCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const WordListCase& c, std::ostream* os) { *os << c.name; }

class WordListTest : public ::testing::TestWithParam<WordListCase> {};

// Refused lines leave list.error empty and do not discard the good ones: TabRefused still yields
// "OK". Both vectors are compared whole, so a surplus word or refusal fails the case too.
TEST_P(WordListTest, TakesWhatTheEditorTakesAndRefusesTheRestByLine) {
  const WordList list = ListOf(GetParam().bytes);
  EXPECT_EQ(list.error, "");
  EXPECT_EQ(list.words, GetParam().words);
  EXPECT_EQ(Refusals(list), GetParam().refusals);
}

// The two sides of the word limit. The third line of WordOf25TakenOf26Refused is k25 and three
// blanks, 28 bytes, and is still taken: the length counts once trailing blanks are gone.
const std::string k25(25, 'w');
const std::string k26(26, 'w');

// In the first case the line of blanks and a tab passes as a blank line, while the tab between x
// and y in TabRefused is refused. "  emu  " becomes "  EMU": leading blanks belong to the word,
// trailing ones do not. "last" counts although no LF ends it. Columns are counted from 1, so the
// two-byte letter after "caf" is at column 4. Length alone does not refuse a line: 100000 bytes
// are passed over when they follow a '#'.
INSTANTIATE_TEST_SUITE_P(
    LexforgeMakeTest, WordListTest,
    ::testing::Values(
        WordListCase{"LfAndCrLfEndsCommentsAndBlankLines",
                     "cat\n# a comment\r\n\n  \t \r\nDog\r\n  emu  \nlast",
                     {"CAT", "DOG", "  EMU", "LAST"},
                     {}},
        WordListCase{"PunctuationAndInnerBlanksKept",
                     "a,b \"c\"\nsnow  leopard\n~!@#$%^&*()\n",
                     {"A,B \"C\"", "SNOW  LEOPARD", "~!@#$%^&*()"},
                     {}},
        WordListCase{"WordOf25TakenOf26Refused",
                     k25 + "\n" + k26 + "\n" + k25 + "   \n",
                     {std::string(25, 'W'), std::string(25, 'W')},
                     {"2: word of 26 characters, over 25"}},
        WordListCase{"TabRefused",
                     "ok\nx\ty\n",
                     {"OK"},
                     {"2: tab at column 2 (the editor takes blanks, not tabs)"}},
        WordListCase{"ControlByteRefused", "a\x1b[2Jb\n", {}, {"1: control byte 0x1B at column 2"}},
        WordListCase{
            "LoneCrRefused", "a\rb\n", {}, {"1: CR at column 2 (lines end with LF or CR LF)"}},
        WordListCase{"Utf8LetterRefused",
                     "caf\xc3\xa9\n",
                     {},
                     {"1: character '\xc3\xa9' (U+00E9) at column 4: the editor takes "
                      "printable ASCII only"}},
        WordListCase{"Cp437ByteRefused",
                     "\x82t\x82\n",
                     {},
                     {"1: byte 0x82 at column 1, neither ASCII nor UTF-8 (the editor takes "
                      "printable ASCII only)"}},
        WordListCase{"CutUtf8Refused",
                     "ab\xc3",
                     {},
                     {"1: byte 0xC3 at column 3, neither ASCII nor UTF-8 (the editor takes "
                      "printable ASCII only)"}},
        WordListCase{"LongLineRefusedWithoutHoldingIt",
                     "x\n" + std::string(100000, 'y') + "\n",
                     {"X"},
                     {"2: line of 100000 bytes, longer than any word can be"}},
        WordListCase{"LongCommentPassedOver", "#" + std::string(100000, 'y') + "\nx\n", {"X"}, {}},
        WordListCase{"NoWords", "# only\n\n", {}, {"0: no words: a category needs at least one"}},
        WordListCase{"EmptyList", "", {}, {"0: no words: a category needs at least one"}}),
    testing_support::CaseName());

TEST(LexforgeMakeTest, WordListsAreBounded) {
  // The word past the most a category holds is refused, and reading stops there.
  std::string many;
  // 32773 words, six more than fit. The first 32767 are taken and the 32768th gives the one
  // refusal expected below; if reading went on, the five lines after it could add more.
  for (int i = 0; i < 32768 + 5; ++i) many += "w\n";
  const WordList full = ListOf(many);
  EXPECT_EQ(full.words.size(), 32767u);
  EXPECT_EQ(Refusals(full),
            std::vector<std::string>{"32768: more than 32767 words, the most a category holds"});

  // An endless source ends at the bound, however it is made.
  const int zero = open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  const WordList endless = lexforge::ReadWordList(host::SystemDisk(), zero);
  close(zero);
  // ASSERT, because back() on an empty vector is undefined. Only the last refusal is compared, as
  // the content read before the bound may have been refused on grounds of its own.
  ASSERT_FALSE(endless.refusals.empty());
  EXPECT_EQ(Refusals(endless).back(), "0: word list over 16 MiB: no category needs one so long");

  // A 2 GB list (sparse, so it costs no disk) is read no further than the same bound.
  const testing_support::TempDir dir(false);
  const std::string big = dir.File("big.txt");
  const int fd = open(big.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // ftruncate extends the file without writing and leaves the offset at 0, so the read starts at
  // the beginning and meets zero bytes. The int64_t keeps the shift out of int, where 2 << 30 does
  // not fit. The size is 128 times the 16 MiB bound.
  ASSERT_EQ(ftruncate(fd, int64_t{2} << 30), 0);
  const WordList huge = lexforge::ReadWordList(host::SystemDisk(), fd);
  close(fd);
  ASSERT_FALSE(huge.refusals.empty());
  EXPECT_EQ(Refusals(huge).back(), "0: word list over 16 MiB: no category needs one so long");
}

TEST(LexforgeMakeTest, RefusedLinesAreReportedUpToABound) {
  std::string bad;
  // Each line holds one control byte and so gives one refusal, 80 in all. The test needs
  // kShownRefusals to be no more than 80; raise the count here if that constant ever grows past
  // it.
  for (int i = 0; i < 80; ++i) bad += "\x01\n";
  const WordList list = ListOf(bad);
  EXPECT_EQ(list.refusals.size(), lexforge::kShownRefusals);
  // Refusals beyond the bound are counted, not stored: stored and counted together make 80. The
  // cast keeps the subtraction signed.
  EXPECT_EQ(list.more_refusals, 80 - static_cast<int64_t>(lexforge::kShownRefusals));
}

// Shared by the title and the number tests, which both take one argument as text and expect either
// acceptance or one exact message.
struct ArgumentCase {
  const char* name;
  std::string text;
  std::string refusal;  // "" when taken
};
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class TitleTest : public ::testing::TestWithParam<ArgumentCase> {};

// TitleRefusal returns its reason directly, so an empty string means the title is taken.
TEST_P(TitleTest, TitlesFollowTheEditorsField) {
  EXPECT_EQ(lexforge::TitleRefusal(GetParam().text), GetParam().refusal);
}

// The title limit is 24, one less than for a word. Twenty-four letters and two blanks make 26
// characters and still pass, because trailing blanks do not count; by the same rule a title of
// three blanks is refused as empty.
INSTANTIATE_TEST_SUITE_P(
    LexforgeMakeTest, TitleTest,
    ::testing::Values(ArgumentCase{"TwentyFour", std::string(24, 't'), ""},
                      ArgumentCase{"TwentyFourAndTrailingBlanks", std::string(24, 't') + "  ", ""},
                      ArgumentCase{"TwentyFive", std::string(25, 't'),
                                   "title of 25 characters, over 24"},
                      ArgumentCase{"Empty", "", "the title is empty"},
                      ArgumentCase{"Blanks", "   ", "the title is empty"},
                      ArgumentCase{"Newline", "a\nb", "title: control byte 0x0A at column 2"}),
    testing_support::CaseName());

class NumberTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(NumberTest, NumbersAreWholeAndSixteenBit) {
  std::string reason;
  // The result is either a number or nothing, and in the second case the explanation arrives
  // through the reason parameter.
  const auto number = lexforge::ParseCategoryNumber(GetParam().text, reason);
  EXPECT_EQ(number.has_value(), GetParam().refusal.empty());
  // The reason is looked at only when no number came back, so the test does not depend on what a
  // successful call leaves in it.
  EXPECT_EQ(number ? "" : reason, GetParam().refusal);
}

// The limits are those of a signed 16-bit integer, tried at both ends. The 20 digits of AboveRange
// do not fit in 64 bits either, yet they must be reported as out of range, not wrap round to some
// accepted value or be called no number.
INSTANTIATE_TEST_SUITE_P(
    LexforgeMakeTest, NumberTest,
    ::testing::Values(
        ArgumentCase{"Lowest", "-32768", ""}, ArgumentCase{"Highest", "32767", ""},
        ArgumentCase{"LeadingZerosAndBlanks", " 007 ", ""},
        ArgumentCase{"BelowRange", "-32769",
                     "the category number '-32769' is outside -32768 to 32767"},
        ArgumentCase{"AboveRange", "99999999999999999999",
                     "the category number '99999999999999999999' is outside -32768 to 32767"},
        ArgumentCase{"Fraction", "3.6", "the category number '3.6' is not a whole number"},
        ArgumentCase{"Letters", "abc", "the category number 'abc' is not a whole number"},
        ArgumentCase{"Empty", "", "the category number '' is not a whole number"}),
    testing_support::CaseName());

// --- Category files ------------------------------------------------------------------------

std::vector<std::string> Findings(const CategoryScan& scan) {
  std::vector<std::string> out;
  for (const lexforge::Finding& f : scan.findings)
    out.push_back(std::to_string(f.line) + ": " + f.reason);
  return out;
}

struct ScanCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> findings;  // empty: clean
};
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class ScanTest : public ::testing::TestWithParam<ScanCase> {};

// ScanCategory works on bytes in memory, so no file is needed. The whole list is compared, so a
// clean case fails on any finding.
TEST_P(ScanTest, FindsEachFaultOnItsLine) {
  EXPECT_EQ(Findings(lexforge::ScanCategory(GetParam().bytes)), GetParam().findings);
}

INSTANTIATE_TEST_SUITE_P(
    LexforgeCheckTest, ScanTest,
    ::testing::Values(
        ScanCase{"Clean", "ANIMALS\r\n3\r\nCAT\r\nDOG\r\nEMU\r\n", {}},
        ScanCase{"CleanWithoutWords", "NOTHING\r\n0\r\n", {}},
        ScanCase{"CleanLeadingBlanksAndPunctuation", "  Q&A \"1,2\"\r\n2\r\n  A B\r\n~!\r\n", {}},
        ScanCase{"CountAboveWords",
                 "T\r\n3\r\nA\r\nB\r\n",
                 {"2: word count 3, but 2 word lines follow"}},
        ScanCase{"CountBelowWords",
                 "T\r\n1\r\nA\r\nB\r\n",
                 {"2: word count 1, but 2 word lines follow"}},
        ScanCase{"CountNegative", "T\r\n-1\r\n", {"2: word count -1 is negative"}},
        ScanCase{"CountTooLarge",
                 "T\r\n40000\r\n",
                 {"2: word count 40000 is over 32767, the most a category holds",
                  "2: word count 40000, but 0 word lines follow"}},
        ScanCase{"CountNotANumber", "T\r\nabc\r\n", {"2: word count 'abc' is not a number"}},
        ScanCase{"CountWithLeadingZero",
                 "T\r\n01\r\nA\r\n",
                 {"2: word count written as '01', not as the editor writes it ('1')"}},
        ScanCase{"TitleTooLong",
                 std::string(25, 'T') + "\r\n0\r\n",
                 {"1: title of 25 characters, over 24"}},
        ScanCase{"WordTooLong",
                 "T\r\n1\r\n" + std::string(26, 'W') + "\r\n",
                 {"3: word of 26 characters, over 25"}},
        ScanCase{"LowerCase",
                 "T\r\n1\r\nDoG\r\n",
                 {"3: lower-case letter at column 2: the editor writes capitals"}},
        ScanCase{"ForeignBytes",
                 "T\r\n1\r\nA\x82\tB\r\n",
                 {"3: byte 0x82 at column 2, which the editor never writes (and 1 more on the "
                  "line)"}},
        ScanCase{"CtrlZ",
                 "T\r\n0\r\n\x1a",
                 {"2: word count 0, but 1 word line follows", "3: no CR LF at the end of the file",
                  "3: Ctrl+Z (the end of a DOS text file) at column 1, which the editor never "
                  "writes"}},
        ScanCase{"ByteOrderMark",
                 "\xef\xbb\xbfT\r\n0\r\n",
                 {"1: UTF-8 byte order mark before the title, which the editor never writes"}},
        ScanCase{"NoFinalLineEnd", "T\r\n1\r\nA", {"3: no CR LF at the end of the file"}},
        ScanCase{"CrWithoutLfAtTheEnd",
                 "T\r\n1\r\nA\r",
                 {"3: the file ends with CR but no LF after it"}},
        ScanCase{"LfLineEnds",
                 "T\n2\nA\nB\n",
                 {"1: line ended by LF alone, not CR LF (so are 3 more lines)"}},
        ScanCase{"CrInsideALine",
                 "T\r\n1\r\nA\rB\r\n",
                 {"3: CR without LF at column 2, which the editor never writes"}},
        ScanCase{
            "TrailingBlanks", "T \r\n1\r\nA  \r\n", {"1: trailing blanks", "3: trailing blanks"}},
        ScanCase{"BlankWord", "T\r\n1\r\n   \r\n", {"3: word of blanks only"}},
        ScanCase{"EmptyWord", "T\r\n1\r\n\r\n", {"3: empty word"}},
        ScanCase{"EmptyTitle", "\r\n0\r\n", {"1: empty title"}},
        ScanCase{"TitleOnly", "T\r\n", {"2: no word count: the file ends after its title"}},
        ScanCase{"Empty", "", {"1: empty file: no title"}}),
    testing_support::CaseName());

}  // namespace
