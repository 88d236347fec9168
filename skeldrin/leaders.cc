// The first places of the ranking: the leaders' course through the sort, and their gathering.
#include "skeldrin/leaders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/errors.h"
#include "runtime/numbers.h"

namespace skeldrin {

namespace {

// Names from here up stand for entries of a run whose names were not kept.
constexpr uint32_t kUnnamed = uint32_t{1} << 31;
// An in-order run keeps the names of this many of its first entries.
constexpr size_t kRunNames = size_t{1} << 16;
constexpr size_t kMinPrune = 4096;

// p % d for 32-bit p and d without a division: one multiplication by a reciprocal kept in
// 64 bits gives the remainder exactly for every 32-bit p.
class Modulus {
 public:
  explicit Modulus(uint32_t d) : d_(d), m_(UINT64_MAX / d + 1) {}
  uint32_t operator()(uint32_t p) const {
    const uint64_t low = m_ * p;
    // The top 64 bits of the 96-bit low * d_, in two 64-bit steps.
    const uint64_t carry = ((low & 0xFFFFFFFFu) * d_) >> 32;
    return static_cast<uint32_t>(((low >> 32) * d_ + carry) >> 32);
  }

 private:
  uint64_t d_;
  uint64_t m_;
};

// A leader tied at the last place's score, packed so that order of the number is order of
// position.
[[noreturn]] void TooManyTied(float score) {
  runtime::RaiseError(runtime::ErrorCode::kOverflow,
                      "too many players tie at score " + runtime::TrimmedNumberText(score) +
                          " to tell which of them reach the bulletin");
}

uint64_t Tied(uint64_t position, uint32_t name) { return position << 32 | name; }
uint32_t PositionOf(uint64_t tied) { return static_cast<uint32_t>(tied >> 32); }
uint32_t NameOf(uint64_t tied) { return static_cast<uint32_t>(tied); }

// A chain holding some of the (at most places - 1) leaders above the last place's score;
// they take its first `count` places.
struct HighChain {
  uint32_t chain;
  uint32_t count;
};

// The leaders of one table through one gap. `high` are those scoring above the last place's
// score, `tied` those at it in order of position. In every chain the high ones come first,
// ordered by score (the earlier first among equals), then the tied ones in the order they
// had: the stable sort of the chain that the exchange passes give, restricted to them.
class Course {
 public:
  Course(size_t table_size, std::vector<Leader> high, std::vector<uint64_t> tied)
      : table_size_(table_size), high_(std::move(high)), tied_(std::move(tied)) {}

  void Gap(uint32_t gap) {
    MoveHigh(gap);
    // A tied leader's new place depends only on how many tied ones precede it in its chain,
    // so a table whose chains are few next to the tied leaders counts them chain by chain;
    // one with chains to spare sorts the few leaders instead.
    if (tied_.size() * 16 < gap) {
      MoveTiedBySorting(gap);
    } else if ((table_size_ + gap - 1) / gap <= UINT8_MAX) {
      MoveTiedInShortChains(gap);
    } else {
      MoveTiedByCounting(gap);
    }
  }

  // After the last gap (1) the high leaders stand first, then the tied ones.
  std::vector<uint32_t> FirstNames(size_t places) const {
    std::vector<Leader> high = high_;
    std::sort(high.begin(), high.end(),
              [](const Leader& a, const Leader& b) { return a.position < b.position; });
    std::vector<uint32_t> names;
    for (const Leader& l : high) {
      if (names.size() < places) names.push_back(l.name);
    }
    for (const uint64_t t : tied_) {
      if (names.size() >= places) break;
      names.push_back(NameOf(t));
    }
    return names;
  }

 private:
  void MoveHigh(uint32_t gap) {
    const Modulus mod(gap);
    std::sort(high_.begin(), high_.end(), [&](const Leader& a, const Leader& b) {
      const uint32_t ca = mod(a.position);
      const uint32_t cb = mod(b.position);
      if (ca != cb) return ca < cb;
      if (a.score != b.score) return a.score > b.score;
      return a.position < b.position;
    });
    chains_.clear();
    for (Leader& l : high_) {
      const uint32_t c = mod(l.position);
      if (chains_.empty() || chains_.back().chain != c) chains_.push_back({c, 0});
      l.position = c + chains_.back().count++ * gap;
    }
  }

