/*
 * Plays the recorder's voices through SDL2_mixer, on channels or on the single music stream. The
 * overrides pass their call to AudioRecorder and apply it to the matching sound, if there is one.
 * Play adds a voice to playing_ and Forget takes it out; channelOwner_ and musicOwner_ are the way
 * back from output to voice and must change together with it. Advance has to keep being called,
 * since that is where sounds of voices the recorder has ended are dropped.
 */
#include "engine/backend/sdl/SdlAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "engine/Debug.h"
#include "engine/backend/sdl/SdlRuntime.h"

namespace engine {

// Without a device channelOwner_ stays empty and StartVoice never reaches Play, so playing_ stays
// empty too and the other overrides only do the recorder's part.
SdlAudioDevice::SdlAudioDevice() {
  audible_ = SdlRuntime::EnsureAudio();
  if (audible_) {
    Mix_AllocateChannels(kChannels);
    channelOwner_.assign(kChannels, 0);
  }
}

SdlAudioDevice::~SdlAudioDevice() {
  if (!audible_) return;
  // The mixer may already be shut down by now, so it is halted only while it runs. Halting comes
  // before the frees because the mixer reads from these chunks while they sound.
  if (SdlRuntime::audioStarted()) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
  }
  // Freeing an offset releases only its small header; the samples belong to the decoded clip in
  // chunks_.
  for (auto& [voice, p] : playing_)
    if (p.offset) Mix_FreeChunk(p.offset);
  for (auto& [file, c] : chunks_) Mix_FreeChunk(c);
  for (auto& [file, m] : music_) Mix_FreeMusic(m);
}

