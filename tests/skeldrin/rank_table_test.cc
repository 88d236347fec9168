// Tests of RankTable and of the fast Shell sort against the exchange steps it replaces.
#include "skeldrin/rank_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "skeldrin/reference/ranking.h"

namespace tarnvex::skeldrin {
namespace {

// Entries whose name index is their starting position, so the order of ties shows.
std::vector<RankEntry> Entries(const std::vector<float>& scores) {
  std::vector<RankEntry> entries;
  for (size_t i = 0; i < scores.size(); ++i)
    entries.push_back({scores[i], static_cast<uint32_t>(i)});
  return entries;
}

std::string Picture(const std::vector<RankEntry>& entries) {
  std::string out;
  for (const RankEntry& e : entries) {
    out += (out.empty() ? "" : " ") + std::to_string(e.name) + ":" +
           std::to_string(static_cast<int>(e.score));
  }
  return out;
}

// The same scores sorted by the fast sort and by the exchange steps, as pictures.
std::pair<std::string, std::string> BothSorts(const std::vector<float>& scores) {
  std::vector<RankEntry> fast = Entries(scores);
  std::vector<RankEntry> literal = Entries(scores);
  SortRankTable(fast);
  SortRankTableByExchanges(literal);
  return {Picture(fast), Picture(literal)};
}

PlayerName Name(const std::string& text) {
  PlayerName name;
  name.fill(' ');
  text.copy(name.data(), name.size());
  return name;
}

TEST(RankTableTest, NewPositionsAreBlankWithScoreZero) {
  RankTable table;
  ASSERT_EQ(table.size(), 50u);
  table.Set(2, Name("Amy"), 7.0f);
  table.Resize(60);
  table.Resize(10);  // never shrinks
  ASSERT_EQ(table.size(), 60u);
  for (size_t p = 1; p <= 60; ++p) {
    EXPECT_EQ(table.Name(p), (p == 2 ? "Amy" + std::string(27, ' ') : std::string(30, ' '))) << p;
    EXPECT_EQ(table.Score(p), p == 2 ? 7.0f : 0.0f) << p;
  }
}

TEST(RankTableTest, NamesMoveWithTheirScores) {
  RankTable table(3);
  table.Set(1, Name("Low"), 1.0f);
  table.Set(2, Name("High"), 9.0f);
  table.Set(3, Name("Mid"), 5.0f);
  SortRankTable(table);
  EXPECT_EQ(table.Name(1).substr(0, 4), "High");
  EXPECT_EQ(table.Name(2).substr(0, 3), "Mid");
  EXPECT_EQ(table.Name(3).substr(0, 3), "Low");
  EXPECT_EQ(table.Score(1), 9.0f);
}

// Six entries a..f (0..5) scoring 1 2 2 2 1 3, worked by hand:
//   gap 3: chain 0,3: 1 < 2, exchange -> d b c a e f; chain 1,4: 2, 1 stays;
//          chain 2,5: 2 < 3, exchange -> d b f a e c.
//   gap 1, pass 1: b < f at 1 -> d f b a e c; e < c at 4 -> d f b a c e.
//          pass 2: d < f at 0 -> f d b a c e; a < c at 3 -> f d b c a e.
//          pass 3: no exchange.
// Result f d b c a e: the twos end as d b c although they started as b c d.
TEST(RankTableTest, TiesEndInTheOrderTheExchangesLeave) {
  const std::string expected = "5:3 3:2 1:2 2:2 0:1 4:1";
  std::vector<RankEntry> literal = Entries({1, 2, 2, 2, 1, 3});
  SortRankTableByExchanges(literal);
  EXPECT_EQ(Picture(literal), expected);
  std::vector<RankEntry> fast = Entries({1, 2, 2, 2, 1, 3});
  SortRankTable(fast);
  EXPECT_EQ(Picture(fast), expected);
}

TEST(RankTableTest, FastSortMatchesTheExchangeStepsOnTablesFullOfTies) {
  std::mt19937 random(20260314);
  struct Shape {
    size_t min_size, max_size;
    int low, high;  // score range
    int tables;
  };
  const Shape shapes[] = {
      {0, 8, 0, 1, 300},           {0, 130, -2, 3, 1500}, {50, 50, -1, 1, 500},
      {50, 50, 0, 9, 500},         {51, 400, 0, 4, 300},  {1000, 3000, 0, 2, 20},
      {100, 900, -1000, 1000, 50},
  };
  for (const Shape& shape : shapes) {
    for (int t = 0; t < shape.tables; ++t) {
      const size_t size =
          std::uniform_int_distribution<size_t>(shape.min_size, shape.max_size)(random);
      std::uniform_int_distribution<int> score(shape.low, shape.high);
      std::vector<float> scores(size);
      for (float& s : scores) s = static_cast<float>(score(random));
      const auto [fast, literal] = BothSorts(scores);
      ASSERT_EQ(fast, literal) << "size " << size;
    }
  }
}

// Minus zero ties with zero, as the exchange steps compare it, in short tables and long.
TEST(RankTableTest, FastSortTiesMinusZeroWithZero) {
  std::mt19937 random(7);
  const float values[] = {-0.0f, 0.0f, 1.0f, -1.0f, -0.0f};
  for (size_t size : {40u, 600u, 5000u}) {
    std::vector<float> scores(size);
    for (float& s : scores) s = values[std::uniform_int_distribution<size_t>(0, 4)(random)];
    const auto [fast, literal] = BothSorts(scores);
    ASSERT_EQ(fast, literal) << "size " << size;
  }
}

// Higher scores at every other position stay apart through every even gap, the case that
// makes the exchange steps quadratic; the result must still be theirs.
TEST(RankTableTest, FastSortMatchesTheExchangeStepsWithHighScoresAtEveryOtherPosition) {
  for (size_t size : {2u, 3u, 50u, 64u, 101u, 1024u, 2000u}) {
    std::vector<float> scores(size);
    for (size_t i = 0; i < size; ++i) scores[i] = static_cast<float>(i % 2 ? 1000 + i % 7 : i % 5);
    const auto [fast, literal] = BothSorts(scores);
    ASSERT_EQ(fast, literal) << "size " << size;
  }
}

}  // namespace
}  // namespace tarnvex::skeldrin
