// The title screen with LEXFORGE's main menu over it, as text and colours, for the
// in-process and the end-to-end tests alike.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lexforge_test {

// Joins the rows of a picture; each row ends in a '|' that only marks its end.
std::string Picture(const std::vector<std::string_view>& rows);

// Cell attributes by the letters the colour pictures use.
extern const std::map<int, char> kLegend;

// The title screen with the main menu over it, as start-up leaves it.
extern const std::vector<std::string_view> kTitleScreen;
extern const std::vector<std::string_view> kTitleColours;

}  // namespace lexforge_test
