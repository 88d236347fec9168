// The first places of the ranking, found by following only the entries that can reach them.
//
// Only the first ten positions of the ranking are ever printed. Let T be the tenth-highest
// score of the table. An entry scoring below T loses every comparison with an entry at or
// above T, so in every chain of every gap the entries at or above T end up in the chain's
// first places, in the order they would have among themselves, wherever the lower ones were.
// Following those entries alone through the very gaps of the Shell sort gives the first ten
// positions exactly, ties included, at a cost that grows with their number, not the table's.
// Equal scores are never exchanged with each other, so where many tie at T it is enough to
// count, after each gap, how many entries at or above T each chain holds, and to trace back
// the few tied ones that end in the first places.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>
#include <vector>

#include "skeldrin/game_files.h"
#include "skeldrin/rank_table.h"

namespace tarnvex::skeldrin {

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

// A place of the ranking: the entry's position in the table (from 0) and its score.
struct Place {
  uint64_t position = 0;
  float score = 0;
};

// Positions in increasing order, held as runs of consecutive positions, each run in a few
// bytes: a player tied with the one before costs nothing, one a few records on two bytes.
// Once the runs would take more room than a bit for every position below `size` (given to
// Reserve), they are held as those bits instead.
class PositionRuns {
 public:
  void Reserve(uint64_t size) { size_ = size; }

  void Add(uint64_t position) {
    if (!bits_.empty()) {
      SetBit(position);
    } else if (count_ > 0 && position == run_end_) {
      ++run_end_;
      ++count_;
    } else {
      StartRun(position);
    }
  }
  // Add for `base` + i, for every bit i set in `word`, in increasing order: each run of
  // consecutive ones at once, and the bytes of the runs stored in one go.
  void AddWord(uint64_t base, uint64_t word);
  uint64_t count() const { return count_; }
  // The bits for every position below `end`, when they are held so (nullptr otherwise), to be
  // set directly; NoteBits then counts the `added` set among positions first to last.
  uint64_t* BitsBelow(uint64_t end) {
    if (bits_.empty()) return nullptr;
    if ((end + 63) / 64 > bits_.size()) bits_.resize((end + 63) / 64, 0);
    return bits_.data();
  }
  void NoteBits(uint64_t added, uint64_t first, uint64_t last) {
    if (added == 0) return;
    if (count_ == 0) first_bit_ = first;
    count_ += added;
    last_bit_ = last;
  }
  void Clear();
  // f(first, length) for every run in order.
  template <typename F>
  void ForEachRun(F f) const {
    ReadRuns(*this, f);
  }
  // The same, letting each block of runs go once read; leaves this empty.
  template <typename F>
  void TakeEachRun(F f) {
    ReadRuns(*this, f);
    *this = PositionRuns();
  }
  // A bit for every position (in 64-bit words, the first position in the lowest bit of the
  // first), when they are held so, leaving this empty; nothing otherwise.
  std::vector<uint64_t> TakeBits();

 private:
  // The runs of `runs` in order, each block let go once read where `runs` is not const.
  template <typename Runs, typename F>
  static void ReadRuns(Runs& runs, F f);
  void StartRun(uint64_t position);
  void Put(uint64_t value);
  void ToBits();
  void SetBit(uint64_t position) {
    if (position / 64 >= bits_.size()) bits_.resize(position / 64 + 1, 0);
    bits_[position / 64] |= uint64_t{1} << (position % 64);
    if (count_++ == 0) first_bit_ = position;
    last_bit_ = position;
  }

  uint64_t size_ = 0;
  std::vector<std::vector<uint8_t>> blocks_;
  uint64_t stored_bytes_ = 0;
  uint64_t count_ = 0;
  uint64_t run_start_ = 0;
  uint64_t run_end_ = 0;
  uint64_t stored_end_ = 0;  // where the last stored run ended
  std::vector<uint64_t> bits_;
  uint64_t first_bit_ = 0;  // the lowest and highest set since the last Clear
  uint64_t last_bit_ = 0;
};

template <typename Runs, typename F>
void PositionRuns::ReadRuns(Runs& runs, F f) {
  if (runs.count_ == 0) return;
  if (!runs.bits_.empty()) {
    for (uint64_t w = runs.first_bit_ / 64; w <= runs.last_bit_ / 64 && w < runs.bits_.size();
         ++w) {
      for (uint64_t word = runs.bits_[w]; word != 0; word &= word - 1) {
        f(w * 64 + static_cast<uint64_t>(std::countr_zero(word)), 1);
      }
    }
    return;
  }
  uint64_t end = 0;
  uint64_t value = 0;
  unsigned shift = 0;
  bool length_next = false;
  uint64_t start = 0;
  for (auto& block : runs.blocks_) {
    for (const uint8_t byte : block) {
      value |= static_cast<uint64_t>(byte & 0x7F) << shift;
      shift += 7;
      if (byte & 0x80) continue;
      if (length_next) {
        f(start, value + 2);
        end = start + value + 2;
        length_next = false;
      } else {
        start = end + (value >> 1);
        length_next = (value & 1) != 0;
        if (!length_next) {
          f(start, 1);
          end = start + 1;
        }
      }
      value = 0;
      shift = 0;
    }
    if constexpr (!std::is_const_v<Runs>) std::vector<uint8_t>().swap(block);
  }
  f(runs.run_start_, runs.run_end_ - runs.run_start_);
}

// Gathers, one entry at a time in the order of the table, what decides the first places: the
// few entries above the last place's score so far, with their scores, and the positions of
// those at it. Every entry below is dropped at once, and memory grows with the players tied at
// the last place, by at most 2 bytes each while they are gathered (a bit a record where more
// than one in 16 tie), whatever the length of the table, and by under 4 while they are ranked.
class Contenders {
 public:
  // How the tied players are taken through the gaps: each followed (few of them), every
  // chain's count kept at every gap (many), only the chains holding any where those are few
  // next to the gap's, or whichever fits the table.
  enum class Method { kChoose, kFollow, kCount, kCountSparse };
  // kChoose follows fewer ties than this, each in about 9 bytes.
  static constexpr uint64_t kFollowMost = 256;
  // kChoose counts every chain where at least one entry in this many ties at the last place
  // (memory then grows with the table, by under 0.6 bytes an entry), and only the chains
  // holding any below that (by about 3 bytes a tie).
  static constexpr uint64_t kDenseShare = 8;

