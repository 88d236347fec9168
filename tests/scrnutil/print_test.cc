// Positioned print with centring, the delay across midnight and the refusal sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tarnvex/runtime/console.h>
#include <tarnvex/scrnutil/print.h>

#include "tests/scrnutil/toolkit_fixture.h"
#include "tests/support/screen_picture.h"

using namespace tarnvex;

namespace {

using testing_support::CellAttr;
using testing_support::RowBytes;

// Exercises console helpers on a headless machine whose clock, key queue and tone log the tests
// set or read directly. The printing tests check the column variable passed by reference, the
// cells in video memory, and the cursor and colours left behind. The waiting tests set the clock
// or queue keys beforehand, because the call does not return until the wait is over.
class PrintAtTest : public scrnutil_test::ToolkitTest {};

TEST_F(PrintAtTest, PlacesOrCentresAndWritesColumnBack) {
  // Column 0 centres on 40 and a negative column on its absolute value; the start is that centre
  // minus half the length, rounded down. So 19 characters start at 40 - 9 = 31, and -20 with 10
  // characters starts at 20 - 5 = 15.
  struct Case {
    int16_t column;
    std::string text;
    int16_t start;  // where the text begins, and what the variable holds after
  } cases[] = {
      {0, std::string(19, 'a'), 31},
      {0, std::string(20, 'b'), 30},
      {0, "c", 40},
      {0, "", 40},
      {-20, std::string(10, 'd'), 15},
      {-3, "e", 3},
      {12, "fghij", 12},
      {75, "k", 75},
  };
  for (const auto& c : cases) {
    FillScreen('.', 0x07);
    int16_t column = c.column;
    scrnutil::PrintAt(5, column, 14, 1, c.text);
    EXPECT_EQ(column, c.start) << c.column << " " << c.text;
    // Reads one cell more on each side, so anything written beyond the text would replace a dot.
    EXPECT_EQ(RowBytes(machine.memory, 5, c.start - 1, c.start + static_cast<int>(c.text.size())),
              "." + c.text + ".")
        << c.column << " " << c.text;
    EXPECT_EQ(runtime::CursorRow(), 5);
    EXPECT_EQ(runtime::CursorColumn(), c.start + static_cast<int>(c.text.size()));
    if (!c.text.empty()) {
      EXPECT_EQ(CellAttr(machine.memory, 5, c.start), 0x1E);
    }
  }
}

TEST_F(PrintAtTest, CentredColumnIsKeptForTheNextCall) {
  int16_t column = 0;
  scrnutil::PrintAt(3, column, 7, 0, std::string(19, 'x'));
  // The variable now holds 31, a positive column, so the y is placed there and not centred at 40.
  scrnutil::PrintAt(4, column, 7, 0, "y");
  EXPECT_EQ(column, 31);
  EXPECT_EQ(RowBytes(machine.memory, 4, 30, 32), " y ");
}

TEST_F(PrintAtTest, LeavesConsoleColoursSet) {
  int16_t column = 2;
  scrnutil::PrintAt(2, column, 10, 6, "a");
  runtime::PrintText("b");
  EXPECT_EQ(RowBytes(machine.memory, 2, 2, 3), "ab");
  EXPECT_EQ(CellAttr(machine.memory, 2, 3), 0x6A);
}

class WaitSecondsTest : public scrnutil_test::ToolkitTest {};

TEST_F(WaitSecondsTest, WaitsOnTheClockAcrossMidnight) {
  struct Case {
    double start;
    int seconds;
    // Where the wait crosses midnight the upper limit is the telling one, since the starting time
    // already exceeds the lower.
    double earliest, latest;  // the clock when the wait ends
  } cases[] = {
      {43200.0, 3, 43203.0, 43203.01}, {86399.5, 1, 0.5, 0.51},  // target 0.5 on the new day
      {86398.95, 1, 0.0, 0.01},  // target past 86399.9: waits for the wrap
      {86000.0, 0, 86000.0, 86000.01}, {86399.95, 0, 86399.95, 86399.96},
      {1000.0, -5, 1000.0, 1000.01},
  };
  for (const auto& c : cases) {
    headless.SetTime(c.start);
    EXPECT_NO_THROW(scrnutil::WaitSeconds(c.seconds)) << c.start << " + " << c.seconds;
    EXPECT_GE(headless.now(), c.earliest) << c.start << " + " << c.seconds;
    EXPECT_LE(headless.now(), c.latest) << c.start << " + " << c.seconds;
  }
}

TEST_F(WaitSecondsTest, LeavesKeysInTheBuffer) {
  headless.Type("ab");
  scrnutil::WaitSeconds(1);
  EXPECT_EQ(runtime::ReadKey(), "a");
  EXPECT_EQ(runtime::ReadKey(), "b");
}

class ErrorBeepTest : public scrnutil_test::ToolkitTest {};

TEST_F(ErrorBeepTest, PlaysThreeOneTickTonesInOrder) {
  scrnutil::ErrorBeep();
  const std::vector<host::ToneRecord> expected = {
      {1000, 1 / 18.2}, {1500, 1 / 18.2}, {600, 1 / 18.2}};
  // Ends the test on a wrong count, because the loop below indexes three records.
  ASSERT_EQ(headless.tones().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(headless.tones()[i].hertz, expected[i].hertz);
    EXPECT_NEAR(headless.tones()[i].seconds, expected[i].seconds, 1e-9);
  }
}

}  // namespace
