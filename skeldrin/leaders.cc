// The first places of the ranking: the leaders' course through the sort, and their gathering.
#include "skeldrin/leaders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "skeldrin/chain_counts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnvex::skeldrin {

namespace {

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
uint64_t Tied(uint64_t position, uint32_t name) { return position << 32 | name; }
uint32_t PositionOf(uint64_t tied) { return static_cast<uint32_t>(tied >> 32); }
uint32_t NameOf(uint64_t tied) { return static_cast<uint32_t>(tied); }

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
    // A tied leader's new place depends only on how many tied ones precede it in its chain.
    // Where the chains are few next to the tied leaders, a count a chain gives it (a byte
    // where the chains are short); otherwise the leaders are sorted into their chains. Either
    // way the leaders are then sorted on their new positions where they stand, so that the
    // course holds nothing a tied leader beside the leaders themselves.
    const uint64_t tied = tied_.size();
    if (uint64_t{gap} * 4 <= tied && (table_size_ + gap - 1) / gap <= UINT8_MAX) {
      MoveTiedInChains(gap, seen_);
    } else if (uint64_t{gap} * 16 <= tied) {
      MoveTiedInChains(gap, counts_);
    } else {
      MoveTiedBySorting(gap);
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

   private:
    const std::vector<HighChain>& chains_;
    size_t next_ = 0;
  };

  // Sorted into their chains, in order of position within each, each then takes its chain's
  // next place. For the sort a leader's position p is held as its chain and row,
  // (p % gap) << row_bits | p / gap, in the same bits.
  void MoveTiedBySorting(uint32_t gap) {
    const Modulus mod(gap);
    const auto row_bits = static_cast<unsigned>(std::bit_width((table_size_ - 1) / gap));
    for (uint64_t& t : tied_) {
      const uint32_t p = PositionOf(t);
      const uint32_t c = mod(p);
      t = Tied(static_cast<uint64_t>(c) << row_bits | (p - c) / gap, NameOf(t));
    }
    SortByPosition();
    HighCounts high(chains_);
    for (size_t i = 0; i < tied_.size();) {
      const uint32_t c = PositionOf(tied_[i]) >> row_bits;
      uint64_t place = high.At(c);
      for (; i < tied_.size() && PositionOf(tied_[i]) >> row_bits == c; ++i, ++place) {
        tied_[i] = Tied(c + place * gap, NameOf(tied_[i]));
      }
    }
    SortByPosition();
  }

  // A count a chain of the tied leaders met so far gives each its new place.
  template <typename Count>
  void MoveTiedInChains(uint32_t gap, std::vector<Count>& seen) {
    const Modulus mod(gap);
    seen.assign(gap, 0);
    for (const HighChain& h : chains_) seen[h.chain] = static_cast<Count>(h.count);
    for (uint64_t& t : tied_) {
      const uint32_t c = mod(PositionOf(t));
      t = Tied(c + static_cast<uint64_t>(seen[c]++) * gap, NameOf(t));
    }
    SortByPosition();
  }

  // Sorts the tied leaders on what stands in their position's bits (all distinct), where
  // they are: split on their highest bits, a few at a time, into parts that each fit an eighth
  // of their number, each part then sorted through that eighth.
  void SortByPosition() {
    if (std::is_sorted(tied_.begin(), tied_.end())) return;
    uint32_t most = 0;
    for (const uint64_t t : tied_) most = std::max(most, PositionOf(t));
    spare_.resize(std::max<size_t>(tied_.size() / 8, 1024));
    SortPart(tied_.data(), tied_.size(), 32 + static_cast<unsigned>(std::bit_width(most)));
  }

