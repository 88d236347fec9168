// Fuzz target: the player-file reader and the ranking, the fast sort checked against the
// exchange steps it stands in for.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "skeldrin/bulletin.h"
#include "skeldrin/game_files.h"
#include "skeldrin/leaders.h"
#include "skeldrin/rank_table.h"
#include "skeldrin/reference/ranking.h"

using namespace tarnvex;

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
  // The first places found from the leaders alone, fractions and all.
  const std::vector<skeldrin::RankEntry> top =
      skeldrin::TopOfRanking(entries, skeldrin::kListedPositions);
  FUZZ_CHECK(top.size() == std::min(entries.size(), skeldrin::kListedPositions),
             std::string(what) + ": " + std::to_string(top.size()) + " first places");
  for (size_t i = 0; i < top.size(); ++i) {
    FUZZ_CHECK(
        top[i].name == reference[i].name && top[i].score == reference[i].score,
        std::string(what) + ": the first places differ at position " + std::to_string(i + 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  skeldrin::RankTable ranked;
  bool read = false;
  const runtime::ProgramResult result = fuzz::RunReader(skeldrin::kPlayerFile, bytes, [&] {
    ranked = skeldrin::RankPlayers(skeldrin::kPlayerFile);
    read = true;
  });
  const auto count = static_cast<size_t>(skeldrin::PlayerRecordCount(static_cast<int64_t>(size)));

  // The table the ranking stands for, filled and sorted by the literal exchange steps.
  bool fits = true;
  std::vector<skeldrin::RankEntry> raw;
  skeldrin::RankTable reference(std::max(count, skeldrin::kRankTableSize));
  for (size_t n = 0; n < count; ++n) {
    const skeldrin::PlayerRecord record =
        skeldrin::DecodePlayerRecord(bytes.substr(n * skeldrin::kPlayerRecordLength));
    const double rounded = std::nearbyint(static_cast<double>(record.score));
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) fits = false;
    if (!std::isnan(record.score)) raw.push_back({record.score, static_cast<uint32_t>(n)});
    if (fits) reference.Set(n + 1, record.name, static_cast<float>(rounded));
  }
  FUZZ_CHECK(read == (result.status == 0), "status " + std::to_string(result.status));
  if (!fits) {
    FUZZ_CHECK(!read, "a score out of range was ranked");
  } else if (!read) {
    // The one other refusal: too many players tied for the last listed place.
    FUZZ_CHECK(result.message.find("tie") != std::string::npos, "refused: " + result.message);
  } else {
    skeldrin::SortRankTableByExchanges(reference.entries());
    const size_t listed = std::min(skeldrin::kListedPositions, reference.size());
    FUZZ_CHECK(ranked.size() >= listed, "ranked positions " + std::to_string(ranked.size()));
    for (size_t p = 1; p <= listed; ++p) {
      FUZZ_CHECK(ranked.Name(p) == reference.Name(p) && ranked.Score(p) == reference.Score(p),
                 "position " + std::to_string(p) + " differs from the exchange steps' table");
    }
  }
  // The fast sort itself on the stored scores, fractions and all, in a table of exactly their
  // number.
  CheckSorts(raw, "the raw scores");
  return 0;
}
