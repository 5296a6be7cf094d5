// Written music: phrases, chord symbols, voicings and the arranger built on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tools/soundgen/Arranger.h"
#include "tools/soundgen/Chord.h"
#include "tools/soundgen/Phrase.h"

namespace soundgen {
namespace {

TEST(Phrase, PitchNames) {
  EXPECT_EQ(Phrase::MidiOf("C4"), 60);
  EXPECT_EQ(Phrase::MidiOf("A4"), 69);
  EXPECT_EQ(Phrase::MidiOf("F#4"), 66);
  EXPECT_EQ(Phrase::MidiOf("Bb3"), 58);
  EXPECT_EQ(Phrase::MidiOf("Cb4"), 59);
  EXPECT_EQ(Phrase::MidiOf("c5"), 72);
  for (const char* bad : {"", "H4", "C", "C#", "C4x", "C10", "#4"}) EXPECT_EQ(Phrase::MidiOf(bad), -1) << bad;
}

TEST(Phrase, LengthsCarryForwardAndMarksApply) {
  std::vector<Phrase::Event> e;
  std::string error;
  ASSERT_TRUE(Phrase::Parse("C5:1/2 D5 r:1 [E4 G4]:2! A4? B4~ C5' | ", 0, e, error)) << error;
  ASSERT_EQ(e.size(), 7u);
  EXPECT_DOUBLE_EQ(e[1].beat, 0.5);
  EXPECT_DOUBLE_EQ(e[1].beats, 0.5);
  EXPECT_TRUE(e[2].midi.empty());
  EXPECT_EQ(e[3].midi, (std::vector<int>{64, 67}));
  EXPECT_DOUBLE_EQ(e[3].beat, 2.0);
  EXPECT_GT(e[3].velocity, e[4].velocity * 1.5f);
  EXPECT_GT(e[5].articulation, 1.0);
  EXPECT_LT(e[6].articulation, 0.5);
  EXPECT_DOUBLE_EQ(Phrase::Length(e), 10.0);
}

TEST(Phrase, RejectsMistakesInsteadOfShiftingTheTune) {
  const char* bad[] = {
      "C5:1 D5:1 E5:1 |",  // a bar one beat short
      "C5 X5",             // not a pitch
      "C5:0",              // zero length
      "C5:1/0",            // no length at all
      "[C4 E4",            // chord never closed
      "[C4 [E4]]",         // nested chord
      "C5#",               // unknown mark
  };
  for (const char* text : bad) {
    std::vector<Phrase::Event> e;
    std::string error;
    EXPECT_FALSE(Phrase::Parse(text, 4, e, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_TRUE(e.empty()) << text;
  }
}

struct ChordCase {
  const char* symbol;
  int root;
  int bass;
  std::vector<int> intervals;
};

TEST(Chord, ParsesSymbols) {
  const ChordCase cases[] = {
      {"C", 0, 0, {0, 4, 7}},           {"Am", 9, 9, {0, 3, 7}},
      {"F#m7", 6, 6, {0, 3, 7, 10}},    {"Bbmaj7", 10, 10, {0, 4, 7, 11}},
      {"G/B", 7, 11, {0, 4, 7}},        {"Eb/G", 3, 7, {0, 4, 7}},
      {"Asus4", 9, 9, {0, 5, 7}},       {"Bb7sus4", 10, 10, {0, 5, 7, 10}},
      {"Em9", 4, 4, {0, 3, 7, 10, 14}}, {"Dmaj7/F#", 2, 6, {0, 4, 7, 11}},
  };
  for (const ChordCase& c : cases) {
    Chord chord;
    ASSERT_TRUE(Chord::Parse(c.symbol, chord)) << c.symbol;
    EXPECT_EQ(chord.Root(), c.root) << c.symbol;
    EXPECT_EQ(chord.Bass(), c.bass) << c.symbol;
    EXPECT_EQ(chord.Intervals(), c.intervals) << c.symbol;
  }
  Chord chord;
  for (const char* bad : {"", "H", "Cmaj13", "C/", "C/X", "C/F#m"})
    EXPECT_FALSE(Chord::Parse(bad, chord)) << bad;
}

TEST(Chord, VoicingsStayInRangeAndMoveLittle) {
  Chord c, am, f, g;
  ASSERT_TRUE(Chord::Parse("C", c) && Chord::Parse("Am", am) && Chord::Parse("F", f) && Chord::Parse("G", g));
  std::vector<int> previous;
  for (const Chord* chord : {&c, &am, &f, &g, &c}) {
    const std::vector<int> v = chord->VoiceNear(previous, 3, 55, 72);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_GE(v.front(), 55);
    EXPECT_LE(v.back(), 72);
    if (!previous.empty()) {
      int moved = 0;
      for (std::size_t i = 0; i < v.size(); ++i) moved += std::abs(v[i] - previous[i]);
      // Neighbouring triads in close position never need more than two steps per voice.
      EXPECT_LE(moved, 6);
    }
    previous = v;
  }
}

TEST(Arranger, FiguresFollowTheProgression) {
  Arranger a(120.0, 4, 1);
  a.SetProgression("C:4 G/B:2 Am:2");
  EXPECT_DOUBLE_EQ(a.ProgressionBeats(), 8.0);
  Part bass, pad, arp;
  a.AddBass(bass, "R:2 5:1 8:1", 36, 0.8f);
  a.AddPad(pad, 3, 55, 72, 0.5f, "x:1 r:1");
  a.AddArpeggio(arp, "0 1 2 r", 0.5, 60, 0.6f, 0.4);
  ASSERT_TRUE(a.Ok()) << a.Error();
  // Bass: C, G, C over C; then the slashed B for two beats; then A.
  std::vector<int> midi;
  for (const Note& n : bass.notes)
    midi.push_back(static_cast<int>(std::lround(69 + 12 * std::log2(n.frequency / 440))));
  EXPECT_EQ(midi, (std::vector<int>{36, 43, 48, 47, 45}));
  // Pad: strikes on beats 0 and 2 of C, 0 of G/B and 0 of Am, three voices each.
  EXPECT_EQ(pad.notes.size(), 4u * 3u);
  // Arpeggio: three notes and a rest per two beats.
  EXPECT_EQ(arp.notes.size(), 12u);
  // Humanised timing stays within a few milliseconds of the beat.
  EXPECT_NEAR(bass.notes[1].start, a.Seconds(2.0), 0.007);
}

TEST(Arranger, KeepsTheFirstError) {
  Arranger a(100.0, 4, 1);
  a.SetProgression("C:4 Cmaj13:4");
  Part p;
  p.name = "lead";
  a.AddPhrase(p, "C5:1 D5 |", 0.0);
  EXPECT_FALSE(a.Ok());
  EXPECT_NE(a.Error().find("Cmaj13"), std::string::npos);
}

}  // namespace
}  // namespace soundgen
