/*
 * Reads a chord symbol into a root, a bass and a list of intervals, then places those tones on
 * real MIDI numbers. Parsing works with pitch classes, 0 to 11, and leaves the octave to the
 * voicing methods. TonesFrom lists chord tones upward, and VoiceNear calls it repeatedly to build
 * candidates and pick the cheapest.
 */
#include "tools/soundgen/Chord.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>

#include "tools/soundgen/Phrase.h"

namespace soundgen {
namespace {

// Reads a letter and its accidentals, and reports through `used` how many characters they took, so
// the caller can treat the rest as the quality. Returns -1 when there is no readable letter.
int PitchClassOf(const std::string& text, std::size_t& used) {
  used = 0;
  if (text.empty()) return -1;
  const int midi = Phrase::MidiOf(std::string(1, text[0]) + "4");
  if (midi < 0) return -1;
  int pc = midi % 12;
  used = 1;
  while (used < text.size() && (text[used] == '#' || text[used] == 'b')) {
    // "b" right after the letter is a flat; a quality never starts with b.
    pc += text[used] == '#' ? 1 : -1;
    ++used;
  }
  // The double modulo wraps negatives: Cb is 0 - 1 = -1, which becomes 11.
  return (pc % 12 + 12) % 12;
}

// Semitones above the root, keyed by the text after the root. VoiceNear relies on the root being
// first; 14 is a ninth, two semitones above the octave.
const std::map<std::string, std::vector<int>>& Qualities() {
  static const std::map<std::string, std::vector<int>> table = {
      {"", {0, 4, 7}},
      {"m", {0, 3, 7}},
      {"7", {0, 4, 7, 10}},
      {"maj7", {0, 4, 7, 11}},
      {"m7", {0, 3, 7, 10}},
      {"6", {0, 4, 7, 9}},
      {"m6", {0, 3, 7, 9}},
      {"69", {0, 4, 7, 9, 14}},
      {"sus2", {0, 2, 7}},
      {"sus4", {0, 5, 7}},
      {"7sus4", {0, 5, 7, 10}},
      {"add9", {0, 4, 7, 14}},
      {"madd9", {0, 3, 7, 14}},
      {"maj9", {0, 4, 7, 11, 14}},
      {"m9", {0, 3, 7, 10, 14}},
      {"9", {0, 4, 7, 10, 14}},
      {"m7b5", {0, 3, 6, 10}},
      {"dim", {0, 3, 6}},
      {"maj7#11", {0, 4, 7, 11, 18}},
  };
  return table;
}

}  // namespace

bool Chord::Parse(const std::string& symbol, Chord& out) {
  std::string main = symbol, bass;
  if (const auto slash = symbol.find('/'); slash != std::string::npos) {
    main = symbol.substr(0, slash);
    bass = symbol.substr(slash + 1);
    if (bass.empty()) return false;
  }
  std::size_t used = 0;
  const int root = PitchClassOf(main, used);
  if (root < 0) return false;
  const auto quality = Qualities().find(main.substr(used));
  if (quality == Qualities().end()) return false;
  int bassPc = root;
  if (!bass.empty()) {
    std::size_t bassUsed = 0;
    bassPc = PitchClassOf(bass, bassUsed);
    if (bassPc < 0 || bassUsed != bass.size()) return false;
  }
  // Written only after every check has passed, so a failed parse leaves `out` untouched. "G/B"
  // gives root 7, bass 11 and the intervals 0, 4, 7.
  out.root_ = root;
  out.bass_ = bassPc;
  out.intervals_ = quality->second;
  return true;
}

std::vector<int> Chord::TonesFrom(int lowest, int count) const {
  std::vector<int> classes;
  for (int i : intervals_) classes.push_back((root_ + i) % 12);
  std::vector<int> tones;
  // C major from 60 with a count of 4 gives 60, 64, 67, 72. The ten-octave bound ends the search
  // for a chord without intervals, which matches nothing.
  for (int m = lowest; static_cast<int>(tones.size()) < count && m < lowest + 12 * 10; ++m) {
    if (std::find(classes.begin(), classes.end(), ((m % 12) + 12) % 12) != classes.end()) tones.push_back(m);
  }
  return tones;
}

std::vector<int> Chord::VoiceNear(const std::vector<int>& previous, int count, int low, int high) const {
  // Candidate voicings: `count` consecutive chord tones starting at each tone in range. Tones are
  // taken from the upper structure first when the chord has more tones than voices, so the colour
  // notes (sevenths, ninths) survive and the root is left to the bass.
  Chord upper = *this;
  if (static_cast<int>(intervals_.size()) > count) {
    upper.intervals_.erase(upper.intervals_.begin());
  }
  std::vector<int> best;
  double bestCost = std::numeric_limits<double>::max();
  const double middle = 0.5 * (low + high);
  for (int start : upper.TonesFrom(low, 24)) {
    std::vector<int> v = upper.TonesFrom(start, count);
    // Starts rise, so once the top note passes `high` each later candidate would too. If none
    // fits, the result is empty.
    if (v.empty() || v.back() > high) break;
    double cost = 0.0;
    if (previous.size() == v.size()) {
      // Voices are compared in order: 60 64 67 to 60 65 69 costs 0 + 1 + 2 = 3. Without a previous
      // chord of the same size, the distance of the mean from the middle decides.
      for (std::size_t i = 0; i < v.size(); ++i) cost += std::abs(v[i] - previous[i]);
    } else {
      double mean = 0.0;
      for (int m : v) mean += m;
      cost = std::abs(mean / static_cast<double>(v.size()) - middle);
    }
    if (cost < bestCost) {
      bestCost = cost;
      best = v;
    }
  }
  return best;
}

// Ends within eleven steps, as twelve neighbouring notes cover every pitch class: bass 2 from 40
// gives 50.
int Chord::BassFrom(int lowest) const {
  int m = lowest;
  while (((m % 12) + 12) % 12 != bass_) ++m;
  return m;
}

}  // namespace soundgen
