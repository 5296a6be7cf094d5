/*
 * Checks the engine's random ranges, animation curves, scalar helpers and hex colours against
 * values worked out by hand. The tests are independent of each other, except that Random is one
 * shared generator, so each Random test seeds it before drawing. Float results that pass through
 * interpolation are compared with a tolerance.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/AnimationCurve.h"
#include "engine/Color.h"
#include "engine/Mathf.h"
#include "engine/Random.h"

using namespace engine;

TEST(Random, IntRangeNeverReturnsItsSecondEnd) {
  Random::InitState(42);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(0, 4);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4);
    seen.insert(v);
  }
  // With 2000 draws, each of the four values is bound to turn up in practice, and the fixed seed
  // makes the outcome repeat.
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(Random::Range(7, 7), 7);
  for (int i = 0; i < 500; ++i) {
    int v = Random::Range(5, 2);  // reversed: (2, 5]
    ASSERT_GT(v, 2);
    ASSERT_LE(v, 5);
  }
}

TEST(Random, FloatRangeCanReturnEitherEndAndRepeatsWithItsSeed) {
  Random::InitState(1);
  for (int i = 0; i < 1000; ++i) {
    float v = Random::Range(-1.0f, 1.0f);
    ASSERT_GE(v, -1.0f);
    ASSERT_LE(v, 1.0f);
  }
  EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
  Random::InitState(99);
  int a = Random::Range(0, 1000000);
  Random::InitState(99);
  EXPECT_EQ(Random::Range(0, 1000000), a);
}

struct CurvePoint {
  float t, expected;
};

TEST(AnimationCurve, ValuesAtKnownPoints) {
  AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  AnimationCurve lin = AnimationCurve::Linear(0, 0, 2, 4);
  AnimationCurve con = AnimationCurve::Constant(0, 1, 3);
  AnimationCurve backwards = AnimationCurve::Linear(2, 4, 0, 0);
  // Tangent 2 at the start and 0 at the end, over [0, 1]: h10 = s^3 - 2s^2 + s.
  AnimationCurve tangent({{0, 0, 0, 2}, {1, 1, 0, 0}});
  const std::pair<AnimationCurve*, CurvePoint> cases[] = {
      {&ease, {0, 0}},     {&ease, {0.5f, 0.5f}}, {&ease, {0.25f, 0.15625f}}, {&ease, {1, 1}},
      {&ease, {-1, 0}},    {&ease, {2, 1}},       {&lin, {1, 2}},             {&lin, {0.5f, 1}},
      {&con, {0.7f, 3}},   {&tangent, {0.5f, 0.75f}}, {&backwards, {0.5f, 1}},  {&backwards, {1.5f, 3}},
  };
  for (auto& [curve, p] : cases) EXPECT_NEAR(curve->Evaluate(p.t), p.expected, 1e-5) << "t=" << p.t;

  // An infinite outgoing tangent turns the segment into a step: the value stays 1 right up to the
  // key at time 1.
  AnimationCurve step({{0, 1, 0, Mathf::Infinity}, {1, 5, 0, 0}});
  EXPECT_FLOAT_EQ(step.Evaluate(0.99f), 1);
  AnimationCurve loop = AnimationCurve::Linear(0, 0, 1, 1);
  loop.postWrapMode = WrapMode::Loop;
  EXPECT_NEAR(loop.Evaluate(1.25f), 0.25f, 1e-5);
  loop.postWrapMode = WrapMode::PingPong;
  // At 1.25 a ping-pong curve is already on its way back, so it reads 2 - 1.25 = 0.75, where the
  // loop read 0.25.
  EXPECT_NEAR(loop.Evaluate(1.25f), 0.75f, 1e-5);
  EXPECT_EQ(AnimationCurve().Evaluate(3), 0);
}

TEST(Mathf, Helpers) {
  EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
  EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 2), 10);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(9, 10, 3), 10);
  EXPECT_FLOAT_EQ(Mathf::PingPong(3, 2), 1);
  EXPECT_FLOAT_EQ(Mathf::Repeat(5, 2), 1);
  // Halves round to the even neighbour, so 2.5 goes down to 2 and 3.5 goes up to 4.
  EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
  EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
}

TEST(Color, HexForms) {
  // The short form doubles each digit, and a missing alpha becomes ff.
  EXPECT_EQ(Color::FromHex("#f00")->ToHex(), "#ff0000ff");
  EXPECT_EQ(Color::FromHex("#12ab34")->ToHex(), "#12ab34ff");
  EXPECT_EQ(Color::FromHex("#12ab3480")->ToHex(), "#12ab3480");
  for (const char* bad : {"f00", "#ff", "#ggg", "#12345", ""}) EXPECT_FALSE(Color::FromHex(bad)) << bad;
}
