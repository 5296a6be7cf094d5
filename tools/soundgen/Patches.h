#pragma once

#include <memory>

#include "tools/soundgen/Instrument.h"

namespace soundgen {

// The generator's instrument collection: every voice used by the effects and the music, each a
// fixed recipe for one of the three synthesis kinds.
class Patches {
 public:
  using Ref = std::shared_ptr<const Instrument>;

  // Frequency modulation.
  static Ref ElectricPiano();  // round tine piano, bright strike that mellows
  static Ref Bell();           // clear, slightly metallic bell
  static Ref SoftBell();       // harmonic, gentle bell for chords

  // Additive.
  static Ref Marimba();
  static Ref Kalimba();
  static Ref MusicBox();
  static Ref Glass();  // long glassy shimmer

  // Subtractive.
  static Ref WarmPad();
  static Ref AirPad();  // breathier, brighter, slower
  static Ref SoftBass();
  static Ref Flute();
  static Ref Reed();  // soft clarinet-like lead
  static Ref Pluck();
  static Ref Shaker();
  static Ref SoftKick();

  // Effect voices.
  static Ref Tap();      // tiny wooden tap
  static Ref Drop();     // water drop: a sine whose pitch rises quickly
  static Ref Swish();    // airy band of noise that falls in pitch
  static Ref Sparkle();  // very short high glint
  static Ref Swell();    // a chord that blooms in a tenth of a second and fades
};

}  // namespace soundgen
