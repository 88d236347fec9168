// The bit helpers: tests, setters, binary-digit texts, splitting and joining bytes.
#include <gtest/gtest.h>

#include <string>

#include <tarnvex/scrnutil/bits.h>

#include "tests/scrnutil/toolkit_fixture.h"
#include "tests/support/case_name.h"

using namespace tarnvex;

namespace {

// Checks the bit helpers on 16-bit signed words and on texts of binary digits, where bit 0 is the
// rightmost character and bit 15 the sign. Most helpers get a case table, a fixture that carries
// one row, and a body that calls the helper and compares its output argument. Output arguments
// often start with a value the helper should not give, so that a result left alone can be told
// from one written. Digits builds the long texts: ones, then zeros, then a tail, so Digits(0, 13,
// "101") is the sixteen digits of 5.
std::string Digits(int ones_then, int zeros, const std::string& tail = "") {
  return std::string(static_cast<size_t>(ones_then), '1') +
         std::string(static_cast<size_t>(zeros), '0') + tail;
}

// Serves both directions: text is the expected output for WordToBinary and the input for
// BinaryToWord.
struct WordCase {
  const char* name;
  int16_t value;
  std::string text;
};

class WordToBinaryTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordToBinaryTest, GivesSixteenDigits) {
  // The old content must be replaced, not added to.
  std::string text = "left over";
  scrnutil::WordToBinary(GetParam().value, text);
  EXPECT_EQ(text, GetParam().text);
}

// 258 is 1 * 256 + 2, so the high byte gives 00000001 and the low byte 00000010; leading zeros are
// kept.
INSTANTIATE_TEST_SUITE_P(Values, WordToBinaryTest,
                         ::testing::Values(WordCase{"MinusOne", -1, Digits(16, 0)},
                                           WordCase{"Zero", 0, Digits(0, 16)},
                                           WordCase{"Five", 5, Digits(0, 13, "101")},
                                           WordCase{"SignBit", -32768, Digits(1, 15)},
                                           WordCase{"HighAndLowByte", 258, "0000000100000010"}),
                         testing_support::CaseName());

class BinaryToWordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(BinaryToWordTest, ReadsTheDigitsRightAligned) {
  // No case expects 1234, so even the empty text has to store its 0.
  int16_t value = 1234;
  scrnutil::BinaryToWord(GetParam().text, value);
  EXPECT_EQ(value, GetParam().value);
}

// In "x1 a01" the six characters stand for bits 5 to 0. The 1s are at bits 4 and 0, giving 16 + 1
// = 17, and the other characters hold their place as zeros.
INSTANTIATE_TEST_SUITE_P(
    Texts, BinaryToWordTest,
    ::testing::Values(WordCase{"ThreeDigits", 5, "101"},
                      // Only the last 16 of 20 digits count: the four leading ones are lost.
                      WordCase{"TwentyDigitsKeepTheLastSixteen", 3, "1111" + Digits(0, 14, "11")},
                      WordCase{"SixteenthDigitIsTheSignBit", -32768, Digits(1, 15)},
                      WordCase{"AllOnes", -1, Digits(16, 0)},
                      WordCase{"OtherCharactersReadAsClear", 17, "x1 a01"},
                      WordCase{"Empty", 0, ""}),
    testing_support::CaseName());

TEST(BitTextRoundTrip, EveryValueComesBack) {
  // Takes every seventh value; as 7 is odd, all patterns of the low bits still come up. The
  // counter is an int because the step after 32766 gives 32773, which int16_t cannot hold and
  // which ends the loop.
  for (int v = -32768; v <= 32767; v += 7) {
    std::string text;
    int16_t back = 0;
    scrnutil::WordToBinary(static_cast<int16_t>(v), text);
    scrnutil::BinaryToWord(text, back);
    ASSERT_EQ(back, v);
  }
}

struct TestBitCase {
  const char* name;
  int16_t value;
  int bit;
  // A bit outside 0 to 15 must not touch the result, so the start value -7 is what such a case
  // expects.
  int16_t expected;  // -7: left as it was
};

class TestBitTest : public ::testing::TestWithParam<TestBitCase> {};

