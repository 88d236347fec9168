// The reference orders of the ranking: the whole table sorted, by the sort's own exchange
// steps or by a fast sort that leaves the same order, and its first places taken from it.
// The program ranks with RankLeaders and Contenders alone; these check and measure it.
#pragma once

#include <cstddef>
#include <vector>

#include "skeldrin/rank_table.h"

namespace tarnvex::skeldrin {

// Descending by score, the name moving with its score. The order of equal scores is the one
// the exchange steps of SortRankTableByExchanges leave, reached in O(n log^2 n).
void SortRankTable(RankTable& table);
void SortRankTable(std::vector<RankEntry>& entries);

// The exchange steps themselves, kept as the reference the fast sort is checked against:
// gaps of half the size, halved down to 1; for each chain of a gap, passes that exchange
// neighbours whose first score is strictly lower, repeated until one exchanges nothing.
// Quadratic on some inputs: not for large tables.
void SortRankTableByExchanges(std::vector<RankEntry>& entries);

// The first `places` positions of `entries` once sorted, by RankLeaders over the whole
// table.
std::vector<RankEntry> TopOfRanking(const std::vector<RankEntry>& entries, size_t places);

}  // namespace tarnvex::skeldrin
