// Texts in the program's data segment of the emulated PC.
#include "biosutil/dos_text.h"

#include <algorithm>

#include "biosutil/interrupt/interrupt.h"
#include "pc/machine.h"
#include "runtime/session.h"

namespace biosutil {

// Moves bytes between C++ strings and the emulated memory of the current session's machine.
// PlaceName writes through PlaceBytes at one fixed offset, so each name overwrites the one before
// it.
uint16_t PlaceName(std::string_view name) {
  // One byte is kept back for the closing zero: a name cut to kRoom ends just before FFFFh and the
  // zero lands on FFFFh.
  constexpr size_t kRoom = 0x10000 - kNameOffset - 1;
  PlaceBytes(kNameOffset, name.substr(0, kRoom));
  runtime::Machine().memory.WriteByte(
      kDataSegment, static_cast<uint16_t>(kNameOffset + std::min(name.size(), kRoom)), 0);
  return kNameOffset;
}

void PlaceBytes(uint16_t offset, std::string_view bytes) {
  pc::Memory& memory = runtime::Machine().memory;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The cast wraps the offset to 0 after FFFFh, so a long text stays inside the segment.
    memory.WriteByte(kDataSegment, static_cast<uint16_t>(offset + i),
                     static_cast<uint8_t>(bytes[i]));
  }
}

std::string ReadBytes(uint16_t segment, uint16_t offset, size_t count) {
  const pc::Memory& memory = runtime::Machine().memory;
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<char>(memory.ReadByte(segment, static_cast<uint16_t>(offset + i)));
  }
  return bytes;
}

}  // namespace biosutil
