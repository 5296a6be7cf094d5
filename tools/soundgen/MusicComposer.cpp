/*
 * Writes each track as text, chords first and then melodies, patterns and pads, and lets an
 * Arranger turn it into notes. Every track method follows the same path: Track fills in the
 * description and loop length, SetProgression lays down the harmony, the Add calls fill the parts,
 * and Finish checks the result and moves the parts into the song. The Add calls are not checked
 * one by one, because the Arranger is asked for an error once, at the end.
 */
#include "tools/soundgen/MusicComposer.h"

#include "tools/soundgen/Arranger.h"
#include "tools/soundgen/Patches.h"

namespace soundgen {
namespace {

// One loudness target for all tracks, so the music does not jump in level when the track changes.
constexpr double kMusicLufs = -20.0;

// Sets up the sound and mix of a part but no notes; the Arranger calls add those afterwards.
Part MakePart(const char* name, Patches::Ref instrument, float gain, float pan, float reverb, float delay) {
  Part p;
  p.name = name;
  p.instrument = std::move(instrument);
  p.gain = gain;
  p.pan = pan;
  p.reverbSend = reverb;
  p.delaySend = delay;
  return p;
}

// The index counts from zero while the names count from one: index 0 becomes music_1 and
// IN_GAME_1.
SoundDesign Track(int index, const char* title, const char* key, double bpm, int beatsPerBar, int bars,
                  const char* description) {
  SoundDesign d;
  d.name = "music_" + std::to_string(index + 1);
  d.kind = "music";
  d.role = "IN_GAME_" + std::to_string(index + 1);
  d.index = index;
  d.title = title;
  d.key = key;
  d.bpm = bpm;
  d.beatsPerBar = beatsPerBar;
  d.bars = bars;
  d.description = description;
  d.targetLufs = kMusicLufs;
  d.quality = 0.4f;
  d.presenceDb = 3.0;
  d.song.title = d.name;
  // Bars times beats gives the length in beats, and 60 / bpm the seconds per beat: 16 bars of 4 at
  // 80 bpm last 48 s.
  d.song.loopSeconds = bars * beatsPerBar * 60.0 / bpm;
  d.song.tailSeconds = 7.0;
  return d;
}

// Last step of every track. On failure the error is prefixed with the track's name and the song
// gets no parts, though the fields set by Track remain.
bool Finish(const Arranger& a, SoundDesign& d, std::vector<Part> parts, std::string& error) {
  if (!a.Ok()) {
    error = d.name + ": " + a.Error();
    return false;
  }
  // The harmony must fill the loop exactly, or the wrap would land mid-chord.
  if (a.ProgressionBeats() != d.bars * a.BeatsPerBar()) {
    // For 16 bars of 4 beats the chord lengths must add up to 64.
    error = d.name + ": the chords last " + std::to_string(a.ProgressionBeats()) + " beats, not " +
            std::to_string(d.bars * a.BeatsPerBar());
    return false;
  }
  d.song.parts = std::move(parts);
  return true;
}

}  // namespace

// Stops at the first track that fails, leaving the ones already built in the list.
bool MusicComposer::All(std::vector<SoundDesign>& out, std::string& error) {
  out.clear();
  // This order sets the position in the list, while each method passes its own index to Track; the
  // two have to be changed together.
  for (auto make : {MorningLight, StillWater, CloudGarden, PebbleWaltz, NightTubes}) {
    SoundDesign d;
    if (!make(d, error)) return false;
    out.push_back(std::move(d));
  }
  return true;
}

bool MusicComposer::MorningLight(SoundDesign& d, std::string& error) {
  d = Track(0, "Morning Light", "D major", 80.0, 4, 16,
            "Bright and easy: a marimba tune over electric piano, a warm pad and a round bass; a music-box "
            "arpeggio and a soft pulse join in the second half.");
  Arranger a(d.bpm, 4, 101);
  // A chord without a length takes the last one given, so "Dmaj7:4 Bm7 Gmaj7" fills three bars and
  // "Asus4:2 A:2" the fourth.
  a.SetProgression(
      "Dmaj7:4 Bm7 Gmaj7 Asus4:2 A:2 Dmaj7:4 F#m7 Gmaj7 Em7:2 A7:2 "
      "Bm7:4 F#m7 Gmaj7 D/F# Em7 Gmaj7 Em7:2 F#m7:2 Asus4:2 A:2");

  Part lead = MakePart("lead", Patches::Marimba(), 0.9f, 0.05f, 0.22f, 0.12f);
  // Lengths carry over between notes as well: the first bar is 1 + 1/2 + 1/2 + 1 + 1 = 4 beats.
  // Inserting a note without its own length can therefore shift everything after it.
  a.AddPhrase(
      lead,
      "r:1 F#5:1/2 A5 C#6:1 A5 | B5:1.5 A5:1/2 F#5:1 D5 | E5:1/2 F#5 G5:1 B5 A5 | A5:1.5 G5:1/2 E5:2 | "
      "r:1 F#5:1/2 A5 D6:1 C#6 | A5:1.5 F#5:1/2 E5:1 C#5 | D5:1/2 E5 F#5:1 G5 B5 | B5:1 A5 G5 E5 | "
      "F#5:1 B5 D6:1.5 C#6:1/2 | C#6:2 A5:1 E5 | B5:1.5 A5:1/2 G5:1 F#5 | F#5:2 r:2 | "
      "G5:1 B5 E6:1.5 D6:1/2 | D6:1 B5 A5 G5 | E5:1 G5 F#5 A5 | E5:1 D5:1/2 E5 C#5:2",
      0.0, 0.95f);
  // A quiet glassy double an octave up in the second half lifts the tune without making it louder.
  Part halo = MakePart("halo", Patches::Glass(), 0.25f, -0.2f, 0.35f, 0.2f);
  // Starts at beat 32, which is bar 9, and repeats the lead's last eight bars an octave higher. A
  // change to that half of the tune has to be made in both texts.
  a.AddPhrase(halo,
              "F#6:1 B6 D7:1.5 C#7:1/2 | C#7:2 A6:1 E6 | B6:1.5 A6:1/2 G6:1 F#6 | F#6:2 r:2 | "
              "G6:1 B6 E7:1.5 D7:1/2 | D7:1 B6 A6 G6 | E6:1 G6 F#6 A6 | E6:1 D6:1/2 E6 C#6:2",
              32.0, 0.6f);

  Part keys = MakePart("keys", Patches::ElectricPiano(), 0.4f, -0.15f, 0.25f, 0.0f);
  // The rhythm 1.5 + 1 + 1.5 fills one bar of four beats.
  a.AddPad(keys, 4, 55, 71, 0.5f, "x:1.5 x:1 x:1.5");
  Part pad = MakePart("pad", Patches::WarmPad(), 0.9f, 0.0f, 0.35f, 0.0f);
  a.AddPad(pad, 3, 50, 66, 0.6f);
  // Works on the part alone, without the Arranger, so it has to follow the call that adds the
  // notes.
  Arranger::SpreadByPitch(pad, 0.6f);
  Part bass = MakePart("bass", Patches::SoftBass(), 0.45f, 0.0f, 0.05f, 0.0f);
  a.AddBass(bass, "R:2.5 5:1 8:1/2", 38, 0.7f);

  Part arp = MakePart("arp", Patches::MusicBox(), 0.45f, 0.3f, 0.3f, 0.25f);
  Part shaker = MakePart("shaker", Patches::Shaker(), 1.2f, 0.35f, 0.1f, 0.0f);
  Part kick = MakePart("kick", Patches::SoftKick(), 0.5f, 0.0f, 0.02f, 0.0f);
  // The limit stays on the Arranger until Everywhere lifts it. The arpeggio needs it because its
  // call takes no range, unlike the repeated phrases below.
  a.OnlyBetween(32.0, 64.0);
  a.AddArpeggio(arp, "0 2 4 3 5 4 2 3", 0.5, 74, 0.45f, 0.4);
  a.Everywhere();
  // Eight half-beat steps make one bar, so the pattern plays eight times between beats 32 and 64.
  a.AddRepeatedPhrase(shaker, "r:1/2 C6? r C6 r C6? r C6!", 32.0, 64.0, 0.8f);
  a.AddRepeatedPhrase(kick, "A1:1 r:1 A1?:1 r:1", 32.0, 64.0, 0.7f);
  // One bar of shaker leads into the second half.
  a.AddRepeatedPhrase(shaker, "r:2 C6?:1/2 C6? C6 C6!", 28.0, 32.0, 0.6f);

  d.song.reverb = {2.4, 0.022, 0.35, 220.0, 7500.0, 1.0};
  // Delay times are given in beats so the echoes follow the tempo: 0.75 beats at 80 bpm is 0.5625
  // s.
  d.song.delay = {a.Seconds(0.75), a.Seconds(1.0), 0.3, 3500.0};
  // The braces copy the parts, so notes added to them after this line would be lost.
  return Finish(a, d, {lead, halo, keys, pad, bass, arp, shaker, kick}, error);
}

bool MusicComposer::StillWater(SoundDesign& d, std::string& error) {
  d = Track(1, "Still Water", "A minor", 70.0, 4, 12,
            "Quiet and thoughtful: a kalimba figure rippling under a breathy flute, a low pad and a gentle "
            "bass.");
  Arranger a(d.bpm, 4, 202);
  // Ten bars of harmony change once or not at all; the split bars use two chords of 2 beats, and
  // the total is 48 beats for 12 bars.
  a.SetProgression("Am9:4 Fmaj7 Cmaj7 G6 Am9 Dm9 Fmaj7 Esus4:2 E7:2 Dm9:4 Fmaj7 Cmaj7:2 G:2 Esus4:2 E:2");

  Part flute = MakePart("flute", Patches::Flute(), 0.8f, 0.1f, 0.35f, 0.18f);
  // The closing G#4 is the third of the E chord and sits a half step below A, which pulls the ear
  // back to the opening A minor.
  a.AddPhrase(flute,
              "E5:3 D5:1/2 C5 | C5:2 A4:2 | G4:1 C5 E5:1.5 D5:1/2 | D5:3 r:1 | "
              "E5:1 A5:2 G5:1 | F5:1.5 E5:1/2 D5:1 C5 | A4:1 C5 E5:2 | E5:2 D5:1 B4 | "
              "r:1 A4:1/2 C5 F5:1.5 E5:1/2 | E5:2 C5:1 A4 | G4:1 E5 D5:2 | A4:1 B4 G#4:2",
              0.0, 0.85f);
  Part kalimba = MakePart("kalimba", Patches::Kalimba(), 0.7f, -0.2f, 0.3f, 0.2f);
  a.AddArpeggio(kalimba, "0 2 1 3 2 4 3 1", 0.5, 57, 0.55f, 0.45);
  Arranger::SpreadByPitch(kalimba, 0.8f);
  Part pad = MakePart("pad", Patches::WarmPad(), 0.9f, 0.0f, 0.4f, 0.0f);
  a.AddPad(pad, 4, 48, 64, 0.5f);
  Arranger::SpreadByPitch(pad, 0.5f);
  Part bass = MakePart("bass", Patches::SoftBass(), 0.45f, 0.0f, 0.05f, 0.0f);
  a.AddBass(bass, "R:3 5:1", 33, 0.65f);

  d.song.reverb = {2.8, 0.03, 0.4, 200.0, 7000.0, 1.0};
  d.song.delay = {a.Seconds(0.75), a.Seconds(1.5), 0.35, 3000.0};
  return Finish(a, d, {flute, kalimba, pad, bass}, error);
}

bool MusicComposer::CloudGarden(SoundDesign& d, std::string& error) {
  d = Track(2, "Cloud Garden", "F major (Lydian colour)", 63.0, 4, 12,
            "Dreamy and airy: a music-box melody with echoes, slow soft bells, a shimmering pad and a deep "
            "sine bass.");
  Arranger a(d.bpm, 4, 303);
  // G over F brings in B natural, the raised fourth of F, which gives the key its Lydian colour.
  a.SetProgression("Fmaj7:4 G/F Em7 Am7 Dm7 Bbmaj7 Gm7 C7sus4:2 C7:2 Fmaj7:4 G/F Bbmaj7 C7sus4");

  Part box = MakePart("box", Patches::MusicBox(), 1.0f, 0.1f, 0.35f, 0.3f);
  a.AddPhrase(box,
              "C6:1 A5 E6:2 | D6:1 B5 G5:2 | E6:1.5 D6:1/2 B5:2 | C6:1 E6 A5:2 | "
              "F6:1 E6:1/2 D6 A5:2 | D6:1 F6 A6 F6 | G6:1.5 F6:1/2 D6:1 Bb5 | C6:2 E6:1 G6 | "
              "A6:2 G6:1 E6 | D6:1 B5 D6 G6 | F6:1.5 D6:1/2 A5:2 | G5:2 Bb5:1 C6",
              0.0, 0.85f);
  Part bells = MakePart("bells", Patches::SoftBell(), 0.5f, -0.25f, 0.45f, 0.15f);
  // Four steps of one beat each fill the bar, half the pace of the other tracks' running
  // arpeggios.
  a.AddArpeggio(bells, "0 1 2 3", 1.0, 53, 0.5f, 0.9);
  Arranger::SpreadByPitch(bells, 0.7f);
  Part pad = MakePart("pad", Patches::AirPad(), 1.0f, 0.0f, 0.45f, 0.0f);
  a.AddPad(pad, 4, 53, 69, 0.55f);
  Arranger::SpreadByPitch(pad, 0.6f);
  Part bass = MakePart("bass", Patches::SoftBass(), 0.5f, 0.0f, 0.05f, 0.0f);
  a.AddBass(bass, "R:4", 29, 0.6f);

  d.song.reverb = {3.2, 0.035, 0.3, 200.0, 8500.0, 1.0};
  d.song.delay = {a.Seconds(1.5), a.Seconds(1.0), 0.4, 4000.0};
  return Finish(a, d, {box, bells, pad, bass}, error);
}

bool MusicComposer::PebbleWaltz(SoundDesign& d, std::string& error) {
  d = Track(3, "Pebble Waltz", "E-flat major", 96.0, 3, 24,
            "Light and playful, in three: a soft reed tune over a marimba bass and plucked chords on the "
            "after-beats, with a glassy counter-line in the middle.");
  Arranger a(d.bpm, 3, 404);
  // Only the first chord needs a length: all 24 last 3 beats, one to a bar, 72 beats in total.
  a.SetProgression(
      "Eb:3 Eb/G Abmaj7 Bb Cm7 Abmaj7 Fm7 Bb7 Eb Gm7 Abmaj7 Bb Cm7 Gm7 Abmaj7 Bb7 "
      "Abmaj7 Bb Gm7 Cm7 Fm7 Bb7sus4 Abmaj7 Bb7");

  Part reed = MakePart("reed", Patches::Reed(), 0.85f, 0.1f, 0.3f, 0.12f);
  a.AddPhrase(reed,
              "G5:2 Bb5:1 | Eb6:2 D6:1 | C6:1.5 Bb5:1/2 Ab5:1 | Bb5:3 | "
              "G5:2 C6:1 | Eb6:2 C6:1 | Ab5:1 C6 Eb6 | D6:2 r:1 | "
              "Bb5:2 G5:1 | D6:2 Bb5:1 | C6:1 Eb6 C6 | Bb5:2 F5:1 | "
              "Eb5:1 G5 C6 | D6:2 Bb5:1 | C6:1.5 Ab5:1/2 C6:1 | D6:2 r:1 | "
              "C6:2 Eb6:1 | D6:1.5 C6:1/2 Bb5:1 | Bb5:2 G5:1 | G5:1.5 F5:1/2 Eb5:1 | "
              "F5:1 Ab5 C6 | Eb6:1 C6 Ab5 | G5:2 Bb5:1 | Ab5:1 F5 D5",
              0.0, 0.85f);
  Part counter = MakePart("counter", Patches::Glass(), 0.45f, -0.35f, 0.4f, 0.2f);
  // Beat 24 is the start of bar 9 in three-four time, and eight notes of 3 beats carry the line to
  // the end of bar 16.
  a.AddPhrase(counter, "Eb6:3 | Bb5:3 | C6:3 | D6:3 | G6:3 | F6:3 | Eb6:3 | D6:3", 24.0, 0.6f);

  Part bass = MakePart("bass", Patches::Marimba(), 0.9f, -0.05f, 0.15f, 0.0f);
  // The marimba strikes beat one and rests for two; the plucked chords below do the reverse.
  // Together they make the waltz pattern, so the two rhythms belong together.
  a.AddBass(bass, "R:1 r:2", 39, 0.8f);
  Part low = MakePart("low", Patches::SoftBass(), 0.3f, 0.0f, 0.05f, 0.0f);
  // Holds the root for the whole bar under the short marimba note.
  a.AddBass(low, "R:3", 27, 0.6f);
  Part chords = MakePart("chords", Patches::Pluck(), 0.8f, 0.2f, 0.25f, 0.1f);
  a.AddPad(chords, 3, 58, 72, 0.5f, "r:1 x:1 x:1");
  Arranger::SpreadByPitch(chords, 0.5f);
  Part pad = MakePart("pad", Patches::WarmPad(), 0.55f, 0.0f, 0.35f, 0.0f);
  a.AddPad(pad, 3, 51, 65, 0.45f);

  d.song.reverb = {2.2, 0.02, 0.4, 220.0, 7500.0, 1.0};
  d.song.delay = {a.Seconds(1.0), a.Seconds(1.5), 0.25, 3500.0};
  return Finish(a, d, {reed, counter, bass, low, chords, pad}, error);
}

bool MusicComposer::NightTubes(SoundDesign& d, std::string& error) {
  d = Track(4, "Night Tubes", "E minor", 56.0, 4, 12,
            "Slow and spacious, for late levels: sparse electric piano with long echoes, wide slow pads, "
            "glass bells far away and a deep bass.");
  Arranger a(d.bpm, 4, 505);
  // The chords total 48 beats; the final Bsus4 is built on the fifth of E minor and leads back to
  // the opening Em9.
  a.SetProgression("Em9:4 Cmaj7 Gmaj7 D6 Em9 Am9 Cmaj7 Bsus4:2 Bm7:2 Cmaj7:4 G/B Am9 Bsus4");

  Part keys = MakePart("keys", Patches::ElectricPiano(), 0.85f, 0.05f, 0.35f, 0.35f);
  a.AddPhrase(keys,
              "B4:1 F#5 G5:2 | E5:2 r:1 B4 | D5:1 F#5 B5:2 | A5:3 r:1 | "
              "G5:1 F#5 E5 B4 | C5:1 E5 B5:2 | G5:2 E5 | F#5:2 D5 | "
              "r:1 G5 B5 E6 | D6:2 B5 | C6:1 B5 A5 E5 | F#5:3 r:1",
              0.0, 0.8f);
  Part chords = MakePart("chords", Patches::ElectricPiano(), 0.4f, -0.1f, 0.4f, 0.1f);
  a.AddPad(chords, 4, 52, 67, 0.4f, "x:2.5 x:1.5");
  Part glass = MakePart("glass", Patches::Glass(), 0.45f, 0.35f, 0.5f, 0.45f);
  // Every second step is a rest, so the glass sounds on beats one and three only.
  a.AddArpeggio(glass, "4 r 6 r", 1.0, 76, 0.4f, 0.9);
  Part pad = MakePart("pad", Patches::AirPad(), 1.0f, 0.0f, 0.5f, 0.0f);
  a.AddPad(pad, 4, 47, 64, 0.55f);
  Arranger::SpreadByPitch(pad, 0.7f);
  Part warm = MakePart("warm", Patches::WarmPad(), 0.4f, 0.0f, 0.4f, 0.0f);
  a.AddPad(warm, 2, 40, 52, 0.5f);
  Part bass = MakePart("bass", Patches::SoftBass(), 0.55f, 0.0f, 0.05f, 0.0f);
  a.AddBass(bass, "R:4", 28, 0.6f);

  d.song.reverb = {3.8, 0.04, 0.35, 180.0, 7000.0, 1.0};
  // At 56 bpm these echoes come about 0.80 s and 1.34 s later.
  d.song.delay = {a.Seconds(0.75), a.Seconds(1.25), 0.45, 2800.0};
  return Finish(a, d, {keys, chords, glass, pad, warm, bass}, error);
}

}  // namespace soundgen