  // Sorts `size` at `at` whose bits from `bits` up are all alike.
  void SortPart(uint64_t* at, size_t size, unsigned bits) {
    if (size <= 32 || bits <= 32) {
      for (size_t i = 1; i < size; ++i) {
        const uint64_t v = at[i];
        size_t j = i;
        for (; j > 0 && at[j - 1] > v; --j) at[j] = at[j - 1];
        at[j] = v;
      }
      return;
    }
    if (size <= spare_.size()) {
      SortThroughSpare(at, size, bits);
      return;
    }
    constexpr unsigned kSplit = 4;
    const unsigned width = std::min(kSplit, bits - 32);
    const unsigned shift = bits - width;
    const uint64_t mask = (uint64_t{1} << width) - 1;
    std::array<size_t, 1u << kSplit> next{};
    std::array<size_t, 1u << kSplit> end{};
    for (size_t i = 0; i < size; ++i) ++end[at[i] >> shift & mask];
    size_t sum = 0;
    for (size_t b = 0; b <= mask; ++b) {
      next[b] = sum;
      sum += end[b];
      end[b] = sum;
    }
    // Each goes to the next free place of its part, the one there moving on in turn.
    for (size_t b = 0; b <= mask; ++b) {
      while (next[b] < end[b]) {
        uint64_t v = at[next[b]];
        auto d = static_cast<size_t>(v >> shift & mask);
        while (d != b) {
          std::swap(v, at[next[d]++]);
          d = static_cast<size_t>(v >> shift & mask);
        }
        at[next[b]++] = v;
      }
    }
    size_t begin = 0;
    for (size_t b = 0; b <= mask; ++b) {
      if (end[b] - begin > 1) SortPart(at + begin, end[b] - begin, shift);
      begin = end[b];
    }
  }

  // A radix sort from the lowest digit up, through spare_ and back, in as few digits of at
  // most 11 bits as the bits below `bits` need.
  void SortThroughSpare(uint64_t* at, size_t size, unsigned bits) {
    constexpr unsigned kMostDigit = 11;
    const unsigned passes = (bits - 32 + kMostDigit - 1) / kMostDigit;
    const unsigned digit = (bits - 32 + passes - 1) / passes;
    const uint64_t mask = (uint64_t{1} << digit) - 1;
    uint64_t* from = at;
    uint64_t* to = spare_.data();
    std::array<uint32_t, size_t{1} << kMostDigit> count;
    for (unsigned shift = 32; shift < bits; shift += digit) {
      std::fill_n(count.begin(), mask + 1, 0);
      for (size_t i = 0; i < size; ++i) ++count[from[i] >> shift & mask];
      uint32_t sum = 0;
      for (size_t d = 0; d <= mask; ++d) {
        const uint32_t here = count[d];
        count[d] = sum;
        sum += here;
      }
      for (size_t i = 0; i < size; ++i) to[count[from[i] >> shift & mask]++] = from[i];
      std::swap(from, to);
    }
    if (from != at) std::copy(from, from + size, at);
  }

  size_t table_size_;
  std::vector<Leader> high_;
  std::vector<uint64_t> tied_;
  std::vector<uint64_t> spare_;
  std::vector<uint8_t> seen_;
  std::vector<uint32_t> counts_;
  std::vector<HighChain> chains_;
};

// The names of the first k positions once the high and tied leaders have gone through every
// gap of a table of `table_size` entries.
std::vector<uint32_t> FirstNamesAfterSort(size_t table_size, std::vector<Leader> high,
                                          std::vector<uint64_t> tied, size_t k) {
  Course course(table_size, std::move(high), std::move(tied));
  for (size_t gap = table_size / 2; gap > 0; gap /= 2) course.Gap(static_cast<uint32_t>(gap));
  return course.FirstNames(k);
}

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
  for (const uint32_t name : FirstNamesAfterSort(table_size, std::move(high), std::move(tied), k)) {
    float score = std::binary_search(minus_zero.begin(), minus_zero.end(), name) ? -last : last;
    for (const Leader& h : high_scores) {
      if (h.name == name) score = h.score;
    }
    first.push_back({score, name});
  }
  return first;
}