TEST_P(TestBitTest, TellsTheBit) {
  int16_t result = -7;
  scrnutil::TestBit(GetParam().value, GetParam().bit, result);
  EXPECT_EQ(result, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Bits, TestBitTest,
                         ::testing::Values(TestBitCase{"SignBitSet", -32768, 15, 1},
                                           TestBitCase{"SignOnlyBit0Clear", -32768, 0, 0},
                                           TestBitCase{"SignOnlyBit14Clear", -32768, 14, 0},
                                           TestBitCase{"FiveBit0", 5, 0, 1},
                                           TestBitCase{"FiveBit1", 5, 1, 0},
                                           TestBitCase{"FiveBit2", 5, 2, 1},
                                           TestBitCase{"Bit16LeavesResult", -1, 16, -7},
                                           TestBitCase{"BitMinusOneLeavesResult", -1, -1, -7}),
                         testing_support::CaseName());

// A plain test beside the parameterized suite of the same name; the instantiated one is listed as
// Bits/TestBitTest, so the two do not clash.
TEST(TestBitTest, SignValueHasOnlyBit15) {
  for (int bit = 0; bit <= 14; ++bit) {
    // Starts at 9 so that a 0 has to come from the call.
    int16_t result = 9;
    scrnutil::TestBit(-32768, bit, result);
    EXPECT_EQ(result, 0) << "bit " << bit;
  }
}

struct TextBitCase {
  const char* name;
  std::string text;
  int bit;
  int16_t expected;
};

class TestBitTextTest : public ::testing::TestWithParam<TextBitCase> {};

TEST_P(TestBitTextTest, ReadsTheDigit) {
  // Unlike TestBit, the text form writes 0 for a bit outside 0 to 15, so no case expects -7 to
  // survive.
  int16_t result = -7;
  scrnutil::TestBitText(GetParam().text, GetParam().bit, result);
  EXPECT_EQ(result, GetParam().expected);
}

// The text is read from its right end: "100" has its 1 at bit 2, and bit 3 falls in the assumed
// zeros on the left. A text of 17 characters loses the first one, so bit 15 is then the second
// character.
INSTANTIATE_TEST_SUITE_P(
    Texts, TestBitTextTest,
    ::testing::Values(TextBitCase{"HundredBit2", "100", 2, 1},
                      TextBitCase{"HundredBit0", "100", 0, 0},
                      TextBitCase{"HundredBit1", "100", 1, 0},
                      TextBitCase{"HundredBit3IsPadding", "100", 3, 0},
                      TextBitCase{"Bit15OfFullText", Digits(1, 15), 15, 1},
                      TextBitCase{"LongTextCutToLastSixteen", "1" + Digits(0, 16), 15, 0},
                      TextBitCase{"Bit16GivesZero", Digits(16, 0), 16, 0},
                      TextBitCase{"NegativeBitGivesZero", Digits(16, 0), -1, 0}),
    testing_support::CaseName());

struct SplitCase {
  const char* name;
  // The halves are bytes from 0 to 255 held in words, without sign: -1 splits into 255 and 255,
  // not -1 and -1.
  int16_t value, high, low;
};

class SplitJoinTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitJoinTest, SplitsIntoBytesAndJoinsBack) {
  // -1 is outside the byte range, so both halves must be written by the call.
  int16_t high = -1, low = -1, joined = 0;
  scrnutil::SplitWord(GetParam().value, high, low);
  EXPECT_EQ(high, GetParam().high);
  EXPECT_EQ(low, GetParam().low);
  // Joins the halves that SplitWord gave, not the expected ones, so the two helpers are also
  // checked against each other. For -256 that is 255 * 256 + 0 = 65280, which as a signed word is
  // -256 again.
  scrnutil::JoinWord(high, low, joined);
  EXPECT_EQ(joined, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Words, SplitJoinTest,
                         ::testing::Values(SplitCase{"TwoFiftyEight", 258, 1, 2},
                                           SplitCase{"MinusOne", -1, 255, 255},
                                           SplitCase{"MinusTwoFiftySix", -256, 255, 0},
                                           SplitCase{"Zero", 0, 0, 0},
                                           SplitCase{"SignBit", -32768, 128, 0}),
                         testing_support::CaseName());

// Inputs that SplitWord would not give: halves above 255, which show how the sum is formed and
// cut.
struct JoinCase {
  const char* name;
  int16_t high, low, result;
};

class JoinWordTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinWordTest, JoinsInSixteenBits) {
  int16_t result = 0;
  scrnutil::JoinWord(GetParam().high, GetParam().low, result);
  EXPECT_EQ(result, GetParam().result);
}

