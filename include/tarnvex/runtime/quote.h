/// @file
/// Names made safe to show in a message on standard error.
#pragma once

#include <locale.h>

#include <cstddef>
#include <string>
#include <string_view>

#include <tarnvex/export.h>

namespace tarnvex::runtime {

/// How many bytes of a name a message shows before it shortens the name.
inline constexpr size_t kShownNameBytes = 200;

/// `name` as a message shows it: in single quotes, so an empty name or one with blanks at its
/// ends can be seen; a quote in it as `\'`; a backslash as itself, since DOS paths are full of
/// them and an operator reads a DOS path more easily with its backslashes undoubled; control
/// bytes (0-31, 127), NUL, and every byte that the locale's character set cannot show as a
/// printable character as `\xHH`, so nothing in a name can reach a terminal as a control
/// sequence. A name longer than kShownNameBytes shows its first bytes, then "..." and its
/// length in bytes.
TARNVEX_API std::string QuoteName(std::string_view name);
/// The same by the character set of `locale` (LC_CTYPE) rather than the environment's; with
/// no locale, every byte from 0x80 is escaped.
TARNVEX_API std::string QuoteName(std::string_view name, locale_t locale);

}  // namespace tarnvex::runtime
