// Text-file loading counts and the viewer's pager window, on files in a temporary directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tarnvex/scrnutil/viewer.h>

#include "tests/support/case_name.h"
#include "tests/support/keys.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

// Loads numbered text files into a string array and shows them in the pager, checking the signed
// line count that both calls give back. The count is positive when the whole file fitted and
// negative when it was cut at the limit. Files are written to a temporary directory first, and the
// pager's keys are queued before the call, because it reads them while it runs.
std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

struct LoadCase {
  const char* label;
  int file_lines;  // -1: no file
  int max_lines;
  int16_t count;
};

class LoadTextFileTest : public testing_support::MachineTest,
                         public testing::WithParamInterface<LoadCase> {
 protected:
  testing_support::TempDir dir;
};

TEST_P(LoadTextFileTest, Counts) {
  // A file of 0 lines is still created, which keeps the empty file apart from the missing one;
  // both must give a count of 0.
  if (GetParam().file_lines >= 0) dir.Write("TEXT.TXT", Lines(GetParam().file_lines));
  // Lines are stored from index 1, so the array needs one element more than the limit. The filler
  // text shows which slots the loader left alone.
  std::vector<std::string> lines(static_cast<size_t>(GetParam().max_lines) + 1, "untouched");
  // Starts at a value no case expects, so the loader has to set the count even when there is no
  // file.
  int16_t count = 99;
  scrnutil::LoadTextFile("TEXT.TXT", count, lines);
  EXPECT_EQ(count, GetParam().count);
  const int read = std::abs(count);
  for (int i = 1; i <= read; ++i)
    EXPECT_EQ(lines[static_cast<size_t>(i)], "line " + std::to_string(i));
  // With a full array there is no slot after the last line, and the index would run past the end.
  if (read < GetParam().max_lines) {
    EXPECT_EQ(lines[static_cast<size_t>(read) + 1], "untouched");
  }
}

// ExactlyFull and LongFile both fill 100 slots; only the sign tells that lines were left out, 100
// against -100.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadTextFileTest,
    testing::Values(LoadCase{"ShortFile", 40, 100, 40}, LoadCase{"LongFile", 250, 100, -100},
                    LoadCase{"ExactlyFull", 100, 100, 100}, LoadCase{"OneLine", 1, 100, 1},
                    LoadCase{"OneSlotTwoLines", 2, 1, -1}, LoadCase{"Empty", 0, 10, 0},
                    LoadCase{"Missing", -1, 10, 0}),
    testing_support::CaseName());

class ViewTextFileTest : public testing_support::MachineTest {
 protected:
  testing_support::TempDir dir;
};

TEST_F(ViewTextFileTest, LoadsAFileByItsAlias) {
  dir.Write("Read me first.text", "one\r\ntwo\r\n");
  std::vector<std::string> lines(10);
  int16_t count = 0;
  // The short alias drops the spaces, takes six letters in capitals plus ~1, and cuts the
  // extension to three letters.
  scrnutil::LoadTextFile("README~1.TEX", count, lines);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(lines[2], "two");
}

TEST_F(ViewTextFileTest, CutFileEndsInARowOfAsterisks) {
  dir.Write("LONG.TXT", Lines(250));
  headless.Press(testing_support::kEnd);
  headless.Press(testing_support::kEsc);
  int16_t count = 0;
  int16_t visible = 10;
  scrnutil::ViewTextFile("LONG.TXT", 100, 2, 3, 15, 14, 1, 1, count, visible, 30, "[long]", 0);
  EXPECT_EQ(count, -100);
  const std::string screen = testing_support::ScreenText(machine.memory);
  EXPECT_NE(screen.find("line 99"), std::string::npos) << screen;
  EXPECT_NE(screen.find(std::string(30, '*')), std::string::npos) << screen;
  EXPECT_EQ(screen.find("line 100"), std::string::npos) << screen;
}

TEST_F(ViewTextFileTest, SmallFileLowersVisible) {
  dir.Write("ONE.TXT", "only line\r\n");
  headless.Press(testing_support::kEsc);
  int16_t count = 0;
  // Passed by reference: the 10 rows asked for come back as 1, the number of lines in the file.
  int16_t visible = 10;
  scrnutil::ViewTextFile("ONE.TXT", 100, 2, 3, 15, 14, 1, 1, count, visible, 30, "[one]", 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(visible, 1);
  EXPECT_NE(testing_support::ScreenText(machine.memory).find("only line"), std::string::npos);
}

TEST_F(ViewTextFileTest, NothingToShowDrawsNothingAndReadsNoKey) {
  dir.Write("TWO.TXT", Lines(2));
  const std::string before = testing_support::ScreenText(machine.memory);
  int16_t count = 5;
  int16_t visible = 10;
  scrnutil::ViewTextFile("NONE.TXT", 100, 2, 3, 15, 14, 1, 1, count, visible, 30, "[x]", 0);
  EXPECT_EQ(count, 0);
  // With a limit of 1 the file is cut to a single slot, which leaves no text line ahead of the cut
  // mark. No key is queued, so the call has to return by itself.
  scrnutil::ViewTextFile("TWO.TXT", 1, 2, 3, 15, 14, 1, 1, count, visible, 30, "[x]", 0);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(testing_support::ScreenText(machine.memory), before);
  EXPECT_EQ(visible, 10);
}

}  // namespace