// The result is high * 256 + low, kept to 16 bits. 257 and 2 make 65794, less 65536 is 258. 255
// and 256 make exactly 65536, so 0; joining with a bitwise OR would give -256 there.
INSTANTIATE_TEST_SUITE_P(Bytes, JoinWordTest,
                         ::testing::Values(JoinCase{"OneTwo", 1, 2, 258},
                                           JoinCase{"AllOnes", 255, 255, -1},
                                           JoinCase{"LowCarriesIntoHighByte", 0, 300, 300},
                                           JoinCase{"HighAboveEightBitsLost", 257, 2, 258},
                                           JoinCase{"CarryPastSixteenBitsWraps", 255, 256, 0}),
                         testing_support::CaseName());

struct SetBitCase {
  const char* name;
  int16_t value;
  // A state of 1 sets the bit, while 0 and also 2 clear it. SetBitText differs: there a value of 5
  // writes a 1.
  int bit, state;
  int16_t result;
};

class SetBitTest : public ::testing::TestWithParam<SetBitCase> {};

TEST_P(SetBitTest, SetsOrClears) {
  int16_t value = GetParam().value;
  scrnutil::SetBit(value, GetParam().bit, GetParam().state);
  EXPECT_EQ(value, GetParam().result);
}

// Bit 15 changes the sign: setting it in 0 gives -32768, and clearing it in -1 leaves 32767. Bits
// 16 and -1 leave the word as it was.
INSTANTIATE_TEST_SUITE_P(Bits, SetBitTest,
                         ::testing::Values(SetBitCase{"SetBit3", 0, 3, 1, 8},
                                           SetBitCase{"ClearBit3", 8, 3, 0, 0},
                                           SetBitCase{"StateTwoClears", 8, 3, 2, 0},
                                           SetBitCase{"ClearingAClearBitKeepsIt", 5, 1, 0, 5},
                                           SetBitCase{"SetSignBit", 0, 15, 1, -32768},
                                           SetBitCase{"ClearSignBit", -32768, 15, 0, 0},
                                           SetBitCase{"ClearSignBitOfMinusOne", -1, 15, 0, 32767},
                                           SetBitCase{"SettingASetBitKeepsIt", 8, 3, 1, 8},
                                           SetBitCase{"Bit16Unchanged", 5, 16, 1, 5},
                                           SetBitCase{"BitMinusOneUnchanged", 5, -1, 0, 5}),
                         testing_support::CaseName());

struct SetBitTextCase {
  const char* name;
  std::string text;
  int bit, value;
  std::string result;
};

class SetBitTextTest : public ::testing::TestWithParam<SetBitTextCase> {};

TEST_P(SetBitTextTest, WritesTheDigit) {
  // A copy, since SetBitText edits the string in place and the case is const.
  std::string text = GetParam().text;
  scrnutil::SetBitText(text, GetParam().bit, GetParam().value);
  EXPECT_EQ(text, GetParam().result);
}

// A valid bit brings the text to sixteen characters first. "11" becomes fourteen zeros and "11",
// and setting bit 4 gives eleven zeros and "10011". A bit out of range returns before that, so
// "101" stays three characters long.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetBitTextTest,
    ::testing::Values(
        SetBitTextCase{"EmptyBit0", "", 0, 1, Digits(0, 15, "1")},
        SetBitTextCase{"AnyNonZeroWritesOne", Digits(0, 15, "1"), 15, 5, Digits(1, 14, "1")},
        SetBitTextCase{"ZeroWritesZero", Digits(16, 0), 0, 0, Digits(15, 1)},
        SetBitTextCase{"TwentyCharactersDropTheFirstFour", "abcd" + Digits(0, 16), 1, 1,
                       Digits(0, 14, "10")},
        SetBitTextCase{"ShortTextPaddedWithZeros", "11", 4, 1, Digits(0, 11, "10011")},
        SetBitTextCase{"Bit16LeavesText", "101", 16, 1, "101"},
        SetBitTextCase{"NegativeBitLeavesText", "101", -1, 0, "101"}),
    testing_support::CaseName());

}  // namespace
