// The screen banner's and the bulletins' texts, and the writing of both bulletin files.
#pragma once

#include <string>
#include <string_view>

namespace tarnvex::skeldrin {

class RankTable;

inline constexpr size_t kLineWidth = 80;
inline constexpr size_t kListedPositions = 10;

// Replaces `title` with the 80-character line that centres it: the blanks at both ends
// trimmed, half of what is left over before it, the odd blank after it.
void CenterTitle(std::string& title);

// The 80-character credit line under the banner: who made it at the left, the year at the
// right.
std::string CreditLine();

// Names that are no player and are left out of the bulletins: "DELETED" followed by 23
// blanks, and 30 blanks.
bool IsListed(std::string_view name);

// A player's name as the bulletins show it: the 30 stored bytes with every control byte
// (0-31 and 127) written as a blank, so that a name cannot carry escape sequences to the
// terminals of the callers who read the bulletin.
std::string BulletinName(std::string_view name);

// The last two characters of the rank's number text: " 1" to " 9", then "10".
std::string RankText(int rank);
// The score's number text right-aligned in 10 columns; a longer one keeps its last 10.
std::string ScoreText(float score);

// Writes the seven heading lines under `title_line` (already centred) to both bulletins,
// the plain one open as file 1 and the ANSI one as file 2, then one line in each for every
// player among the first ten positions of `table`.
void WriteBulletins(const RankTable& table, const std::string& title_line);

}  // namespace tarnvex::skeldrin
