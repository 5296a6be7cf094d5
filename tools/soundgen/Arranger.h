#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/soundgen/Chord.h"
#include "tools/soundgen/Random.h"
#include "tools/soundgen/Song.h"

namespace soundgen {

// Turns written music into timed notes: melodies from phrase text, and pads, arpeggios and bass
// lines from a chord progression. It adds a little human timing and touch (from its own seed) so
// repeated figures do not sound like a machine. The first written error is kept and reported.
class Arranger {
 public:
  Arranger(double bpm, double beatsPerBar, std::uint64_t seed);

  double Seconds(double beats) const { return beats * 60.0 / bpm_; }
  double BeatsPerBar() const { return beatsPerBar_; }

  // Chords with their lengths in beats, e.g. "Dmaj7:4 Bm7:2 E7:2". Lengths carry forward.
  void SetProgression(const std::string& text);
  double ProgressionBeats() const;

  // A written line, starting at `startBeat`. `velocityScale` shades the whole line.
  void AddPhrase(Part& part, const std::string& text, double startBeat, float velocityScale = 1.0f);

  // The same written line again and again from `startBeat` until `untilBeat` (cut there).
  void AddRepeatedPhrase(Part& part, const std::string& text, double startBeat, double untilBeat,
                         float velocityScale = 1.0f);

  // Chords of `voices` notes in [low, high], moving smoothly from chord to chord. With an empty
  // `rhythm` each chord is held for its whole length; otherwise the rhythm ("x:1 r:1/2 x:1/2",
  // x strikes, r rests) restarts on every chord.
  void AddPad(Part& part, int voices, int low, int high, float velocity, const std::string& rhythm = "");

  // A repeating figure over each chord: `pattern` lists chord-tone indices counted upward from
  // `lowest` ("0 2 1 3"; "r" rests). Each step lasts `stepBeats` and sounds for `gateBeats`.
  void AddArpeggio(Part& part, const std::string& pattern, double stepBeats, int lowest, float velocity,
                   double gateBeats);

  // A bass figure restarted on each chord: tokens "R" (the bass note), "1" (the root), "3", "5",
  // "7" (chord tones above it), "8" (the root an octave up), "r" (rest), each with ":beats".
  void AddBass(Part& part, const std::string& pattern, int lowest, float velocity);

  // Limits the chord-based lines (pad, arpeggio, bass) to chords that start in [fromBeat, toBeat).
  void OnlyBetween(double fromBeat, double toBeat) {
    from_ = fromBeat;
    to_ = toBeat;
  }
  void Everywhere() { OnlyBetween(-1e9, 1e9); }

  // Spreads notes across the stereo field a little, by pitch (low left, high right) or at random.
  static void SpreadByPitch(Part& part, float amount);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  struct Span {
    Chord chord;
    double beat;
    double beats;
  };

  void Fail(const std::string& why);
  bool InWindow(const Span& span) const { return span.beat >= from_ - 1e-9 && span.beat < to_ - 1e-9; }
  Note MakeNote(double beat, double beats, int midi, float velocity);

  double bpm_;
  double beatsPerBar_;
  Random random_;
  std::vector<Span> progression_;
  std::string error_;
  double from_ = -1e9;
  double to_ = 1e9;
};

}  // namespace soundgen
