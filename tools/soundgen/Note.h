#pragma once

namespace soundgen {

// One played note, in absolute time: what the sequencer hands an instrument.
struct Note {
  double start = 0.0;      // seconds from the start of the piece
  double gate = 0.25;      // seconds the key is held; the release follows
  double frequency = 440;  // Hz
  float velocity = 0.8f;   // 0..1, drives loudness and brightness
  float pan = 0.0f;        // -1 left .. 1 right

  // Equal-tempered frequency of a MIDI note number (69 = A4 = 440 Hz); fractions bend the pitch.
  static double FrequencyOf(double midi);
};

}  // namespace soundgen
