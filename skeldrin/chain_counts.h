// The first places of a table in which many entries tie at the last place's score, found by
// counting, gap by gap, how many entries at or above that score each chain of the gap holds.
//
// After the passes of one gap every chain holds the entries at or above the last place's
// score in its first places, the higher ones first: so the table after each gap is told by
// one count a chain, and each gap's counts follow from the counts before it. The few tied
// entries that end in the first places are then traced back, gap by gap, to where they
// started: the j-th tied entry of a chain came from the j-th tied place of that chain before
// its passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "skeldrin/leaders.h"

namespace tarnvex::skeldrin {

// A chain holding some of the (at most places - 1) leaders above the last place's score;
// they take its first `count` places.
struct HighChain {
  uint32_t chain;
  uint32_t count;
};

// How the counts are held.
enum class CountForm {
  // Every chain's count at every gap, the entries at or above the last place's score marked
  // by a bit a position: for tables where many tie (one entry in eight or more), at under
  // 0.6 bytes an entry of the table.
  kEveryChain,
  // Where chains holding any entry are few next to the gap's (the first gaps of a table
  // where ties are fewer), only those chains, a few bits each; those gaps are worked out
  // again from the marks on the way back rather than kept, past a share of the room. About
  // 3 bytes an entry at or above the score, whatever the table's length.
  kChainsHolding,
};

// The first `places` places of a table of `size` entries (at least 2), in order: the `high`
// leaders (above `last`, names being positions), then the entries at `last` in `tied`, which
// is let go once read.
std::vector<Place> RankByCounting(uint64_t size, const std::vector<Leader>& high, float last,
                                  PositionRuns tied, CountForm form, size_t places);

}  // namespace tarnvex::skeldrin
