// Number conversions: TextValue, NumberText, RoundToInteger and RoundedInteger.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/numbers.h>

using namespace tarnvex;

namespace {

// Checks the conversions between text, floating-point values and integers against tables of inputs
// and expected results. The last test has no table of results: it plays two forms of the same
// rounding against each other, one that raises an overflow and one that answers with an empty
// optional. The tests share no state and need no session.
TEST(TextValueTest, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{" 12", 12},  {"3.6", 3.6},  {"007", 7},         {"abc", 0},
               {"-4", -4},   {"1E3", 1000}, {"2.5d2", 250},     {"+8x", 8},
               {"", 0},      {".", 0},      {"1.2.3", 1.2},     {"  -.5", -0.5},
               {"4e", 4},    {"4e+", 4},    {"1e-2", 0.01},     {"\t9", 9},
               {"12 3", 12}, {"- 5", 0},    {"1E999", INFINITY}};
  // Reading stops where the number can no longer go on, so "1.2.3" gives 1.2 and "4e+" drops its
  // unfinished exponent. A "d" marks an exponent as "E" does, and a blank after the sign leaves no
  // number. Too large a value becomes infinity.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(runtime::TextValue(c.text), c.value) << c.text;
}

TEST(NumberTextTest, FormatsWholeAndFractionalSingles) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {{0.0f, " 0"},
               {7.0f, " 7"},
               {-20.0f, "-20"},
               {150.0f, " 150"},
               {123456792.0f, " 123456792"},
               {1e10f, " 10000000000"},
               {0.5f, " .5"},
               {-0.25f, "-.25"},
               {100.0f / 3.0f, " 33.33333"},
               {1e-7f, " .0000001"},
               {1.1e-7f, " 1.1E-07"},
               {1e-8f, " 1E-08"},
               {3.6f, " 3.6"},
               {123456.7f, " 123456.7"},
               {2.9999999f, " 3"},
               {-1.5f, "-1.5"}};
  // The value 1e-7 fits in seven decimals and stays plain, while 1.1e-7 would need eight and
  // changes to an exponent. The literal 2.9999999f is already 3 as a single.
  for (const auto& c : cases) EXPECT_EQ(runtime::NumberText(c.value), c.text) << c.value;
}

TEST(NumberTextTest, IntegersHaveALeadingBlankUnlessNegative) {
  EXPECT_EQ(runtime::NumberText(3), " 3");
  EXPECT_EQ(runtime::NumberText(-32768), "-32768");
  EXPECT_EQ(runtime::NumberText(int64_t{10}), " 10");
}

TEST(RoundToIntegerTest, RoundsHalvesToEven) {
  struct Case {
    double value;
    int expected;
  } cases[] = {{2.5, 2},  {3.5, 4}, {-2.5, -2},       {1.5, 2},          {0.49, 0},
               {-0.5, 0}, {3.6, 4}, {32767.4, 32767}, {-32768.5, -32768}};
  // Rounding comes before the range check: -32768.5 goes to the even -32768 and fits, whereas
  // 32767.5 would go to 32768 and overflows.
  for (const auto& c : cases) EXPECT_EQ(runtime::RoundToInteger(c.value), c.expected) << c.value;
  EXPECT_EQ(runtime::RoundToInteger32(2147483647.4), 2147483647);
  EXPECT_EQ(runtime::RoundToInteger32(-2.5), -2);
}

TEST(RoundToIntegerTest, OutOfRangeNanAndInfinityAreOverflow) {
  const double bad16[] = {32767.5, -32769.0, 40000.0, std::nan(""),
                          std::numeric_limits<double>::infinity()};
  for (double v : bad16) {
    try {
      runtime::RoundToInteger(v);
      ADD_FAILURE() << v << " did not raise";
    } catch (const runtime::RuntimeError& e) {
      EXPECT_EQ(e.code(), runtime::ErrorCode::kOverflow);
    }
  }
  EXPECT_THROW(runtime::RoundToInteger32(2147483648.0), runtime::RuntimeError);
  EXPECT_THROW(runtime::RoundToInteger32(-std::numeric_limits<double>::infinity()),
               runtime::RuntimeError);
}

// The answering forms agree with the raising ones on every edge: a value either rounds the
// same, or is refused with the very text of the error the other raises.
TEST(RoundedIntegerTest, AgreesWithRoundToIntegerAndItsError) {
  const double inf = std::numeric_limits<double>::infinity();
  // The values lie on both sides of each limit. For 32 bits, -2147483648.5 still rounds to the
  // lowest integer, but 2147483647.5 rounds up out of range.
  const double values[] = {2.5,      -2.5,         32767.4,      32767.5,       -32768.5,
                           -32769.0, 2147483647.4, 2147483647.5, -2147483648.5, -2147483649.0,
                           inf,      -inf,         std::nan("")};
  for (const double v : values) {
    SCOPED_TRACE(v);
    const std::optional<int16_t> small = runtime::RoundedInteger(v);
    try {
      // If the raising form throws, the comparison is never made, and the handler requires an
      // empty answer instead.
      EXPECT_EQ(small, runtime::RoundToInteger(v));
    } catch (const runtime::RuntimeError&) {
      EXPECT_EQ(small, std::nullopt);
    }
    const std::optional<int32_t> wide = runtime::RoundedInteger32(v);
    try {
      EXPECT_EQ(wide, runtime::RoundToInteger32(v));
    } catch (const runtime::RuntimeError& e) {
      EXPECT_EQ(wide, std::nullopt);
      EXPECT_EQ(runtime::OverflowText32(v), e.what());
    }
  }
}

}  // namespace
