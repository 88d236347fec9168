// The reference orders of the ranking.
#include "skeldrin/reference/ranking.h"

#include <algorithm>
#include <utility>

#include "skeldrin/leaders.h"

namespace tarnvex::skeldrin {

namespace {

// Stable descending insertion sort, for the short runs at the bottom of the merge sort.
void InsertionSort(RankEntry* a, size_t n) {
  for (size_t i = 1; i < n; ++i) {
    const RankEntry moving = a[i];
    size_t j = i;
    for (; j > 0 && a[j - 1].score < moving.score; --j) a[j] = a[j - 1];
    a[j] = moving;
  }
}

// Stable descending merge sort of a[0..n) with scratch room for n / 2 + 1 entries. A right
// half is taken first only when strictly higher, so equal scores keep their order.
void MergeSort(RankEntry* a, size_t n, RankEntry* scratch) {
  if (n <= 24) {
    InsertionSort(a, n);
    return;
  }
  const size_t half = n / 2;
  MergeSort(a, half, scratch);
  MergeSort(a + half, n - half, scratch);
  if (!(a[half - 1].score < a[half].score)) return;  // already in order
  std::copy(a, a + half, scratch);
  const RankEntry* left = scratch;
  const RankEntry* const left_end = scratch + half;
  const RankEntry* right = a + half;
  const RankEntry* const end = a + n;
  RankEntry* out = a;
  while (left != left_end && right != end) {
    *out++ = left->score < right->score ? *right++ : *left++;
  }
  std::copy(left, left_end, out);
}

// A chain at a gap exactly half the one before is two chains of that gap, each already in
// order, taken in turn: even places from one, odd places from the other. Their merge, the
// earlier place first among equal scores, is the chain's stable sort, in linear time.
void MergeAlternate(const RankEntry* chain, size_t n, RankEntry* out) {
  size_t even = 0;
  size_t odd = 1;
  for (size_t k = 0; k < n; ++k) {
    const bool take_even =
        odd >= n || (even < n && (chain[even].score > chain[odd].score ||
                                  (chain[even].score == chain[odd].score && even < odd)));
    if (take_even) {
      out[k] = chain[even];
      even += 2;
    } else {
      out[k] = chain[odd];
      odd += 2;
    }
  }
}

bool InOrder(const RankEntry* a, size_t n) {
  for (size_t i = 1; i < n; ++i) {
    if (a[i - 1].score < a[i].score) return false;
  }
  return true;
}

}  // namespace

void SortRankTable(RankTable& table) { SortRankTable(table.entries()); }

// The passes over one chain at one gap exchange only neighbours whose first score is
// strictly lower and stop once a pass exchanges nothing: a bubble sort of that chain, which
// is stable. So each chain ends up as the stable descending sort of what it held before,
// and a stable sort per chain gives the very same table without the quadratic passes.
void SortRankTable(std::vector<RankEntry>& entries) {
  const size_t n = entries.size();
  // Chains side by side are gathered together, a row of the table at a time, so that each
  // row's entries come in with one sweep rather than one cache line a chain.
  constexpr size_t kBlock = 8;
  std::vector<RankEntry> chains;
  std::vector<RankEntry> merged;
  std::vector<RankEntry> scratch(n / 2 + 1);
  size_t previous_gap = 0;  // before the first gap no chain is in order
  for (size_t gap = n / 2; gap > 0; previous_gap = gap, gap /= 2) {
    // A level where every entry is at or above the one a gap further on moves nothing; one
    // pass in order of position tells, before anything is gathered.
    bool level_in_order = true;
    for (size_t i = 0; level_in_order && i + gap < n; ++i) {
      level_in_order = !(entries[i].score < entries[i + gap].score);
    }
    if (level_in_order) continue;
    const bool halved = previous_gap == 2 * gap;
    const size_t longest = (n + gap - 1) / gap;
    const auto sort_chain = [&](RankEntry* line, size_t length) {
      if (InOrder(line, length)) return false;
      if (halved) {
        merged.resize(length);
        MergeAlternate(line, length, merged.data());
        std::copy(merged.data(), merged.data() + length, line);
      } else {
        MergeSort(line, length, scratch.data());
      }
      return true;
    };
    if (gap == 1) {
      sort_chain(entries.data(), n);
      continue;
    }
    chains.resize(kBlock * longest);
    for (size_t first = 0; first < gap; first += kBlock) {
      const size_t block = std::min(kBlock, gap - first);
      size_t lengths[kBlock] = {};
      for (size_t row = 0, at = first; row < longest; ++row, at += gap) {
        for (size_t b = 0; b < block && at + b < n; ++b) {
          chains[b * longest + row] = entries[at + b];
          lengths[b] = row + 1;
        }
      }
      bool moved = false;
      for (size_t b = 0; b < block; ++b) moved |= sort_chain(&chains[b * longest], lengths[b]);
      if (!moved) continue;
      for (size_t row = 0, at = first; row < longest; ++row, at += gap) {
        for (size_t b = 0; b < block && at + b < n; ++b)
          entries[at + b] = chains[b * longest + row];
      }
    }
  }
}

void SortRankTableByExchanges(std::vector<RankEntry>& entries) {
  const size_t n = entries.size();
  for (size_t gap = n / 2; gap > 0; gap /= 2) {
    for (size_t start = 0; start < gap; ++start) {
      bool exchanged = true;
      while (exchanged) {
        exchanged = false;
        for (size_t i = start; i + gap < n; i += gap) {
          if (entries[i].score < entries[i + gap].score) {
            std::swap(entries[i], entries[i + gap]);
            exchanged = true;
          }
        }
      }
    }
  }
}

std::vector<RankEntry> TopOfRanking(const std::vector<RankEntry>& entries, size_t places) {
  std::vector<Leader> all(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    all[i] = {static_cast<uint32_t>(i), entries[i].score, entries[i].name};
  }
  return RankLeaders(entries.size(), std::move(all), places);
}

}  // namespace tarnvex::skeldrin
