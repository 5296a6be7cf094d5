#pragma once

#include <string>
#include <vector>

namespace soundgen {

// A melody or chord line written as text, in beats. Tokens are separated by spaces:
//   C5 F#4 Bb3       a note (letter, accidentals, octave; C4 is middle C)
//   [D4 F#4 A4]      notes struck together
//   r                a rest
// and each may carry suffixes: ":d" its length in beats (a number or a fraction like 1/3; it stays
// in force for the tokens after it), "!" accented, "?" soft, "~" held into the next note (legato),
// "'" short (staccato). "|" marks a bar line and is only checked against the bar length.
class Phrase {
 public:
  struct Event {
    double beat = 0.0;  // from the start of the phrase
    double beats = 1.0;
    std::vector<int> midi;  // empty for a rest
    float velocity = 0.75f;
    double articulation = 0.9;  // share of the length the key is held
  };

  // Parses `text`. On a bad token returns false with `error` naming it; bars that do not add up to
  // `beatsPerBar` (when it is positive) are an error too, so a typo cannot shift a whole melody.
  static bool Parse(const std::string& text, double beatsPerBar, std::vector<Event>& out, std::string& error);

  // Total length in beats of parsed events.
  static double Length(const std::vector<Event>& events);

  // MIDI number of a pitch name like "F#4", or -1 when it is not one.
  static int MidiOf(const std::string& name);
};

}  // namespace soundgen