namespace {

// Small enough that the last block's unused room is little beside a few runs.
constexpr size_t kRunBlock = size_t{1} << 12;
constexpr size_t kHighBatch = 1024;

// The bits of a stored score, least significant byte first.
uint32_t StoredBits(const char* at) {
  uint32_t bits = 0;
  std::memcpy(&bits, at, sizeof bits);
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap32(bits);
  return bits;
}

// The bits of a float as a number whose order is the float's: every negative below every
// positive, minus zero just below zero, the not-numbers beyond the infinities.
uint32_t OrderKey(uint32_t bits) {
  return bits ^ (static_cast<uint32_t>(static_cast<int32_t>(bits) >> 31) | 0x80000000u);
}
uint32_t OrderKey(float f) { return OrderKey(std::bit_cast<uint32_t>(f)); }

#if defined(__SSE2__)
// Four records at a time. SSE2 compares signed numbers only: an unsigned comparison is asked
// of the numbers with their top bits flipped.
__m128i Splat(uint32_t value) { return _mm_set1_epi32(std::bit_cast<int32_t>(value)); }
__m128i Flipped(__m128i values) { return _mm_xor_si128(values, Splat(0x80000000u)); }
// The stored bits of the four records from `at`, `stride` bytes apart.
__m128i FourStored(const char* at, size_t stride) {
  const auto bits = [](const char* a) { return std::bit_cast<int32_t>(StoredBits(a)); };
  return _mm_setr_epi32(bits(at), bits(at + stride), bits(at + 2 * stride), bits(at + 3 * stride));
}
// OrderKey of each of four.
__m128i OrderKeys(__m128i bits) {
  return _mm_xor_si128(bits, _mm_or_si128(_mm_srai_epi32(bits, 31), Splat(0x80000000u)));
}
// Whether all four of a comparison's lanes are set.
bool AllFour(__m128i mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)) == 0xF; }
#endif

// Whether `s` is a whole number from -2^31 to below 2^31 (a not-number is not), by float
// operations alone: from 2^23 on every float is whole, and below it adding 2^23 and taking it
// off again rounds to a whole number, which is `s` only where `s` was one.
// As a template, the same for one float and for four side by side (a mask for each then).
template <typename F>
auto WholeInRange(F s) {
  const F a = s < 0 ? -s : s;
  constexpr float kAllWhole = 8388608.0f;  // 2^23
  return (s >= -2147483648.0f) & (s < 2147483648.0f) &
         ((a >= kAllWhole) | ((a + kAllWhole) - kAllWhole == a));
}

// Keeps the records from `record` up to `until`, one after another, for as long as each is a
// whole number in range above `threshold`, and at most `room` of them: positions from `first`
// on go to `position`, scores to `score`. Returns how many; `top` is the last score kept and
// `rising` is cleared where one is below the one before. Scores rising through the table are
// all kept this way. The records are gone through on their bits alone, each compared once;
// the scores then lie side by side, and whether they are whole and in order is found four at
// a time, with no branch. The first that is not whole ends what is kept.
[[gnu::noinline]] size_t KeepAbove(const char* record, const char* until, size_t stride,
                                   uint64_t first, float threshold, size_t room, uint64_t* position,
                                   float* score, float& top, bool& rising) {
  // Above the threshold in the order of OrderKey is above it as a score: the threshold is
  // never minus zero, and a not-number above it is not whole.
  const uint32_t above = OrderKey(threshold);
  const size_t most = std::min(room, static_cast<size_t>(until - record) / stride);
  size_t n = 0;
#if defined(__SSE2__)
  // Four at a time while all four are above; the four that are not go one at a time below.
  {
    const __m128i above_flipped = Flipped(Splat(above));
    const __m128i two = _mm_set1_epi64x(2);
    __m128i next =
        _mm_add_epi64(_mm_set_epi64x(1, 0), _mm_set1_epi64x(static_cast<int64_t>(first)));
    for (; n + 4 <= most; n += 4, record += 4 * stride) {
      const __m128i b = FourStored(record, stride);
      if (!AllFour(_mm_cmpgt_epi32(Flipped(OrderKeys(b)), above_flipped))) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(score + n), b);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(position + n), next);
      next = _mm_add_epi64(next, two);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(position + n + 2), next);
      next = _mm_add_epi64(next, two);
    }
  }
