// BIOS data area set-up and text buffer access of the emulated PC.
#include <algorithm>
#include <cstdlib>
#include <new>

#include <tarnvex/pc/memory.h>

namespace tarnvex::pc {

namespace {
// Each cell is a character byte followed by its attribute byte.
void BlankText(std::span<uint8_t> text) {
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    text[i] = ' ';
    text[i + 1] = 0x07;
  }
}
}  // namespace

Memory::Memory(Adapter adapter) {
  // Equipment: FPU, one printer, initial video 80x25 colour (10b) or monochrome (11b).
  const uint16_t video_bits = adapter == Adapter::kColour ? 0x0020 : 0x0030;
  // This gives 0x4022 for colour and 0x4032 for monochrome; ActiveAdapter later reads the adapter
  // back from these bits.
  SetBios(kBdaEquipment, static_cast<uint16_t>(0x4002 | video_bits));
  SetBios(kBdaMemoryKb, 640);
  SetBiosByte(kBdaVideoMode, adapter == Adapter::kColour ? 3 : 7);
  SetBios(kBdaScreenColumns, kScreenColumns);
  SetBios(kBdaCrtPort, adapter == Adapter::kColour ? 0x3D4 : 0x3B4);
  // Underline cursor (lines 6-7 of an 8-line cell), hidden until a program shows it.
  SetBiosByte(kBdaCursorStart, 6 | kCursorHiddenBit);
  SetBiosByte(kBdaCursorEnd, 7);
  SetCursor(1, 1);
  // Both text buffers are blanked, not just the active one, so whichever the equipment word
  // selects later starts as spaces.
  BlankText(All().subspan(Linear(kColourTextSegment, 0), kTextBufferBytes));
  BlankText(All().subspan(Linear(kMonoTextSegment, 0), kTextBufferBytes));
}

void Memory::Free::operator()(uint8_t* p) const { std::free(p); }

// The memory comes zeroed from calloc, so it must go back through free, which is what the Free
// deleter does. A failed allocation throws and never yields a null pointer.
std::unique_ptr<uint8_t[], Memory::Free> Memory::Allocate() {
  auto* p = static_cast<uint8_t*>(std::calloc(kMemorySize, 1));
  if (p == nullptr) throw std::bad_alloc();
  return std::unique_ptr<uint8_t[], Free>(p);
}

// A copy gets its own buffer with the whole memory in it, so later writes to one do not show in
// the other.
Memory::Memory(const Memory& other) : bytes_(Allocate()) {
  std::copy_n(other.bytes_.get(), kMemorySize, bytes_.get());
}

Memory& Memory::operator=(const Memory& other) {
  // The bytes are copied into the buffer already held, so spans taken from ActiveText before the
  // assignment stay valid and see the new contents.
  if (this != &other) std::copy_n(other.bytes_.get(), kMemorySize, bytes_.get());
  return *this;
}

uint16_t Memory::ReadWord(uint16_t segment, uint16_t offset) const {
  // Words are little-endian, and the offset wraps within its segment: a word at offset 0xFFFF
  // takes its high byte from offset 0. WriteWord keeps the same rule.
  return static_cast<uint16_t>(ReadByte(segment, offset) |
                               ReadByte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void Memory::WriteWord(uint16_t segment, uint16_t offset, uint16_t value) {
  WriteByte(segment, offset, static_cast<uint8_t>(value & 0xFF));
  WriteByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

Adapter Memory::ActiveAdapter() const {
  // Both bits must be set for monochrome. The word is read afresh on each call, so a program that
  // changes these bits also moves ActiveText to the other buffer.
  return (Bios(kBdaEquipment) & 0x30) == 0x30 ? Adapter::kMonochrome : Adapter::kColour;
}

uint16_t Memory::ActiveTextSegment() const {
  return ActiveAdapter() == Adapter::kMonochrome ? kMonoTextSegment : kColourTextSegment;
}

std::span<uint8_t, kTextBufferBytes> Memory::ActiveText() {
  return std::span<uint8_t, kTextBufferBytes>(bytes_.get() + Linear(ActiveTextSegment(), 0),
                                              kTextBufferBytes);
}

std::span<const uint8_t, kTextBufferBytes> Memory::ActiveText() const {
  return std::span<const uint8_t, kTextBufferBytes>(bytes_.get() + Linear(ActiveTextSegment(), 0),
                                                    kTextBufferBytes);
}

void Memory::SetCursor(int row, int column) {
  // The position is 1-based here and 0-based in the BIOS area, column byte first: row 25, column
  // 80 is stored as 79, then 24. Values out of range are clamped, not refused.
  SetBiosByte(kBdaCursorPosition, static_cast<uint8_t>(std::clamp(column, 1, 80) - 1));
  SetBiosByte(kBdaCursorPosition + 1, static_cast<uint8_t>(std::clamp(row, 1, 25) - 1));
}

}  // namespace tarnvex::pc
