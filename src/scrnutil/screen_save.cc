// Saving and restoring the text screen through the word copy.
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/session.h>
#include <tarnvex/scrnutil/screen_save.h>

namespace tarnvex::scrnutil {

// Copies the active text screen into a word array and back. SaveScreen and RestoreScreen hand
// CopyWords the same two places with the roles swapped, and the array's upper bound sets the
// length both ways.
void CopyWords(uint16_t source_segment, uint16_t source_offset, uint16_t destination_segment,
               uint16_t destination_offset, uint16_t words) {
  pc::Memory& memory = runtime::Machine().memory;
  // The doubled count is kept in 16 bits, so words must stay below 32768; 2000 words give 4000
  // bytes.
  const auto bytes = static_cast<uint16_t>(words + words);
  for (uint16_t i = 0; i < bytes; ++i) {
    // Offsets wrap to 0 past 65535 and stay in their segment.
    memory.WriteByte(destination_segment, static_cast<uint16_t>(destination_offset + i),
                     memory.ReadByte(source_segment, static_cast<uint16_t>(source_offset + i)));
  }
}

void SaveScreen(runtime::WordArray& buffer) {
  CopyWords(runtime::Machine().memory.ActiveTextSegment(), 0, buffer.Segment(),
            runtime::WordArray::Offset(0), static_cast<uint16_t>(buffer.UpperBound()));
}

void RestoreScreen(const runtime::WordArray& buffer) {
  CopyWords(buffer.Segment(), runtime::WordArray::Offset(0),
            runtime::Machine().memory.ActiveTextSegment(), 0,
            static_cast<uint16_t>(buffer.UpperBound()));
}

}  // namespace tarnvex::scrnutil