#endif
  for (; n < most; ++n, record += stride) {
    const uint32_t bits = StoredBits(record);
    if (OrderKey(bits) <= above) break;
    score[n] = std::bit_cast<float>(bits);
    position[n] = first + n;
  }
  using Floats = float __attribute__((vector_size(16)));
  using Masks = int32_t __attribute__((vector_size(16)));
  const auto every = [](Masks m) { return (m[0] & m[1] & m[2] & m[3]) != 0; };
  // Whole and in range (which leaves out the not-numbers), a minus zero taken as zero.
  Masks whole = {-1, -1, -1, -1};
  size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    Floats s;
    std::memcpy(&s, score + j, sizeof s);
    s += 0.0f;
    std::memcpy(score + j, &s, sizeof s);
    whole &= WholeInRange(s);
  }
  bool all_whole = every(whole);
  for (; j < n; ++j) {
    score[j] += 0.0f;
    all_whole = all_whole && WholeInRange(score[j]);
  }
  if (!all_whole) {
    n = 0;
    while (WholeInRange(score[n])) ++n;
  }
  if (n == 0) return 0;
  // Each at or above the one before.
  if (rising) {
    Masks in_order = {-1, -1, -1, -1};
    j = 1;
    for (; j + 4 <= n; j += 4) {
      Floats s, before;
      std::memcpy(&s, score + j, sizeof s);
      std::memcpy(&before, score + j - 1, sizeof before);
      in_order &= s >= before;
    }
    rising = score[0] >= top && every(in_order);
    for (; j < n; ++j) rising = rising && score[j] >= score[j - 1];
  }
  top = score[n - 1];
  return n;
}

}  // namespace

void PositionRuns::Put(uint64_t value) {
  if (blocks_.empty() || blocks_.back().size() + 10 > blocks_.back().capacity()) {
    blocks_.emplace_back().reserve(kRunBlock);
  }
  std::vector<uint8_t>& block = blocks_.back();
  while (value >= 0x80) {
    block.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
    ++stored_bytes_;
  }
  block.push_back(static_cast<uint8_t>(value));
  ++stored_bytes_;
}

void PositionRuns::StartRun(uint64_t position) {
  if (count_ > 0) {
    // The distance from the last run, doubled, and one more where the run is longer than
    // one, its length then following: a lone position a few records on takes one byte.
    const uint64_t length = run_end_ - run_start_;
    Put((run_start_ - stored_end_) << 1 | (length > 1 ? 1u : 0u));
    if (length > 1) Put(length - 2);
    stored_end_ = run_end_;
    // Bits once they take no more room than the runs, or no more than 2 bytes a position
    // held: many ties are then set far faster than runs are kept.
    if (size_ > 0 && (stored_bytes_ > size_ / 8 || count_ * 16 >= size_)) {
      ToBits();
      SetBit(position);
      return;
    }
  }
  run_start_ = position;
  run_end_ = position + 1;
  ++count_;
}

void PositionRuns::AddWord(uint64_t base, uint64_t word) {
  if (word == 0) return;
  const auto first = static_cast<unsigned>(std::countr_zero(word));
  const auto last = 63 - static_cast<unsigned>(std::countl_zero(word));
  if (!bits_.empty()) {
    const uint64_t at = base / 64;
    const unsigned shift = base % 64;
    const uint64_t words = (base + last) / 64 + 1;
    if (words > bits_.size()) bits_.resize(words, 0);
    bits_[at] |= word << shift;
    if (shift != 0 && words > at + 1) bits_[at + 1] |= word >> (64 - shift);
    if (count_ == 0) first_bit_ = base + first;
    count_ += static_cast<uint64_t>(std::popcount(word));
    last_bit_ = base + last;
    return;
  }
  // The run held when the word begins is stored in at most 20 bytes, each begun and ended in
  // the word in at most 2 (its distance and length both under 64).
  std::array<uint8_t, 96> bytes;
  size_t n = 0;
  const auto put = [&](uint64_t value) {
    for (; value >= 0x80; value >>= 7) bytes[n++] = static_cast<uint8_t>(value | 0x80);
    bytes[n++] = static_cast<uint8_t>(value);
  };
  while (word != 0) {
    const auto at = static_cast<unsigned>(std::countr_zero(word));
    const uint64_t from_at = ~(word >> at);
    const unsigned length =
        from_at == 0 ? 64 - at : static_cast<unsigned>(std::countr_zero(from_at));
    const uint64_t position = base + at;
    if (count_ == 0 || position != run_end_) {
      if (count_ > 0) {
        const uint64_t held = run_end_ - run_start_;
        put((run_start_ - stored_end_) << 1 | (held > 1 ? 1u : 0u));
        if (held > 1) put(held - 2);
        stored_end_ = run_end_;
      }
      run_start_ = position;
    }
    run_end_ = position + length;
    count_ += length;
    word = at + length >= 64 ? 0 : word & (~uint64_t{0} << (at + length));
  }
  if (n == 0) return;  // one run grown: it costs nothing more
  if (blocks_.empty() || blocks_.back().size() + n > blocks_.back().capacity()) {
    blocks_.emplace_back().reserve(kRunBlock);
  }
  blocks_.back().insert(blocks_.back().end(), bytes.begin(),
                        bytes.begin() + static_cast<ptrdiff_t>(n));
  stored_bytes_ += n;
  // As StartRun does once a run is stored.
  if (size_ > 0 && (stored_bytes_ > size_ / 8 || count_ * 16 >= size_)) ToBits();
}

