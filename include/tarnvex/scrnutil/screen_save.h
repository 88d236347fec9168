/// @file
/// Saving the text screen into a word array and putting it back; the word copy under both.
#pragma once

#include <cstdint>

#include <tarnvex/export.h>
#include <tarnvex/runtime/far_memory.h>

namespace tarnvex::scrnutil {

/// The upper bound of a buffer that holds the whole 80 x 25 screen: cells 0 to 1999 go into
/// elements 0 to 1999, and element 2000 is not touched.
inline constexpr int16_t kScreenBufferBound = 2000;

/// Copies `words` 16-bit words, byte by byte in ascending order, from source_segment:
/// source_offset to destination_segment:destination_offset of the PC's memory. The byte count
/// is words + words in 16 bits (so 32768 words or more copy that count less 65536 bytes), the
/// offsets run on within their segments as the processor's do, and addresses past 1 MiB wrap
/// to its start. Overlapping ranges copy forward, so a destination just above its source
/// repeats the first words. 0 words copy nothing.
TARNVEX_API void CopyWords(uint16_t source_segment, uint16_t source_offset,
                           uint16_t destination_segment, uint16_t destination_offset,
                           uint16_t words);

/// Copies as many cells as the buffer's upper bound (not its number of elements) from the start
/// of the active text buffer (colour or monochrome) into elements 0 onwards: element k becomes
/// cell k's attribute x 256 + its character. An upper bound of kScreenBufferBound saves the whole
/// screen, 1999 all but its last cell, 0 nothing; a larger one copies on past the text buffer
/// through the PC's memory. The cursor is not saved.
TARNVEX_API void SaveScreen(runtime::WordArray& buffer);

/// The reverse of SaveScreen: copies upper-bound words from the buffer's element 0 onwards back
/// to the start of the active text buffer. The cursor is left as it is.
TARNVEX_API void RestoreScreen(const runtime::WordArray& buffer);

}  // namespace tarnvex::scrnutil
