/*
 * Builds each voice by filling the parameter struct of one of three instrument types and wrapping
 * the finished instrument in a shared pointer to the common base. The methods hold no state and do
 * not call each other, so one voice can be retuned alone. Every call makes a new instrument; a
 * caller that wants to share one keeps the pointer. Fields a method leaves out stay as the struct
 * initialises them.
 */
#include "tools/soundgen/Patches.h"

#include "tools/soundgen/AdditiveInstrument.h"
#include "tools/soundgen/FmInstrument.h"
#include "tools/soundgen/SubtractiveInstrument.h"

namespace soundgen {
namespace {

using Shape = Oscillator::Shape;

// P is deduced, so a call names only the instrument type. T must be constructible from its patch
// and derive from Instrument, or the pointer will not convert. The const matters: the sequencer
// renders notes of one instrument on several threads at once.
template <typename T, typename P>
Patches::Ref Make(P patch) {
  return std::make_shared<const T>(std::move(patch));
}

}  // namespace

Patches::Ref Patches::ElectricPiano() {
  FmInstrument::Patch p;
  // The body: 1:1 modulation, bright at the strike and settling into a round tone.
  p.pairs.push_back({1.0, 1.0, 1.7, Envelope(0.0, 1.4, 0.22, 0.4), 1.0, 0.0, 0.7});
  // The tine: a high, quickly fading partial that gives the attack its bell.
  p.pairs.push_back({1.0, 14.0, 0.6, Envelope(0.0, 0.18, 0.0, 0.1), 0.22, 3.0, 0.8});
  // The third value is 0 here, as in the other struck voices, while the pads, bass and winds have
  // 0.55 to 0.85.
  p.amplitude = Envelope(0.002, 3.2, 0.0, 0.35);
  p.keyScaling = 0.35;
  p.gain = 0.5;
  return Make<FmInstrument>(p);
}

Patches::Ref Patches::Bell() {
  FmInstrument::Patch p;
  // The ratio of 1 to 3.5 is not whole, so sidebands fall between the harmonics and sound
  // metallic.
  p.pairs.push_back({1.0, 3.5, 1.6, Envelope(0.0, 1.6, 0.05, 0.8), 1.0, 0.0, 0.6});
  p.pairs.push_back({2.0, 1.0, 0.4, Envelope(0.0, 0.6, 0.0, 0.3), 0.18, 2.0, 0.5});
  p.amplitude = Envelope(0.001, 3.0, 0.0, 0.9);
  p.keyScaling = 0.4;
  p.gain = 0.45;
  return Make<FmInstrument>(p);
}

Patches::Ref Patches::SoftBell() {
  FmInstrument::Patch p;
  // Both pairs have whole-number ratios, so the sidebands land on harmonics and the notes of a
  // chord blend.
  p.pairs.push_back({1.0, 2.0, 1.0, Envelope(0.0, 1.2, 0.15, 0.6), 1.0, 0.0, 0.5});
  p.pairs.push_back({1.0, 1.0, 0.3, Envelope(0.0, 2.0, 0.2, 0.6), 0.5, 4.0, 0.3});
  p.amplitude = Envelope(0.003, 3.5, 0.0, 1.0);
  p.keyScaling = 0.4;
  p.gain = 0.4;
  return Make<FmInstrument>(p);
}

Patches::Ref Patches::Marimba() {
  AdditiveInstrument::Patch p;
  // Tuned-bar partials: the fundamental, a strong fourth harmonic and a faint tenth.
  p.partials = {{1.0, 1.0, 1.1}, {3.99, 0.32, 0.3}, {9.9, 0.07, 0.09}, {2.0, 0.05, 0.5}};
  p.amplitude = Envelope(0.001, 1.6, 0.0, 0.15);
  p.brightness = 0.7;
  p.strikeNoise = 0.12;
  p.strikeDecay = 0.003;
  p.gain = 0.55;
  return Make<AdditiveInstrument>(p);
}

Patches::Ref Patches::Kalimba() {
  AdditiveInstrument::Patch p;
  // The third number shrinks as the ratio rises, here from 1.8 at the fundamental to 0.05 at 12.4,
  // a pattern the other additive voices share.
  p.partials = {{1.0, 1.0, 1.8}, {2.0, 0.08, 0.8}, {5.93, 0.2, 0.18}, {12.4, 0.05, 0.05}};
  p.amplitude = Envelope(0.001, 2.0, 0.0, 0.2);
  p.brightness = 0.6;
  p.strikeNoise = 0.08;
  p.strikeDecay = 0.002;
  p.gain = 0.55;
  return Make<AdditiveInstrument>(p);
}

Patches::Ref Patches::MusicBox() {
  AdditiveInstrument::Patch p;
  // The first three partials are exact harmonics that fix the pitch; 4.16 and 6.3 lie off the
  // series and add a metallic edge.
  p.partials = {{1.0, 1.0, 2.2}, {2.0, 0.3, 1.2}, {3.0, 0.12, 0.6}, {4.16, 0.09, 0.3}, {6.3, 0.04, 0.15}};
  p.amplitude = Envelope(0.001, 2.4, 0.0, 0.5);
  p.brightness = 0.45;
  p.strikeNoise = 0.05;
  p.strikeDecay = 0.0015;
  p.gain = 0.45;
  return Make<AdditiveInstrument>(p);
}

Patches::Ref Patches::Glass() {
  AdditiveInstrument::Patch p;
  // The last entry repeats the fundamental at level 0.4 and alone has a fourth value, so the two
  // copies are not identical.
  p.partials = {
      {1.0, 1.0, 3.5}, {2.76, 0.28, 1.6}, {5.4, 0.13, 0.8}, {8.93, 0.05, 0.4}, {1.0, 0.4, 3.0, 5.0}};
  p.amplitude = Envelope(0.004, 3.8, 0.0, 1.2);
  p.brightness = 0.4;
  p.gain = 0.32;
  return Make<AdditiveInstrument>(p);
}

Patches::Ref Patches::WarmPad() {
  SubtractiveInstrument::Patch p;
  // The saws carry -7 and +7, mirrored around the triangle's 0; change them together to keep the
  // pair centred.
  p.sources = {{Shape::Saw, 1.0, -7.0, 0.5}, {Shape::Saw, 1.0, 7.0, 0.5}, {Shape::Triangle, 0.5, 0.0, 0.12}};
  p.cutoff = 1300.0;
  p.keyTracking = 0.3;
  p.velocityToCutoff = 0.8;
  p.resonance = 0.6;
  p.filterEnvelopeOctaves = 0.8;
  p.filterEnvelope = Envelope(1.2, 2.5, 0.4, 1.5);
  p.amplitude = Envelope(0.9, 1.0, 0.85, 1.9);
  p.driftCents = 4.0;
  p.gain = 0.22;
  return Make<SubtractiveInstrument>(p);
}

Patches::Ref Patches::AirPad() {
  SubtractiveInstrument::Patch p;
  p.sources = {{Shape::Saw, 1.0, -9.0, 0.4}, {Shape::Square, 1.0, 6.0, 0.3}, {Shape::Saw, 2.0, 3.0, 0.15}};
  p.noise = 0.06;
  p.cutoff = 1900.0;
  p.keyTracking = 0.25;
  p.velocityToCutoff = 0.6;
  p.resonance = 0.9;
  p.filterEnvelopeOctaves = 0.6;
  p.filterEnvelope = Envelope(2.0, 3.0, 0.3, 2.0);
  p.amplitude = Envelope(1.6, 1.5, 0.8, 2.6);
  p.vibratoRate = 0.3;
  p.vibratoCents = 3.0;
  p.driftCents = 5.0;
  p.gain = 0.16;
  return Make<SubtractiveInstrument>(p);
}

Patches::Ref Patches::SoftBass() {
  SubtractiveInstrument::Patch p;
  p.sources = {{Shape::Sine, 1.0, 0.0, 1.0}, {Shape::Triangle, 1.0, 0.0, 0.35}, {Shape::Saw, 1.0, 0.0, 0.12}};
  p.cutoff = 420.0;
  p.keyTracking = 0.5;
  p.filterEnvelopeOctaves = 1.0;
  p.filterEnvelope = Envelope(0.005, 0.25, 0.0, 0.2);
  p.amplitude = Envelope(0.012, 0.8, 0.55, 0.25);
  p.gain = 0.6;
  return Make<SubtractiveInstrument>(p);
}

Patches::Ref Patches::Flute() {
  SubtractiveInstrument::Patch p;
  // The sine at ratio 2.0 supplies an even harmonic, which a triangle wave does not contain.
  p.sources = {{Shape::Triangle, 1.0, 0.0, 1.0}, {Shape::Sine, 2.0, 0.0, 0.12}, {Shape::Sine, 1.0, 0.0, 0.4}};
  p.noise = 0.035;  // breath
  p.cutoff = 2400.0;
  p.keyTracking = 0.8;
  p.velocityToCutoff = 0.8;
  p.filterEnvelopeOctaves = 0.5;
  p.filterEnvelope = Envelope(0.06, 0.4, 0.3, 0.3);
  p.amplitude = Envelope(0.07, 0.4, 0.82, 0.28);
  p.vibratoRate = 4.8;
  p.vibratoCents = 11.0;
  p.vibratoDelay = 0.35;
  p.gain = 0.42;
  return Make<SubtractiveInstrument>(p);
}

Patches::Ref Patches::Reed() {
  SubtractiveInstrument::Patch p;
  // A square wave holds odd harmonics only, which gives the hollow clarinet-like tone; the sine
  // strengthens the fundamental.
  p.sources = {{Shape::Square, 1.0, 0.0, 0.8}, {Shape::Sine, 1.0, 0.0, 0.5}};
  p.noise = 0.01;
  p.cutoff = 1100.0;
  p.keyTracking = 0.8;
  p.resonance = 0.75;
  p.filterEnvelopeOctaves = 0.6;
  p.filterEnvelope = Envelope(0.04, 0.5, 0.4, 0.3);
  p.amplitude = Envelope(0.045, 0.5, 0.8, 0.22);
  p.vibratoRate = 4.4;
  p.vibratoCents = 8.0;
  p.vibratoDelay = 0.4;
  p.gain = 0.3;
  return Make<SubtractiveInstrument>(p);
}

Patches::Ref Patches::Pluck() {
  SubtractiveInstrument::Patch p;
  p.sources = {{Shape::Saw, 1.0, -4.0, 0.6}, {Shape::Square, 1.0, 4.0, 0.3}};
  p.cutoff = 520.0;
  p.keyTracking = 0.6;
  // An interval of 2.8 octaves is a factor of about 7, against a factor of 2 in SoftBass.
  p.filterEnvelopeOctaves = 2.8;
  p.filterEnvelope = Envelope(0.001, 0.28, 0.0, 0.2);
  p.amplitude = Envelope(0.002, 0.9, 0.0, 0.2);
  p.gain = 0.32;
  return Make<SubtractiveInstrument>(p);
}

Patches::Ref Patches::Shaker() {
  SubtractiveInstrument::Patch p;
  // No sources are added, so the sound comes from filtered noise and not from an oscillator.
  p.noise = 1.0;
  p.filterMode = Filter::Mode::HighPass;
  p.cutoff = 6500.0;
  p.keyTracking = 0.0;
  p.velocityToCutoff = 0.0;
  p.amplitude = Envelope(0.012, 0.07, 0.0, 0.03);
  p.gain = 0.1;
  return Make<SubtractiveInstrument>(p);
}

Patches::Ref Patches::SoftKick() {
  SubtractiveInstrument::Patch p;
  p.sources = {{Shape::Sine, 1.0, 0.0, 1.0}};
  p.cutoff = 300.0;
  p.keyTracking = 0.0;
  p.velocityToCutoff = 0.0;
  p.amplitude = Envelope(0.002, 0.3, 0.0, 0.05);
  // A start above 1 makes the pitch fall onto the note, here from about 15 semitones above it.
  p.sweepFrom = 2.4;
  p.sweepTime = 0.045;
  p.gain = 0.55;
  return Make<SubtractiveInstrument>(p);
}

Patches::Ref Patches::Tap() {
  SubtractiveInstrument::Patch p;
  p.sources = {{Shape::Sine, 1.0, 0.0, 1.0}, {Shape::Sine, 2.3, 0.0, 0.25}};
  p.noise = 0.15;
  p.cutoff = 4500.0;
  p.keyTracking = 0.0;
  p.velocityToCutoff = 0.5;
  p.amplitude = Envelope(0.0008, 0.045, 0.0, 0.015);
  // About 6 semitones above the note, with roughly a quarter of SoftKick's sweep time, so the fall
  // is heard as a knock.
  p.sweepFrom = 1.45;
  p.sweepTime = 0.012;
  p.gain = 0.8;
  return Make<SubtractiveInstrument>(p);
}

Patches::Ref Patches::Drop() {
  SubtractiveInstrument::Patch p;
  p.sources = {{Shape::Sine, 1.0, 0.0, 1.0}, {Shape::Sine, 2.0, 0.0, 0.08}};
  p.cutoff = 2600.0;
  p.keyTracking = 0.0;
  p.velocityToCutoff = 0.3;
  p.amplitude = Envelope(0.005, 0.14, 0.0, 0.04);
  // A start below 1 makes the pitch rise, here from about 8 semitones under the note.
  p.sweepFrom = 0.62;
  p.sweepTime = 0.065;
  p.gain = 0.8;
  return Make<SubtractiveInstrument>(p);
}

Patches::Ref Patches::Swish() {
  SubtractiveInstrument::Patch p;
  p.noise = 1.0;
  p.filterMode = Filter::Mode::LowPass;
  p.cutoff = 1400.0;
  p.keyTracking = 0.0;
  p.velocityToCutoff = 0.0;
  p.resonance = 1.1;
  // The low-pass filter closes as its envelope dies away, so the noise seems to fall although it
  // has no pitch of its own.
  p.filterEnvelopeOctaves = 1.2;
  p.filterEnvelope = Envelope(0.01, 0.16, 0.0, 0.05);
  p.amplitude = Envelope(0.025, 0.15, 0.0, 0.04);
  p.gain = 0.5;
  return Make<SubtractiveInstrument>(p);
}

Patches::Ref Patches::Sparkle() {
  AdditiveInstrument::Patch p;
  // These are the first three ratios of Glass, with third values a tenth of its own or less, which
  // keeps the colour but makes it brief.
  p.partials = {{1.0, 1.0, 0.35}, {2.76, 0.2, 0.12}, {5.4, 0.06, 0.05}};
  p.amplitude = Envelope(0.001, 0.4, 0.0, 0.1);
  p.brightness = 0.3;
  p.gain = 0.4;
  return Make<AdditiveInstrument>(p);
}

Patches::Ref Patches::Swell() {
  SubtractiveInstrument::Patch p;
  // The triangle is as strong as each saw and sits at ratio 1.0, not at 0.5 as in WarmPad.
  p.sources = {{Shape::Saw, 1.0, -6.0, 0.5}, {Shape::Saw, 1.0, 6.0, 0.5}, {Shape::Triangle, 1.0, 0.0, 0.5}};
  p.cutoff = 1500.0;
  p.keyTracking = 0.3;
  p.resonance = 0.6;
  p.filterEnvelopeOctaves = 1.0;
  p.filterEnvelope = Envelope(0.12, 0.6, 0.3, 0.6);
  p.amplitude = Envelope(0.12, 0.5, 0.6, 0.9);
  p.driftCents = 3.0;
  p.gain = 0.22;
  return Make<SubtractiveInstrument>(p);
}

}  // namespace soundgen
