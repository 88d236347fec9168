// The ranking table.
#include "skeldrin/rank_table.h"

namespace tarnvex::skeldrin {

// Entries carry a score and an index into a separate name store, so reordering entries() moves
// each name with its score without touching the text.
RankTable::RankTable(size_t size) { Resize(size); }

void RankTable::Resize(size_t size) {
  entries_.reserve(size);
  names_.reserve(size);
  while (entries_.size() < size) {
    entries_.push_back({0.0f, static_cast<uint32_t>(names_.size())});
    names_.push_back(kBlankName);
  }
}

std::string_view RankTable::Name(size_t position) const {
  const PlayerName& name = names_[entries_[position - 1].name];
  return std::string_view(name.data(), name.size());
}

void RankTable::Set(size_t position, const PlayerName& name, float score) {
  RankEntry& entry = entries_[position - 1];
  // Through the index: after a sort, names_[position - 1] may belong to another position.
  names_[entry.name] = name;
  entry.score = score;
}

}  // namespace tarnvex::skeldrin