void PositionRuns::ToBits() {
  std::vector<uint64_t> bits((size_ + 63) / 64, 0);
  uint64_t first = 0;
  uint64_t last = 0;
  bool any = false;
  ForEachRun([&](uint64_t start, uint64_t length) {
    for (uint64_t p = start; p < start + length; ++p) {
      if (p / 64 >= bits.size()) bits.resize(p / 64 + 1, 0);
      bits[p / 64] |= uint64_t{1} << (p % 64);
    }
    if (!any) first = start;
    any = true;
    last = start + length - 1;
  });
  const uint64_t count = count_;
  const uint64_t size = size_;
  *this = PositionRuns();
  size_ = size;
  bits_ = std::move(bits);
  count_ = count;
  first_bit_ = first;
  last_bit_ = last;
}

void PositionRuns::Clear() {
  if (bits_.empty()) {
    const uint64_t size = size_;
    *this = PositionRuns();
    size_ = size;
    return;
  }
  // Only the words set since the last clear.
  if (count_ > 0) {
    std::fill(bits_.begin() + static_cast<ptrdiff_t>(first_bit_ / 64),
              bits_.begin() + static_cast<ptrdiff_t>(last_bit_ / 64 + 1), 0);
  }
  count_ = 0;
}

std::vector<uint64_t> PositionRuns::TakeBits() {
  if (bits_.empty()) return {};
  std::vector<uint64_t> bits = std::move(bits_);
  *this = PositionRuns();
  return bits;
}

Contenders::Contenders(size_t places, Method method, uint64_t size)
    : places_(places),
      method_(method),
      raise_at_(std::max(kHighBatch, 2 * places)),
      high_position_(raise_at_),
      high_score_(raise_at_) {
  tied_.Reserve(size);
}

void Contenders::Raise() {
  if (places_ == 0 || high_count_ < places_) return;
  ++raises_;
  const auto begin = high_score_.begin();
  const auto end = begin + static_cast<ptrdiff_t>(high_count_);
  size_t kept = 0;
  // Those at the new threshold were above the one before: the old ties can never reach the
  // places.
  tied_.Clear();
  if (rising_) {
    // Scores rising through the table, as in one kept in order of score: the last are the
    // highest, those above the threshold at the end, those at it just before them.
    threshold_ = high_score_[high_count_ - places_];
    size_t first = high_count_ - places_;
    while (first > 0 && high_score_[first - 1] == threshold_) --first;
    size_t above = first;
    for (; above < high_count_ && high_score_[above] == threshold_; ++above) {
      tied_.Add(high_position_[above]);
    }
    for (size_t i = above; i < high_count_; ++i) {
      high_position_[kept] = high_position_[i];
      high_score_[kept++] = high_score_[i];
    }
  } else {
    scratch_.assign(begin, end);
    const auto nth = scratch_.begin() + static_cast<ptrdiff_t>(places_ - 1);
    std::nth_element(scratch_.begin(), nth, scratch_.end(), std::greater<>());
    threshold_ = *nth;
    for (size_t i = 0; i < high_count_; ++i) {
      if (high_score_[i] > threshold_) {
        high_position_[kept] = high_position_[i];
        high_score_[kept++] = high_score_[i];
      } else if (high_score_[i] == threshold_) {
        tied_.Add(high_position_[i]);
      }
    }
  }
  high_count_ = kept;
  rising_ = std::is_sorted(begin, begin + static_cast<ptrdiff_t>(kept));
  // Below this, an entry rounds below the threshold for certain.
  pass_below_ = threshold_ - 0.5f;
  if (static_cast<double>(pass_below_) > static_cast<double>(threshold_) - 0.5) {
    pass_below_ = std::nextafter(pass_below_, -std::numeric_limits<float>::infinity());
  }
  drop_low_ = OrderKey(kLowestScore);
  // Minus zero is no lower than zero.
  const uint32_t below = OrderKey(pass_below_ == 0.0f ? -0.0f : pass_below_);
  drop_span_ = below > drop_low_ ? below - drop_low_ : 0;
  ties_stored_ = threshold_ >= kLowestScore;
  tie_bits_ = std::bit_cast<uint32_t>(threshold_);
}

