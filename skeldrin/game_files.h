// The game's files as SKELDRIN reads them: the player records and the configuration items.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnvex::skeldrin {

class RankTable;

inline constexpr char kConfigurationFile[] = "tarnvex.cnf";
inline constexpr char kPlayerFile[] = "player.dat";

inline constexpr int kPlayerRecordLength = 100;
inline constexpr size_t kNameLength = 30;
inline constexpr size_t kScoreOffset = 70;

// A player name as the game stores it: 30 bytes, blank padded, no terminator.
using PlayerName = std::array<char, kNameLength>;

// The name of a record that holds no player: 30 blanks.
inline constexpr PlayerName kBlankName = [] {
  PlayerName name{};
  name.fill(' ');
  return name;
}();

// The two fields of a 100-byte player record that we use; the others belong to the game.
struct PlayerRecord {
  PlayerName name{};
  float score = 0;  // as stored, not yet rounded
};

// The score field of the 100-byte record at `record`, as DecodePlayerRecord reads it.
float DecodeScore(const char* record);

// Decodes the first 100 bytes of `bytes`: the name at 0, the score at 70 as an IEEE single,
// least significant byte first, whatever the byte order of this machine.
PlayerRecord DecodePlayerRecord(std::string_view bytes);

// Whole records in a player file of `length` bytes; a shorter tail is no record.
int64_t PlayerRecordCount(int64_t length);

inline constexpr int kConfigurationItems = 10;
inline constexpr int kNumberItem = 5;
inline constexpr int kAnsiBulletinItem = 9;
inline constexpr int kPlainBulletinItem = 10;

// The first ten items of the configuration file. Only items 9 and 10 are used, but all ten
// are read so that a short file is noticed before any bulletin is touched.
struct Configuration {
  std::array<std::string, kConfigurationItems> items;  // item n at n - 1; item 5 stays empty
  float item5 = 0;

  const std::string& ansi_bulletin() const { return items[kAnsiBulletinItem - 1]; }
  const std::string& plain_bulletin() const { return items[kPlainBulletinItem - 1]; }
};

// Opens `name` as file 1, reads ten items and closes it. A missing file or one with fewer
// than ten items is a run-time error, as is a bulletin name (items 9 and 10) that DOS would
// refuse to create, or the two naming the same file.
Configuration ReadConfiguration(std::string_view name);

// Opens `name` as file 1 for 100-byte records, ranks the records as the table of
// max(50, count) entries that SortRankTable orders, and returns its first ten positions. The
// file is never written; it is read once, front to back, and the names of the players placed
// are read from it again at the end. A missing one reads as empty. A score that rounds
// outside the 32-bit range, or is not a number, is a run-time error (overflow).
RankTable RankPlayers(std::string_view name);

}  // namespace tarnvex::skeldrin
