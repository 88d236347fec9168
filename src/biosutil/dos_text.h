// Texts handed to DOS and buffers it fills, placed in the program's data segment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnvex::biosutil {

// Where the routines put what they hand to DOS, as offsets in the data segment.
inline constexpr uint16_t kNameOffset = 0x1000;    // a name, zero-terminated
inline constexpr uint16_t kBufferOffset = 0x0200;  // a buffer DOS fills (search area, path)

// Copies `name` with one NUL appended to kNameOffset and returns that offset. A name too
// long for the segment is cut at its end, still zero-terminated.
uint16_t PlaceName(std::string_view name);
// Copies `bytes` to `offset` in the data segment.
void PlaceBytes(uint16_t offset, std::string_view bytes);
// The `count` bytes at `offset` in segment `segment`.
std::string ReadBytes(uint16_t segment, uint16_t offset, size_t count);
// The same bytes into `bytes`, whose storage is kept where it is large enough.
void ReadBytesInto(uint16_t segment, uint16_t offset, size_t count, std::string& bytes);

}  // namespace tarnvex::biosutil
