// Rendering and finishing: the loudness meter, loop wrapping, mastering and the Vorbis files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "tools/soundgen/AudioBuffer.h"
#include "tools/soundgen/Instrument.h"
#include "tools/soundgen/LoudnessMeter.h"
#include "tools/soundgen/Mastering.h"
#include "tools/soundgen/OggReader.h"
#include "tools/soundgen/OggWriter.h"
#include "tools/soundgen/Sequencer.h"

namespace soundgen {
namespace {

AudioBuffer Tone(double frequency, double amplitude, double seconds, bool left = true, bool right = true) {
  AudioBuffer b = AudioBuffer::OfSeconds(seconds);
  for (std::size_t i = 0; i < b.Frames(); ++i) {
    const auto v =
        static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / kSampleRate));
    if (left) b.Left()[i] = v;
    if (right) b.Right()[i] = v;
  }
  return b;
}

// Reference points of the loudness scale: a full-scale 1 kHz sine reads 0 LUFS on both channels
// and -3 LUFS on one.
TEST(LoudnessMeter, MatchesTheReferenceTone) {
  EXPECT_NEAR(LoudnessMeter::IntegratedLufs(Tone(1000.0, 1.0, 5.0)), 0.0, 0.15);
  EXPECT_NEAR(LoudnessMeter::IntegratedLufs(Tone(1000.0, 1.0, 5.0, true, false)), -3.0, 0.15);
  EXPECT_NEAR(LoudnessMeter::IntegratedLufs(Tone(1000.0, 0.1, 5.0)), -20.0, 0.15);
  // The ear's weighting: deep bass counts for much less than the same level at 1 kHz.
  EXPECT_LT(LoudnessMeter::IntegratedLufs(Tone(30.0, 1.0, 5.0)), -5.0);
}

TEST(LoudnessMeter, SilenceDoesNotDragLoudnessDown) {
  AudioBuffer b = Tone(1000.0, 0.1, 5.0);
  b.Resize(b.Frames() * 3);  // ten seconds of silence after the tone
  EXPECT_NEAR(LoudnessMeter::IntegratedLufs(b), -20.0, 0.3);
  EXPECT_EQ(LoudnessMeter::IntegratedLufs(AudioBuffer::OfSeconds(1.0)), -120.0);
  EXPECT_EQ(LoudnessMeter::IntegratedLufs(AudioBuffer()), -120.0);
}

TEST(LoudnessMeter, ReportsPeakDcAndEdges) {
  AudioBuffer b = Tone(100.0, 0.5, 1.0);
  for (float& s : b.Left()) s += 0.01f;
  const LoudnessMeter::Report r = LoudnessMeter::Measure(b);
  EXPECT_NEAR(r.peakDbfs, 20.0 * std::log10(0.51), 0.05);
  EXPECT_NEAR(r.dcOffset, 0.01, 1e-4);
  EXPECT_NEAR(r.rmsDbfs, 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.1);
  EXPECT_NEAR(r.seconds, 1.0, 1e-9);
  EXPECT_LT(r.seamJump, 0.05);  // a whole number of cycles: the loop seam is smooth
}

// A plain decaying sine that ignores its seed, so repeats of a note are sample-identical.
class Ring : public Instrument {
 public:
  std::vector<float> Render(const Note& note, std::uint64_t) const override {
    std::vector<float> out(FramesFor(note, 1.0));
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      out[i] = static_cast<float>(note.velocity * std::sin(2.0 * std::numbers::pi * note.frequency * t) *
                                  std::exp(-t / 0.3) * std::min(1.0, t / 0.002));
    }
    return out;
  }
};

// A song whose last notes ring past the end of the loop.
Song Crossing(double loopSeconds) {
  Song s;
  s.title = "crossing";
  s.loopSeconds = loopSeconds;
  s.tailSeconds = 3.0;
  Part p;
  p.name = "keys";
  p.instrument = std::make_shared<Ring>();
  p.reverbSend = 0.3f;
  p.delaySend = 0.2f;
  for (double t : {0.0, 0.5, 1.6}) {
    Note n;
    n.start = t;
    n.gate = 0.3;
    n.frequency = 330.0;
    p.notes.push_back(n);
  }
  s.parts.push_back(p);
  // Short tails, so everything has died before a second wrap would matter.
  s.reverb.decaySeconds = 0.5;
  s.delay.feedback = 0.1;
  return s;
}

// A loop must sound as it does in the middle of endless repeats: the start carries the tails of
// the notes at the end. Rendering two plain repeats and taking the second gives that sound.
TEST(Sequencer, LoopStartCarriesTheTailOfItsEnd) {
  const double loop = 2.0;
  const AudioBuffer looped = Sequencer::Render(Crossing(loop));
  ASSERT_EQ(looped.Frames(), static_cast<std::size_t>(loop * kSampleRate));

  Song twice = Crossing(0.0);
  const std::vector<Note> once = twice.parts[0].notes;
  for (Note n : once) {
    n.start += loop;
    twice.parts[0].notes.push_back(n);
  }
  const AudioBuffer plain = Sequencer::Render(twice);
  ASSERT_GE(plain.Frames(), 2 * looped.Frames());
  for (int c = 0; c < 2; ++c) {
    for (std::size_t i = 0; i < looped.Frames(); ++i) {
      ASSERT_NEAR(looped.Channel(c)[i], plain.Channel(c)[i + looped.Frames()], 1e-4)
          << "channel " << c << " at " << i;
    }
  }
  // And the start of the loop is not silent, as it would be without wrapping.
  double start = 0.0;
  for (std::size_t i = 0; i < 2000; ++i)
    start = std::max(start, std::fabs(static_cast<double>(looped.Left()[i])));
  EXPECT_GT(start, 0.01);
}

