// The first places of the ranking, found by following only the entries that can reach them.
//
// Only the first ten positions of the ranking are ever printed. Let T be the tenth-highest
// score of the table. An entry scoring below T loses every comparison with an entry at or
// above T, so in every chain of every gap the entries at or above T end up in the chain's
// first places, in the order they would have among themselves, wherever the lower ones were.
// Following those entries alone through the very gaps of the Shell sort gives the first ten
// positions exactly, ties included, at a cost that grows with their number, not the table's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "skeldrin/game_files.h"
#include "skeldrin/rank_table.h"

namespace skeldrin {

// An entry followed through the sort: where it stands (from 0), its score and who it is.
struct Leader {
  uint32_t position = 0;
  float score = 0;
  uint32_t name = 0;
};

// The first `places` positions, in order, that SortRankTable and the exchange steps leave in
// a table of `table_size` entries. `leaders` holds in increasing order of position at least
// every entry scoring at or above the places-th highest score of the table (or all entries,
// when there are fewer); any entry left out must score below that. Names must be distinct.
std::vector<RankEntry> RankLeaders(size_t table_size, std::vector<Leader> leaders, size_t places);

// The same from a whole table: its first `places` positions once it is sorted.
std::vector<RankEntry> TopOfRanking(const std::vector<RankEntry>& entries, size_t places);

// Gathers, one entry at a time in the order of the table, the entries that can still reach
// the first places, with their names, in memory bounded whatever the length of the table:
// an entry that ten others already beat is dropped at once, and an unbroken run of entries
// in descending order (a new board where every player scores 0) is kept as a count.
class Contenders {
 public:
  // Ties at one score beyond this many entries cannot be ranked; Rank() then says so.
  static constexpr size_t kMaxTied = size_t{1} << 22;

  explicit Contenders(size_t places, size_t max_tied = kMaxTied);

  // The next entry of the table; its 30-byte `name` is read only if the entry is kept. A
  // minus zero is taken as zero, with which it ties.
  void Offer(float score, const char* name) {
    const uint64_t position = offered_++;
    score += 0.0f;
    if (in_order_) {
      if (score <= last_score_) {
        last_score_ = score;
        OfferInOrder(position, score, name);
        return;
      }
      BreakOrder();
    }
    if (score >= threshold_) Keep(position, score, name);
  }

  uint64_t offered() const { return offered_; }

  // The first places of the ranking of the entries offered, as a table of that many
  // positions. A run-time error (overflow) when too many entries tie for the last place to
  // tell which of them reach it.
  RankTable Rank();

 private:
  void OfferInOrder(uint64_t position, float score, const char* name);
  void BreakOrder();
  void Keep(uint64_t position, float score, const char* name);
  void Prune();
  // The places-th highest score among the entries kept and the run.
  float PlaceScore();
  uint32_t AddName(const char* name);

  size_t places_;
  size_t max_tied_;
  uint64_t offered_ = 0;
  // While every entry so far is at or below the one before, the table is in order: its first
  // places are its first entries, and ties at the last place's score after them form one run.
  bool in_order_ = true;
  float last_score_ = std::numeric_limits<float>::infinity();
  uint64_t run_begin_ = 0;
  uint64_t run_length_ = 0;
  float run_score_ = 0;
  std::vector<uint32_t> run_names_;  // the run's first entries' names
  // Entries at or above the threshold, in order of position; names index into names_.
  float threshold_ = -std::numeric_limits<float>::infinity();
  std::vector<Leader> kept_;
  std::vector<PlayerName> names_;
  size_t prune_at_;
  // Entries at this score were dropped once too many tied there; fatal only if it stays the
  // last place's score.
  bool dropped_ties_ = false;
  float dropped_score_ = 0;
};

}  // namespace skeldrin
