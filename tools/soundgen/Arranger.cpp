/*
 * Turns short text patterns into timed notes appended to a part. SetProgression has to run before
 * the pad, arpeggio and bass methods, because they walk its chord spans and add no notes without
 * them; phrases carry their own pitches and need no chords. The notes all go through MakeNote,
 * which draws from one shared random generator, so the order of the calls affects the timing and
 * loudness of later notes. Errors do not throw: the method stops, and notes it has already added
 * stay in the part.
 */
#include "tools/soundgen/Arranger.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/soundgen/Phrase.h"

namespace soundgen {
namespace {

std::vector<std::string> Tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

}  // namespace

Arranger::Arranger(double bpm, double beatsPerBar, std::uint64_t seed)
    : bpm_(bpm), beatsPerBar_(beatsPerBar), random_(seed) {}

void Arranger::Fail(const std::string& why) {
  // Only the first reason is kept, so a later failure cannot hide the one that came before it.
  if (error_.empty()) error_ = why;
}

Note Arranger::MakeNote(double beat, double beats, int midi, float velocity) {
  Note n;
  // A few milliseconds early or late and a touch softer or harder, like a player.
  n.start = Seconds(beat) + random_.Range(-0.006, 0.006);
  // Very short notes still get a gate of 20 ms.
  n.gate = std::max(0.02, Seconds(beats));
  n.frequency = Note::FrequencyOf(midi);
  n.velocity = std::clamp(velocity * static_cast<float>(random_.Range(0.92, 1.06)), 0.05f, 1.0f);
  return n;
}

void Arranger::SetProgression(const std::string& text) {
  progression_.clear();
  // A length stays in force until another is given, starting with one bar: "C:2 G Am:4 F" puts the
  // chords at beats 0, 2, 4 and 8, with lengths 2, 2, 4 and 4.
  double beat = 0.0, length = beatsPerBar_;
  for (const std::string& token : Tokens(text)) {
    std::string symbol = token;
    if (const auto colon = token.find(':'); colon != std::string::npos) {
      symbol = token.substr(0, colon);
      const double l = std::atof(token.c_str() + colon + 1);
      // atof returns 0 for text that is no number, so "C:" and "C:x" are refused here too.
      if (l <= 0.0) return Fail("bad chord length in '" + token + "'");
      length = l;
    }
    Chord chord;
    if (!Chord::Parse(symbol, chord)) return Fail("unknown chord '" + symbol + "'");
    progression_.push_back({chord, beat, length});
    beat += length;
  }
}

double Arranger::ProgressionBeats() const {
  // The spans follow one another without gaps, so the end of the last one is the total.
  return progression_.empty() ? 0.0 : progression_.back().beat + progression_.back().beats;
}

void Arranger::AddPhrase(Part& part, const std::string& text, double startBeat, float velocityScale) {
  std::vector<Phrase::Event> events;
  std::string error;
  if (!Phrase::Parse(text, beatsPerBar_, events, error)) return Fail(part.name + ": " + error);
  for (const Phrase::Event& e : events) {
    for (int midi : e.midi) {
      part.notes.push_back(
          MakeNote(startBeat + e.beat, e.beats * e.articulation, midi, e.velocity * velocityScale));
    }
  }
}

void Arranger::AddRepeatedPhrase(Part& part, const std::string& text, double startBeat, double untilBeat,
                                 float velocityScale) {
  std::vector<Phrase::Event> events;
  std::string error;
  if (!Phrase::Parse(text, beatsPerBar_, events, error)) return Fail(part.name + ": " + error);
  const double length = Phrase::Length(events);
  // A length of zero would keep the loop below from ever advancing.
  if (length <= 0.0) return Fail(part.name + ": empty repeated phrase");
  // The small tolerance keeps rounding in the summed lengths from starting one more pass right at
  // untilBeat. A phrase of 4 beats from 0 until 10 starts at 0, 4 and 8, and the last pass keeps
  // only the events before its beat 2.
  for (double at = startBeat; at < untilBeat - 1e-9; at += length) {
    for (const Phrase::Event& e : events) {
      // Leaving the pass here relies on the events being in beat order. An event that starts in
      // time keeps its full gate, even past untilBeat.
      if (at + e.beat >= untilBeat - 1e-9) break;
      for (int midi : e.midi) {
        part.notes.push_back(
            MakeNote(at + e.beat, e.beats * e.articulation, midi, e.velocity * velocityScale));
      }
    }
  }
}

void Arranger::AddPad(Part& part, int voices, int low, int high, float velocity, const std::string& rhythm) {
  struct Hit {
    bool strike;
    double beats;
  };
  std::vector<Hit> hits;
  for (const std::string& token : Tokens(rhythm)) {
    const auto colon = token.find(':');
    // Unlike chord lengths, a length here does not carry over: a token without one lasts 1 beat.
    const double l = colon == std::string::npos ? 1.0 : std::atof(token.c_str() + colon + 1);
    const char kind = token.empty() ? '?' : token[0];
    if (l <= 0.0 || (kind != 'x' && kind != 'r')) return Fail(part.name + ": bad rhythm '" + token + "'");
    hits.push_back({kind == 'x', l});
  }
  std::vector<int> previous;
  for (const Span& span : progression_) {
    const std::vector<int> voicing = span.chord.VoiceNear(previous, voices, low, high);
    if (voicing.empty()) return Fail(part.name + ": no voicing in range");
    previous = voicing;
    // Comes after the voicing on purpose: chords outside the window still lead on to the next one,
    // so a chord is voiced the same whichever window is chosen.
    if (!InWindow(span)) continue;
    if (hits.empty()) {
      for (int midi : voicing) part.notes.push_back(MakeNote(span.beat, span.beats * 0.98, midi, velocity));
      continue;
    }
    double b = 0.0;
    // The rhythm starts afresh with each chord and repeats until the chord is full. With "x:1.5"
    // on a chord of 4 beats the strikes fall at 0, 1.5 and 3, and the last is cut to 1 beat.
    for (std::size_t k = 0; b < span.beats - 1e-9; ++k) {
      const Hit& h = hits[k % hits.size()];
      if (h.strike) {
        const double len = std::min(h.beats, span.beats - b);
        for (int midi : voicing) part.notes.push_back(MakeNote(span.beat + b, len * 0.9, midi, velocity));
      }
      b += h.beats;
    }
  }
}

void Arranger::AddArpeggio(Part& part, const std::string& pattern, double stepBeats, int lowest,
                           float velocity, double gateBeats) {
  const std::vector<std::string> steps = Tokens(pattern);
  // "r" rests; anything else must be a chord-tone index.
  if (steps.empty() || stepBeats <= 0.0) return Fail(part.name + ": empty arpeggio");
  for (const Span& span : progression_) {
    if (!InWindow(span)) continue;
    const std::vector<int> tones = span.chord.TonesFrom(lowest, 12);
    std::size_t k = 0;
    // Rests advance k as well, so the pattern keeps its place, and it begins again with each
    // chord.
    for (double b = 0.0; b < span.beats - 1e-9; b += stepBeats, ++k) {
      const std::string& s = steps[k % steps.size()];
      if (s == "r") continue;
      const int index = std::atoi(s.c_str());
      if (index < 0 || index >= static_cast<int>(tones.size()))
        return Fail(part.name + ": bad step '" + s + "'");
      // The first step of each chord leans in a little.
      const float accent = k == 0 ? 1.1f : 1.0f;
      part.notes.push_back(MakeNote(span.beat + b, gateBeats, tones[index], velocity * accent));
    }
  }
}

void Arranger::AddBass(Part& part, const std::string& pattern, int lowest, float velocity) {
  struct Step {
    std::string degree;
    double beats;
  };
  std::vector<Step> steps;
  double length = 1.0;
  for (const std::string& token : Tokens(pattern)) {
    std::string degree = token;
    if (const auto colon = token.find(':'); colon != std::string::npos) {
      degree = token.substr(0, colon);
      length = std::atof(token.c_str() + colon + 1);
      if (length <= 0.0) return Fail(part.name + ": bad bass length '" + token + "'");
    }
    steps.push_back({degree, length});
  }
  if (steps.empty()) return Fail(part.name + ": empty bass pattern");
  for (const Span& span : progression_) {
    if (!InWindow(span)) continue;
    const int bass = span.chord.BassFrom(lowest);
    // Finds the root at or below the bass note, for chords whose bass is not their root. Adding 12
    // keeps the difference from going negative: a bass of 0 over a root of 9 gives 3, so the root
    // lies 3 semitones under the bass and may fall below lowest.
    const int root = span.chord.BassFrom(lowest) - ((span.chord.Bass() - span.chord.Root() + 12) % 12);
    const std::vector<int>& iv = span.chord.Intervals();
    double b = 0.0;
    for (std::size_t k = 0; b < span.beats - 1e-9; ++k) {
      const Step& s = steps[k % steps.size()];
      const double len = std::min(s.beats, span.beats - b);
      // Stays -1 for a rest. A "3" or "5" that the chord has no interval for ends in the error
      // below, while a missing "7" falls back to the octave.
      int midi = -1;
      if (s.degree == "R")
        midi = bass;
      else if (s.degree == "1")
        midi = root;
      else if (s.degree == "8")
        midi = root + 12;
      else if (s.degree == "3" && iv.size() > 1)
        midi = root + iv[1];
      else if (s.degree == "5" && iv.size() > 2)
        midi = root + iv[2];
      else if (s.degree == "7")
        midi = root + (iv.size() > 3 ? iv[3] : 12);
      else if (s.degree != "r")
        return Fail(part.name + ": bad bass degree '" + s.degree + "'");
      if (midi >= 0)
        part.notes.push_back(MakeNote(span.beat + b, len * 0.92, midi, velocity * (k == 0 ? 1.0f : 0.85f)));
      b += s.beats;
    }
  }
}

// Overwrites the pan of the notes already in the part, so it belongs after the calls that add
// them. With amount 1, a note one octave above 261.63 Hz gets 0.5, and two octaves or more reach
// the limit of 1.
void Arranger::SpreadByPitch(Part& part, float amount) {
  for (Note& n : part.notes) {
    const double octaves = std::log2(n.frequency / 261.63);
    n.pan = std::clamp(static_cast<float>(octaves * 0.5 * amount), -1.0f, 1.0f);
  }
}

}  // namespace soundgen
