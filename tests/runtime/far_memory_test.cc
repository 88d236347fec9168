// Word arrays in the PC's memory: placement, elements, bounds, the heap's room.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/far_memory.h>

#include "tests/support/machine_fixture.h"

using namespace tarnvex;

namespace {

using runtime::ErrorCode;
using runtime::RuntimeError;
using runtime::WordArray;

// Checks word arrays from both sides: values stored through an array are read as raw bytes from
// the machine's memory, and a word written to that memory is read through the array. The placement
// tests depend on lifetimes, since an array takes its room when built and gives it back when
// destroyed.
class WordArrayTest : public testing_support::MachineTest {};

TEST_F(WordArrayTest, ElementsAreLittleEndianWordsInThePcsMemory) {
  WordArray array(3);
  EXPECT_EQ(array.UpperBound(), 3);
  EXPECT_GE(array.Segment(), runtime::kFarHeapFirstSegment);
  array.Set(2, -2);  // FFFEh
  // Element 2 starts at byte 4, and the low byte comes first.
  EXPECT_EQ(machine.memory.ReadByte(array.Segment(), 4), 0xFE);
  EXPECT_EQ(machine.memory.ReadByte(array.Segment(), 5), 0xFF);
  machine.memory.WriteWord(array.Segment(), WordArray::Offset(3), 0x1234);
  EXPECT_EQ(array.Get(3), 0x1234);
  EXPECT_EQ(array.Get(0), 0);
}

TEST_F(WordArrayTest, ArraysDoNotOverlapAndFreedRoomIsUsedAgain) {
  auto first = std::make_unique<WordArray>(2000);
  WordArray second(10);
  // 4002 bytes take 251 paragraphs.
  EXPECT_EQ(second.Segment(), first->Segment() + 251);
  const uint16_t freed = first->Segment();
  // The second array still stands behind the gap, and the 16 bytes of the third fit at its start.
  first.reset();
  WordArray third(7);
  EXPECT_EQ(third.Segment(), freed);
}

TEST_F(WordArrayTest, NewArrayHoldsZerosWhereAnOldOneStood) {
  uint16_t segment = 0;
  {
    WordArray old(4);
    old.Set(4, 99);
    segment = old.Segment();
  }
  WordArray fresh(4);
  // On any other segment the zero below would say nothing about clearing old contents.
  ASSERT_EQ(fresh.Segment(), segment);
  EXPECT_EQ(fresh.Get(4), 0);
}

TEST_F(WordArrayTest, LargestArraysFillTheHeapThenRunOutOfMemory) {
  // 512 KiB between 2000h and A000h: eight arrays of 65536 bytes.
  std::vector<std::unique_ptr<WordArray>> arrays;
  for (int i = 0; i < 8; ++i) arrays.push_back(std::make_unique<WordArray>(32767));
  arrays.back()->Set(32767, 5);
  EXPECT_EQ(arrays.back()->Get(32767), 5);
  try {
    // Even an upper bound of 0 needs one element of two bytes.
    WordArray one_more(0);
    FAIL() << "no room was left";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kOutOfMemory);
  }
}

TEST_F(WordArrayTest, BoundsAreChecked) {
  WordArray array(5);
  // These are the nearest subscripts outside 0 to 5.
  for (int k : {-1, 6}) {
    try {
      array.Get(k);
      FAIL() << k;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code(), ErrorCode::kSubscriptOutOfRange) << k;
    }
    EXPECT_THROW(array.Set(k, 1), RuntimeError) << k;
  }
  EXPECT_THROW(WordArray(-1), RuntimeError);
}

}  // namespace
