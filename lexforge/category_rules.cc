// The rules a category file follows, shared by the editor and the command-line forms.
#include "lexforge/category_rules.h"

#include <tarnvex/runtime/numbers.h>

#include "dos/dos_charset.h"

namespace tarnvex::lexforge {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string CountLine(int16_t WordCount) { return runtime::TrimmedNumberText(WordCount); }

std::optional<int> NameNumber(std::string_view file_name) {
  if (file_name.size() != 9) return std::nullopt;
  const std::string name = pc::AsciiUpper(file_name);
  if (name.compare(0, 3, "CAT") != 0 || name.compare(5, 4, ".DAT") != 0) return std::nullopt;
  const char first = name[3];
  const char second = name[4];
  if (!IsDigit(second)) return std::nullopt;
  if (IsDigit(first)) return (first - '0') * 10 + (second - '0');
  // "-0" never comes out: 0 is written "0", which gives "00".
  if (first == '-' && second != '0') return -(second - '0');
  return std::nullopt;
}

}  // namespace tarnvex::lexforge
