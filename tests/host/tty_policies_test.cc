// The terminal's idle and bell decisions, from scripts of polls and tones.
#include "host/tty_policies.h"

using namespace tarnvex;

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::BellPolicy;
using host::IdlePolicy;
using host::Nap;
using std::chrono::milliseconds;

struct IdleCase {
  const char* name;
  // One letter a step: 'b' the program is busy (a frame, a clock reading, a tone); 'w' a
  // waiting poll that brings no key; 'q' the same with keys left in the buffer; 'n' a poll
  // that does not wait; 'k' a poll that brings a key.
  const char* script;
  // The nap of every poll that brought no key: '-' none, 'u' until input, else at most so
  // many milliseconds.
  const char* naps;
};

std::string Show(const Nap& nap) {
  switch (nap.kind) {
    case Nap::Kind::kNone:
      return "-";
    case Nap::Kind::kUntilInput:
      return "u";
    case Nap::Kind::kAtMost:
      return std::to_string(nap.limit.count());
  }
  return "?";
}

std::string NapsOf(const char* script) {
  IdlePolicy policy;
  std::string naps;
  for (const char* step = script; *step != '\0'; ++step) {
    if (*step == 'b') {
      policy.Busy();
      continue;
    }
    if (*step == 'k') {
      policy.KeyArrived();
    } else {
      naps += (naps.empty() ? "" : " ") + Show(policy.EmptyPoll(*step != 'n', *step == 'q'));
    }
    policy.EndPoll();
  }
  return naps;
}

class IdlePolicyTest : public testing::TestWithParam<IdleCase> {};

TEST_P(IdlePolicyTest, NapsFollowThePolls) {
  EXPECT_EQ(NapsOf(GetParam().script), GetParam().naps) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, IdlePolicyTest,
    testing::Values(IdleCase{"KeyWaiterSleepsUntilInputAfterTwoFastPolls", "wwwww", "- - u u u"},
                    IdleCase{"ClockWatcherNapsGrowToSixteenMilliseconds", "bwbwbwbwbwbwbwbw",
                             "- - 1 2 4 8 16 16"},
                    IdleCase{"PollAfterABusyStretchStaysShort", "wwwwbwww", "- - u u 4 8 u"},
                    IdleCase{"KeyStartsAFreshStretch", "wwwkwww", "- - u - - u"},
                    IdleCase{"KeysLeftInTheBufferKeepNapsShort", "wwwqqqqq", "- - u 2 4 8 16 16"},
                    IdleCase{"PollsThatDoNotWaitNeitherSleepNorCount", "wwnnnw", "- - - - - u"}),
    [](const testing::TestParamInfo<IdleCase>& c) { return std::string(c.param.name); });

TEST(IdlePolicyTest, AWaitOfAnyLengthKeepsItsNap) {
  IdlePolicy policy;
  Nap nap;
  for (int i = 0; i < 100000; ++i) {
    policy.Busy();
    nap = policy.EmptyPoll(true, false);
    policy.EndPoll();
  }
  EXPECT_EQ(nap, Nap::AtMost(milliseconds(16)));
  policy.EndPoll();
  EXPECT_EQ(policy.EmptyPoll(true, false), Nap::UntilInput());
}

struct Tone {
  int start_ms;
  int hertz;  // 0: a rest
  int length_ms;
};

struct BellCase {
  const char* name;
  std::vector<Tone> tones;
  const char* rings;  // 'R' the tone rings the bell, '-' it does not
};

class BellPolicyTest : public testing::TestWithParam<BellCase> {};

TEST_P(BellPolicyTest, OneRingEachBurst) {
  BellPolicy policy;
  std::string rings;
  for (const Tone& tone : GetParam().tones) {
    const BellPolicy::Time start{milliseconds(1000 + tone.start_ms)};
    rings += policy.Rings(tone.hertz, start) ? 'R' : '-';
    policy.Ended(start + milliseconds(tone.length_ms));
  }
  EXPECT_EQ(rings, GetParam().rings);
}

// One clock tick is 1/18.2 s, about 54.9 ms.
INSTANTIATE_TEST_SUITE_P(
    Tones, BellPolicyTest,
    testing::Values(BellCase{"FirstToneRings", {{0, 800, 50}}, "R"},
                    BellCase{"RefusalsThreeTonesRingOnce",
                             {{0, 800, 55}, {55, 600, 55}, {110, 400, 55}},
                             "R--"},
                    BellCase{"GapWithinATickContinues", {{0, 800, 50}, {104, 800, 50}}, "R-"},
                    BellCase{"GapOfMoreThanATickRingsAgain", {{0, 800, 50}, {105, 800, 50}}, "RR"},
                    BellCase{"RestIsSilentButContinuesTheBurst",
                             {{0, 800, 50}, {50, 0, 500}, {560, 800, 50}},
                             "R--"},
                    BellCase{"ToneAfterARestAloneRings", {{0, 0, 50}, {300, 800, 50}}, "-R"}),
    [](const testing::TestParamInfo<BellCase>& c) { return std::string(c.param.name); });

}  // namespace
