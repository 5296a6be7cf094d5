// Building blocks: envelopes, oscillators, filters, the hall and the limiter.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tools/soundgen/AudioBuffer.h"
#include "tools/soundgen/Envelope.h"
#include "tools/soundgen/Filter.h"
#include "tools/soundgen/Limiter.h"
#include "tools/soundgen/Oscillator.h"
#include "tools/soundgen/Random.h"
#include "tools/soundgen/Reverb.h"

namespace soundgen {
namespace {

struct EnvelopeCase {
  const char* name;
  Envelope envelope;
  double gate;
};

class EnvelopeShapes : public ::testing::TestWithParam<EnvelopeCase> {};

// A jump in an envelope is an audible click; a release that never reaches zero leaves a voice
// ringing into the next sound.
TEST_P(EnvelopeShapes, IsContinuousAndEndsAtSilence) {
  const EnvelopeCase& c = GetParam();
  const double end = c.gate + c.envelope.Release();
  const double dt = 1.0 / kSampleRate;
  double previous = c.envelope.At(0.0, c.gate);
  EXPECT_LE(previous, 0.05) << "starts loud";
  for (double t = dt; t < end; t += dt) {
    const double v = c.envelope.At(t, c.gate);
    ASSERT_GE(v, 0.0) << "at " << t;
    ASSERT_LE(v, 1.0 + 1e-9) << "at " << t;
    // No step bigger than a fast attack makes.
    ASSERT_LT(std::fabs(v - previous), 0.02) << "jump at " << t;
    previous = v;
  }
  EXPECT_EQ(c.envelope.At(end + dt, c.gate), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Envelope, EnvelopeShapes,
    ::testing::Values(EnvelopeCase{"held", Envelope(0.01, 0.2, 0.6, 0.3), 1.0},
                      EnvelopeCase{"releasedInAttack", Envelope(0.5, 0.2, 0.8, 0.4), 0.1},
                      EnvelopeCase{"releasedInDecay", Envelope(0.01, 1.0, 0.2, 0.2), 0.3},
                      EnvelopeCase{"struck", Envelope(0.002, 1.5, 0.0, 0.2), 0.05},
                      EnvelopeCase{"longRelease", Envelope(0.1, 0.1, 1.0, 2.0), 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Envelope, HoldsSustainAndStartsReleaseFromCurrentLevel) {
  const Envelope e(0.01, 0.1, 0.5, 0.2);
  EXPECT_NEAR(e.At(0.5, 1.0), 0.5, 1e-6);
  EXPECT_NEAR(e.At(1.0 + 1e-7, 1.0), 0.5, 1e-4);
  EXPECT_NEAR(e.At(0.01, 1.0), 1.0, 1e-6);
}

class OscillatorShapes : public ::testing::TestWithParam<Oscillator::Shape> {};

// Every shape must run at the asked pitch, stay in range and carry no DC (which would thump when a
// note starts and stops).
TEST_P(OscillatorShapes, RunsAtPitchWithoutDc) {
  Oscillator osc(GetParam(), 0.1);
  const double frequency = 441.0;  // exactly 100 samples a cycle
  const int n = kSampleRate;
  double sum = 0.0, previous = osc.Next(frequency);
  int rising = 0;
  for (int i = 1; i < n; ++i) {
    const double v = osc.Next(frequency);
    ASSERT_LE(std::fabs(v), 1.2);
    if (previous < 0.0 && v >= 0.0) ++rising;
    sum += v;
    previous = v;
  }
  EXPECT_NEAR(rising, 441, 1);
  EXPECT_NEAR(sum / n, 0.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Oscillator, OscillatorShapes,
                         ::testing::Values(Oscillator::Shape::Sine, Oscillator::Shape::Saw,
                                           Oscillator::Shape::Square, Oscillator::Shape::Triangle));

double SineGainThrough(Filter filter, double frequency) {
  double peak = 0.0;
  for (int i = 0; i < kSampleRate / 2; ++i) {
    const double y = filter.Process(std::sin(2.0 * std::numbers::pi * frequency * i / kSampleRate));
    if (i > kSampleRate / 4) peak = std::max(peak, std::fabs(y));
  }
  return peak;
}

TEST(Filter, LowPassKeepsTheBassAndCutsTheTreble) {
  EXPECT_NEAR(SineGainThrough(Filter(Filter::Mode::LowPass, 500.0, 0.707), 50.0), 1.0, 0.02);
  EXPECT_LT(SineGainThrough(Filter(Filter::Mode::LowPass, 500.0, 0.707), 8000.0), 0.01);
  EXPECT_LT(SineGainThrough(Filter(Filter::Mode::HighPass, 2000.0, 0.707), 100.0), 0.01);
}

TEST(Filter, StaysStableUnderFastSweepsAndHighResonance) {
  Filter f(Filter::Mode::LowPass, 100.0, 8.0);
  Random r(7);
  double peak = 0.0;
  for (int i = 0; i < kSampleRate; ++i) {
    f.SetCutoff(100.0 * std::pow(2.0, 7.0 * (0.5 + 0.5 * std::sin(i * 0.01))));
    const double y = f.Process(r.Noise());
    ASSERT_TRUE(std::isfinite(y));
    peak = std::max(peak, std::fabs(y));
  }
  EXPECT_LT(peak, 50.0);
}

// Energy of the hall's answer to a click in a window, in dB.
double WindowDb(const AudioBuffer& b, double from, double to) {
  double sum = 0.0;
  const auto a = static_cast<std::size_t>(from * kSampleRate), z = static_cast<std::size_t>(to * kSampleRate);
  for (std::size_t i = a; i < z; ++i) sum += b.Left()[i] * b.Left()[i] + b.Right()[i] * b.Right()[i];
  return 10.0 * std::log10(sum / static_cast<double>(z - a) + 1e-30);
}

TEST(Reverb, TailFallsAboutSixtyDecibelsInItsDecayTime) {
  AudioBuffer impulse = AudioBuffer::OfSeconds(4.0);
  impulse.Left()[0] = impulse.Right()[0] = 1.0f;
  const AudioBuffer wet = Reverb({1.5, 0.0, 0.0, 20.0, 20000.0, 1.0}).Process(impulse);
  const double early = WindowDb(wet, 0.1, 0.2);
  const double late = WindowDb(wet, 1.6, 1.7);
  EXPECT_NEAR(early - late, 60.0, 12.0);
  // Both sides answer, and differently: the tail is wide.
  double difference = 0.0;
  for (std::size_t i = 0; i < wet.Frames(); ++i) difference += std::fabs(wet.Left()[i] - wet.Right()[i]);
  EXPECT_GT(difference, 1.0);
}

class LimiterFixture : public ::testing::Test {
 protected:
  // Quiet noise with a few loud bursts, one of them across the end of the buffer.
  AudioBuffer Bursty() {
    AudioBuffer b = AudioBuffer::OfSeconds(2.0);
    Random r(3);
    for (std::size_t i = 0; i < b.Frames(); ++i) {
      const bool loud = (i > 10000 && i < 10400) || i > b.Frames() - 100 || i < 50;
      b.Left()[i] = r.Noise() * (loud ? 3.0f : 0.1f);
      b.Right()[i] = r.Noise() * 0.1f;
    }
    return b;
  }
  const Limiter limiter{{0.8, 0.004, 0.1}};
};

TEST_F(LimiterFixture, NoSamplePassesTheCeiling) {
  for (bool loop : {false, true}) {
    AudioBuffer b = Bursty();
    limiter.Process(b, loop);
    for (int c = 0; c < 2; ++c) {
      for (float s : b.Channel(c)) ASSERT_LE(std::fabs(s), 0.8f + 1e-6f);
    }
  }
}

TEST_F(LimiterFixture, LeavesQuietPassagesAndTheOtherChannelAlone) {
  AudioBuffer b = Bursty();
  const AudioBuffer original = b;
  limiter.Process(b, false);
  // Long after a burst the gain has recovered: the quiet passage is as it was.
  for (std::size_t i = 60000; i < 70000; ++i) ASSERT_NEAR(b.Left()[i], original.Left()[i], 1e-5);
  // Under a burst both channels share the reduction, so the image does not swing.
  EXPECT_LT(std::fabs(b.Right()[10200]), std::fabs(original.Right()[10200]) + 1e-9f);
  EXPECT_NEAR(b.Right()[10200] / original.Right()[10200], b.Left()[10200] / original.Left()[10200], 1e-3);
}

TEST_F(LimiterFixture, LoopGainIsContinuousAcrossTheSeam) {
  // A burst at the very start of a loop also follows the end; as a circle the gain must already be
  // down at the end of the buffer, where a one-shot would still be at full gain.
  AudioBuffer flat(44100);
  for (std::size_t i = 0; i < flat.Frames(); ++i) flat.Left()[i] = flat.Right()[i] = 0.5f;
  for (std::size_t i = 0; i < 40; ++i) flat.Left()[i] = 2.0f;
  AudioBuffer loop = flat, once = flat;
  limiter.Process(loop, true);
  limiter.Process(once, false);
  const std::size_t last = flat.Frames() - 1;
  EXPECT_LT(loop.Right()[last], 0.45f);
  EXPECT_NEAR(once.Right()[last], 0.5f, 1e-3);
}

}  // namespace
}  // namespace soundgen
