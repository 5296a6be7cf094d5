#include "tools/soundgen/Sequencer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <vector>

#include "tools/soundgen/Random.h"

namespace soundgen {
namespace {

std::uint64_t SeedOf(const std::string& text) {
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
  return h;
}

}  // namespace

AudioBuffer Sequencer::Render(const Song& song) {
  double end = song.loopSeconds;
  for (const Part& part : song.parts) {
    for (const Note& n : part.notes) end = std::max(end, n.start + n.gate);
  }
  const std::size_t frames = static_cast<std::size_t>(std::ceil((end + song.tailSeconds) * kSampleRate));
  AudioBuffer dry(frames), reverbSend(frames), delaySend(frames);

  for (std::size_t p = 0; p < song.parts.size(); ++p) {
    const Part& part = song.parts[p];
    if (!part.instrument) continue;
    const std::uint64_t partSeed = Random::Hash(SeedOf(song.title), SeedOf(part.name));
    // Notes are rendered in parallel, then mixed one by one in their written order, so the sum (and
    // so the file) does not depend on which thread finished first.
    std::vector<std::future<std::vector<float>>> rendered;
    rendered.reserve(part.notes.size());
    for (std::size_t i = 0; i < part.notes.size(); ++i) {
      rendered.push_back(std::async(std::launch::async, [&part, partSeed, i] {
        return part.instrument->Render(part.notes[i], Random::Hash(partSeed, i));
      }));
      // Keep a bounded number of renders in flight.
      if (rendered.size() % 16 == 0) rendered[rendered.size() - 16].wait();
    }
    for (std::size_t i = 0; i < part.notes.size(); ++i) {
      const Note& n = part.notes[i];
      const std::vector<float> mono = rendered[i].get();
      double start = n.start;
      // A note nudged before the top of a loop belongs to the end of the previous repeat.
      if (start < 0.0 && song.loopSeconds > 0.0) start += song.loopSeconds;
      const auto at = static_cast<std::size_t>(std::llround(std::max(0.0, start) * kSampleRate));
      const float pan = std::clamp(part.pan + n.pan, -1.0f, 1.0f);
      dry.MixMono(mono, at, part.gain, pan);
      if (part.reverbSend > 0.0f) reverbSend.MixMono(mono, at, part.gain * part.reverbSend, pan);
      if (part.delaySend > 0.0f) delaySend.MixMono(mono, at, part.gain * part.delaySend, pan);
    }
  }

  // Buses may have grown past the planned length by a long release; bring them to one size.
  const std::size_t total = std::max({dry.Frames(), reverbSend.Frames(), delaySend.Frames()});
  dry.Resize(total);
  reverbSend.Resize(total);
  delaySend.Resize(total);

  const AudioBuffer echoes = Delay(song.delay).Process(delaySend);
  reverbSend.Mix(echoes, 0, song.delayToReverb);
  const AudioBuffer hall = Reverb(song.reverb).Process(reverbSend);

  AudioBuffer mix = dry;
  mix.Mix(echoes, 0, 1.0f);
  mix.Mix(hall, 0, 1.0f);
  if (song.loopSeconds > 0.0) {
    mix.FoldInto(static_cast<std::size_t>(std::llround(song.loopSeconds * kSampleRate)));
  }
  return mix;
}

}  // namespace soundgen
