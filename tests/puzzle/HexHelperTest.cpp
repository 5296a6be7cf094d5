#include "puzzle/HexHelper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

int32_t Pack(const std::vector<int32_t>& bottomFirst) {
  int32_t t = 0;
  for (int32_t c : bottomFirst) t = HexHelper::PushDigit(t, c);
  return t;
}

// The length as the original tool counts it: a probe multiplied by 16 until it reaches the tube.
int32_t ProbeLength(int32_t tube) {
  if (tube == 0) return 0;
  int32_t n = 1;
  for (int64_t probe = 16; probe < tube; probe <<= 4) ++n;
  return n;
}

// The top run as the original tool counts it: digit by digit up from the top.
int32_t LoopRun(int32_t tube) {
  if (tube == 0) return 0;
  const int32_t length = ProbeLength(tube);
  for (int32_t k = 1; k < length; ++k) {
    if (((tube >> (4 * k)) & 15) != (tube & 15)) return k;
  }
  return length;
}

struct TubeCase {
  const char* name;
  std::vector<int32_t> balls;  // bottom first
  int32_t packed;
  int32_t length;
  int32_t top;
  int32_t run;
  bool sameDigits;
};

class HexHelperTube : public testing::TestWithParam<TubeCase> {};

TEST_P(HexHelperTube, Reads) {
  const TubeCase& c = GetParam();
  const int32_t t = Pack(c.balls);
  EXPECT_EQ(c.packed, t);
  EXPECT_EQ(c.length, HexHelper::GetLength(t));
  EXPECT_EQ(c.top, HexHelper::GetLastDigit(t));
  EXPECT_EQ(c.run, HexHelper::GetSameColorLength(t));
  EXPECT_EQ(c.sameDigits, HexHelper::CheckTubeElementsTheSameDigits(t));
  for (size_t i = 0; i < c.balls.size(); ++i)
    EXPECT_EQ(c.balls[i], HexHelper::GetDigit(t, static_cast<int32_t>(i)));
}

const TubeCase kTubes[] = {
    {"Empty", {}, 0, 0, 0, 0, true},
    {"SingleLightYellow", {11}, 11, 1, 11, 1, true},
    {"BlueYellowYellow", {2, 3, 3}, 0x233, 3, 3, 2, false},
    {"FullGreen", {1, 1, 1, 1}, 1 * 4369, 4, 1, 4, true},
    {"FullLightYellow", {11, 11, 11, 11}, 11 * 4369, 4, 11, 4, true},
    {"RunBrokenAtBottom", {5, 7, 7, 7}, 0x5777, 4, 7, 3, false},
    {"SevenBalls", {1, 2, 3, 4, 5, 6, 6}, 0x1234566, 7, 6, 2, false},
    {"TopDiffers", {4, 4, 9}, 0x449, 3, 9, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Tubes, HexHelperTube, testing::ValuesIn(kTubes),
                         [](const testing::TestParamInfo<TubeCase>& info) { return info.param.name; });

TEST(HexHelper, FullTubesOfEveryColour) {
  for (int32_t c = 1; c <= 11; ++c) {
    const int32_t t = Pack({c, c, c, c});
    EXPECT_EQ(c * 4369, t);
    EXPECT_EQ(4, HexHelper::GetSameColorLength(t));
    EXPECT_TRUE(HexHelper::CheckTubeElementsTheSameDigits(t));
  }
}

TEST(HexHelper, PushThenPopGivesTheTubeBack) {
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    std::vector<int32_t> balls(random() % 7);
    for (auto& b : balls) b = static_cast<int32_t>(1 + random() % 15);
    const int32_t t = Pack(balls);
    const int32_t d = static_cast<int32_t>(1 + random() % 15);
    ASSERT_EQ(t, HexHelper::PopDigit(HexHelper::PushDigit(t, d)));
    ASSERT_EQ(d, HexHelper::GetLastDigit(HexHelper::PushDigit(t, d)));
    ASSERT_EQ(static_cast<int32_t>(balls.size()) + 1, HexHelper::GetLength(HexHelper::PushDigit(t, d)));
  }
}

TEST(HexHelper, LengthMatchesTheProbeLoopForEveryValue) {
  // Every value up to five digits, then random wider ones: the probe's odd answers for exact powers
  // of 16 (a zero top digit, which a real tube never has) are part of the contract.
  for (int32_t t = 0; t < (1 << 20); ++t) ASSERT_EQ(ProbeLength(t), HexHelper::GetLength(t)) << t;
  std::mt19937 random(11);
  for (int n = 0; n < 200000; ++n) {
    const auto t = static_cast<int32_t>(random() & 0x7fffffff);
    ASSERT_EQ(ProbeLength(t), HexHelper::GetLength(t)) << t;
  }
  for (int32_t shift = 0; shift < 31; shift += 4) {
    ASSERT_EQ(ProbeLength(1 << shift), HexHelper::GetLength(1 << shift)) << shift;
  }
}

TEST(HexHelper, RunMatchesTheDigitLoop) {
  for (int32_t t = 0; t < (1 << 20); ++t) ASSERT_EQ(LoopRun(t), HexHelper::GetSameColorLength(t)) << t;
  std::mt19937 random(13);
  for (int n = 0; n < 200000; ++n) {
    // Long runs are rare among random values, so half of these are built from one colour.
    int32_t t = static_cast<int32_t>(random() & 0x7fffffff);
    if (n % 2 == 0) {
      const int32_t colour = static_cast<int32_t>(1 + random() % 15);
      const int32_t run = static_cast<int32_t>(random() % 8);
      t = (t >> (4 * run)) & 0x7ffffff;
      for (int32_t k = 0; k < run && t < (1 << 27); ++k) t = HexHelper::PushDigit(t, colour);
    }
    ASSERT_EQ(LoopRun(t), HexHelper::GetSameColorLength(t)) << t;
  }
}

TEST(HexHelper, EightDigitValuesEndTheCount) {
  // The original probe wrapped to zero here and never stopped.
  EXPECT_EQ(8, HexHelper::GetLength(0x11111111));
  EXPECT_EQ(8, HexHelper::GetLength(0x7fffffff));
}

}  // namespace
