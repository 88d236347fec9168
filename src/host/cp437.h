// Code page 437 glyphs as Unicode, and ASCII stand-ins for terminals without UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dos/dos_charset.h"

namespace tarnvex::host {

// The Unicode code point of each CP437 byte as a PC shows it (the DOS character set's table).
inline const std::array<char32_t, 256>& kCp437ToUnicode = pc::kCp437Characters;
// A printable ASCII character standing in for each byte (lines as - | +, shades as #).
extern const std::array<char, 256> kCp437ToAscii;

// The VT100 line-drawing letter (terminfo acsc) that stands for each byte, 0 for none:
// single and double lines alike as single lines, shades as the checkerboard, the block.
extern const std::array<char, 256> kCp437ToAcs;

// Appends the UTF-8 form of byte `c` to `out`.
void AppendUtf8(std::string& out, uint8_t c);
using pc::AppendCodePoint;

}  // namespace tarnvex::host
