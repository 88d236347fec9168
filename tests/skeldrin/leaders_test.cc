// Tests that the first places found from the leaders alone are those the exchange steps leave.
#include "skeldrin/leaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "skeldrin/rank_table.h"
#include "skeldrin/reference/ranking.h"
#include "tests/support/case_name.h"

namespace tarnvex::skeldrin {
namespace {

constexpr size_t kPlaces = 10;

// Entries whose name is their starting position, so the order of ties shows.
std::vector<RankEntry> Entries(const std::vector<float>& scores) {
  std::vector<RankEntry> entries;
  for (size_t i = 0; i < scores.size(); ++i) {
    entries.push_back({scores[i], static_cast<uint32_t>(i)});
  }
  return entries;
}

// Names and score bits, so that a minus zero shown as a zero would show too.
std::string Picture(const std::vector<RankEntry>& entries, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < entries.size(); ++i) {
    out += std::to_string(entries[i].name) + ":" +
           std::to_string(std::bit_cast<uint32_t>(entries[i].score)) + " ";
  }
  return out;
}

std::string Literal(const std::vector<float>& scores) {
  std::vector<RankEntry> entries = Entries(scores);
  SortRankTableByExchanges(entries);
  return Picture(entries, kPlaces);
}

// The same table taken entry by entry, as the player file reader takes it (on the stored
// score where that tells, offered otherwise), then ranked, with the tied players followed one
// by one or counted chain by chain.
std::string Gathered(const std::vector<float>& scores, Contenders::Method method,
                     bool size_known = true) {
  Contenders contenders(kPlaces, method, size_known ? scores.size() : 0);
  for (const float score : scores) {
    if (!contenders.TakesAsStored(score)) contenders.Offer(score);
  }
  std::vector<RankEntry> first;
  for (const Place& place : contenders.Rank()) {
    first.push_back({place.score, static_cast<uint32_t>(place.position)});
  }
  return Picture(first, kPlaces);
}

// The same from 100-byte records, the score a little-endian single at byte 70, taken a block
// at a time as the player file reader takes them: whatever TakeStored leaves is offered.
std::string GatheredFromRecords(const std::vector<float>& scores, Contenders::Method method) {
  constexpr size_t kLength = 100;
  constexpr size_t kAt = 70;
  constexpr size_t kBlock = 655;  // records a block: not a divisor of the tables' sizes
  std::vector<char> records(scores.size() * kLength, ' ');
  for (size_t i = 0; i < scores.size(); ++i) {
    const auto bits = std::bit_cast<uint32_t>(scores[i]);
    for (size_t b = 0; b < 4; ++b)
      records[i * kLength + kAt + b] = static_cast<char>(bits >> (8 * b));
  }
  Contenders contenders(kPlaces, method, scores.size());
  for (size_t from = 0; from < scores.size(); from += kBlock) {
    const char* const end = records.data() + std::min(scores.size(), from + kBlock) * kLength;
    for (const char* r = records.data() + from * kLength; r != end; r += kLength) {
      r = contenders.TakeStored(r, end, kLength, kAt);
      if (r == end) break;
      contenders.Offer(scores[static_cast<size_t>(r - records.data()) / kLength]);
    }
  }
  std::vector<RankEntry> first;
  for (const Place& place : contenders.Rank()) {
    first.push_back({place.score, static_cast<uint32_t>(place.position)});
  }
  return Picture(first, kPlaces);
}

void ExpectSameFirstPlaces(const std::vector<float>& scores, const std::string& what) {
  const std::string literal = Literal(scores);
  ASSERT_EQ(Picture(TopOfRanking(Entries(scores), kPlaces), kPlaces), literal) << what;
  // The reader takes minus zero as zero, which ties with it alike.
  std::vector<float> plain = scores;
  for (float& s : plain) s += 0.0f;
  const std::string plain_literal = Literal(plain);
  ASSERT_EQ(Gathered(plain, Contenders::Method::kFollow), plain_literal) << what << ", followed";
  ASSERT_EQ(Gathered(plain, Contenders::Method::kCount), plain_literal) << what << ", counted";
  ASSERT_EQ(Gathered(plain, Contenders::Method::kCountSparse), plain_literal)
      << what << ", counted where held";
  ASSERT_EQ(Gathered(plain, Contenders::Method::kFollow, false), plain_literal)
      << what << ", followed, the size not known";
  ASSERT_EQ(GatheredFromRecords(scores, Contenders::Method::kFollow), plain_literal)
      << what << ", from records, followed";
  ASSERT_EQ(GatheredFromRecords(scores, Contenders::Method::kCount), plain_literal)
      << what << ", from records, counted";
  ASSERT_EQ(GatheredFromRecords(scores, Contenders::Method::kCountSparse), plain_literal)
      << what << ", from records, counted where held";
}

// A kind of table: its scores for a size, from a random source.
struct Shape {
  const char* name;
  std::function<float(size_t i, size_t n, std::mt19937& random)> score;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

int Uniform(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

const Shape kShapes[] = {
    {"FewScores", [](size_t, size_t, std::mt19937& r) { return float(Uniform(r, 0, 3)); }},
    {"TwoScores", [](size_t, size_t, std::mt19937& r) { return float(Uniform(r, -1, 0)); }},
    {"Spread", [](size_t, size_t, std::mt19937& r) { return float(Uniform(r, -999, 999)); }},
    {"AllEqual", [](size_t, size_t, std::mt19937&) { return 7.0f; }},
    {"Ascending", [](size_t i, size_t, std::mt19937&) { return float(i / 3); }},
    {"Descending", [](size_t i, size_t n, std::mt19937&) { return float((n - i) / 2); }},
    // The higher scores at every other entry: the exchange steps' worst case.
    {"EveryOther",
     [](size_t i, size_t, std::mt19937& r) { return float(i % 2 ? 1000 + Uniform(r, 0, 6) : 0); }},
    // A few players above, many at the tenth place's score, the rest below.
    {"TiedAtTenth",
     [](size_t, size_t, std::mt19937& r) {
       const int roll = Uniform(r, 0, 99);
       return float(roll < 3 ? 500 + roll : roll < 40 ? 100 : Uniform(r, 0, 99));
     }},
    // Descending at first, then the order breaks: the run of ties must be followed after all.
    {"InOrderThenNot",
     [](size_t i, size_t n, std::mt19937& r) {
       return float(i < n / 2 ? (i < 4 ? 50 - int(i) : 0) : Uniform(r, -3, i % 5 == 0 ? 60 : 0));
     }},
    // Rising, now and then a score to be rounded or one that dips below the one before, in
    // the middle of the records kept one after another.
    {"AscendingBroken",
     [](size_t i, size_t, std::mt19937& r) {
       const int roll = Uniform(r, 0, 99);
       return float(i / 3) + (roll == 0 ? 0.5f : roll == 1 ? -4.0f : 0.0f);
     }},
    {"Zeros", [](size_t, size_t, std::mt19937& r) { return Uniform(r, 0, 1) ? 0.0f : -0.0f; }},
    // Quarters: some records left to be offered as they stand, the rest taken on their bits.
    {"Quarters",
     [](size_t, size_t, std::mt19937& r) {
       return float(Uniform(r, -40, 40)) + 0.25f * float(Uniform(r, 0, 3));
     }},
    {"ZerosAndOnes",
     [](size_t, size_t, std::mt19937& r) {
       const int roll = Uniform(r, 0, 3);
       return roll == 0 ? -0.0f : roll == 1 ? 0.0f : roll == 2 ? 1.0f : -1.0f;
     }},
};

class FirstPlacesTest : public ::testing::TestWithParam<Shape> {};

TEST_P(FirstPlacesTest, MatchRandomTablesOfManySizes) {
  std::mt19937 random(20261221);
  const Shape& shape = GetParam();
  for (int t = 0; t < 400; ++t) {
    const size_t n = t < 300 ? size_t(Uniform(random, 0, 120)) : size_t(Uniform(random, 121, 3000));
    std::vector<float> scores(n);
    for (size_t i = 0; i < n; ++i) scores[i] = shape.score(i, n, random);
    ExpectSameFirstPlaces(scores, std::string(shape.name) + " size " + std::to_string(n));
  }
}

// Sizes just below, at and above powers of two: there a gap is exactly half the one before,
// or never is.
TEST_P(FirstPlacesTest, MatchAroundPowersOfTwo) {
  std::mt19937 random(5);
  const Shape& shape = GetParam();
  for (size_t k = 1; k <= 12; ++k) {
    for (size_t n : {(size_t{1} << k) - 1, size_t{1} << k, (size_t{1} << k) + 1}) {
      std::vector<float> scores(n);
      for (size_t i = 0; i < n; ++i) scores[i] = shape.score(i, n, random);
      ExpectSameFirstPlaces(scores, std::string(shape.name) + " size " + std::to_string(n));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FirstPlacesTest, ::testing::ValuesIn(kShapes),
                         testing_support::CaseName());

// A long run of ties at the start, after which the order breaks and a few higher scores
// come: the run's first entries are among the places.
TEST(ContendersTest, FollowsALongRunOfTiesAfterTheOrderBreaks) {
  std::vector<float> scores(100000, 0.0f);
  scores[99990] = 5;
  scores[99995] = 9;
  scores[50000] = -1;
  ExpectSameFirstPlaces(scores, "run of zeros");
}

// Higher scores arriving late push a long in-order run out of the places altogether.
TEST(ContendersTest, ARunPushedOutOfThePlacesIsLetGo) {
  std::vector<float> scores(200000, 3.0f);
  for (size_t i = 0; i < 12; ++i) scores[150000 + i * 7] = float(10 + i % 4);
  ExpectSameFirstPlaces(scores, "run pushed out");
}

// Tables large enough for the reader to choose how it ranks, against the full sort (the
// exchange steps themselves would take too long on some of them).
struct LargeCase {
  const char* name;
  size_t size;
  std::function<float(size_t i, std::mt19937& random)> score;
};

void PrintTo(const LargeCase& c, std::ostream* out) { *out << c.name; }

class LargeTableTest : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeTableTest, MatchTheFullSort) {
  const LargeCase& c = GetParam();
  std::mt19937 random(1994);
  std::vector<float> scores(c.size);
  for (size_t i = 0; i < c.size; ++i) scores[i] = c.score(i, random);
  std::vector<RankEntry> sorted = Entries(scores);
  SortRankTable(sorted);
  const std::string full = Picture(sorted, kPlaces);
  EXPECT_EQ(Gathered(scores, Contenders::Method::kChoose), full);
  EXPECT_EQ(Gathered(scores, Contenders::Method::kFollow), full);
  EXPECT_EQ(Gathered(scores, Contenders::Method::kCount), full);
  EXPECT_EQ(Gathered(scores, Contenders::Method::kCountSparse), full);
  EXPECT_EQ(GatheredFromRecords(scores, Contenders::Method::kChoose), full);
}

float TiedAtTenth(size_t i, std::mt19937& random) {
  const int roll = Uniform(random, 0, 99);
  return float(i % 40000 == 7 ? 900 + int(i / 40000) : roll < 25 ? 100 : Uniform(random, 0, 99));
}

INSTANTIATE_TEST_SUITE_P(
    Contenders, LargeTableTest,
    ::testing::Values(LargeCase{"TiedAtTenthPowerOfTwo", size_t{1} << 18, TiedAtTenth},
                      LargeCase{"TiedAtTenthOdd", (size_t{1} << 18) - 1, TiedAtTenth},
                      LargeCase{"TiedAtTenthUneven", 300007, TiedAtTenth},
                      // Nine leaders spread over the file, every other player tied below them.
                      LargeCase{"NineLeadersEveryOtherTied", 262145,
                                [](size_t i, std::mt19937&) {
                                  return float(i % 29000 == 11 ? 50 : i % 2 ? 0 : -1 - int(i % 3));
                                }},
                      LargeCase{
                          "SevenScores", 250000,
                          [](size_t, std::mt19937& r) { return float(100 * Uniform(r, 0, 6)); }},
                      // Many ties among whole scores below, with now and then one that must
                      // be rounded (above, below or onto the tied score) or a new leader, in
                      // the middle of the stretches of records taken on their stored bits.
                      LargeCase{"TiedAmongFractions", (size_t{1} << 17) + 3,
                                [](size_t i, std::mt19937& r) {
                                  const int roll = Uniform(r, 0, 999);
                                  if (roll == 0) return 99.5f + float(Uniform(r, 0, 2));
                                  if (i % 20011 == 5) return float(200 + int(i / 20011));
                                  return roll < 250 ? 100.0f : float(Uniform(r, 0, 99));
                                }},
                      // Few ties, one player in 200, spread over a file of uneven size: the
                      // ranking follows each, with far more chains than ties in most gaps.
                      LargeCase{"OneInTwoHundredTied", (size_t{1} << 19) + 5,
                                [](size_t i, std::mt19937& r) {
                                  const int roll = Uniform(r, 0, 199);
                                  if (i % 100003 == 17) return float(300 + int(i / 100003));
                                  return roll == 0 ? 100.0f : float(Uniform(r, 0, 99));
                                }},
                      // Ties gathered in one stretch near the end, the rest below.
                      LargeCase{"TiesAtTheEnd", 200000,
                                [](size_t i, std::mt19937& r) {
                                  return float(i > 150000 && i % 3 ? 5 : Uniform(r, -100, 4));
                                }}),
    testing_support::CaseName());

// Positions added a word at a time read back as added one at a time, as runs and, once
// they are many, as bits, whatever the words' runs of ones and wherever a word begins.
TEST(PositionRunsTest, WordsAddAsTheirPositionsOneByOne) {
  std::mt19937 random(64);
  // Runs throughout in the first, bits from some way in in the second.
  for (const uint64_t size : {uint64_t{1} << 30, uint64_t{1} << 20}) {
    PositionRuns one_by_one;
    PositionRuns by_words;
    one_by_one.Reserve(size);
    by_words.Reserve(size);
    uint64_t base = 3;
    for (int words = 0; words < 3000; ++words) {
      const int kind = Uniform(random, 0, 3);
      const uint64_t word = kind == 0   ? ~uint64_t{0}
                            : kind == 1 ? uint64_t{0x5555555555555555} << Uniform(random, 0, 1)
                                        : (uint64_t{random()} << 32 | random()) &
                                              (uint64_t{random()} << 32 | random());
      for (uint64_t w = word; w != 0; w &= w - 1)
        one_by_one.Add(base + static_cast<uint64_t>(std::countr_zero(w)));
      by_words.AddWord(base, word);
      base += 64 + static_cast<uint64_t>(Uniform(random, 0, 1) ? 0 : Uniform(random, 1, 300));
    }
    std::vector<uint64_t> expected;
    std::vector<uint64_t> got;
    one_by_one.ForEachRun([&](uint64_t start, uint64_t length) {
      for (uint64_t p = start; p < start + length; ++p) expected.push_back(p);
    });
    by_words.ForEachRun([&](uint64_t start, uint64_t length) {
      for (uint64_t p = start; p < start + length; ++p) got.push_back(p);
    });
    EXPECT_EQ(by_words.count(), one_by_one.count()) << size;
    EXPECT_EQ(got, expected) << size;
  }
}

TEST(ContendersTest, NoEntriesRankNobody) {
  Contenders contenders(kPlaces);
  EXPECT_TRUE(contenders.Rank().empty());
}

}  // namespace
}  // namespace tarnvex::skeldrin
