// The far heap of a session and the word arrays placed in it.
#include <optional>
#include <string>

#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/far_memory.h>
#include <tarnvex/runtime/session.h>

namespace tarnvex::runtime {

namespace {

// Gives each word array a block of far memory from the current session, counted in 16-byte
// paragraphs and addressed by segment. The constructor takes and zeroes the block, Get and Set
// check the subscript before touching it, and the destructor hands it back only while the same
// session is active.
constexpr uint32_t kParagraph = 16;

uint16_t Take(uint32_t paragraphs) {
  const std::optional<uint16_t> segment = Session::Current().TakeFarBlock(paragraphs);
  if (!segment) {
    RaiseError(ErrorCode::kOutOfMemory, "out of memory: no room for an array of " +
                                            std::to_string(paragraphs * kParagraph) + " bytes");
  }
  return *segment;
}

}  // namespace

WordArray::WordArray(int16_t upper_bound)
    : upper_bound_(upper_bound), session_(&Session::Current()) {
  if (upper_bound < 0) {
    RaiseError(ErrorCode::kSubscriptOutOfRange,
               "subscript out of range: upper bound " + std::to_string(upper_bound));
  }
  // Counted in 32 bits because a bound of 32767 needs 65536 bytes; a bound of 10 needs 22 bytes,
  // rounded up to 2 paragraphs.
  const uint32_t bytes = (uint32_t{static_cast<uint16_t>(upper_bound)} + 1) * 2;
  segment_ = Take((bytes + kParagraph - 1) / kParagraph);
  pc::Memory& memory = Machine().memory;
  for (uint32_t i = 0; i < bytes; ++i) {
    memory.WriteByte(segment_, static_cast<uint16_t>(i), 0);
  }
}

WordArray::~WordArray() {
  Session* session = Session::Active();
  if (session != nullptr && session == session_) session->GiveBackFarBlock(segment_);
}

void WordArray::Check(int k) const {
  if (k < 0 || k > upper_bound_) {
    RaiseError(ErrorCode::kSubscriptOutOfRange, "subscript out of range: " + std::to_string(k) +
                                                    " is outside 0 to " +
                                                    std::to_string(upper_bound_));
  }
}

int16_t WordArray::Get(int k) const {
  // Checking comes before the cast to int16_t, which would otherwise turn a subscript such as
  // 65536 into 0.
  Check(k);
  return static_cast<int16_t>(Machine().memory.ReadWord(segment_, Offset(static_cast<int16_t>(k))));
}

void WordArray::Set(int k, int16_t value) {
  Check(k);
  Machine().memory.WriteWord(segment_, Offset(static_cast<int16_t>(k)),
                             static_cast<uint16_t>(value));
}

}  // namespace tarnvex::runtime