// Maps 0..1 onto the mixer's 0..128: 0.5 gives 64, 1.5 is clamped to 128 and -0.2 to 0. NaN and
// infinity count as silence, since rounding them to an integer has no defined result.
int SdlAudioDevice::MixVolume(float volume, bool muted) {
  if (muted || !std::isfinite(volume)) return 0;
  return std::clamp(int(std::lround(volume * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

void SdlAudioDevice::Complain(const AudioClip& clip, const std::string& why) {
  const std::string file = clip.path.string();
  // The insert fails for a file already listed, which is what limits the log to one line per file.
  if (!broken_.insert(file).second) return;
  Debug::LogError("sound " + clip.name + ": " + (file.empty() ? std::string("(no file)") : file) +
                  " cannot be played, " + why + "; it stays silent");
}

Mix_Chunk* SdlAudioDevice::Chunk(const AudioClip& clip) {
  const std::string file = clip.path.string();
  if (auto it = chunks_.find(file); it != chunks_.end()) return it->second;
  // A file that failed once is not read again. Chunk and Music share this list, so a failure in
  // one also stops a first load in the other.
  if (broken_.count(file)) return nullptr;
  Mix_Chunk* c = file.empty() ? nullptr : Mix_LoadWAV(file.c_str());
  if (!c) {
    Complain(clip,
             file.empty() ? "it has no file" : std::string("it cannot be decoded (") + Mix_GetError() + ")");
    return nullptr;
  }
  chunks_[file] = c;
  return c;
}

Mix_Music* SdlAudioDevice::Music(const AudioClip& clip) {
  const std::string file = clip.path.string();
  if (auto it = music_.find(file); it != music_.end()) return it->second;
  if (broken_.count(file)) return nullptr;
  Mix_Music* m = file.empty() ? nullptr : Mix_LoadMUS(file.c_str());
  if (!m) {
    Complain(clip,
             file.empty() ? "it has no file" : std::string("it cannot be decoded (") + Mix_GetError() + ")");
    return nullptr;
  }
  music_[file] = m;
  return m;
}

int SdlAudioDevice::StartVoice(const AudioVoiceRequest& request) {
  const int voice = AudioRecorder::StartVoice(request);
  // Play's result is ignored on purpose: the voice exists in the record whether or not it is
  // heard. Voice numbers must be above 0 here because 0 marks a free channel or music stream.
  if (voice > 0 && audible_ && request.clip) Play(voice, request, request.startTime);
  return voice;
}

// Starts the sound for a voice and records where it plays. On false no entry was made in playing_,
// and the voice is simply silent.
bool SdlAudioDevice::Play(int voice, const AudioVoiceRequest& request, double startTime) {
  const AudioClip& clip = *request.clip;
  const int volume = MixVolume(request.volume, request.muted);
  startTime = std::isfinite(startTime) ? std::max(0.0, startTime) : 0.0;
  // There is one music stream, so a second long loop is decoded and played on a channel while the
  // first holds it. A 30 s loop qualifies; a 5 s loop or a 30 s one-shot does not.
  if (request.loop && clip.length >= kStreamAtLeastSeconds && musicOwner_ == 0) {
    if (Mix_Music* m = Music(clip)) {
      if (Mix_PlayMusic(m, -1) == 0) {
        Mix_VolumeMusic(volume);
        if (startTime > 0) Mix_SetMusicPosition(startTime);
        musicOwner_ = voice;
        playing_[voice] = Playing{-1, nullptr, request};
        return true;
      }
    }
    return false;
  }
  Mix_Chunk* chunk = Chunk(clip);
  if (!chunk) return false;
  Mix_Chunk* offset = nullptr;
  if (startTime > 0) {
    // A view into the decoded samples from the wanted point on (the mixer has no seek for chunks).
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    // One frame is a sample for every channel: 16-bit stereo takes 16 / 8 * 2 = 4 bytes.
    const Uint32 frameBytes = Uint32(SDL_AUDIO_BITSIZE(format) / 8 * channels);
    // Time is cut to whole frames before the multiplication, so the view never starts inside a
    // frame. At 44100 Hz and 4 bytes, 1.5 s skips 66150 frames, or 264600 bytes.
    Uint32 skip = Uint32(startTime * frequency) * frameBytes;
    if (frameBytes == 0 || skip >= chunk->alen) return false;
    offset = Mix_QuickLoad_RAW(chunk->abuf + skip, chunk->alen - skip);
    if (!offset) return false;
  }
  const int channel = Mix_PlayChannel(-1, offset ? offset : chunk, request.loop ? -1 : 0);
  if (channel < 0 || channel >= int(channelOwner_.size())) {
    if (offset) Mix_FreeChunk(offset);
    return false;  // every channel busy: this one is not heard, the game goes on
  }
  // The channel may still be listed for a voice that ended by itself; that voice no longer sounds.
  if (int old = channelOwner_[channel]; old != 0) {
    auto it = playing_.find(old);
    // The old voice may have been restarted on another channel, so its entry goes only if it still
    // names this one.
    if (it != playing_.end() && it->second.channel == channel) {
      if (it->second.offset) Mix_FreeChunk(it->second.offset);
      playing_.erase(it);
    }
  }
  // A mixer channel keeps the volume of its previous sound, so it is set on every start.
  Mix_Volume(channel, volume);
  channelOwner_[channel] = voice;
  playing_[voice] = Playing{channel, offset, request};
  return true;
}

// Stops a voice's sound and removes its entry, invalidating the iterator. Output is halted only if
// this voice still owns it, so a channel passed on to another voice plays on. The offset is freed
// after the halt, when the mixer no longer reads it.
void SdlAudioDevice::Forget(std::map<int, Playing>::iterator it) {
  const int voice = it->first;
  Playing p = it->second;
  if (p.channel < 0) {
    if (musicOwner_ == voice) {
      Mix_HaltMusic();
      musicOwner_ = 0;
    }
  } else if (p.channel < int(channelOwner_.size()) && channelOwner_[p.channel] == voice) {
    Mix_HaltChannel(p.channel);
    channelOwner_[p.channel] = 0;
  }
  if (p.offset) Mix_FreeChunk(p.offset);
  playing_.erase(it);
}

void SdlAudioDevice::Halt(int voice) {
  if (auto it = playing_.find(voice); it != playing_.end()) Forget(it);
}

void SdlAudioDevice::StopVoice(int voice) {
  Halt(voice);
  AudioRecorder::StopVoice(voice);
}

void SdlAudioDevice::SetVoicePaused(int voice, bool paused) {
  AudioRecorder::SetVoicePaused(voice, paused);
  auto it = playing_.find(voice);
  if (it == playing_.end()) return;
  if (it->second.channel < 0) {
    paused ? Mix_PauseMusic() : Mix_ResumeMusic();
  } else if (channelOwner_[it->second.channel] == voice) {
    paused ? Mix_Pause(it->second.channel) : Mix_Resume(it->second.channel);
  }
}

void SdlAudioDevice::SetVoiceVolume(int voice, float volume, bool muted) {
  AudioRecorder::SetVoiceVolume(voice, volume, muted);
  auto it = playing_.find(voice);
  if (it == playing_.end()) return;
  // Kept up to date so that a restart in SetVoiceLoop uses the present volume and mute.
  it->second.request.volume = volume;
  it->second.request.muted = muted;
  const int v = MixVolume(volume, muted);
  if (it->second.channel < 0) {
    Mix_VolumeMusic(v);
  } else if (channelOwner_[it->second.channel] == voice) {
    Mix_Volume(it->second.channel, v);
  }
}

void SdlAudioDevice::SetVoiceLoop(int voice, bool loop) {
  AudioRecorder::SetVoiceLoop(voice, loop);
  auto it = playing_.find(voice);
  if (it == playing_.end() || it->second.request.loop == loop) return;
  // A copy, because Forget erases the entry it comes from.
  AudioVoiceRequest request = it->second.request;
  request.loop = loop;
  const double at = VoiceTime(voice);
  Forget(it);
  Play(voice, request, at);
}

void SdlAudioDevice::SeekVoice(int voice, double seconds) {
  AudioRecorder::SeekVoice(voice, seconds);
  auto it = playing_.find(voice);
  if (it == playing_.end()) return;
  if (it->second.channel < 0) {
    // The music stream can seek in place, so the voice keeps its entry and ownership.
    Mix_SetMusicPosition(std::max(0.0, seconds));
    return;
  }
  // A chunk starts again from the new point, with the volume it has now.
  AudioVoiceRequest request = it->second.request;
  for (const AudioVoiceInfo& info : Voices()) {
    if (info.id != voice) continue;
    request.volume = info.volume;
    request.muted = info.muted;
    request.loop = info.loop;
  }
  Forget(it);
  Play(voice, request, seconds);
}

void SdlAudioDevice::Advance(double realSeconds) {
  AudioRecorder::Advance(realSeconds);
  if (playing_.empty()) return;
  // Voices the recorder has let go (a clip played to its end) stop sounding too.
  std::set<int> alive;
  for (const AudioVoiceInfo& v : Voices()) alive.insert(v.id);
  for (auto it = playing_.begin(); it != playing_.end();) {
    // Taken before Forget, which erases the current entry; other map iterators stay valid.
    auto next = std::next(it);
    if (!alive.count(it->first)) Forget(it);
    it = next;
  }
}

void SdlAudioDevice::Reset() {
  while (!playing_.empty()) Forget(playing_.begin());
  AudioRecorder::Reset();
}

// Counts mixer channels only; the music stream is not among them, and a paused channel still
// counts.
int SdlAudioDevice::soundingChannels() const {
  return audible_ ? Mix_Playing(-1) : 0;
}
bool SdlAudioDevice::musicStreaming() const {
  return audible_ && Mix_PlayingMusic() != 0;
}

}  // namespace engine
