// Code page 437 and UTF-8 for names crossing between DOS programs and the host.
#include "dos/dos_charset.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace tarnvex::pc {

// Translates names between DOS's one byte per character and the host's UTF-8, and makes capitals.
// This table is the forward direction, and ByteOf turns its upper half round for the way back. A
// host name is decoded by NextCharacter, and each character then goes through ByteFor: HostToDos
// gives up at the first failure, HostToDosOrUnderscores puts "_" and goes on. DosUpper works on
// code page bytes, so a host name has to be translated before it is upper-cased that way.
const std::array<char32_t, 256> kCp437Characters = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

// The range of the code point fixes the number of bytes, and the lead byte's high bits announce
// it. U+00E9 takes two: C0h | 3 = C3h, then 80h | 29h = A9h. Nothing is checked here, so the
// caller must pass a real character.
void AppendCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

// Built on the first call and never freed, so a call made while the program is exiting still finds
// it.
const std::unordered_map<char32_t, char>& ByteOf() {
  static const auto* table = [] {
    auto* map = new std::unordered_map<char32_t, char>;
    // Bytes 1-31 and 127 are left out on purpose of their glyphs: U+00B6, shown for 14h, finds no
    // entry, so a host name can never produce a control byte.
    for (size_t i = 0; i < size_t{128}; ++i) {
      map->emplace(kCp437Characters[0x80 + i], static_cast<char>(0x80 + i));
    }
    return map;
  }();
  return *table;
}

// The next character of UTF-8 text at `at`, moving past it; nullopt for a byte that does
// not start a well-formed character (which is then passed over alone).
std::optional<char32_t> NextCharacter(std::string_view text, size_t& at) {
  // Needs at < text.size(). The position moves before any check, so a caller's loop advances even
  // on bad input.
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  size_t length = 0;
  char32_t cp = 0;
  // C0h and C1h could only begin overlong forms, which is why the check at the end has no case for
  // length 1. Bytes 80h-BFh only continue a character and cannot start one.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 2;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 3;
    cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // A character cut off by the end of the text fails before anything past it is read. Its
  // remaining bytes are then tried one by one and fail too: a final E2h 94h becomes two
  // underscores.
  if (at + length > text.size()) return std::nullopt;
  for (size_t i = 0; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (next & 0x3F);
  }
  // Moved before the last check, so a sequence of the right shape but with a forbidden value is
  // skipped whole: ED A0 80 (D800h) gives one underscore, not three.
  at += length;
  // Overlong forms, surrogates and numbers past Unicode are no characters.
  if ((length == 2 && cp < 0x800) || (length == 3 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  return cp;
}

// The byte of a character, nullopt when DOS names cannot hold it.
std::optional<char> ByteFor(char32_t cp) {
  if (cp < 0x80) {
    if (cp < 0x20 || cp == 0x7F) return std::nullopt;
    return static_cast<char>(cp);
  }
  const auto& table = ByteOf();
  const auto found = table.find(cp);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

// The cast matters where char is signed: there 82h would be negative and pass for ASCII.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string DosToHost(std::string_view dos_name) {
  if (IsAscii(dos_name)) return std::string(dos_name);
  std::string host;
  host.reserve(dos_name.size() * 2);
  for (char c : dos_name) {
    const auto byte = static_cast<unsigned char>(c);
    // The table's low half is not used: byte 01h stays 01h and does not become U+263A.
    AppendCodePoint(host, byte < 0x80 ? byte : kCp437Characters[byte]);
  }
  return host;
}

std::optional<std::string> HostToDos(std::string_view host_name) {
  // Most host names are printable ASCII, which is the same in both.
  if (std::all_of(host_name.begin(), host_name.end(), [](char c) {
        // Control bytes and 7Fh fail this test and reach the loop below, where ByteFor refuses
        // them. An empty name passes and comes back empty, not as nullopt.
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7F;
      })) {
    return std::string(host_name);
  }
  std::string dos;
  // Enough for any name, since each character takes at least one UTF-8 byte and gives exactly one
  // here.
  dos.reserve(host_name.size());
  for (size_t at = 0; at < host_name.size();) {
    const auto cp = NextCharacter(host_name, at);
    const auto byte = cp ? ByteFor(*cp) : std::nullopt;
    if (!byte) return std::nullopt;
    dos += *byte;
  }
  return dos;
}

// Different host names can give the same result, so it cannot be turned back into the host name.
std::string HostToDosOrUnderscores(std::string_view host_name) {
  std::string dos;
  dos.reserve(host_name.size());
  for (size_t at = 0; at < host_name.size();) {
    const auto cp = NextCharacter(host_name, at);
    dos += (cp ? ByteFor(*cp) : std::nullopt).value_or('_');
  }
  return dos;
}

// Bytes from 80h up are untouched, so UTF-8 text stays valid.
std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

namespace {

// Letters whose capital the code page lacks, such as a with grave (85h), reach the default and
// stay as they are.
constexpr char UpperOf(unsigned char c) {
  switch (c) {
    case 0x81:
      return static_cast<char>(0x9A);  // u with diaeresis
    case 0x82:
      return static_cast<char>(0x90);  // e with acute
    case 0x84:
      return static_cast<char>(0x8E);  // a with diaeresis
    case 0x86:
      return static_cast<char>(0x8F);  // a with ring
    case 0x87:
      return static_cast<char>(0x80);  // c with cedilla
    case 0x91:
      return static_cast<char>(0x92);  // ae
    case 0x94:
      return static_cast<char>(0x99);  // o with diaeresis
    case 0xA4:
      return static_cast<char>(0xA5);  // n with tilde
    default:
      return AsciiUpper(static_cast<char>(c));
  }
}

}  // namespace

// Every name of a listing is upper-cased, a character at a time.
constexpr std::array<char, 256> kDosUpper = [] {
  // Worked out at compile time, so the table is ready even for code that runs before main.
  std::array<char, 256> upper{};
  for (size_t c = 0; c < upper.size(); ++c) upper[c] = UpperOf(static_cast<unsigned char>(c));
  return upper;
}();

// Only for code page text: in UTF-8 the same byte values are parts of characters, and E2h 94h 82h
// would turn into E2h 99h 90h.
std::string DosUpper(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = DosUpper(c);
  return upper;
}

}  // namespace tarnvex::pc
