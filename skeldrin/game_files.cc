// Readers of the player file and the configuration file.
#include "skeldrin/game_files.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <limits>

#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/numbers.h"
#include "skeldrin/rank_table.h"

namespace skeldrin {

PlayerRecord DecodePlayerRecord(std::string_view bytes) {
  assert(bytes.size() >= static_cast<size_t>(kPlayerRecordLength));
  PlayerRecord record;
  std::memcpy(record.name.data(), bytes.data(), kNameLength);
  uint32_t bits = 0;
  for (size_t i = 4; i-- > 0;) {
    bits = bits << 8 | static_cast<uint8_t>(bytes[kScoreOffset + i]);
  }
  record.score = std::bit_cast<float>(bits);
  return record;
}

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
  return config;
}

void ReadPlayers(std::string_view name, RankTable& table) {
  runtime::OpenFile(name, 1, runtime::FileMode::kRecord, kPlayerRecordLength);
  const int64_t count = PlayerRecordCount(runtime::FileLength(1));
  // Positions are 32-bit inside the table; a file of more than two thousand million records
  // (over 200 GB) is refused rather than ranked wrongly.
  if (count > std::numeric_limits<int32_t>::max()) {
    runtime::RaiseError(runtime::ErrorCode::kOverflow, std::string(name) + ": too many records");
  }
  if (static_cast<size_t>(count) > table.size()) table.Resize(static_cast<size_t>(count));
  std::string bytes;
  for (int64_t n = 1; n <= count; ++n) {
    runtime::ReadRecord(1, n, bytes);
    const PlayerRecord record = DecodePlayerRecord(bytes);
    int32_t whole = 0;
    try {
      whole = runtime::RoundToInteger32(static_cast<double>(record.score));
    } catch (const runtime::RuntimeError& error) {
      runtime::RaiseError(
          error.code(), std::string(name) + ": record " + std::to_string(n) + ": " + error.what());
    }
    table.Set(static_cast<size_t>(n), record.name, static_cast<float>(whole));
  }
  runtime::CloseFile(1);
}

}  // namespace skeldrin