  // The high leaders' count in chain c, for chains met in increasing order.
  class HighCounts {
   public:
    explicit HighCounts(const std::vector<HighChain>& chains) : chains_(chains) {}
    uint32_t At(uint32_t c) {
      while (next_ < chains_.size() && chains_[next_].chain < c) ++next_;
      return next_ < chains_.size() && chains_[next_].chain == c ? chains_[next_].count : 0;
    }
    void Restart() { next_ = 0; }

   private:
    const std::vector<HighChain>& chains_;
    size_t next_ = 0;
  };

  void MoveTiedBySorting(uint32_t gap) {
    const Modulus mod(gap);
    // In order of chain, then of place in the chain.
    struct Keyed {
      uint64_t key;
      uint32_t name;
    };
    std::vector<Keyed> keyed(tied_.size());
    for (size_t i = 0; i < tied_.size(); ++i) {
      const uint32_t p = PositionOf(tied_[i]);
      keyed[i] = {static_cast<uint64_t>(mod(p)) << 32 | p, NameOf(tied_[i])};
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    HighCounts high(chains_);
    for (size_t i = 0; i < keyed.size();) {
      const auto c = static_cast<uint32_t>(keyed[i].key >> 32);
      uint64_t place = high.At(c);
      for (; i < keyed.size() && keyed[i].key >> 32 == c; ++i, ++place) {
        tied_[i] = Tied(c + place * gap, keyed[i].name);
      }
    }
    std::sort(tied_.begin(), tied_.end());
  }

  // Chains of at most 255 places: a byte a chain counts the tied leaders met so far, which
  // gives each its new place, and a radix sort on the new positions puts them in order.
  void MoveTiedInShortChains(uint32_t gap) {
    const Modulus mod(gap);
    seen_.assign(gap, 0);
    for (const HighChain& h : chains_) seen_[h.chain] = static_cast<uint8_t>(h.count);
    for (uint64_t& t : tied_) {
      const uint32_t c = mod(PositionOf(t));
      t = Tied(c + static_cast<uint64_t>(seen_[c]++) * gap, NameOf(t));
    }
    SortByPosition();
  }

  void SortByPosition() {
    constexpr unsigned kDigit = 11;
    constexpr uint64_t kMask = (uint64_t{1} << kDigit) - 1;
    const auto bits = static_cast<unsigned>(std::bit_width(table_size_));
    spare_.resize(tied_.size());
    for (unsigned shift = 32; shift < 32 + bits; shift += kDigit) {
      std::array<uint32_t, kMask + 1> count{};
      for (const uint64_t t : tied_) ++count[t >> shift & kMask];
      uint32_t sum = 0;
      for (uint32_t& c : count) {
        const uint32_t here = c;
        c = sum;
        sum += here;
      }
      for (const uint64_t t : tied_) spare_[count[t >> shift & kMask]++] = t;
      tied_.swap(spare_);
    }
  }

  void MoveTiedByCounting(uint32_t gap) {
    const Modulus mod(gap);
    // How many tied leaders each chain holds; then, as the names are put chain by chain in
    // chain order, where each chain's next one goes, which leaves where each chain ends.
    ends_.assign(gap, 0);
    for (const uint64_t t : tied_) ++ends_[mod(PositionOf(t))];
    uint32_t sum = 0;
    for (uint32_t& end : ends_) {
      const uint32_t count = end;
      end = sum;
      sum += count;
    }
    grouped_.resize(tied_.size());
    for (const uint64_t t : tied_) grouped_[ends_[mod(PositionOf(t))]++] = NameOf(t);
    // Chain c's tied leaders now take its places high(c), high(c) + 1 and so on. The rows of
    // the new table in turn, each from left to right, give them in order of position again.
    alive_.clear();
    HighCounts high(chains_);
    uint32_t begin = 0;
    uint32_t last_first = 0;
    for (uint32_t c = 0; c < gap; ++c) {
      const uint32_t end = ends_[c];
      if (end > begin) {
        // base + row is the chain's row-th place, for rows from its high count on (wrapping).
        const uint32_t first = high.At(c);
        last_first = std::max(last_first, first);
        alive_.push_back({c, begin - first});
      }
      begin = end;
    }
    size_t out = 0;
    for (uint32_t row = 0; !alive_.empty(); ++row) {
      const uint64_t row_start = static_cast<uint64_t>(row) * gap;
      size_t keep = 0;
      if (row < last_first) {
        // The first rows, where a chain holding high leaders has none of its tied ones yet.
        high.Restart();
        for (size_t i = 0; i < alive_.size(); ++i) {
          const Alive a = alive_[i];
          const uint32_t first = high.At(a.chain);
          if (row >= first) tied_[out++] = Tied(a.chain + row_start, grouped_[a.base + row]);
          if (row + 1 < first || a.base + row + 1 < ends_[a.chain]) alive_[keep++] = a;
        }
      } else {
        for (size_t i = 0; i < alive_.size(); ++i) {
          const Alive a = alive_[i];
          tied_[out++] = Tied(a.chain + row_start, grouped_[a.base + row]);
          if (a.base + row + 1 < ends_[a.chain]) alive_[keep++] = a;
        }
      }
      alive_.resize(keep);
    }
    assert(out == tied_.size());
  }

  // A chain with tied leaders still to place, row by row.
  struct Alive {
    uint32_t chain;
    uint32_t base;  // where its names start in grouped_, less its high count
  };

  size_t table_size_;
  std::vector<Leader> high_;
  std::vector<uint64_t> tied_;
  std::vector<uint64_t> spare_;
  std::vector<uint8_t> seen_;
  std::vector<HighChain> chains_;
  std::vector<uint32_t> ends_;
  std::vector<uint32_t> grouped_;
  std::vector<Alive> alive_;
};

}  // namespace

std::vector<RankEntry> RankLeaders(size_t table_size, std::vector<Leader> leaders, size_t places) {
  const size_t k = std::min({places, table_size, leaders.size()});
  if (k == 0) return {};
  std::vector<float> scores(leaders.size());
  for (size_t i = 0; i < leaders.size(); ++i) scores[i] = leaders[i].score;
  std::nth_element(scores.begin(), scores.begin() + static_cast<ptrdiff_t>(k - 1), scores.end(),
                   std::greater<>());
  const float last = scores[k - 1];
  scores = {};

  // A table in order from its first entry, the rest below, is left as it is.
  bool in_order = true;
  for (size_t i = 0; in_order && i < leaders.size(); ++i) {
    in_order = leaders[i].position == i && (i == 0 || !(leaders[i - 1].score < leaders[i].score));
  }
  std::vector<RankEntry> first;
  if (in_order) {
    for (size_t i = 0; i < k; ++i) first.push_back({leaders[i].score, leaders[i].name});
    return first;
  }

  std::vector<Leader> high;
  std::vector<uint64_t> tied;
  // A minus zero ties with zero but is still shown as what it is.
  std::vector<uint32_t> minus_zero;
  for (const Leader& l : leaders) {
    if (l.score > last) {
      high.push_back(l);
    } else if (l.score == last) {
      tied.push_back(Tied(l.position, l.name));
      if (std::signbit(l.score) != std::signbit(last)) minus_zero.push_back(l.name);
    }
  }
  leaders = {};
  std::sort(minus_zero.begin(), minus_zero.end());
  const std::vector<Leader> high_scores = high;
  Course course(table_size, std::move(high), std::move(tied));
  for (size_t gap = table_size / 2; gap > 0; gap /= 2) course.Gap(static_cast<uint32_t>(gap));
  for (const uint32_t name : course.FirstNames(k)) {
    float score = std::binary_search(minus_zero.begin(), minus_zero.end(), name) ? -last : last;
    for (const Leader& h : high_scores) {
      if (h.name == name) score = h.score;
    }
    first.push_back({score, name});
  }
  return first;
}

std::vector<RankEntry> TopOfRanking(const std::vector<RankEntry>& entries, size_t places) {
  std::vector<Leader> all(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    all[i] = {static_cast<uint32_t>(i), entries[i].score, entries[i].name};
  }
  return RankLeaders(entries.size(), std::move(all), places);
}

Contenders::Contenders(size_t places, size_t max_tied)
    : places_(places), max_tied_(max_tied), prune_at_(kMinPrune) {}

uint32_t Contenders::AddName(const char* name) {
  names_.emplace_back();
  std::memcpy(names_.back().data(), name, kNameLength);
  return static_cast<uint32_t>(names_.size() - 1);
}

void Contenders::OfferInOrder(uint64_t position, float score, const char* name) {
  if (position < places_) {
    kept_.push_back({static_cast<uint32_t>(position), score, AddName(name)});
    if (position + 1 == places_) threshold_ = score;
    return;
  }
  // At or below the last place's score: a tie with it joins the run, anything lower can
  // never rise to the places however the table goes on.
  if (score < threshold_) return;
  if (run_length_ == 0) {
    run_begin_ = position;
    run_score_ = threshold_;
  }
  ++run_length_;
  if (run_names_.size() < kRunNames) run_names_.push_back(AddName(name));
}

void Contenders::BreakOrder() { in_order_ = false; }

void Contenders::Keep(uint64_t position, float score, const char* name) {
  kept_.push_back({static_cast<uint32_t>(position), score, AddName(name)});
  if (kept_.size() >= prune_at_) Prune();
}

float Contenders::PlaceScore() {
  std::vector<float> scores;
  scores.reserve(kept_.size() + 2 * places_);
  for (const Leader& l : kept_) scores.push_back(l.score);
  for (uint64_t i = 0; i < std::min<uint64_t>(run_length_, places_); ++i) {
    scores.push_back(run_score_);
  }
  if (dropped_ties_) scores.insert(scores.end(), places_, dropped_score_);
  if (places_ == 0 || scores.size() < places_) return -std::numeric_limits<float>::infinity();
  const auto nth = scores.begin() + static_cast<ptrdiff_t>(places_ - 1);
  std::nth_element(scores.begin(), nth, scores.end(), std::greater<>());
  return *nth;
}

void Contenders::Prune() {
  threshold_ = std::max(threshold_, PlaceScore());
  if (run_length_ > 0 && run_score_ < threshold_) {
    run_length_ = 0;
    run_names_.clear();
  }
  if (dropped_ties_ && dropped_score_ < threshold_) dropped_ties_ = false;
  std::erase_if(kept_, [&](const Leader& l) { return l.score < threshold_; });
  if (kept_.size() > max_tied_) {
    // Too many ties at the last place's score to follow: they are let go, and later ones
    // with them. Should a higher score not push them out of the places after all, the
    // ranking cannot be told and Rank() says so.
    dropped_ties_ = true;
    dropped_score_ = threshold_;
    std::erase_if(kept_, [&](const Leader& l) { return !(l.score > dropped_score_); });
    threshold_ = std::nextafter(threshold_, std::numeric_limits<float>::infinity());
  }
  // Names were added in order of position, the run's between the first places' and the
  // rest, so they close up in place.
  uint32_t next = 0;
  const auto close_up = [&](uint32_t& name) {
    names_[next] = names_[name];
    name = next++;
  };
  size_t i = 0;
  for (; i < kept_.size() && kept_[i].position < run_begin_; ++i) close_up(kept_[i].name);
  for (uint32_t& n : run_names_) close_up(n);
  for (; i < kept_.size(); ++i) close_up(kept_[i].name);
  names_.resize(next);
  // Twice as many as are left, so that pruning costs little per entry, but never far past
  // the most that may tie.
  prune_at_ = std::min(std::max(kMinPrune, 2 * kept_.size()), max_tied_ + max_tied_ / 8 + 1);
}

RankTable Contenders::Rank() {
  const size_t k = static_cast<size_t>(std::min<uint64_t>(places_, offered_));
  std::vector<RankEntry> first;
  if (in_order_) {
    for (size_t i = 0; i < k; ++i) first.push_back({kept_[i].score, kept_[i].name});
  } else {
    const float last = PlaceScore();
    if (dropped_ties_ && !(dropped_score_ < last)) TooManyTied(dropped_score_);
    const bool with_run = run_length_ > 0 && !(run_score_ < last);
    if (with_run && run_length_ > max_tied_) TooManyTied(run_score_);
    // In order of position: the first places, the run, the entries kept after it.
    std::vector<Leader> leaders;
    const uint64_t split = with_run ? run_begin_ : 0;
    for (const Leader& l : kept_) {
      if (l.position < split && !(l.score < last)) leaders.push_back(l);
    }
    for (uint64_t i = 0; with_run && i < run_length_; ++i) {
      leaders.push_back(
          {static_cast<uint32_t>(run_begin_ + i), run_score_,
           i < run_names_.size() ? run_names_[i] : kUnnamed + static_cast<uint32_t>(i)});
    }
    for (const Leader& l : kept_) {
      if (l.position >= split && !(l.score < last)) leaders.push_back(l);
    }
    kept_ = {};
    first = RankLeaders(static_cast<size_t>(offered_), std::move(leaders), k);
    for (const RankEntry& e : first) {
      if (e.name >= kUnnamed) TooManyTied(e.score);
    }
  }
  RankTable table(first.size());
  for (size_t i = 0; i < first.size(); ++i) table.Set(i + 1, names_[first[i].name], first[i].score);
  return table;
}

}  // namespace skeldrin
