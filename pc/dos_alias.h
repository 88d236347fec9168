// DOS short names for host directory entries and the blank-padded form searches match.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// A name in the blank-padded form DOS keeps in directories and search templates: eight
// characters of name, three of extension, no dot.
using FcbName = std::array<char, 11>;

// True when `name`, upper-cased, is a DOS name as it stands: 1 to 8 characters, then
// optionally a dot and 1 to 3 more, every one a character DOS allows in a name. Bytes above
// 7Fh are refused: host names are UTF-8, and DOS would show them as other characters.
bool IsShortName(std::string_view name);

// The short name of each entry of one directory. `host_names` holds every entry but "."
// and "..", sorted in byte order without duplicates; the result is in the same order.
// A valid short name is shown upper-cased, unless an entry earlier in byte order already
// has that form (a case duplicate); every other entry gets BASE~N.EXT with N the smallest
// number no other entry uses. The result depends only on the set of names, never on the
// order the host lists them.
std::vector<std::string> ShortNames(std::span<const std::string> host_names);

// The padded form of a short name, "." or "..".
FcbName ToFcbName(std::string_view short_name);

// The search template of the last component of a search pattern, upper-cased:
// "*" fills the rest of its field with "?", a name longer than its field is cut (as DOS
// cuts it), "." and ".." stand for those entries. No template for a component with a second
// dot or a character DOS refuses in names.
std::optional<FcbName> SearchTemplate(std::string_view pattern);

// "?" matches any character, the padding included; the rest must be equal.
bool TemplateMatches(const FcbName& pattern, const FcbName& name);

}  // namespace pc
