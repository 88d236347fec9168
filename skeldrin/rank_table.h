// RankTable, the players in ranking order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "skeldrin/game_files.h"

namespace tarnvex::skeldrin {

inline constexpr size_t kRankTableSize = 50;

// One position of the table. The name lives apart, so the sort moves 8 bytes, not 34.
struct RankEntry {
  float score = 0;
  uint32_t name = 0;  // index into the table's names
};

// Positions 1 to size(). A new position holds 30 blanks and score 0 until a record fills it.
class RankTable {
 public:
  explicit RankTable(size_t size = kRankTableSize);

  size_t size() const { return entries_.size(); }
  // Grows the table with blank positions of score 0; never shrinks it.
  void Resize(size_t size);

  std::string_view Name(size_t position) const;
  float Score(size_t position) const { return entries_[position - 1].score; }
  void Set(size_t position, const PlayerName& name, float score);

  // The positions in order, for the sorts.
  std::vector<RankEntry>& entries() { return entries_; }
  const std::vector<RankEntry>& entries() const { return entries_; }

 private:
  std::vector<RankEntry> entries_;
  std::vector<PlayerName> names_;
};

}  // namespace tarnvex::skeldrin
