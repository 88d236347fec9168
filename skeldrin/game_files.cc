// Readers of the player file and the configuration file.
#include "skeldrin/game_files.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <string>

#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/files.h>
#include <tarnvex/runtime/numbers.h>
#include <tarnvex/runtime/quote.h>

#include "skeldrin/bulletin.h"
#include "skeldrin/leaders.h"
#include "skeldrin/rank_table.h"

namespace tarnvex::skeldrin {

float DecodeScore(const char* record) {
  uint32_t bits = 0;
  std::memcpy(&bits, record + kScoreOffset, sizeof bits);
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap32(bits);
  return std::bit_cast<float>(bits);
}

PlayerRecord DecodePlayerRecord(std::string_view bytes) {
  assert(bytes.size() >= static_cast<size_t>(kPlayerRecordLength));
  PlayerRecord record;
  std::memcpy(record.name.data(), bytes.data(), kNameLength);
  record.score = DecodeScore(bytes.data());
  return record;
}

namespace {

// The score rounded to a whole number, as the ranking takes it. The game stores whole
// numbers, which need no rounding; anything else goes through the run-time's rounding and
// its range check.
float WholeScore(float score, std::string_view file, int64_t record) {
  if (score >= -2147483648.0f && score < 2147483648.0f) {
    const auto whole = static_cast<int32_t>(score);
    if (static_cast<float>(whole) == score) return score + 0.0f;
  }
  const std::optional<int32_t> whole = runtime::RoundedInteger32(static_cast<double>(score));
  if (!whole) {
    runtime::RaiseError(runtime::ErrorCode::kOverflow,
                        runtime::QuoteName(file) + ": record " + std::to_string(record) + ": " +
                            runtime::OverflowText32(static_cast<double>(score)));
  }
  return static_cast<float>(*whole);
}

}  // namespace

int64_t PlayerRecordCount(int64_t length) { return length / kPlayerRecordLength; }

Configuration ReadConfiguration(std::string_view name) {
  Configuration config;
  runtime::OpenFile(name, 1, runtime::FileMode::kInput);
  for (int item = 1; item <= kConfigurationItems; ++item) {
    if (item == kNumberItem) {
      runtime::ReadItem(1, config.item5);
    } else {
      runtime::ReadItem(1, config.items[static_cast<size_t>(item - 1)]);
    }
  }
  runtime::CloseFile(1);
  // The bulletin names are created as DOS would create them: a name DOS refuses (an escape
  // sequence in it, say, that would reach the log and the board's screens) is an error of
  // the configuration, and so are two items naming one file, which would leave only the ANSI
  // bulletin where the plain one was meant to be.
  for (const int item : {kPlainBulletinItem, kAnsiBulletinItem}) {
    const std::string refusal =
        runtime::NewFileNameRefusal(config.items[static_cast<size_t>(item - 1)]);
    if (!refusal.empty()) {
      runtime::RaiseError(
          runtime::ErrorCode::kBadFileName,
          runtime::QuoteName(name) + ": item " + std::to_string(item) + ": " + refusal);
    }
  }
  if (runtime::NamesSameFile(config.plain_bulletin(), config.ansi_bulletin())) {
    runtime::RaiseError(runtime::ErrorCode::kBadFileName,
                        runtime::QuoteName(name) + ": items 9 and 10 name the same file: " +
                            runtime::QuoteName(config.ansi_bulletin()) + " and " +
                            runtime::QuoteName(config.plain_bulletin()));
  }
  return config;
}

RankTable RankPlayers(std::string_view name) {
  runtime::OpenFile(name, 1, runtime::FileMode::kRecord, kPlayerRecordLength);
  const int64_t count = PlayerRecordCount(runtime::FileLength(1));
  // Positions are 32-bit inside the ranking; a file of more than two thousand million
  // records (over 200 GB) is refused rather than ranked wrongly.
  if (count > std::numeric_limits<int32_t>::max()) {
    runtime::RaiseError(runtime::ErrorCode::kOverflow,
                        runtime::QuoteName(name) + ": too many records");
  }
  Contenders contenders(kListedPositions, Contenders::Method::kChoose,
                        std::max<uint64_t>(static_cast<uint64_t>(count), kRankTableSize));
  // Most records score below the last place so far, or exactly at it, or a whole number, and
  // are taken on their stored score alone; the rest are rounded and offered.
  for (int64_t n = 1; n <= count;) {
    const std::string_view records = runtime::ReadRecords(1, n, count - n + 1);
    const char* const end = records.data() + records.size();
    for (const char* record = records.data(); record != end; record += kPlayerRecordLength) {
      const char* const left =
          contenders.TakeStored(record, end, kPlayerRecordLength, kScoreOffset);
      n += (left - record) / kPlayerRecordLength;
      record = left;
      if (record == end) break;
      contenders.Offer(WholeScore(DecodeScore(record), name, n++));
    }
  }
  // A short file leaves the table's last positions blank, with score 0; they are ranked too.
  while (contenders.offered() < kRankTableSize) contenders.Offer(0.0f);
  const std::vector<Place> places = contenders.Rank();
  // The names of the players placed, from the file still open.
  PlayerName blank;
  blank.fill(' ');
  RankTable table(places.size());
  std::string bytes;
  for (size_t i = 0; i < places.size(); ++i) {
    PlayerName player = blank;
    if (places[i].position < static_cast<uint64_t>(count)) {
      runtime::ReadRecord(1, static_cast<int64_t>(places[i].position) + 1, bytes);
      player = DecodePlayerRecord(bytes).name;
    }
    table.Set(i + 1, player, places[i].score);
  }
  runtime::CloseFile(1);
  return table;
}

}  // namespace tarnvex::skeldrin