const char* Contenders::TakeStored(const char* record, const char* end, size_t stride,
                                   size_t offset) {
  if (in_order_) {
    const size_t block_bytes = 64 * stride;
    while (record != end) {
      // A run of ties at the threshold with the table still in order (every score alike, or
      // a run of them at the end of a table in order): 64 records at a time, each compared
      // on its bits alone.
      if (ties_stored_ && last_score_ == threshold_) {
        while (static_cast<size_t>(end - record) >= block_bytes) {
          uint32_t differ = 0;
          const char* at = record + offset;
          for (unsigned j = 0; j < 64; ++j, at += stride) differ |= StoredBits(at) ^ tie_bits_;
          if (differ != 0) break;
          tied_.AddWord(offered_, ~uint64_t{0});
          offered_ += 64;
          record += block_bytes;
        }
      }
      // One at a time through a block's worth, before blocks are tried again.
      const char* const until =
          static_cast<size_t>(end - record) >= block_bytes ? record + block_bytes : end;
      for (; record != until; record += stride) {
        if (!TakesAsStored(std::bit_cast<float>(StoredBits(record + offset)))) return record;
      }
    }
    return record;
  }
  bool round = false;
  while (record != end && !round) record = TakeUntilRaised(record, end, stride, offset, round);
  return record;
}

const char* Contenders::TakeUntilRaised(const char* record, const char* end, size_t stride,
                                        size_t offset, bool& round) {
  // Most records are settled here by one comparison of their score's bits: below the last
  // place's score, or (fewer) tied with it. A whole number above is kept here too, as Offer
  // keeps it, until the kept ones raise the last place's score; any other score is left to
  // be rounded. The table is out of order, so Offer's watch on the order has nothing to do.
  const float threshold = threshold_;
  const size_t raise_at = raise_at_;
  uint64_t* const keep_position = high_position_.data();
  float* const keep_score = high_score_.data();
  size_t kept = high_count_;
  bool rising = rising_;
  // The last kept, which a rising score is at or above.
  float top = kept > 0 ? keep_score[kept - 1] : -std::numeric_limits<float>::infinity();
  bool raised = false;
  const uint32_t in_range_low = OrderKey(kLowestScore);
  const uint32_t in_range_span = OrderKey(-kLowestScore) - in_range_low;
  // Offers the record at `position` if it is a whole number in range; false when the loop
  // is to end, with `round` set if the record is still to be rounded.
  const auto offer = [&](uint32_t bits, uint64_t position) __attribute__((always_inline)) {
    float score = std::bit_cast<float>(bits);
    // In range (which leaves out the not-numbers) and whole.
    if (OrderKey(bits) - in_range_low >= in_range_span ||
        static_cast<float>(static_cast<int32_t>(score)) != score) {
      round = true;
      return false;
    }
    score += 0.0f;
    if (!(score > threshold)) {
      // At the threshold (a minus zero) or just below it (beyond the whole numbers' reach
      // of a half): taken as Offer takes it, which keeps nobody.
      offered_ = position;
      Offer(score);
      return true;
    }
    rising = rising && score >= top;
    top = score;
    keep_position[kept] = position;
    keep_score[kept] = score;
    if (++kept < raise_at) return true;
    high_count_ = kept;
    rising_ = rising;
    offered_ = position + 1;
    raised = true;
    Raise();
    return false;
  };
  const uint32_t low = drop_low_;
  const uint32_t span = drop_span_;
  const uint32_t tie = tie_bits_;
  uint64_t position = offered_;
  const char* stop = end;
  // The 64 records from `at`, without a branch on any of them: a bit for each tied one in
  // `word`, their number in `count`, and whether any is neither below nor tied.
  struct Block {
    uint64_t word = 0;
    uint32_t count = 0;
    bool other = false;
  };
  const auto block = [&](const char* at) __attribute__((always_inline)) {
    Block out;
    at += offset;
#if defined(__SSE2__)
    // Below is OrderKey(b) - low < span, unsigned.
    const __m128i tied_bits = Splat(tie);
    const __m128i low_key = Splat(low);
    const __m128i span_flipped = Flipped(Splat(span));
    __m128i settled = _mm_set1_epi32(-1);
    for (unsigned j = 0; j < 64; j += 4, at += 4 * stride) {
      const __m128i b = FourStored(at, stride);
      const __m128i tied = _mm_cmpeq_epi32(b, tied_bits);
      const __m128i below =
          _mm_cmplt_epi32(Flipped(_mm_sub_epi32(OrderKeys(b), low_key)), span_flipped);
      settled = _mm_and_si128(settled, _mm_or_si128(below, tied));
      out.word |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(tied))) << j;
    }
    out.count = static_cast<uint32_t>(std::popcount(out.word));
    out.other = !AllFour(settled);
