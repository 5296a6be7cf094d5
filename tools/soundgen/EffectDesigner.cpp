/*
 * Composes each sound effect as a small score: Effect fills in the shared description, MakePart
 * creates a voice with its gain and sends, and At places notes on it in seconds. Each public
 * method adds the notes first, then gathers the parts into the song and sets the room, and in some
 * cases the echo. No audio is rendered here; the result is a SoundDesign that describes the sound.
 */
#include "tools/soundgen/EffectDesigner.h"

#include "tools/soundgen/Note.h"
#include "tools/soundgen/Patches.h"
#include "tools/soundgen/Phrase.h"

namespace soundgen {
namespace {

// Start and gate are in seconds, not beats. The pitch is a fractional MIDI number, so a note can
// sit between two keys.
Note At(double start, double gate, double midi, float velocity, float pan = 0.0f) {
  Note n;
  n.start = start;
  n.gate = gate;
  n.frequency = Note::FrequencyOf(midi);
  n.velocity = velocity;
  n.pan = pan;
  return n;
}

// Returns a double so that callers can add fractions of a semitone. The name must be one
// Phrase::MidiOf can read, since its result goes straight into the pitch.
double M(const char* name) {
  return Phrase::MidiOf(name);
}

// The instrument is taken by value and moved into the part. The delay send defaults to 0, so a
// voice stays out of the echo unless it asks for it.
Part MakePart(const char* name, Patches::Ref instrument, float gain, float reverb, float delay = 0.0f) {
  Part p;
  p.name = name;
  p.instrument = std::move(instrument);
  p.gain = gain;
  p.reverbSend = reverb;
  p.delaySend = delay;
  return p;
}

// Sets what the effects have in common, including the three-second tail and the quality. The song
// takes the short `name` as its title, while the readable `title` stays on the design.
SoundDesign Effect(const char* name, const char* role, int index, const char* title, const char* description,
                   double targetLufs) {
  SoundDesign d;
  d.name = name;
  d.kind = "effect";
  d.role = role;
  d.index = index;
  d.title = title;
  d.description = description;
  d.targetLufs = targetLufs;
  d.quality = 0.5f;
  d.song.title = name;
  d.song.tailSeconds = 3.0;
  return d;
}

}  // namespace

// The order matches the indices 0 to 4 given to Effect, so a new effect needs the next index and a
// place at the end.
std::vector<SoundDesign> EffectDesigner::All() {
  return {Click(), Move(), CompleteTube(), Win(), GainLive()};
}

SoundDesign EffectDesigner::Click() {
  // Buttons are pressed often and mostly while other sounds play: a small, dry, rounded tap a
  // couple of decibels under the other effects.
  SoundDesign d = Effect("click", "Click", 0, "Tap",
                         "A soft wooden tap with a faint high tick, for every button.", -18.0);
  Part tap = MakePart("tap", Patches::Tap(), 1.0f, 0.06f);
  tap.notes.push_back(At(0.0, 0.03, M("D#6"), 0.85f));
  // The same patch an octave lower, at under half the gain, starts together with the tap and gives
  // it weight.
  Part body = MakePart("body", Patches::Tap(), 0.45f, 0.04f);
  body.notes.push_back(At(0.0, 0.02, M("D#5"), 0.7f));
  // The braces copy the parts, so notes pushed onto `tap` or `body` after this line would not
  // reach the song.
  d.song.parts = {tap, body};
  d.song.reverb = {0.35, 0.004, 0.5, 400.0, 8000.0, 0.6};
  return d;
}

SoundDesign EffectDesigner::Move() {
  // Plays for every ball that flies, often three or four in quick succession: short, low-passed,
  // with a soft attack and no sharp transient, so a stream of them stays gentle.
  SoundDesign d = Effect(
      "move", "Move", 1, "Pour",
      "A soft rising water-drop bloop over a faint airy swish, for each ball that leaves a tube.", -19.0);
  Part drop = MakePart("drop", Patches::Drop(), 1.0f, 0.12f);
  // The added 0.3 puts the drop 30 cents above C5.
  drop.notes.push_back(At(0.0, 0.07, M("C5") + 0.3, 0.8f));
  Part bubble = MakePart("bubble", Patches::Drop(), 0.35f, 0.15f);
  // Starts 45 ms in, while the drop is still held until 70 ms, so the two overlap and the higher
  // pitch makes the sound rise.
  bubble.notes.push_back(At(0.045, 0.04, M("G5") + 0.2, 0.7f, 0.15f));
  Part swish = MakePart("swish", Patches::Swish(), 0.28f, 0.1f);
  swish.notes.push_back(At(0.0, 0.06, 60.0, 0.8f, -0.1f));
  d.song.parts = {drop, bubble, swish};
  d.song.reverb = {0.6, 0.006, 0.45, 300.0, 7000.0, 0.7};
  return d;
}

SoundDesign EffectDesigner::CompleteTube() {
  SoundDesign d =
      Effect("complete_tube", "CompleteTube", 2, "Tube full",
             "A quick rising three-note bell chime with a glassy shimmer, when a tube is full of one "
             "colour.",
             -16.0);
  Part bell = MakePart("bell", Patches::Bell(), 0.9f, 0.3f, 0.1f);
  // The three bells start 70 ms apart and move from left to right as they climb a C major chord
  // from its fifth.
  bell.notes.push_back(At(0.00, 0.08, M("G5"), 0.75f, -0.2f));
  bell.notes.push_back(At(0.07, 0.08, M("C6"), 0.8f, 0.0f));
  bell.notes.push_back(At(0.14, 0.12, M("E6"), 0.9f, 0.2f));
  Part glass = MakePart("glass", Patches::Glass(), 0.55f, 0.45f);
  // Both glass notes start with the last bell at 0.14 s and are held longer, so they carry the
  // chord on after the run.
  glass.notes.push_back(At(0.14, 0.3, M("G6"), 0.6f, 0.1f));
  glass.notes.push_back(At(0.14, 0.3, M("C6"), 0.5f, -0.1f));
  Part sparkle = MakePart("sparkle", Patches::Sparkle(), 0.35f, 0.5f);
  // The sparkles follow the landing by 60 and 120 ms, on opposite sides.
  sparkle.notes.push_back(At(0.2, 0.05, M("C7"), 0.6f, 0.4f));
  sparkle.notes.push_back(At(0.26, 0.05, M("E7"), 0.5f, -0.4f));
  d.song.parts = {bell, glass, sparkle};
  d.song.reverb = {1.6, 0.015, 0.35, 300.0, 9000.0, 1.0};
  d.song.delay = {0.12, 0.18, 0.25, 5000.0};
  return d;
}

SoundDesign EffectDesigner::Win() {
  SoundDesign d =
      Effect("win", "Win", 3, "Level won",
             "A bright rising arpeggio landing on a warm major chord, with a sparkling run above it.", -16.0);
  Part mallet = MakePart("mallet", Patches::Marimba(), 0.9f, 0.25f);
  Part bell = MakePart("bell", Patches::Bell(), 0.5f, 0.3f, 0.15f);
  const char* arpeggio[] = {"C5", "E5", "G5", "C6"};
  for (int i = 0; i < 4; ++i) {
    // Steps evenly across the field: -0.3, -0.1, 0.1, 0.3 for the four notes.
    const float pan = -0.3f + 0.2f * static_cast<float>(i);
    mallet.notes.push_back(At(0.11 * i, 0.1, M(arpeggio[i]), 0.75f + 0.05f * i, pan));
    // Doubles the mallet an octave higher at the same moment. The bell's velocity stays flat while
    // the mallet's rises from 0.75 to 0.9.
    bell.notes.push_back(At(0.11 * i, 0.1, M(arpeggio[i]) + 12, 0.55f, pan));
  }
  // One step after the last arpeggio note, 4 * 0.11 s. The later voices are timed from this value,
  // so a change to the arpeggio's spacing or length has to be carried over here.
  const double land = 0.44;
  Part keys = MakePart("keys", Patches::ElectricPiano(), 0.55f, 0.3f);
  // The third, fifth, seventh and ninth of a C chord; the root comes from the bass and the pad.
  for (const char* n : {"E5", "G5", "B5", "D6"}) keys.notes.push_back(At(land, 1.2, M(n), 0.8f));
  Part pad = MakePart("pad", Patches::Swell(), 0.8f, 0.4f);
  // Enters 0.1 s ahead of the landing, at 0.34 s, and is let go at 1.34 s, before the keys at 1.64
  // s.
  for (const char* n : {"C4", "G4", "E5"}) pad.notes.push_back(At(land - 0.1, 1.0, M(n), 0.8f));
  Part bass = MakePart("bass", Patches::SoftBass(), 0.5f, 0.1f);
  bass.notes.push_back(At(land, 0.9, M("C3"), 0.9f));
  Part sparkle = MakePart("sparkle", Patches::MusicBox(), 0.5f, 0.4f, 0.25f);
  const char* run[] = {"C6", "D6", "E6", "G6", "A6", "C7", "D7", "E7", "G7"};
  // The bound must match the length of `run`. The last note, i = 8, falls at 0.86 s with velocity
  // 0.69 and pan 0.46, so the run grows louder while crossing from left to right.
  for (int i = 0; i < 9; ++i) {
    sparkle.notes.push_back(
        At(land + 0.06 + 0.045 * i, 0.05, M(run[i]), 0.45f + 0.03f * i, -0.5f + 0.12f * i));
  }
  Part glass = MakePart("glass", Patches::Glass(), 0.45f, 0.5f);
  // Falls at 0.89 s, just after the run's last note at 0.86 s.
  glass.notes.push_back(At(land + 0.45, 0.5, M("C7"), 0.5f, 0.3f));
  d.song.parts = {mallet, bell, keys, pad, bass, sparkle, glass};
  d.song.reverb = {2.0, 0.02, 0.35, 250.0, 9000.0, 1.0};
  d.song.delay = {0.17, 0.25, 0.3, 4500.0};
  return d;
}

SoundDesign EffectDesigner::GainLive() {
  SoundDesign d = Effect("gain_live", "GainLive", 4, "Life regained",
                         "A warm two-note rising bell over a soft swelling chord, ending in a glint.", -16.0);
  Part bell = MakePart("bell", Patches::SoftBell(), 1.0f, 0.3f, 0.12f);
  // A fifth upward, A5 to E6. The mallet below plays the same two steps an octave lower at the
  // same times, so a change in timing belongs in both.
  bell.notes.push_back(At(0.0, 0.12, M("A5"), 0.75f, -0.15f));
  bell.notes.push_back(At(0.15, 0.3, M("E6"), 0.85f, 0.15f));
  Part pad = MakePart("pad", Patches::Swell(), 0.7f, 0.4f);
  for (const char* n : {"A4", "C#5", "E5"}) pad.notes.push_back(At(0.0, 0.5, M(n), 0.75f));
  Part mallet = MakePart("mallet", Patches::Kalimba(), 0.6f, 0.25f);
  mallet.notes.push_back(At(0.0, 0.1, M("A4"), 0.7f));
  mallet.notes.push_back(At(0.15, 0.1, M("E5"), 0.7f));
  Part sparkle = MakePart("sparkle", Patches::Sparkle(), 0.45f, 0.5f, 0.2f);
  // Both glints fall while the second bell is still held, from 0.15 to 0.45 s.
  sparkle.notes.push_back(At(0.3, 0.05, M("A7"), 0.55f, 0.45f));
  sparkle.notes.push_back(At(0.36, 0.05, M("E7"), 0.45f, -0.35f));
  d.song.parts = {bell, pad, mallet, sparkle};
  d.song.reverb = {1.6, 0.015, 0.35, 300.0, 9000.0, 1.0};
  d.song.delay = {0.14, 0.21, 0.25, 5000.0};
  return d;
}

}  // namespace soundgen
