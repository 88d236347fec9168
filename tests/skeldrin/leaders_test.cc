// Tests that the first places found from the leaders alone are those the exchange steps leave.
#include "skeldrin/leaders.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "skeldrin/rank_table.h"
#include "tests/support/case_name.h"

namespace skeldrin {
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

PlayerName NameOf(size_t i) {
  PlayerName name;
  name.fill(' ');
  const std::string text = std::to_string(i);
  text.copy(name.data(), name.size());
  return name;
}

// The same table offered entry by entry, as the player file reader does, then ranked.
std::string Gathered(const std::vector<float>& scores, size_t max_tied = Contenders::kMaxTied) {
  Contenders contenders(kPlaces, max_tied);
  for (size_t i = 0; i < scores.size(); ++i) contenders.Offer(scores[i], NameOf(i).data());
  const RankTable table = contenders.Rank();
  std::vector<RankEntry> first;
  for (size_t p = 1; p <= table.size(); ++p) {
    const std::string name(table.Name(p));
    first.push_back({table.Score(p), static_cast<uint32_t>(std::stoul(name))});
  }
  return Picture(first, kPlaces);
}

void ExpectSameFirstPlaces(const std::vector<float>& scores, const std::string& what) {
  const std::string literal = Literal(scores);
  ASSERT_EQ(Picture(TopOfRanking(Entries(scores), kPlaces), kPlaces), literal) << what;
  // The reader takes minus zero as zero, which ties with it alike.
  std::vector<float> plain = scores;
  for (float& s : plain) s += 0.0f;
  ASSERT_EQ(Gathered(plain), Literal(plain)) << what;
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
    {"Zeros", [](size_t, size_t, std::mt19937& r) { return Uniform(r, 0, 1) ? 0.0f : -0.0f; }},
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
// come: the run's first entries are among the places, and the reader kept their names.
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

// More ties than the reader follows: ranked all the same when higher scores push them out of
// the places later, refused (overflow) when they stay there, never ranked wrongly.
struct TooManyTiedCase {
  const char* name;
  std::vector<float> scores;
  bool refused;
};

std::vector<float> TiedThen(size_t ties, bool in_order, std::vector<float> tail) {
  std::vector<float> scores(ties, -1.0f);
  if (!in_order) scores[ties / 2] = 0.0f;
  scores.insert(scores.end(), tail.begin(), tail.end());
  return scores;
}

void PrintTo(const TooManyTiedCase& c, std::ostream* out) { *out << c.name; }

class TooManyTiedTest : public ::testing::TestWithParam<TooManyTiedCase> {};

TEST_P(TooManyTiedTest, AreRankedOrRefused) {
  const TooManyTiedCase& c = GetParam();
  constexpr size_t kCap = 1000;
  if (c.refused) {
    try {
      Gathered(c.scores, kCap);
      ADD_FAILURE() << "ranked";
    } catch (const runtime::RuntimeError& e) {
      EXPECT_EQ(e.code(), runtime::ErrorCode::kOverflow);
      EXPECT_NE(std::string(e.what()).find("tie at score -1 "), std::string::npos) << e.what();
    }
  } else {
    EXPECT_EQ(Gathered(c.scores, kCap), Literal(c.scores));
  }
}

const std::vector<float> kTwelveHigher(12, 7.0f);

INSTANTIATE_TEST_SUITE_P(
    Contenders, TooManyTiedTest,
    ::testing::Values(
        TooManyTiedCase{"StayInThePlaces", TiedThen(5000, false, {5, 6, 7}), true},
        TooManyTiedCase{"PushedOut", TiedThen(5000, false, kTwelveHigher), false},
        TooManyTiedCase{"InOrderStayInThePlaces", TiedThen(5000, true, {-2, 5, 6}), true},
        TooManyTiedCase{"InOrderPushedOut", TiedThen(5000, true, kTwelveHigher), false},
        TooManyTiedCase{"InOrderToTheEnd", TiedThen(5000, true, {-2, -3}), false}),
    testing_support::CaseName());

TEST(ContendersTest, NoEntriesRankNobody) {
  Contenders contenders(kPlaces);
  EXPECT_EQ(contenders.Rank().size(), 0u);
}

}  // namespace
}  // namespace skeldrin
