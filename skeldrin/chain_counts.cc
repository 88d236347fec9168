// The chains' counts gap by gap, held whole or as the chains that hold any entry, and the
// trace of the tied entries that end in the first places back to where they started.
#include "skeldrin/chain_counts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <functional>
#include <memory>
#include <queue>
#include <utility>

namespace tarnvex::skeldrin {

namespace {

// Counts, one for each chain of one gap, each in as few bits (4, 8, 16 or 32) as the
// largest count that can come needs.
class ChainCounts {
 public:
  ChainCounts() = default;
  ChainCounts(uint64_t size, uint64_t most)
      : bits_(most < 16      ? 4
              : most < 256   ? 8
              : most < 65536 ? 16
                             : 32),
        bytes_((size * bits_ + 7) / 8) {}

  uint32_t Get(uint64_t i) const {
    switch (bits_) {
      case 4:
        return static_cast<uint32_t>(bytes_[i / 2]) >> (i % 2 * 4) & 0xFu;
      case 8:
        return bytes_[i];
      case 16: {
        uint16_t v = 0;
        std::memcpy(&v, &bytes_[2 * i], sizeof v);
        return v;
      }
      default: {
        uint32_t v = 0;
        std::memcpy(&v, &bytes_[4 * i], sizeof v);
        return v;
      }
    }
  }

  unsigned bits() const { return bits_; }
  // The counts packed, the first chain's in the lowest bits of the first byte.
  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  void Set(uint64_t i, uint32_t value) {
    switch (bits_) {
      case 4: {
        const unsigned shift = i % 2 * 4;
        bytes_[i / 2] = static_cast<uint8_t>((bytes_[i / 2] & ~(0xFu << shift)) | value << shift);
        break;
      }
      case 8:
        bytes_[i] = static_cast<uint8_t>(value);
        break;
      case 16: {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(&bytes_[2 * i], &v, sizeof v);
        break;
      }
      default:
        std::memcpy(&bytes_[4 * i], &value, sizeof value);
        break;
    }
  }