  // `size`, when known, is how many entries will be offered.
  explicit Contenders(size_t places, Method method = Method::kChoose, uint64_t size = 0);

  // Takes the next entry on its stored score `raw` alone, when that tells where it goes: below
  // the last place's score so far (dropped) or exactly at it (tied). Returns false, taking
  // nothing, for any other (a score out of range or not a number among them), which is then
  // rounded and offered.
  bool TakesAsStored(float raw) {
    if (in_order_) {
      // A tie with the last entry, itself at the threshold, keeps the order.
      if (raw != threshold_ || last_score_ != threshold_ || !(raw >= kLowestScore)) return false;
    } else if (raw < pass_below_ && raw >= kLowestScore) {
      ++offered_;
      return true;
    } else if (raw != threshold_ || !(raw >= kLowestScore)) {
      // The threshold is minus infinity until the first places are known, and no score may
      // be that.
      return false;
    }
    tied_.Add(offered_++);
    return true;
  }

  // Takes the records from `record` on, `stride` bytes each with its stored score a
  // little-endian IEEE single `offset` bytes in, up to `end`: those TakesAsStored would take,
  // and every whole number in range, offered as it is. Returns the first record not
  // taken, whose score is to be rounded and offered, or `end`.
  const char* TakeStored(const char* record, const char* end, size_t stride, size_t offset);

  // The next entry of the table, its score rounded. A minus zero is taken as zero, with
  // which it ties.
  [[gnu::always_inline]] void Offer(float score) {
    const uint64_t position = offered_++;
    score += 0.0f;
    if (in_order_) {
      if (score > last_score_) {
        in_order_ = false;
      } else {
        last_score_ = score;
      }
    }
    if (score < threshold_) return;
    if (score == threshold_) {
      tied_.Add(position);
      return;
    }
    // Kept in arrays of their full length, so that keeping one is two stores.
    rising_ = rising_ && (high_count_ == 0 || score >= high_score_[high_count_ - 1]);
    high_position_[high_count_] = position;
    high_score_[high_count_] = score;
    if (++high_count_ == raise_at_) Raise();
  }

  uint64_t offered() const { return offered_; }

  // The first places of the ranking of the entries offered, in order.
  std::vector<Place> Rank();

 private:
  static constexpr float kLowestScore = -2147483648.0f;

  // TakeStored until an offer raises the threshold; `round` is set when it stops at a record
  // to be rounded.
  const char* TakeUntilRaised(const char* record, const char* end, size_t stride, size_t offset,
                              bool& round);
  // Moves the last place's score up to the places-th highest of the entries above it.
  void Raise();
  // The entries above the threshold, names being positions.
  std::vector<Leader> High() const;

  size_t places_;
  Method method_;
  uint64_t offered_ = 0;
  // While every entry so far is at or below the one before, the table is in order and its
  // first places are its first entries.
  bool in_order_ = true;
  float last_score_ = std::numeric_limits<float>::infinity();
  // The last place's score so far, or below it: every entry at or above it is kept.
  float threshold_ = -std::numeric_limits<float>::infinity();
  float pass_below_ = -std::numeric_limits<float>::infinity();
  // The same in the order of OrderKey: a stored score whose key less drop_low_ is below
  // drop_span_ is below pass_below_ (and in range); one whose bits are tie_bits_ ties, once
  // ties_stored_.
  uint32_t drop_low_ = 0;
  uint32_t drop_span_ = 0;
  uint32_t tie_bits_ = 0;
  bool ties_stored_ = false;
  uint64_t raises_ = 0;  // how many times the threshold has been raised
  // Above the threshold, in order of position; the threshold is raised once there are this
  // many, so that each raise costs little per entry.
  size_t raise_at_;
  std::vector<uint64_t> high_position_;
  std::vector<float> high_score_;
  size_t high_count_ = 0;
  bool rising_ = true;  // every score kept is at or above the one kept before
  std::vector<float> scratch_;
  PositionRuns tied_;  // at the threshold
};

}  // namespace tarnvex::skeldrin