#else
    uint32_t other = 0;
    for (unsigned j = 0; j < 64; ++j, at += stride) {
      const uint32_t b = StoredBits(at);
      const uint32_t tied = b == tie ? 1u : 0u;
      out.word |= static_cast<uint64_t>(tied) << j;
      out.count += tied;
      other |= static_cast<uint32_t>(OrderKey(b) - low >= span) & (tied ^ 1u);
    }
    out.other = other != 0;
#endif
    return out;
  };
  const size_t block_bytes = 64 * stride;
  if (!ties_stored_) {
    for (; record != end; record += stride, ++position) {
      const uint32_t b = StoredBits(record + offset);
      if (OrderKey(b) - low < span) continue;
      if (!offer(b, position)) break;
    }
    stop = record;
  } else if (uint64_t* const bits =
                 tied_.BitsBelow(position + static_cast<uint64_t>(end - record) / stride + 1)) {
    // Held as a bit a position: 64 records at a time, wherever they begin, asking once for
    // the 64 whether one among them is neither below nor tied. Where one is, they go one at
    // a time up to it, as do the last records.
    const uint64_t first = position;
    uint64_t added = 0;
    while (static_cast<size_t>(end - record) >= block_bytes) {
      const Block b = block(record);
      if (b.other) break;
      const unsigned shift = position % 64;
      bits[position / 64] |= b.word << shift;
      if (shift != 0) bits[position / 64 + 1] |= b.word >> (64 - shift);
      added += b.count;
      record += block_bytes;
      position += 64;
    }
    for (; record != end; record += stride, ++position) {
      const uint32_t b = StoredBits(record + offset);
      if (b == tie) {
        bits[position / 64] |= uint64_t{1} << (position % 64);
        ++added;
      } else if (OrderKey(b) - low >= span) {
        break;
      }
    }
    // The bits set lie between the first position and the last one gone through.
    tied_.NoteBits(added, first, position - 1);
    // The one that stopped the loop is offered outside it, and the loop begun again: a tie
    // it adds may move the bits.
    stop = record;
    if (record != end && offer(StoredBits(record + offset), position)) {
      stop = record + stride;
      ++position;
    }
  } else {
    // Held as runs: the same blocks, each tie then added in turn. Where records to be kept
    // come close together (scores rising through the table), blocks are not tried again
    // until one goes through one at a time with at most one of them.
    bool blocks = true;
    for (;;) {
      while (blocks && static_cast<size_t>(end - record) >= block_bytes) {
        const Block b = block(record);
        if (b.other) break;
        tied_.AddWord(position, b.word);
        record += block_bytes;
        position += 64;
      }
      // One at a time through the block that holds another, or the last records.
      const char* const until =
          static_cast<size_t>(end - record) >= block_bytes ? record + block_bytes : end;
      bool stopped = false;
      unsigned others = 0;
      for (; record != until; record += stride, ++position) {
        const uint32_t b = StoredBits(record + offset);
        if (OrderKey(b) - low < span) continue;
        if (b == tie) {
          tied_.Add(position);
          continue;
        }
        ++others;
        // A run of scores to keep is kept by the loop of its own.
        if (const size_t n =
                KeepAbove(record + offset, until + offset, stride, position, threshold,
                          raise_at - kept, keep_position + kept, keep_score + kept, top, rising)) {
          kept += n;
          others += static_cast<unsigned>(n - 1);
          record += (n - 1) * stride;
          position += n - 1;
          if (kept < raise_at) continue;
          high_count_ = kept;
          rising_ = rising;
          offered_ = position + 1;
          raised = true;
          Raise();
          stopped = true;
          break;
        }
        stopped = !offer(b, position);
        if (stopped) break;
      }
      if (stopped || record == end) break;
      blocks = others <= 1;
    }
    stop = record;
  }
  if (raised) return stop + stride;
  high_count_ = kept;
  rising_ = rising;
  offered_ = position;
  return stop;
}

