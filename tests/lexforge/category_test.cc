// The category files LEXFORGE writes, byte for byte, through every path of the editor.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <tarnvex/pc/devices.h>

#include "tests/lexforge/lexforge_fixture.h"
#include "tests/support/case_name.h"

using namespace tarnvex;

namespace lexforge_test {
namespace {

// Lines of a category file, each ended by CR LF.
std::string Lines(const std::vector<std::string>& lines) {
  // CR LF follows the last line too, so Lines({"T", "0"}) is the six bytes T CR LF 0 CR LF, and no
  // lines at all give an empty string.
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

struct CategoryCase {
  const char* name;
  std::vector<std::string> fields;  // typed into the editor, each ended with Enter
  std::string file;
  std::string contents;
  // One beep is expected for each number refused as out of range. Cases that leave this out must
  // run silently.
  int beeps = 0;
};
// Tests print a case by its name.
void PrintTo(const CategoryCase& c, std::ostream* os) { *os << c.name; }

class CategoryFileTest : public LexForgeParamTest<CategoryCase> {};

// The whole script is queued before Run plays it, so a case that types too few fields leaves the
// program waiting and finished_ false. The directory listing must be the one file, which also
// rules out leftover temporary files.
TEST_P(CategoryFileTest, WritesExactlyTheTypedCategory) {
  const CategoryCase& c = GetParam();
  OpenEditor();
  Fields(c.fields);
  ExitProgram();
  Run();
  // Stops here on a run that never ended, since its status and files would only add misleading
  // failures.
  ASSERT_TRUE(finished_) << "the program asked for more than the script typed";
  EXPECT_EQ(result_.status, 0);
  EXPECT_EQ(result_.message, "");
  EXPECT_EQ(dir_.Listing(), c.file);
  EXPECT_EQ(dir_.Read(c.file), c.contents);
  EXPECT_EQ(Beeps(), c.beeps);
}

// One letter string for each length limit: a title keeps 24 characters, a word 25. The case
// TitleAndWordLimits types all 26 letters into both fields and expects these two back.
const std::string k24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
const std::string k25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";

// The file name takes the last two characters of the number: 5 gives 05, 123 gives 23, -4 stays
// -4, -32768 gives 68. A count is read as a number, so " 12" is 12, 3.6 rounds to 4 and abc is 0,
// while an empty count starts the editor over and the next field is a new category number. Blanks
// are cut only at the end of a text. In a full field a further letter is dropped: after 24
// letters, Z, backspace and z, the backspace removes X and the title ends in WZ. In
// OutOfRangeNumbersAskedAgain the values 40000, -1 and 70000 each beep once.
INSTANTIATE_TEST_SUITE_P(
    CategoryEditorTest, CategoryFileTest,
    ::testing::Values(
        CategoryCase{"AnimalsExample",
                     {"5", "animals", "3", "cat", "Dog", "emu"},
                     "CAT05.DAT",
                     Lines({"ANIMALS", "3", "CAT", "DOG", "EMU"})},
        CategoryCase{"CountZero", {"1", "t", "0"}, "CAT01.DAT", Lines({"T", "0"})},
        CategoryCase{"CountWithoutDigits", {"1", "t", "abc"}, "CAT01.DAT", Lines({"T", "0"})},
        CategoryCase{
            "CountWithLeadingBlank",
            {"2", "t", " 12", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"},
            "CAT02.DAT",
            Lines({"T", "12", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"})},
        CategoryCase{"CountRounded",
                     {"3", "t", "3.6", "a", "b", "c", "d"},
                     "CAT03.DAT",
                     Lines({"T", "4", "A", "B", "C", "D"})},
        CategoryCase{"CountWithLeadingZeros",
                     {"4", "t", "007", "a", "b", "c", "d", "e", "f", "g"},
                     "CAT04.DAT",
                     Lines({"T", "7", "A", "B", "C", "D", "E", "F", "G"})},
        CategoryCase{"NumberOfThreeDigits", {"123", "t", "0"}, "CAT23.DAT", Lines({"T", "0"})},
        CategoryCase{"NegativeNumber", {"-4", "t", "0"}, "CAT-4.DAT", Lines({"T", "0"})},
        CategoryCase{"NumberWithoutDigits", {"abc", "t", "0"}, "CAT00.DAT", Lines({"T", "0"})},
        CategoryCase{"LowestNumber", {"-32768", "t", "0"}, "CAT68.DAT", Lines({"T", "0"})},
        CategoryCase{"TitleAndWordLimits",
                     {"5", "abcdefghijklmnopqrstuvwxyz", "1", "abcdefghijklmnopqrstuvwxyz"},
                     "CAT05.DAT",
                     Lines({k24, "1", k25})},
        CategoryCase{"BlankTitleRestartsEditor",
                     {"5", "   ", "6", "t", "1", "w"},
                     "CAT06.DAT",
                     Lines({"T", "1", "W"})},
        CategoryCase{"EmptyTitleRestartsEditor",
                     {"5", "", "6", "t", "1", "w"},
                     "CAT06.DAT",
                     Lines({"T", "1", "W"})},
        CategoryCase{"EmptyCountRestartsEditor",
                     {"5", "t", "", "6", "u", "1", "w"},
                     "CAT06.DAT",
                     Lines({"U", "1", "W"})},
        CategoryCase{"EmptyAndBlankWordsRefused",
                     {"5", "t", "1", "", "   ", "w"},
                     "CAT05.DAT",
                     Lines({"T", "1", "W"})},
        CategoryCase{"PunctuationKept",
                     {"5", "a,\"b\" 'c'", "1", "it's, \"x\"!"},
                     "CAT05.DAT",
                     Lines({"A,\"B\" 'C'", "1", "IT'S, \"X\"!"})},
        CategoryCase{"LeadingAndInnerBlanksKept",
                     {"5", "  my  title  ", "1", " a  b "},
                     "CAT05.DAT",
                     Lines({"  MY  TITLE", "1", " A  B"})},
        CategoryCase{"Backspace",
                     {"5", "{BS}x{BS}{BS}ab{BS}c", "1", "abc{BS}{BS}{BS}{BS}d"},
                     "CAT05.DAT",
                     Lines({"AC", "1", "D"})},
        CategoryCase{"BackspaceInFullField",
                     {"5", k24 + "Z{BS}z", "1", "w"},
                     "CAT05.DAT",
                     Lines({k24.substr(0, 23) + "Z", "1", "W"})},
        CategoryCase{"ExtendedKeysAndControlCodesIgnored",
                     {"{Up}5{Down}", "c{Left}a{F1}t{Esc}{Home}{Tab}{Del}", "1",
                      "d\x7f"
                      "o\x82g{F10}{PgDn}"},
                     "CAT05.DAT",
                     Lines({"CAT", "1", "DOG"})},
        CategoryCase{"OutOfRangeNumbersAskedAgain",
                     {"40000", "5", "t", "-1", "70000", "2", "a", "b"},
                     "CAT05.DAT",
                     Lines({"T", "2", "A", "B"}),
                     3}),
    testing_support::CaseName());

using CategoryEditorTest = LexForgeTest;

// The second category has a smaller count than the first, 2 after 3, so a count or a third word
// carried over from the first would show in CAT06.DAT or leave the script short.
TEST_F(CategoryEditorTest, SecondCategoryInTheSameRunAsksItsOwnCount) {
  OpenEditor();
  Fields({"5", "animals", "3", "cat", "dog", "emu"});
  OpenEditor();
  Fields({"6", "trees", "2", "oak", "elm"});
  ExitProgram();
  Run();
  ASSERT_TRUE(finished_);
  EXPECT_EQ(dir_.Listing(), "CAT05.DAT CAT06.DAT");
  EXPECT_EQ(dir_.Read("CAT05.DAT"), Lines({"ANIMALS", "3", "CAT", "DOG", "EMU"}));
  EXPECT_EQ(dir_.Read("CAT06.DAT"), Lines({"TREES", "2", "OAK", "ELM"}));
}

// Where the cursor is each time the program waits for a key: "-" hidden, else row,column and
// "_" for an underline.
class CursorAtEachKey : public pc::KeySource {
 public:
  // Keeps references only, so the wrapped key source and the memory must outlive this object.
  CursorAtEachKey(pc::KeySource& keys, const pc::Memory& memory) : keys_(keys), memory_(memory) {}
  // Notes the cursor only when the program is idle and the buffer is empty, that is, when it
  // really waits for a key. The note comes before the call is passed on, because that call may
  // deliver the key that moves the cursor.
  void Poll(pc::KeyboardBuffer& keyboard, bool idle) override {
    if (idle && keyboard.Empty()) {
      std::string now = "-";
      if (memory_.CursorVisible()) {
        now = std::to_string(memory_.CursorRow()) + "," + std::to_string(memory_.CursorColumn()) +
              (memory_.CursorStartLine() >= 5 ? "_" : "");
      }
      // Drops a repeat only when it directly follows its equal, so many polls at one spot make one
      // entry, yet a later return to "-" is recorded again.
      if (seen.empty() || seen.back() != now) seen.push_back(now);
    }
    // Passed on unchanged, so the scripted keys arrive just as they would without this wrapper.
    keys_.Poll(keyboard, idle);
  }
  std::vector<std::string> seen;

 private:
  pc::KeySource& keys_;
  const pc::Memory& memory_;
};

// Each typed character moves the cursor one column: "12" gives columns 41, 42 and 43 on row 9, and
// "t" gives 41 and 42 on row 10. The "-" at both ends are the waits before the first field and
// after the last, where the cursor is hidden.
TEST_F(CategoryEditorTest, CursorShowsInTheFieldsOnly) {
  CursorAtEachKey keys(headless, machine.memory);
  // Puts the recorder between the headless keys and the machine. The other devices are named again
  // as they were, and this must happen before Run for the first wait to be seen.
  machine.Plug({.display = headless, .keys = keys, .clock = headless, .speaker = headless});
  OpenEditor();
  Fields({"12", "t", "1", "w"});
  ExitProgram();
  Run();
  ASSERT_TRUE(finished_);
  EXPECT_EQ(keys.seen, (std::vector<std::string>{"-", "9,41_", "9,42_", "9,43_", "10,41_", "10,42_",
                                                 "11,41_", "11,42_", "13,41_", "13,42_", "-"}));
  EXPECT_EQ(dir_.Read("CAT12.DAT"), Lines({"T", "1", "W"}));
}

// No key is scripted for a question, so a prompt before replacing would upset the run. The old
// file is longer than the new one, so the comparison also shows that no tail of it remains.
TEST_F(CategoryEditorTest, ReplacesAnExistingCategoryWithoutAsking) {
  dir_.Write("CAT05.DAT", Lines({"OLD TITLE", "4", "A", "B", "C", "D"}));
  OpenEditor();
  Fields({"5", "new", "1", "x"});
  ExitProgram();
  Run();
  ASSERT_TRUE(finished_);
  EXPECT_EQ(dir_.Listing(), "CAT05.DAT");
  EXPECT_EQ(dir_.Read("CAT05.DAT"), Lines({"NEW", "1", "X"}));
}

// The count promises three words but only one is typed and no exit is scripted, so the run stops
// while the program waits for the second word.
TEST_F(CategoryEditorTest, UnfinishedCategoryLeavesTheOldFileAlone) {
  const std::string old = Lines({"OLD TITLE", "1", "A"});
  dir_.Write("CAT05.DAT", old);
  OpenEditor();
  Fields({"5", "new", "3", "x"});
  Run();
  ASSERT_FALSE(finished_);
  EXPECT_EQ(dir_.Read("CAT05.DAT"), old);
  // The old file is checked before and after the session ends, since closing down must not write
  // the half-typed category or leave a temporary file.
  EndSession();
  EXPECT_EQ(dir_.Listing(), "CAT05.DAT");
  EXPECT_EQ(dir_.Read("CAT05.DAT"), old);
}

// A way to make CAT05.DAT impossible to write; prepare is applied to the test's directory before
// the program runs.
struct Unwritable {
  const char* name;
  void (*prepare)(const testing_support::TempDir& dir);
  bool needs_permission_checks;  // the superuser writes into read-only directories
};
// Tests print a case by its name.
void PrintTo(const Unwritable& c, std::ostream* os) { *os << c.name; }

class UnwritableCategoryTest : public LexForgeParamTest<Unwritable> {};

// The failed write must end the program with status 1 and a message, not lose the category
// silently.
TEST_P(UnwritableCategoryTest, EndsWithAnErrorStopNamingTheFile) {
  if (GetParam().needs_permission_checks && geteuid() == 0) {
    GTEST_SKIP() << "the superuser may write into a read-only directory";
  }
  GetParam().prepare(dir_);
  OpenEditor();
  Fields({"5", "t", "1", "w"});
  ExitProgram();
  Run();
  // Gives the permissions back before the first ASSERT, which may return early and would otherwise
  // leave the directory read-only for its removal.
  chmod(dir_.path().c_str(), 0700);
  ASSERT_TRUE(finished_);
  EXPECT_EQ(result_.status, 1);
  EXPECT_NE(result_.message.find("CAT05.DAT"), std::string::npos) << result_.message;
  // The name alone has 9 characters, so a message of at least 12 must say something besides the
  // name.
  EXPECT_GT(result_.message.size(), std::string("CAT05.DAT").size() + 2) << result_.message;
  EndSession();
  // In the case with a directory in the way that directory is still listed; in the read-only case
  // nothing is. Either way no temporary file remains.
  EXPECT_EQ(dir_.Listing(), dir_.Exists("CAT05.DAT") ? "CAT05.DAT" : "");
}

// A directory of the same name cannot be opened for writing or replaced by a file, whoever runs
// the test, so this case needs no permission checks.
void DirectoryInTheWay(const testing_support::TempDir& dir) {
  std::filesystem::create_directory(dir.File("CAT05.DAT"));
}

// Mode 0500 still lets the owner list and enter the directory but not create a file in it.
void ReadOnlyDirectory(const testing_support::TempDir& dir) { chmod(dir.path().c_str(), 0500); }

INSTANTIATE_TEST_SUITE_P(
    CategoryEditorTest, UnwritableCategoryTest,
    ::testing::Values(Unwritable{"DirectoryInTheWay", DirectoryInTheWay, false},
                      Unwritable{"ReadOnlyDirectory", ReadOnlyDirectory, true}),
    testing_support::CaseName());

}  // namespace
}  // namespace lexforge_test
