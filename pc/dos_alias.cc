// Short names: which host names DOS can show as they are, and the ~N aliases of the rest.
#include "pc/dos_alias.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace pc {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Letters, digits and the punctuation DOS accepts in a name.
bool NameCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u >= 0x7F) return false;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool ValidField(std::string_view field, size_t max) {
  return !field.empty() && field.size() <= max &&
         std::all_of(field.begin(), field.end(), NameCharacter);
}

std::string UpperCopy(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), Upper);
  return out;
}

// A character of an alias: the upper-cased character, or "_" for one DOS refuses.
char AliasCharacter(char c) { return NameCharacter(c) ? Upper(c) : '_'; }

// The parts an alias is built from: the name without leading dots and spaces, its other
// spaces dropped, the extension taken after its last dot (three characters at most) and the
// dots before it dropped.
struct AliasParts {
  std::string stem;
  std::string extension;
};

AliasParts SplitForAlias(std::string_view name) {
  const size_t start = name.find_first_not_of(". ");
  name = start == std::string_view::npos ? std::string_view() : name.substr(start);
  const size_t dot = name.rfind('.');
  AliasParts parts;
  for (char c : name.substr(0, dot)) {
    if (c != ' ' && c != '.') parts.stem += AliasCharacter(c);
  }
  if (dot != std::string_view::npos) {
    for (char c : name.substr(dot + 1)) {
      if (c != ' ' && parts.extension.size() < 3) parts.extension += AliasCharacter(c);
    }
  }
  if (parts.stem.empty()) parts.stem.push_back('_');
  return parts;
}

std::string Alias(const AliasParts& parts, unsigned number) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  const std::string_view tail(digits, static_cast<size_t>(end - digits));
  const size_t keep = 8 - 1 - std::min<size_t>(tail.size(), 7);
  std::string alias = parts.stem.substr(0, std::max<size_t>(keep, 1));
  alias += '~';
  alias += tail;
  if (!parts.extension.empty()) {
    alias += '.';
    alias += parts.extension;
  }
  return alias;
}

// The aliases of two entries with the same key are drawn from the same list of candidates.
std::string FamilyKey(const AliasParts& parts) {
  std::string key = parts.stem.substr(0, 6);
  key += '.';
  key += parts.extension;
  return key;
}

}  // namespace

bool IsShortName(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return ValidField(name, 8);
  return ValidField(name.substr(0, dot), 8) && ValidField(name.substr(dot + 1), 3);
}

std::vector<std::string> ShortNames(std::span<const std::string> host_names) {
  std::vector<std::string> names(host_names.size());
  std::unordered_set<std::string> taken;
  taken.reserve(host_names.size() * 2);
  // First every entry that can keep its own name, the first in byte order of a case group.
  for (size_t i = 0; i < host_names.size(); ++i) {
    if (!IsShortName(host_names[i])) continue;
    std::string upper = UpperCopy(host_names[i]);
    if (taken.insert(upper).second) names[i] = std::move(upper);
  }
  // Then the aliases, in byte order. An alias's candidates depend only on the first six
  // characters of its stem and its extension, and a taken name stays taken, so the search
  // for a free number goes on from where the last alias of the same family stopped.
  std::unordered_map<std::string, unsigned> next_number;
  for (size_t i = 0; i < host_names.size(); ++i) {
    if (!names[i].empty()) continue;
    const AliasParts parts = SplitForAlias(host_names[i]);
    unsigned& number = next_number[FamilyKey(parts)];
    std::string alias;
    do {
      alias = Alias(parts, ++number);
    } while (!taken.insert(alias).second);
    names[i] = std::move(alias);
  }
  return names;
}

FcbName ToFcbName(std::string_view short_name) {
  FcbName fcb;
  fcb.fill(' ');
  if (short_name == "." || short_name == "..") {
    std::copy(short_name.begin(), short_name.end(), fcb.begin());
    return fcb;
  }
  const size_t dot = short_name.find('.');
  const auto stem = short_name.substr(0, std::min<size_t>(dot, 8));
  std::transform(stem.begin(), stem.end(), fcb.begin(), Upper);
  if (dot != std::string_view::npos) {
    const auto extension = short_name.substr(dot + 1, 3);
    std::transform(extension.begin(), extension.end(), fcb.begin() + 8, Upper);
  }
  return fcb;
}

std::optional<FcbName> SearchTemplate(std::string_view pattern) {
  if (pattern == "." || pattern == "..") return ToFcbName(pattern);
  FcbName fcb;
  fcb.fill(' ');
  const size_t dot = pattern.find('.');
  if (dot != std::string_view::npos && pattern.find('.', dot + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  // One field: its characters up to its width, "*" filling the rest with "?".
  const auto fill = [&](std::string_view field, size_t from, size_t width) {
    size_t at = 0;
    for (char c : field) {
      if (c == '*') {
        std::fill(fcb.begin() + static_cast<long>(from + at),
                  fcb.begin() + static_cast<long>(from + width), '?');
        return true;
      }
      if (c != '?' && !NameCharacter(c)) return false;
      if (at < width) fcb[from + at++] = Upper(c);
    }
    return true;
  };
  if (!fill(pattern.substr(0, dot), 0, 8)) return std::nullopt;
  if (dot != std::string_view::npos && !fill(pattern.substr(dot + 1), 8, 3)) return std::nullopt;
  return fcb;
}

bool TemplateMatches(const FcbName& pattern, const FcbName& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

}  // namespace pc