 private:
  unsigned bits_ = 4;
  std::vector<uint8_t> bytes_;
};

// All ones in the lowest `bits` bits (at most 64).
inline uint64_t Low(unsigned bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

// Eight bytes as a little-endian number, and back.
inline uint64_t LoadLittle(const uint8_t* at) {
  uint64_t v = 0;
  std::memcpy(&v, at, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}
inline void StoreLittle(uint8_t* at, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(at, &v, sizeof v);
}

// Reads a stream of bits written from the lowest bit of the first byte up. Each look takes
// the next 57 bits at least in one load, whatever the position, with no branch on it.
class BitCursor {
 public:
  // Past a run of this many zero bits, a distance is held in 64 bits of its own.
  static constexpr unsigned kEscape = 32;

  explicit BitCursor(const uint8_t* bytes) : bytes_(bytes) {}

  // The next bits, at least 57 of them (the stream is followed by eight more bytes).
  uint64_t Peek() const { return LoadLittle(bytes_ + at_ / 8) >> (at_ % 8); }
  uint64_t Read(unsigned bits) {
    if (bits > 32) {
      const uint64_t low = Read(32);
      return low | Read(bits - 32) << 32;
    }
    const uint64_t v = Peek() & Low(bits);
    at_ += bits;
    return v;
  }
  // A number in a Rice code of parameter k: its quotient by 2^k in zeros ended by a one,
  // then its remainder in k bits; or kEscape zeros and the number in 64 bits.
  uint64_t Rice(unsigned k) {
    const uint64_t v = Peek();
    const unsigned zeros = v == 0 ? 64u : static_cast<unsigned>(std::countr_zero(v));
    if (zeros >= kEscape) {
      at_ += kEscape;
      return Read(64);
    }
    at_ += zeros + 1;
    return static_cast<uint64_t>(zeros) << k | Read(k);
  }
  // A count: a zero for 1, else a one and the count less 1 in an Elias gamma code.
  uint64_t Count() {
    if (Read(1) == 0) return 1;
    const auto zeros = static_cast<unsigned>(std::countr_zero(Peek()));
    at_ += zeros + 1;
    return 1 + (uint64_t{1} << zeros | Read(zeros));
  }
  // The most common entry at once: a distance whose zeros, one and remainder are all in one
  // look, followed (unless `unit`) by a count of 1 or 2. Adds the distance and one to
  // `chain` and sets `count` if so; reads nothing otherwise.
  bool Short(unsigned k, bool unit, uint64_t& chain, uint64_t& count) {
    const uint64_t v = Peek();
    const auto zeros = static_cast<unsigned>(std::countr_zero(v | uint64_t{1} << 56));
    const unsigned used = zeros + 1 + k;
    if (zeros >= kEscape || used + 2 > 57) return false;
    // A count of 1 is a zero, one of 2 two ones.
    const uint64_t code = v >> used & 3;
    const uint64_t counted = unit ? 1 : (code & 1) == 0 ? 1 : code == 3 ? 2 : 0;
    if (counted == 0) return false;
    chain += 1 + (static_cast<uint64_t>(zeros) << k | (v >> (zeros + 1) & Low(k)));
    count = counted;
    at_ += used + (unit ? 0 : static_cast<unsigned>(counted));
    return true;
  }

 private:
  const uint8_t* bytes_;
  uint64_t at_ = 0;  // in bits
};

// Blocks of words let go by one gap's counts and taken up by the next, so that a gap's counts
// do not fault in fresh pages where the last gap's were just freed.
class BlockPool {
 public:
  std::unique_ptr<uint64_t[]> Take(size_t words) {
    if (free_.empty()) return std::make_unique<uint64_t[]>(words);
    std::unique_ptr<uint64_t[]> block = std::move(free_.back());
    free_.pop_back();
    std::fill_n(block.get(), words, 0);
    return block;
  }
  void Give(std::unique_ptr<uint64_t[]> block) {
    if (block) free_.push_back(std::move(block));
  }
  // Lets every block held go, where no counts will take them soon.
  void Clear() { free_.clear(); }

 private:
  std::vector<std::unique_ptr<uint64_t[]>> free_;
};

// The counts of the chains of one gap that hold any entry, in increasing order of chain, a
// few bits each: the distance from the chain before in a Rice code fitted to the mean
// distance, then the count. They are held in blocks of 2 KiB, each starting with its first
// chain in full, so that one chain's count is found by a search over the blocks and a short
// read, and a block read through can be let go at once.
class SparseCounts {
 public:
  // `chains` is the gap; `entries` about how many chains will be held, from which the code is
  // fitted; `unit` where every count is 1 (the marks, a chain being a position).
  SparseCounts(uint64_t chains, uint64_t entries, bool unit, BlockPool& pool)
      : pool_(&pool), unit_(unit), k_(RiceParameter(chains, entries)) {}
  SparseCounts(SparseCounts&&) = default;
  SparseCounts& operator=(SparseCounts&&) = default;
  ~SparseCounts() {
    for (Block& block : blocks_) pool_->Give(std::move(block.words));
  }

  // Chains in increasing order, each count at least 1.
  void Append(uint64_t chain, uint64_t count) {
    if (count == 1 && !blocks_.empty() && BitsWritten() + kMostEntryBits <= kBlockWords * 64) {
      const uint64_t distance = chain - last_ - 1;
      const uint64_t quotient = distance >> k_;
      if (quotient + k_ + 2 <= 32) {
        // The zeros, the one, the remainder and the count's zero, written at once.
        Put(((distance & Low(k_)) << 1 | 1) << quotient,
            static_cast<unsigned>(quotient) + k_ + 1 + (unit_ ? 0 : 1));
        last_ = chain;
        ++entries_;
        most_ = std::max<uint64_t>(most_, 1);
        return;
      }
    }
    AppendAny(chain, count);
  }

  // Append for each of `n` chains and counts, the writing state held in locals through the
  // common entries.
  void AppendAll(const uint64_t* chains, const uint64_t* counts, size_t n) {
    for (size_t i = 0; i < n;) {
      if (blocks_.empty() || BitsWritten() + kMostEntryBits > kBlockWords * 64) {
        AppendAny(chains[i], counts[i]);
        ++i;
        continue;
      }
      // Each common entry takes at most 32 bits.
      size_t room = (kBlockWords * 64 - kMostEntryBits - BitsWritten()) / 32;
      const unsigned k = k_;
      const bool unit = unit_;
      uint8_t* out = out_;
      uint64_t pending = pending_;
      unsigned pending_bits = pending_bits_;
      uint64_t last = last_;
      uint32_t entries = entries_;
      uint64_t most = most_;
      for (; i < n && room > 0; ++i, --room) {
        const uint64_t distance = chains[i] - last - 1;
        const uint64_t quotient = distance >> k;
        const uint64_t count = counts[i];
        // A count of 1 as a zero, one of 2 as two ones, after the one and the remainder.
        const unsigned count_bits = unit ? 0 : static_cast<unsigned>(count);
        if (count > 2 || quotient + k + 1 + count_bits > 32) break;
        const uint64_t code = ((count == 2 ? uint64_t{3} << k : 0) | (distance & Low(k))) << 1 | 1;
        pending |= code << quotient << pending_bits;
        pending_bits += static_cast<unsigned>(quotient) + k + 1 + count_bits;
        most = std::max(most, count);
        StoreLittle(out, pending);
        const unsigned bytes = pending_bits / 8;
        out += bytes;
        pending >>= 8 * bytes;  // under 40 bits were pending, so at most 4 bytes done
        pending_bits %= 8;
        last = chains[i];
        ++entries;
      }
      out_ = out;
      pending_ = pending;
      pending_bits_ = pending_bits;
      last_ = last;
      entries_ = entries;
      most_ = most;
      if (i < n) {
        AppendAny(chains[i], counts[i]);
        ++i;
      }
    }
  }

  // The count of `chain` (0 when it holds none).
  uint64_t Get(uint64_t chain) const {
    auto block = std::upper_bound(blocks_.begin(), blocks_.end(), chain,
                                  [](uint64_t c, const Block& b) { return c < b.first; });
    if (block == blocks_.begin()) return 0;
    --block;
    if (chain > block->last) return 0;
    BitCursor cursor(Bytes(*block));
    uint64_t at = block->first;
    for (bool first = true;; first = false) {
      if (!first) at += 1 + cursor.Rice(k_);
      const uint64_t count = unit_ ? 1 : cursor.Count();
      if (at >= chain) return at == chain ? count : 0;
    }
  }

  uint64_t most() const { return most_; }

  // The room the blocks take.
  size_t bytes() const { return blocks_.size() * (kBlockWords + 1) * sizeof(uint64_t); }

  // Ends the writing: the counts may be read from here on.
  void Finish() { Close(); }

  // Puts the blocks of `head`, whose chains are all below this one's and which is held in
  // the same code, first.
  void Prepend(SparseCounts&& head) {
    assert(head.k_ == k_ && head.unit_ == unit_);
    most_ = std::max(most_, head.most_);
    head.blocks_.insert(head.blocks_.end(), std::make_move_iterator(blocks_.begin()),
                        std::make_move_iterator(blocks_.end()));
    blocks_ = std::move(head.blocks_);
    head.blocks_.clear();
  }

  // The chains in order from the first at or above `from`. When `release`, each block is let
  // go once read through, but for the one the reader starts in, which another reader of the
  // same counts, started lower, may be still to read.
  class Reader {
   public:
    Reader(SparseCounts& counts, uint64_t from, bool release)
        : counts_(counts), release_(release), k_(counts.k_), unit_(counts.unit_) {
      auto& blocks = counts_.blocks_;
      block_ = static_cast<size_t>(
          std::lower_bound(blocks.begin(), blocks.end(), from,
                           [](const Block& b, uint64_t c) { return b.last < c; }) -
          blocks.begin());
      start_ = block_;
      if (block_ == blocks.size()) return;
      Enter();
      while (chain_ < from) Advance();
    }

    bool valid() const { return valid_; }
    uint64_t chain() const { return chain_; }
    uint64_t count() const { return count_; }

    void Advance() {
      if (left_ > 0 && cursor_.Short(k_, unit_, chain_, count_)) {
        --left_;
        return;
      }
      AdvanceAny();
    }

    // Up to `most` entries from here on whose chains are below `below`, into the arrays;
    // returns how many. The reading state is held in locals through the common entries.
    size_t Take(uint64_t* chains, uint64_t* counts, size_t most, uint64_t below) {
      size_t n = 0;
      const unsigned k = k_;
      const bool unit = unit_;
      while (n < most && valid_ && chain_ < below) {
        BitCursor cursor = cursor_;
        uint64_t chain = chain_;
        uint64_t count = count_;
        uint32_t left = left_;
        bool common = true;
        do {
          chains[n] = chain;
          counts[n] = count;
          ++n;
          if (left == 0 || !cursor.Short(k, unit, chain, count)) {
            common = false;
            break;
          }
          --left;
        } while (n < most && chain < below);
        cursor_ = cursor;
        chain_ = chain;
        count_ = count;
        left_ = left;
        if (!common) AdvanceAny();
      }
      return n;
    }

   private:
    [[gnu::noinline]] void AdvanceAny() {
      if (left_ > 0) {
        --left_;
        chain_ += 1 + cursor_.Rice(k_);
        count_ = unit_ ? 1 : cursor_.Count();
        return;
      }
      if (release_ && block_ != start_)
        counts_.pool_->Give(std::move(counts_.blocks_[block_].words));
      if (++block_ == counts_.blocks_.size()) {
        valid_ = false;
        return;
      }
      Enter();
    }

    void Enter() {
      const Block& block = counts_.blocks_[block_];
      cursor_ = BitCursor(Bytes(block));
      chain_ = block.first;
      count_ = unit_ ? 1 : cursor_.Count();
      left_ = block.entries - 1;
      valid_ = true;
    }

    SparseCounts& counts_;
    bool release_;
    unsigned k_;
    bool unit_;
    size_t block_ = 0;
    size_t start_ = 0;
    BitCursor cursor_{nullptr};
    uint64_t chain_ = 0;
    uint64_t count_ = 0;
    uint32_t left_ = 0;
    bool valid_ = false;
  };

  // The bits each entry takes, about, in chains of `chains` holding `entries`.
  static unsigned EntryBits(uint64_t chains, uint64_t entries) {
    return RiceParameter(chains, entries) + 3;
  }

 private:
  static constexpr size_t kBlockWords = 256;
  static constexpr unsigned kMostEntryBits = 256;

  struct Block {
    uint64_t first;
    uint64_t last;
    uint32_t entries;
    std::unique_ptr<uint64_t[]> words;  // kBlockWords and one more, so a read may look past
  };
  static uint8_t* Bytes(const Block& block) {
    return reinterpret_cast<uint8_t*>(block.words.get());
  }

  [[gnu::noinline]] void AppendAny(uint64_t chain, uint64_t count) {
    assert(count > 0);
    if (blocks_.empty() || BitsWritten() + kMostEntryBits > kBlockWords * 64) {
      Close();
      blocks_.push_back({chain, chain, 0, pool_->Take(kBlockWords + 1)});
      out_ = Bytes(blocks_.back());
      pending_ = 0;
      pending_bits_ = 0;
      entries_ = 0;
    } else {
      PutRice(chain - last_ - 1);
    }
    last_ = chain;
    ++entries_;
    if (!unit_) PutCount(count);
    most_ = std::max(most_, count);
  }

  // Stores the bits still pending and notes the last block's end in it.
  void Close() {
    if (blocks_.empty()) return;
    StoreLittle(out_, pending_);
    blocks_.back().last = last_;
    blocks_.back().entries = entries_;
  }

  static unsigned RiceParameter(uint64_t chains, uint64_t entries) {
    const uint64_t mean = chains / std::max<uint64_t>(entries, 1);
    return mean < 2 ? 0u : std::min(40u, static_cast<unsigned>(std::bit_width(mean)) - 1);
  }

  // `bits` bits of `value` after those written: into the pending bits, which are stored in
  // full every time, the write moving on by the whole bytes done.
  void Put(uint64_t value, unsigned bits) {
    if (bits > 32) {
      Put(value & 0xFFFFFFFFu, 32);
      Put(value >> 32, bits - 32);
      return;
    }
    pending_ |= (value & Low(bits)) << pending_bits_;
    pending_bits_ += bits;
    StoreLittle(out_, pending_);
    const unsigned bytes = pending_bits_ / 8;
    out_ += bytes;
    pending_ = bytes == 8 ? 0 : pending_ >> (8 * bytes);
    pending_bits_ %= 8;
  }
  size_t BitsWritten() const {
    return static_cast<size_t>(out_ - Bytes(blocks_.back())) * 8 + pending_bits_;
  }
  void PutRice(uint64_t value) {
    const uint64_t quotient = value >> k_;
    if (quotient >= BitCursor::kEscape) {
      Put(0, BitCursor::kEscape);
      Put(value, 64);
      return;
    }
    Put(uint64_t{1} << quotient, static_cast<unsigned>(quotient) + 1);
    Put(value, k_);
  }
  void PutCount(uint64_t count) {
    if (count == 1) {
      Put(0, 1);
      return;
    }
    Put(1, 1);
    const uint64_t rest = count - 1;
    const auto bits = static_cast<unsigned>(std::bit_width(rest));
    Put(uint64_t{1} << (bits - 1), bits);
    Put(rest, bits - 1);
  }

  BlockPool* pool_;
  bool unit_;
  unsigned k_;
  std::vector<Block> blocks_;
  // The last block's words, the bits written in it, its last chain and its entries (noted
  // in the block when it is closed).
  uint8_t* out_ = nullptr;     // the byte the pending bits start in
  uint64_t pending_ = 0;       // bits from there, the first lowest
  unsigned pending_bits_ = 0;  // how many, under 8 between writes
  uint64_t last_ = 0;
  uint32_t entries_ = 0;
  uint64_t most_ = 0;
};

// Of the room a table's entries at or above the last place's score take while ranked, the
// share (in bytes an entry) kept for the marks and the first gaps' counts held sparse; gaps
// beyond it are worked out again on the way back.
constexpr double kKeptBytesPerEntry = 2.75;

class CountedCourse {
 public:
  CountedCourse(uint64_t size, const std::vector<Leader>& high, float last, PositionRuns tied,
                CountForm form)
      : size_(size), last_(last), entries_(tied.count() + high.size()) {
    for (uint64_t gap = size / 2; gap > 0; gap /= 2) gaps_.push_back(gap);
    levels_.resize(gaps_.size());
    for (const Leader& l : high) high_start_.push_back(l.position);
    std::sort(high_start_.begin(), high_start_.end());
    if (form == CountForm::kEveryChain) {
      at_or_above_ = tied.TakeBits();
      if (at_or_above_.empty()) {
        at_or_above_.assign((size + 63) / 64, 0);
        tied.ForEachRun([&](uint64_t first, uint64_t length) {
          for (uint64_t p = first; p < first + length; ++p) Mark(p);
        });
      }
      at_or_above_.resize((size + 63) / 64, 0);
      for (const uint64_t p : high_start_) Mark(p);
      levels_[0].form = Form::kFromMarks;
      levels_[0].most = Longest(gaps_[0]);
    } else {
      // The marks in order of position, the high entries among the tied ones.
      marks_ = std::make_unique<SparseCounts>(size, entries_, true, pool_);
      auto h = high_start_.begin();
      constexpr size_t kBatch = 256;
      std::array<uint64_t, kBatch> positions;
      std::array<uint64_t, kBatch> ones;
      ones.fill(1);
      size_t batched = 0;
      const auto mark = [&](uint64_t p) {
        positions[batched++] = p;
        if (batched == kBatch) {
          marks_->AppendAll(positions.data(), ones.data(), batched);
          batched = 0;
        }
      };
      tied.TakeEachRun([&](uint64_t first, uint64_t length) {
        for (uint64_t p = first; p < first + length; ++p) {
          for (; h != high_start_.end() && *h < p; ++h) mark(*h);
          mark(p);
        }
      });
      for (; h != high_start_.end(); ++h) mark(*h);
      marks_->AppendAll(positions.data(), ones.data(), batched);
      marks_->Finish();
    }
    tied = PositionRuns();  // let go before the counts take their room
    FollowHigh(high);
    const std::vector<bool> keep = KeptLevels();
    for (size_t level = form == CountForm::kEveryChain ? 1 : 0; level < gaps_.size(); ++level) {
      CountLevel(level, keep);
    }
  }

  // The first `places` places: the high entries, then the tied ones, traced back through
  // every gap at once, each gap's counts let go once gone through.
  std::vector<Place> First(size_t places) {
    std::vector<Place> first;
    for (const Leader& l : final_high_) {
      if (first.size() < places) first.push_back({l.name, l.score});
    }
    // After the last gap, 1, the tied entries follow the high ones in the order they had.
    std::vector<std::pair<uint64_t, uint64_t>> traced;
    for (uint64_t j = 0; first.size() + traced.size() < places; ++j) traced.push_back({0, j});
    for (auto level = static_cast<int64_t>(gaps_.size()) - 1; level >= 0; --level) {
      // This gap's counts were needed only to come back through the gap after it.
      LetGo(level);
      Prepare(level - 1);
      for (auto& [chain, j] : traced) Back(level, chain, j);
    }
    for (const auto& t : traced) first.push_back({t.first, last_});
    return first;
  }

 private:
  enum class Form { kFromMarks, kDense, kSparse, kDropped, kLetGo };
  struct Level {
    Form form = Form::kLetGo;
    ChainCounts dense;
    std::unique_ptr<SparseCounts> sparse;
    uint64_t most = 0;  // the largest count
  };

  void Mark(uint64_t p) { at_or_above_[p / 64] |= uint64_t{1} << (p % 64); }
  // The marks of the eight positions from p, p's in the lowest bit.
  uint32_t MarksAt(uint64_t p) const {
    const uint64_t w = p / 64;
    const unsigned shift = p % 64;
    uint64_t v = at_or_above_[w] >> shift;
    if (shift > 56 && w + 1 < at_or_above_.size()) v |= at_or_above_[w + 1] << (64 - shift);
    return static_cast<uint32_t>(v & 0xFF);
  }
  bool Marked(uint64_t p) const { return (at_or_above_[p / 64] >> (p % 64) & 1) != 0; }

  // The high entries through every gap, as the leaders' course moves them: in every chain
  // first, by score, the earlier first among equals.
  void FollowHigh(std::vector<Leader> high) {
    for (const uint64_t gap : gaps_) {
      std::sort(high.begin(), high.end(), [&](const Leader& a, const Leader& b) {
        const uint64_t ca = a.position % gap;
        const uint64_t cb = b.position % gap;
        if (ca != cb) return ca < cb;
        if (a.score != b.score) return a.score > b.score;
        return a.position < b.position;
      });
      std::vector<HighChain>& chains = high_chains_.emplace_back();
      for (Leader& l : high) {
        const auto c = static_cast<uint32_t>(l.position % gap);
        if (chains.empty() || chains.back().chain != c) chains.push_back({c, 0});
        l.position = static_cast<uint32_t>(c + chains.back().count++ * gap);
      }
    }
    std::sort(high.begin(), high.end(),
              [](const Leader& a, const Leader& b) { return a.position < b.position; });
    final_high_ = std::move(high);
  }

  // The high entries in chain c after `level` (before the first gap, a chain is a position).
  uint64_t HighIn(int64_t level, uint64_t chain) const {
    if (level < 0) return std::binary_search(high_start_.begin(), high_start_.end(), chain);
    for (const HighChain& h : high_chains_[static_cast<size_t>(level)]) {
      if (h.chain == chain) return h.count;
    }
    return 0;
  }

  uint64_t Longest(uint64_t gap) const { return (size_ + gap - 1) / gap; }
  // The gap before `level`'s: before the first, the table's length, one chain a position.
  uint64_t GapBefore(size_t level) const { return level == 0 ? size_ : gaps_[level - 1]; }

  // Entries at or above the last place's score in chain c after the passes of `level`.
  uint64_t Count(int64_t level, uint64_t c) const {
    if (level < 0) return marks_ ? marks_->Get(c) : Marked(c) ? 1u : 0u;
    const Level& l = levels_[static_cast<size_t>(level)];
    switch (l.form) {
      case Form::kFromMarks: {
        uint64_t count = 0;
        for (uint64_t p = c; p < size_; p += gaps_[0]) count += Marked(p) ? 1u : 0u;
        return count;
      }
      case Form::kDense:
        return l.dense.Get(c);
      case Form::kSparse:
        return l.sparse->Get(c);
      case Form::kDropped:
      case Form::kLetGo:
        break;
    }
    assert(false);
    return 0;
  }

  // Which of the gaps held sparse are kept for the way back: the last ones, which take the
  // least room, as many as fit beside the marks.
  std::vector<bool> KeptLevels() const {
    std::vector<bool> keep(gaps_.size(), false);
    if (!marks_) return keep;
    const double room = kKeptBytesPerEntry * static_cast<double>(entries_);
    double used = EstimatedBytes(size_);
    for (size_t level = gaps_.size(); level-- > 0;) {
      if (gaps_[level] <= entries_) continue;
      used += EstimatedBytes(gaps_[level]);
      if (used > room) break;
      keep[level] = true;
    }
    return keep;
  }

  // The largest count `level` will hold, where that is quickly found: after an even gap from
  // whole counts, the largest sum of two; otherwise as Bound gives it.
  uint64_t ExactBound(size_t level) const {
    const Level& before = levels_[level - 1];
    const uint64_t gap = gaps_[level];
    if (before.form != Form::kDense || GapBefore(level) != 2 * gap) return Bound(level);
    uint64_t most = 0;
    for (uint64_t c = 0; c < gap; ++c) {
      most = std::max<uint64_t>(most, before.dense.Get(c) + before.dense.Get(c + gap));
    }
    return most;
  }

  // The largest count `level` can hold, from the largest the one before holds (the marks'
  // being 1).
  uint64_t Bound(size_t level) const {
    const uint64_t before = GapBefore(level);
    const uint64_t gap = gaps_[level];
    const uint64_t most = level == 0 ? 1 : levels_[level - 1].most;
    const uint64_t bound =
        before == 2 * gap ? 2 * most : entries_ / gap + 2 * std::min(gap, most) + 1;
    return std::min(Longest(gap), bound);
  }

  // The counts after `level` from those before. With a gap G before and g = G / 2 after,
  // chain C's first k places C, C + G, C + 2G ... fall into chains C, C + (G - 2g), ... of
  // the new gap: all into one when G is even, into k chains in turn from C on when it is odd.
  void CountLevel(size_t level, const std::vector<bool>& keep) {
    Level& out = levels_[level];
    const bool from_sparse = level == 0 || levels_[level - 1].form == Form::kSparse;
    if (from_sparse) {
      SparseCounts& in = level == 0 ? *marks_ : *levels_[level - 1].sparse;
      const bool release = level > 0 && !keep[level - 1];
      if (gaps_[level] > entries_) {
        out.form = Form::kSparse;
        out.sparse = Sparse(in, GapBefore(level), gaps_[level], release);
        out.most = out.sparse->most();
      } else {
        // The gaps from here on hold whole counts, taking no blocks.
        pool_.Clear();
        out.form = Form::kDense;
        out.dense = Dense(in, level, release);
        out.most = MostOf(out.dense, gaps_[level]);
      }
      if (release) {
        levels_[level - 1].sparse.reset();
        levels_[level - 1].form = Form::kDropped;
      }
      if (out.form == Form::kDense) pool_.Clear();  // the blocks the last sparse gap gave back
      return;
    }
    out.form = Form::kDense;
    if (!marks_) {
      // Every chain counted: widths from the chains' length, alike from gap to gap, so that
      // most gaps add eight bytes of counts at once.
      out.dense = ChainCounts(gaps_[level], Longest(gaps_[level]));
      CountDense(level);
      out.most = Longest(gaps_[level]);
      return;
    }
    out.dense = ChainCounts(gaps_[level], ExactBound(level));
    CountDense(level);
    out.most = MostOf(out.dense, gaps_[level]);
  }

  static uint64_t MostOf(const ChainCounts& counts, uint64_t size) {
    uint64_t most = 0;
    for (uint64_t c = 0; c < size; ++c) most = std::max<uint64_t>(most, counts.Get(c));
    return most;
  }

  // Whole counts from whole counts (or from the marks' bits).
  void CountDense(size_t level) {
    const uint64_t before = gaps_[level - 1];
    const uint64_t gap = gaps_[level];
    ChainCounts& out = levels_[level].dense;
    if (levels_[level - 1].form == Form::kFromMarks && before == 2 * gap && out.bits() == 4) {
      // Then chain c after the second gap holds every entry whose position leaves c when
      // divided by it: the chains' counts are the sums of the marks of the table's rows of
      // `gap` positions, each under 16 (the chains hold at most five places), eight chains
      // at a time, each row's eight marks spread into eight half bytes.
      static constexpr auto kSpread = [] {
        std::array<uint32_t, 256> spread{};
        for (uint32_t b = 0; b < 256; ++b) {
          for (unsigned j = 0; j < 8; ++j) spread[b] |= (b >> j & 1u) << (4 * j);
        }
        return spread;
      }();
      std::vector<uint8_t>& to = out.bytes();
      const uint64_t rows = Longest(gap);
      for (uint64_t c = 0; c < gap; c += 8) {
        const uint64_t chains = std::min<uint64_t>(8, gap - c);
        const uint32_t mask = (1u << chains) - 1;
        uint32_t sum = 0;
        for (uint64_t row = 0; row < rows && row * gap + c < size_; ++row) {
          sum += kSpread[MarksAt(row * gap + c) & mask];
        }
        std::memcpy(&to[c / 2], &sum, static_cast<size_t>((chains + 1) / 2));
      }
      return;
    }
    const auto lower = static_cast<int64_t>(level) - 1;
    if (before == 2 * gap) {
      uint64_t c = 0;
      if (levels_[level - 1].form == Form::kDense) {
        const ChainCounts& in = levels_[level - 1].dense;
        if (in.bits() == out.bits() && gap * in.bits() % 8 == 0) {
          // Chain c's count is the sum of those of chains c and c + gap before, each no
          // more than its width holds: so eight bytes of counts are added at once, no sum
          // carrying into the next count.
          const uint64_t half = gap * in.bits() / 8;
          const std::vector<uint8_t>& from = in.bytes();
          std::vector<uint8_t>& to = out.bytes();
          uint64_t byte = 0;
          for (; byte + 8 <= half && byte + 8 <= to.size(); byte += 8) {
            uint64_t a = 0;
            uint64_t b = 0;
            std::memcpy(&a, &from[byte], 8);
            std::memcpy(&b, &from[half + byte], 8);
            a += b;
            std::memcpy(&to[byte], &a, 8);
          }
          c = byte * 8 / in.bits();
        }
      }
      if (levels_[level - 1].form == Form::kDense) {
        const ChainCounts& in = levels_[level - 1].dense;
        for (; c < gap; ++c) out.Set(c, in.Get(c) + in.Get(c + gap));
        return;
      }
      for (; c < gap; ++c) {
        out.Set(c, static_cast<uint32_t>(Count(lower, c) + Count(lower, c + gap)));
      }
      return;
    }
    // Each chain before adds one to a run of chains after it, cyclically: `full` times
    // round them all, then the rest from its own chain on. A sweep keeps how many runs are
    // open, with the ends still to come in a ring as long as the longest run; the parts
    // that wrap past the last chain are added at the start afterwards.
    const uint64_t ring_size = std::min(gap, Longest(before)) + 1;
    std::vector<uint32_t> ends(ring_size, 0);
    std::vector<int64_t> wrapped(ring_size + 1, 0);
    uint64_t full = 0;
    uint64_t open = 0;
    for (uint64_t c = 0; c < gap; ++c) {
      open -= ends[c % ring_size];
      ends[c % ring_size] = 0;
      for (uint64_t from = c; from < before; from += gap) {
        const uint64_t k = Count(lower, from);
        full += k / gap;
        const uint64_t rest = k % gap;
        if (rest == 0) continue;
        ++open;
        const uint64_t end = c + rest;
        if (end < gap) {
          ++ends[end % ring_size];
        } else if (end > gap) {
          ++wrapped[0];
          --wrapped[end - gap];
        }
      }
      out.Set(c, static_cast<uint32_t>(open));
    }
    int64_t wrap = 0;
    for (uint64_t c = 0; c < gap; ++c) {
      if (c < ring_size) wrap += wrapped[c];
      if (wrap != 0 || full != 0) {
        out.Set(c, static_cast<uint32_t>(static_cast<int64_t>(out.Get(c)) + wrap +
                                         static_cast<int64_t>(full)));
      }
      if (c >= ring_size && full == 0) break;
    }
  }

  // Whole counts for gap `level` from the sparse ones before, which may be let go as read.
  ChainCounts Dense(SparseCounts& in, size_t level, bool release) {
    const uint64_t before = GapBefore(level);
    const uint64_t gap = gaps_[level];
    ChainCounts out(gap, Bound(level));
    uint64_t full = 0;
    constexpr size_t kBatch = 256;
    std::array<uint64_t, kBatch> chains;
    std::array<uint64_t, kBatch> counts;
    SparseCounts::Reader r(in, 0, release);
    for (size_t got; (got = r.Take(chains.data(), counts.data(), kBatch, UINT64_MAX)) > 0;) {
      if (before == 2 * gap && out.bits() == 4) {
        // Half bytes, added where they stand: no sum passes 15.
        std::vector<uint8_t>& bytes = out.bytes();
        for (size_t e = 0; e < got; ++e) {
          const uint64_t base = chains[e] < gap ? chains[e] : chains[e] - gap;
          bytes[base / 2] = static_cast<uint8_t>(bytes[base / 2] + (counts[e] << (base % 2 * 4)));
        }
        continue;
      }
      for (size_t e = 0; e < got; ++e) {
        const uint64_t base = chains[e] < gap ? chains[e] : chains[e] - gap;
        if (before == 2 * gap) {
          out.Set(base, static_cast<uint32_t>(out.Get(base) + counts[e]));
          continue;
        }
        // Odd: the chain's entries fall into the chains from its own on, cyclically.
        full += counts[e] / gap;
        for (uint64_t i = 0; i < counts[e] % gap; ++i) {
          const uint64_t c = (base + i) % gap;
          out.Set(c, out.Get(c) + 1);
        }
      }
    }
    if (full != 0) {
      for (uint64_t c = 0; c < gap; ++c) out.Set(c, static_cast<uint32_t>(out.Get(c) + full));
    }
    return out;
  }

  // Sparse counts for a gap `gap` after `before` from the sparse ones before, which may be
  // let go as read. The gap exceeds the entries, so no chain before holds as many as it and
  // none goes round the new chains more than once.
  std::unique_ptr<SparseCounts> Sparse(SparseCounts& in, uint64_t before, uint64_t gap,
                                       bool release) {
    auto out = std::make_unique<SparseCounts>(gap, entries_, false, pool_);
    SparseCounts::Reader low(in, 0, release);
    SparseCounts::Reader high(in, gap, release);
    const auto low_valid = [&] { return low.valid() && low.chain() < gap; };
    if (before == 2 * gap) {
      // Chain c holds what chains c and c + gap held: the two halves merged, a batch of each
      // at a time, with no branch on which comes first.
      constexpr size_t kBatch = 256;
      std::array<uint64_t, kBatch + 1> low_chain;
      std::array<uint64_t, kBatch + 1> low_count;
      std::array<uint64_t, kBatch + 1> high_chain;
      std::array<uint64_t, kBatch + 1> high_count;
      std::array<uint64_t, 2 * kBatch> out_chain;
      std::array<uint64_t, 2 * kBatch> out_count;
      size_t low_at = 0, low_size = 0, high_at = 0, high_size = 0;
      for (;;) {
        if (low_at == low_size) {
          low_size = low.Take(low_chain.data(), low_count.data(), kBatch, gap);
          low_at = 0;
        }
        if (high_at == high_size) {
          high_size = high.Take(high_chain.data(), high_count.data(), kBatch, UINT64_MAX);
          for (size_t i = 0; i < high_size; ++i) high_chain[i] -= gap;
          high_at = 0;
        }
        if (low_size == 0 && high_size == 0) break;
        // An end past every chain where a half is through.
        low_chain[low_size] = UINT64_MAX;
        high_chain[high_size] = UINT64_MAX;
        low_count[low_size] = 0;
        high_count[high_size] = 0;
        size_t merged = 0;
        // Until a half still being read runs out of its batch (a half read through stands at
        // its end mark); the two are never both through here.
        while ((low_at < low_size || low_size == 0) && (high_at < high_size || high_size == 0)) {
          const uint64_t a = low_chain[low_at];
          const uint64_t b = high_chain[high_at];
          const uint64_t take_low = a <= b;
          const uint64_t take_high = b <= a;
          // All ones where taken, by arithmetic rather than a branch the data would mislead.
          const uint64_t low_mask = 0 - take_low;
          const uint64_t high_mask = 0 - take_high;
          out_chain[merged] = (a & low_mask) | (b & ~low_mask);
          out_count[merged] = (low_count[low_at] & low_mask) + (high_count[high_at] & high_mask);
          ++merged;
          low_at += take_low;
          high_at += take_high;
        }
        out->AppendAll(out_chain.data(), out_count.data(), merged);
      }
      out->Finish();
      return out;
    }
    // Odd: chain C's k entries fall into the k chains from C % gap on, cyclically (the last
    // chain, 2 gap, into those from 0). A sweep over the new chains keeps the ends of the runs
    // still open; what wraps round falls below `head_size`, whose counts are gathered apart
    // and put first at the end.
    const uint64_t head_size = std::min(gap, in.most());
    std::vector<uint64_t> head(head_size, 0);
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> ends;
    uint64_t c = 0;
    const auto cover_until = [&](uint64_t limit) {
      while (c < limit) {
        while (!ends.empty() && ends.top() <= c) ends.pop();
        if (ends.empty()) {
          c = limit;
          return;
        }
        const uint64_t stop = std::min(limit, ends.top());
        for (; c < stop; ++c) {
          if (c < head_size) {
            head[c] += ends.size();
          } else {
            out->Append(c, ends.size());
          }
        }
      }
    };
    for (;;) {
      const bool l = low_valid();
      const bool h = high.valid();
      if (!l && !h) break;
      uint64_t base = 0;
      uint64_t count = 0;
      if (l && (!h || low.chain() <= high.chain() - gap)) {
        base = low.chain();
        count = low.count();
        low.Advance();
      } else {
        base = high.chain() - gap;
        count = high.count();
        high.Advance();
      }
      uint64_t end = base + count;
      if (base == gap) {
        base = 0;
        end = count;
      }
      if (end > gap) {
        for (uint64_t i = 0; i < end - gap; ++i) ++head[i];
        end = gap;
      }
      if (base == 0 && c > 0) {
        // Only the last chain's, once the sweep has passed the start.
        for (uint64_t i = 0; i < end; ++i) ++head[i];
        continue;
      }
      cover_until(base);
      ends.push(end);
    }
    cover_until(gap);
    out->Finish();
    SparseCounts first(gap, entries_, false, pool_);
    for (uint64_t i = 0; i < head_size; ++i) {
      if (head[i] != 0) first.Append(i, head[i]);
    }
    first.Finish();
    out->Prepend(std::move(first));
    return out;
  }

  // Makes the counts after `level` ready to read, working them out again from the last held
  // before them (or the marks) if they were let go; those worked out on the way are held
  // too while they fit in the room, the ones just before `level` (needed next) first.
  void Prepare(int64_t level) {
    if (level < 0 || levels_[static_cast<size_t>(level)].form != Form::kDropped) return;
    int64_t from = level - 1;
    while (from >= 0 && levels_[static_cast<size_t>(from)].form != Form::kSparse) --from;
    // The sizes each will take, about, and from them which to hold.
    std::vector<bool> hold(levels_.size(), false);
    double room = kKeptBytesPerEntry * static_cast<double>(entries_) - HeldBytes();
    for (int64_t l = level; l > from; --l) {
      const double size = EstimatedBytes(gaps_[static_cast<size_t>(l)]);
      if (l < level && size > room) break;
      hold[static_cast<size_t>(l)] = true;
      room -= size;
    }
    for (int64_t l = from + 1; l <= level; ++l) {
      const auto at = static_cast<size_t>(l);
      const bool release = l - 1 > from && !hold[at - 1];
      SparseCounts& in = l == 0 ? *marks_ : *levels_[at - 1].sparse;
      levels_[at].sparse = Sparse(in, GapBefore(at), gaps_[at], release);
      levels_[at].form = Form::kSparse;
      if (release) {
        levels_[at - 1].sparse.reset();
        levels_[at - 1].form = Form::kDropped;
      }
    }
  }

  // The bytes the marks and the counts held take.
  double HeldBytes() const {
    size_t bytes = marks_ ? marks_->bytes() : 0;
    for (const Level& l : levels_) {
      if (l.sparse) bytes += l.sparse->bytes();
      bytes += l.dense.bytes().size();
    }
    return static_cast<double>(bytes);
  }
  double EstimatedBytes(uint64_t gap) const {
    return static_cast<double>(entries_ * SparseCounts::EntryBits(gap, entries_)) / 8;
  }

  void LetGo(int64_t level) {
    Level& l = levels_[static_cast<size_t>(level)];
    l.form = Form::kLetGo;
    l.dense = ChainCounts();
    l.sparse.reset();
  }

  // From the j-th tied entry of chain c after the passes of `level` to the chain and place
  // among the tied it had before them: that entry ends in the chain's place of its high
  // entries' count plus j, and the tied keep their order.
  void Back(int64_t level, uint64_t& c, uint64_t& j) const {
    const uint64_t gap = gaps_[static_cast<size_t>(level)];
    const uint64_t before = GapBefore(static_cast<size_t>(level));
    uint64_t seen = 0;
    for (uint64_t p = c; p < size_; p += gap) {
      const uint64_t chain = p % before;
      const uint64_t row = p / before;
      const uint64_t high = HighIn(level - 1, chain);
      if (row < high || row >= Count(level - 1, chain)) continue;
      if (seen++ == j) {
        c = chain;
        j = row - high;
        return;
      }
    }
    assert(false);
  }

  BlockPool pool_;  // first, so that it outlives every count that gives it blocks
  uint64_t size_;
  float last_;
  uint64_t entries_;  // at or above the last score
  std::vector<uint64_t> gaps_;
  std::vector<uint64_t> at_or_above_;    // kEveryChain: a bit for every entry at or above
  std::unique_ptr<SparseCounts> marks_;  // kChainsHolding: their positions
  std::vector<uint64_t> high_start_;
  std::vector<std::vector<HighChain>> high_chains_;  // after each gap
  std::vector<Leader> final_high_;
  std::vector<Level> levels_;  // after each gap
};

}  // namespace

std::vector<Place> RankByCounting(uint64_t size, const std::vector<Leader>& high, float last,
                                  PositionRuns tied, CountForm form, size_t places) {
  CountedCourse course(size, high, last, std::move(tied), form);
  return course.First(places);
}

}  // namespace tarnvex::skeldrin
