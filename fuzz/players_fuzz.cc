// Fuzz target: the player-file reader and the ranking, the fast sort checked against the
// exchange steps it stands in for.
#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "skeldrin/game_files.h"
#include "skeldrin/rank_table.h"

namespace {

// Both sorts on copies of `entries`; they must leave the very same order.
void CheckSorts(const std::vector<skeldrin::RankEntry>& entries, const char* what) {
  std::vector<skeldrin::RankEntry> fast = entries;
  std::vector<skeldrin::RankEntry> reference = entries;
  skeldrin::SortRankTable(fast);
  skeldrin::SortRankTableByExchanges(reference);
  for (size_t i = 0; i < entries.size(); ++i) {
    FUZZ_CHECK(fast[i].name == reference[i].name && fast[i].score == reference[i].score,
               std::string(what) + ": the sorts differ at position " + std::to_string(i + 1) +
                   " of " + std::to_string(entries.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  scratch.Reset();
  scratch.Write(skeldrin::kPlayerFile, bytes);

  static fuzz::Program program;  // one PC for every input: a reader leaves no state in it
  skeldrin::RankTable table;
  bool read = false;
  const runtime::ProgramResult result = program.Run([&] {
    skeldrin::ReadPlayers(skeldrin::kPlayerFile, table);
    read = true;
  });
  const auto count = static_cast<size_t>(skeldrin::PlayerRecordCount(static_cast<int64_t>(size)));

  // The reader's verdict from the records themselves: it fails exactly on the first score
  // that rounds outside the 32-bit range or is not a number.
  bool fits = true;
  std::vector<skeldrin::RankEntry> raw;
  for (size_t n = 0; n < count; ++n) {
    const skeldrin::PlayerRecord record =
        skeldrin::DecodePlayerRecord(bytes.substr(n * skeldrin::kPlayerRecordLength));
    const double rounded = std::nearbyint(static_cast<double>(record.score));
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) fits = false;
    if (!std::isnan(record.score)) raw.push_back({record.score, static_cast<uint32_t>(n)});
  }
  FUZZ_CHECK(read == fits, "reader verdict " + std::to_string(read));
  FUZZ_CHECK(read == (result.status == 0), "status " + std::to_string(result.status));

  if (read) {
    FUZZ_CHECK(table.size() == std::max(count, skeldrin::kRankTableSize), "table size");
    for (size_t n = 1; n <= count; ++n) {
      const std::string_view stored = bytes.substr((n - 1) * skeldrin::kPlayerRecordLength, 30);
      FUZZ_CHECK(table.Name(n) == stored, "name of record " + std::to_string(n));
      FUZZ_CHECK(table.Score(n) == std::nearbyint(table.Score(n)), "a score that is not whole");
    }
    CheckSorts(table.entries(), "the table");
  }
  // The stored scores themselves, fractions and all, in a table of exactly their number.
  CheckSorts(raw, "the raw scores");
  return 0;
}
