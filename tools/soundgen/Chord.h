#pragma once

#include <string>
#include <vector>

namespace soundgen {

// A chord from its symbol ("Dmaj7", "F#m7b5", "Asus4", "G/B", "C69"): the root, the tones above it
// and the bass, with the voicings the accompaniment needs.
class Chord {
 public:
  // False when the symbol is not one this parser knows.
  static bool Parse(const std::string& symbol, Chord& out);

  int Root() const { return root_; }  // pitch class 0..11
  int Bass() const { return bass_; }  // pitch class of the lowest note (the root unless slashed)
  const std::vector<int>& Intervals() const { return intervals_; }  // above the root, root first

  // Chord tones from `lowest` upward (ascending MIDI numbers), `count` of them, repeating by octave.
  std::vector<int> TonesFrom(int lowest, int count) const;

  // A voicing of `count` chord tones within [low, high] that moves as little as possible from
  // `previous` (or sits nearest the middle of the range when `previous` is empty).
  std::vector<int> VoiceNear(const std::vector<int>& previous, int count, int low, int high) const;

  // The MIDI number of the bass at or above `lowest`.
  int BassFrom(int lowest) const;

 private:
  int root_ = 0;
  int bass_ = 0;
  std::vector<int> intervals_;
};

}  // namespace soundgen
