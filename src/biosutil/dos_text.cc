// Texts in the program's data segment of the emulated PC.
#include "biosutil/dos_text.h"

#include <algorithm>
#include <cstring>

#include <tarnvex/biosutil/interrupt.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/session.h>

namespace tarnvex::biosutil {

// Copies bytes between host strings and the session machine's emulated memory. PlaceName writes
// through PlaceBytes and adds a terminating NUL; ReadBytes wraps ReadBytesInto. Both directions
// use one memcpy when the range is contiguous and otherwise go byte by byte, so that offsets wrap
// within the segment.
uint16_t PlaceName(std::string_view name) {
  // Leaves a byte for the NUL: a longer name is cut so that its NUL lands at offset FFFFh instead
  // of wrapping to 0.
  constexpr size_t kRoom = 0x10000 - kNameOffset - 1;
  PlaceBytes(kNameOffset, name.substr(0, kRoom));
  runtime::Machine().memory.WriteByte(
      kDataSegment, static_cast<uint16_t>(kNameOffset + std::min(name.size(), kRoom)), 0);
  return kNameOffset;
}

namespace {

// Whether `count` bytes at segment:offset lie in one piece, wrapping neither around their
// segment nor around the end of memory.
bool Contiguous(uint16_t segment, uint16_t offset, size_t count) {
  // The sum is not cut to 16 bits: offset FFF0h with 16 bytes gives 10000h and passes, with 17 it
  // fails.
  return offset + count <= 0x10000 &&
         pc::Memory::Linear(segment, offset) + count <= pc::kMemorySize;
}

}  // namespace

void PlaceBytes(uint16_t offset, std::string_view bytes) {
  pc::Memory& memory = runtime::Machine().memory;
  if (Contiguous(kDataSegment, offset, bytes.size())) {
    std::memcpy(memory.All().subspan(pc::Memory::Linear(kDataSegment, offset)).data(), bytes.data(),
                bytes.size());
    return;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The cast wraps the offset: the byte after FFFFh goes to offset 0 of the same segment.
    memory.WriteByte(kDataSegment, static_cast<uint16_t>(offset + i),
                     static_cast<uint8_t>(bytes[i]));
  }
}

void ReadBytesInto(uint16_t segment, uint16_t offset, size_t count, std::string& bytes) {
  pc::Memory& memory = runtime::Machine().memory;
  bytes.resize(count);
  if (Contiguous(segment, offset, count)) {
    std::memcpy(bytes.data(), memory.All().subspan(pc::Memory::Linear(segment, offset)).data(),
                count);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<char>(memory.ReadByte(segment, static_cast<uint16_t>(offset + i)));
  }
}

std::string ReadBytes(uint16_t segment, uint16_t offset, size_t count) {
  std::string bytes;
  ReadBytesInto(segment, offset, count, bytes);
  return bytes;
}

}  // namespace tarnvex::biosutil
