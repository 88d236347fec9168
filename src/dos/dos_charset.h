// DOS names are code page 437, host names UTF-8: the translation between the two.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pc/internal.h"

namespace tarnvex::pc {

// The character a PC shows for each code page 437 byte: 0 as a blank, 1-31 and 127 as their
// glyphs, 80h-FFh as the code page's letters, lines and symbols, FFh as a no-break space.
extern TARNVEX_INTERNAL const std::array<char32_t, 256> kCp437Characters;

// Appends a code point as UTF-8.
TARNVEX_INTERNAL void AppendCodePoint(std::string& out, char32_t cp);

// The UTF-8 host form of a DOS name: bytes below 80h as they are, the others as the
// characters code page 437 shows for them.
std::string DosToHost(std::string_view dos_name);

// The DOS form of a host name; nullopt when it is not valid UTF-8 or holds a character
// that code page 437 has no byte for (or only a control byte, 01h-1Fh and 7Fh, for).
std::optional<std::string> HostToDos(std::string_view host_name);
// The same, each character that cannot be translated (or byte that is not UTF-8) as "_".
std::string HostToDosOrUnderscores(std::string_view host_name);

// ASCII's capital of a character: a-z made A-Z, every other byte as it is, whatever the locale.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
TARNVEX_INTERNAL std::string AsciiUpper(std::string_view text);

// DOS's capital of a code page 437 character: a-z, and the accented letters whose capitals
// the code page holds (e with acute to E with acute, a with diaeresis to A with diaeresis...).
extern const std::array<char, 256> kDosUpper;
inline char DosUpper(char c) { return kDosUpper[static_cast<unsigned char>(c)]; }
std::string DosUpper(std::string_view name);

}  // namespace tarnvex::pc