std::vector<Leader> Contenders::High() const {
  std::vector<Leader> high;
  for (size_t i = 0; i < high_count_; ++i) {
    const auto at = static_cast<uint32_t>(high_position_[i]);
    high.push_back({at, high_score_[i], at});
  }
  return high;
}

std::vector<Place> Contenders::Rank() {
  const auto k = static_cast<size_t>(std::min<uint64_t>(places_, offered_));
  if (k == 0) return {};
  if (high_count_ >= places_) Raise();
  const std::vector<Leader> high_leaders = High();
  const auto score_at = [&](uint64_t position) {
    for (const Leader& l : high_leaders) {
      if (l.position == position) return l.score;
    }
    return threshold_;
  };
  std::vector<Place> first;
  if (in_order_) {
    for (uint64_t p = 0; p < k; ++p) first.push_back({p, score_at(p)});
    return first;
  }
  const uint64_t tied = tied_.count();
  Method method = method_;
  if (method == Method::kChoose) {
    method = tied < kFollowMost               ? Method::kFollow
             : tied * kDenseShare >= offered_ ? Method::kCount
                                              : Method::kCountSparse;
  }
  if (method != Method::kFollow && threshold_ > -std::numeric_limits<float>::infinity() &&
      offered_ >= 2) {
    return RankByCounting(
        offered_, high_leaders, threshold_, std::move(tied_),
        method == Method::kCount ? CountForm::kEveryChain : CountForm::kChainsHolding, k);
  }
  // Few ties: every one is followed through the gaps, the high ones beside them. Names are
  // the positions; the runs are let go once the tied ones are taken out of them.
  if (threshold_ > -std::numeric_limits<float>::infinity()) {
    std::vector<uint64_t> tied_leaders;
    tied_leaders.reserve(tied);
    tied_.ForEachRun([&](uint64_t start, uint64_t length) {
      for (uint64_t p = start; p < start + length; ++p)
        tied_leaders.push_back(Tied(p, static_cast<uint32_t>(p)));
    });
    tied_.Clear();
    for (const uint32_t name :
         FirstNamesAfterSort(offered_, high_leaders, std::move(tied_leaders), k)) {
      first.push_back({name, score_at(name)});
    }
    return first;
  }
  std::vector<Leader> leaders;
  leaders.reserve(high_leaders.size() + tied);
  auto high = high_leaders.begin();
  tied_.ForEachRun([&](uint64_t start, uint64_t length) {
    for (uint64_t p = start; p < start + length; ++p) {
      for (; high != high_leaders.end() && high->position < p; ++high) leaders.push_back(*high);
      const auto at = static_cast<uint32_t>(p);
      leaders.push_back({at, threshold_, at});
    }
  });
  leaders.insert(leaders.end(), high, high_leaders.end());
  for (const RankEntry& e : RankLeaders(offered_, std::move(leaders), k)) {
    first.push_back({e.name, e.score});
  }
  return first;
}
}  // namespace tarnvex::skeldrin