TEST(Sequencer, SameSongSameSamples) {
  const AudioBuffer a = Sequencer::Render(Crossing(2.0));
  const AudioBuffer b = Sequencer::Render(Crossing(2.0));
  EXPECT_EQ(a.Left(), b.Left());
  EXPECT_EQ(a.Right(), b.Right());
}

TEST(Sequencer, NoteNudgedBeforeTheTopOfALoopPlaysAtItsEnd) {
  Song s = Crossing(2.0);
  s.parts[0].notes = {s.parts[0].notes[0]};
  s.parts[0].notes[0].start = -0.004;
  s.parts[0].reverbSend = s.parts[0].delaySend = 0.0f;
  const AudioBuffer b = Sequencer::Render(s);
  const std::size_t before = b.Frames() - static_cast<std::size_t>(0.002 * kSampleRate);
  double late = 0.0;
  for (std::size_t i = before; i < b.Frames(); ++i)
    late = std::max(late, std::fabs(static_cast<double>(b.Left()[i])));
  EXPECT_GT(late, 0.01);
}

TEST(Mastering, OneShotReachesTargetAndEndsInSilence) {
  Song s = Crossing(0.0);
  Mastering::Settings settings;
  settings.targetLufs = -16.0;
  const AudioBuffer out = Mastering::Process(Sequencer::Render(s), settings);
  EXPECT_NEAR(LoudnessMeter::IntegratedLufs(out), -16.0, 0.2);
  EXPECT_EQ(out.Left().front(), 0.0f);
  EXPECT_EQ(out.Left().back(), 0.0f);
  EXPECT_EQ(out.Right().back(), 0.0f);
  // The silent part of the tail is gone.
  EXPECT_LT(out.Seconds(), 1.6 + 0.3 + 3.0);
  for (float v : out.Left()) ASSERT_LE(std::fabs(v), settings.ceiling + 1e-6);
}

TEST(Mastering, LoopKeepsItsLengthAndItsSeam) {
  Mastering::Settings settings;
  settings.loop = true;
  settings.targetLufs = -20.0;
  settings.presenceDb = 3.0;
  const AudioBuffer raw = Sequencer::Render(Crossing(2.0));
  const AudioBuffer out = Mastering::Process(raw, settings);
  ASSERT_EQ(out.Frames(), raw.Frames());
  const LoudnessMeter::Report r = LoudnessMeter::Measure(out);
  EXPECT_NEAR(r.integratedLufs, -20.0, 0.2);
  EXPECT_LE(r.seamJump, r.largestStep);
  EXPECT_LT(r.dcOffset, 1e-4);
}

TEST(Mastering, PeakySoundIsLimitedNotClipped) {
  AudioBuffer spike = Tone(1000.0, 0.01, 1.0);
  for (std::size_t i = 1000; i < 1100; ++i) spike.Left()[i] = spike.Right()[i] = 1.0f;
  Mastering::Settings settings;
  settings.targetLufs = -10.0;
  const AudioBuffer out = Mastering::Process(spike, settings);
  for (int c = 0; c < 2; ++c) {
    for (float v : out.Channel(c)) ASSERT_LE(std::fabs(v), settings.ceiling + 1e-6);
  }
}

class OggFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("soundgen-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  std::filesystem::path folder_;
};

TEST_F(OggFiles, RoundTripKeepsLengthAndLevel) {
  const AudioBuffer tone = Tone(440.0, 0.5, 1.2345);
  std::string error;
  const std::vector<std::uint8_t> bytes = OggWriter::Encode(tone, {0.4f, "tone", {}}, error);
  ASSERT_FALSE(bytes.empty()) << error;
  EXPECT_EQ(bytes, OggWriter::Encode(tone, {0.4f, "tone", {}}, error)) << "encoding is not repeatable";
  ASSERT_TRUE(OggWriter::WriteFile(Path("tone.ogg"), bytes, error)) << error;
  AudioBuffer back;
  ASSERT_TRUE(OggReader::Read(Path("tone.ogg"), back, error)) << error;
  // Vorbis keeps the exact sample count, which a loop needs.
  EXPECT_EQ(back.Frames(), tone.Frames());
  EXPECT_NEAR(LoudnessMeter::Measure(back).peakDbfs, LoudnessMeter::Measure(tone).peakDbfs, 0.5);
  EXPECT_FALSE(std::filesystem::exists(Path("tone.ogg.tmp")));
}

TEST_F(OggFiles, ReaderRefusesWhatIsNotVorbis) {
  std::string error;
  AudioBuffer out;
  EXPECT_FALSE(OggReader::Read(Path("missing.ogg"), out, error));
  EXPECT_FALSE(error.empty());
  const std::string junk = "OggS but not really";
  ASSERT_TRUE(
      OggWriter::WriteFile(Path("junk.ogg"), std::vector<std::uint8_t>(junk.begin(), junk.end()), error));
  error.clear();
  EXPECT_FALSE(OggReader::Read(Path("junk.ogg"), out, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(OggFiles, WriteToMissingFolderFailsCleanly) {
  std::string error;
  EXPECT_FALSE(OggWriter::WriteFile(Path("no/such/folder/x.ogg"), {1, 2, 3}, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace soundgen
