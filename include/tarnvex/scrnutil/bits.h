/// @file
/// Bit helpers over 16-bit words: testing, setting and clearing bits, splitting and joining bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <tarnvex/export.h>

namespace tarnvex::scrnutil {

// A 16-bit value is taken as its bit pattern: bit 0 is worth 1, bit 15 is the sign bit. A
// binary-digit text holds "1" and "0", bit 15 first and bit 0 last; a text of another length
// is read as if right-aligned in 16 columns (a shorter one padded on the left, a longer one cut
// to its last 16 characters), and any character but "1" reads as a clear bit.

/// result = 1 when bit `bit` of value is set, 0 when it is clear. For a bit number outside 0 to
/// 15 result is left as it was.
TARNVEX_API void TestBit(int16_t value, int bit, int16_t& result);

/// result = 1 when the digit for bit `bit` of the binary-digit text is "1", else 0. A bit number
/// outside 0 to 15 names no digit and gives 0.
TARNVEX_API void TestBitText(std::string_view text, int bit, int16_t& result);

/// text = the 16 binary digits of value, bit 15 first; always 16 characters.
TARNVEX_API void WordToBinary(int16_t value, std::string& text);

/// value = the 16-bit value whose bits are the digits of text. A "1" in the 16th place from the
/// right is the sign bit, so "1" followed by fifteen "0" gives -32768.
TARNVEX_API void BinaryToWord(std::string_view text, int16_t& value);

/// high = bits 15 to 8 of value, low = bits 7 to 0, each a number from 0 to 255.
TARNVEX_API void SplitWord(int16_t value, int16_t& high, int16_t& low);

/// Sets bit `bit` of value when state is 1 and clears it for any other state (clearing bit 15 of
/// a negative value adds 32768). A bit number outside 0 to 15 leaves value unchanged.
TARNVEX_API void SetBit(int16_t& value, int bit, int state);

/// Brings text to 16 characters (sixteen "0" put in front, the last 16 kept), then writes the
/// digit for bit `bit`: "0" when value is 0, "1" for any other value. A bit number outside 0 to
/// 15 names no digit: text is left exactly as it was, not even brought to 16 characters.
TARNVEX_API void SetBitText(std::string& text, int bit, int value);

/// result = high x 256 + low in 16 bits: bits of high above the eighth are lost, and a low above
/// 255 carries into the upper byte (high 0, low 300 gives 300).
TARNVEX_API void JoinWord(int16_t high, int16_t low, int16_t& result);

}  // namespace tarnvex::scrnutil
