// Quoting names for messages, by the character set of the environment's locale.
#include <cwchar>
#include <cwctype>

#include <tarnvex/runtime/quote.h>

namespace tarnvex::runtime {

namespace {

// The locale of the environment for character classes, made once. The program itself keeps
// the "C" locale; this one is only consulted, through uselocale, while a name is quoted.
locale_t MessageLocale() {
  static const locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr)) {
      l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }
    return l;
  }();
  return locale;
}

void AppendEscape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

std::string QuoteName(std::string_view name) { return QuoteName(name, MessageLocale()); }

std::string QuoteName(std::string_view name, locale_t locale) {
  const std::string_view shown = name.substr(0, kShownNameBytes);
  std::string out = "'";
  const locale_t previous =
      locale == static_cast<locale_t>(nullptr) ? static_cast<locale_t>(nullptr) : uselocale(locale);
  std::mbstate_t state{};
  size_t at = 0;
  while (at < shown.size()) {
    const auto byte = static_cast<unsigned char>(shown[at]);
    if (byte == '\'') {
      out += '\\';
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    if (byte < 0x80) {
      if (byte >= 0x20 && byte != 0x7F) {
        out += static_cast<char>(byte);
      } else {
        AppendEscape(out, byte);
      }
      ++at;
      continue;
    }
    // A character of the locale's set is shown when it is whole and printable; anything
    // else, a lone or cut-off byte included, is shown byte by byte as escapes.
    wchar_t wide = 0;
    const size_t length = locale == static_cast<locale_t>(nullptr)
                              ? static_cast<size_t>(-1)
                              : std::mbrtowc(&wide, shown.data() + at, shown.size() - at, &state);
    if (length != static_cast<size_t>(-1) && length != static_cast<size_t>(-2) && length > 0 &&
        std::iswprint(static_cast<wint_t>(wide)) != 0) {
      out.append(shown.substr(at, length));
      at += length;
    } else {
      state = std::mbstate_t{};
      AppendEscape(out, byte);
      ++at;
    }
  }
  if (previous != static_cast<locale_t>(nullptr)) uselocale(previous);
  out += '\'';
  if (name.size() > shown.size()) {
    out += "... (" + std::to_string(name.size()) + " bytes)";
  }
  return out;
}

}  // namespace tarnvex::runtime
