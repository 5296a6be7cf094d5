/*
 * Turns the source's settings into voices on the current AudioDevice and keeps only their ids:
 * voice_ for the clip started by Play, where 0 means none, and an entry in oneShots_ for each
 * PlayOneShot. Setters store the value first and then push it to the voices still held, so sounds
 * already playing follow. No callback here reports that a voice has ended, so a held id may name a
 * finished sound and isPlaying has to ask the device. Stop, disabling and destruction all end in
 * StopAll, which forgets the ids.
 */
#include "engine/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/AudioClips.h"
#include "engine/AudioDevice.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"

namespace engine {

// voice_, oneShots_ and paused_ are left at their defaults on purpose: with copied ids, stopping
// or destroying the copy would silence the original's sounds.
AudioSource::AudioSource(const AudioSource& other)
    : ComponentT(other),
      playOnAwake(other.playOnAwake),
      clip_(other.clip_),
      volume_(other.volume_),
      mute_(other.mute_),
      loop_(other.loop_),
      pitch_(other.pitch_) {}

AudioSource::~AudioSource() {
  if (voice_ || !oneShots_.empty()) StopAll();
}

// Empty while the component has no object, so warnings and voice requests can be built without a
// check at each call.
std::string AudioSource::ObjectName() const {
  return gameObject() ? gameObject()->name : std::string();
}

void AudioSource::set_clip(std::shared_ptr<const AudioClip> clip) {
  // Assigning the clip already set returns before the stop below, so it does not cut off the
  // sound.
  if (clip == clip_) return;
  if (voice_) {
    AudioDevice::Current().StopVoice(voice_);
    voice_ = 0;
  }
  clip_ = std::move(clip);
}

bool AudioSource::set_clip(std::string_view name) {
  // The lookup comes before any change, so on false both the clip and its playing voice are
  // untouched.
  auto c = AudioClips::Find(name);
  if (!c) {
    Debug::LogWarning("the audio clip '" + std::string(name) + "' is not known; the source of '" +
                      ObjectName() + "' keeps its clip");
    return false;
  }
  set_clip(std::move(c));
  return true;
}

void AudioSource::set_volume(float v) {
  if (!std::isfinite(v)) return;
  volume_ = std::clamp(v, 0.0f, 1.0f);
  UpdateVoices();
}

void AudioSource::set_mute(bool m) {
  mute_ = m;
  UpdateVoices();
}

void AudioSource::set_loop(bool l) {
  loop_ = l;
  // One-shots are left out: they start with loop off and must end by themselves, or Prune would
  // never drop them.
  if (voice_) AudioDevice::Current().SetVoiceLoop(voice_, l);
}

void AudioSource::set_pitch(float p) {
  if (!std::isfinite(p)) return;
  // Negative values survive the clamp with their sign; a pitch of -5 becomes -3.
  pitch_ = std::clamp(p, -3.0f, 3.0f);
  AudioDevice& d = AudioDevice::Current();
  if (voice_) d.SetVoicePitch(voice_, pitch_);
  for (const OneShot& s : oneShots_) d.SetVoicePitch(s.voice, pitch_);
}

// Sends volume and mute to each held voice. A one-shot's volume is worked out again from its
// stored scale, not from its last volume: with scale 1.5, a source volume of 0.5 gives 0.75, and
// raising it to 0.8 gives 1.2, clamped to 1.
void AudioSource::UpdateVoices() {
  if (!voice_ && oneShots_.empty()) return;
  AudioDevice& d = AudioDevice::Current();
  if (voice_) d.SetVoiceVolume(voice_, volume_, mute_);
  for (const OneShot& s : oneShots_)
    d.SetVoiceVolume(s.voice, std::clamp(volume_ * s.scale, 0.0f, 1.0f), mute_);
}

// Forgets the one-shots that have ended.
void AudioSource::Prune() {
  if (oneShots_.empty()) return;
  AudioDevice& d = AudioDevice::Current();
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(),
                                 [&d](const OneShot& s) {
                                   // A paused voice does not count as playing, so the second test
                                   // is what keeps it in the list; without it UnPause could no
                                   // longer reach that sound.
                                   return !d.IsVoicePlaying(s.voice) && !d.IsVoicePaused(s.voice);
                                 }),
                  oneShots_.end());
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("Can not play a disabled audio source ('" + ObjectName() + "')");
    return;
  }
  if (!clip_) {
    Debug::LogWarning("the audio source of '" + ObjectName() + "' has no clip to play");
    return;
  }
  AudioDevice& d = AudioDevice::Current();
  // The old clip voice is stopped before its id is overwritten, since afterwards nothing here
  // could stop it. One-shots play on.
  if (voice_) d.StopVoice(voice_);
  paused_ = false;
  voice_ = d.StartVoice({clip_, ObjectName(), volume_, mute_, loop_, pitch_, false, 0});
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
  if (!clip) {
    Debug::LogWarning("PlayOneShot was called with a null AudioClip ('" + ObjectName() + "')");
    return;
  }
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("Can not play a disabled audio source ('" + ObjectName() + "')");
    return;
  }
  // A scale that is not finite counts as 1 and a negative one as 0. There is no upper limit on the
  // scale itself, only on the product: scale 2 at volume 0.4 plays at 0.8.
  float scale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 1.0f;
  // Sweeping before each new one-shot keeps the list from growing with finished sounds over a long
  // run.
  Prune();
  int voice = AudioDevice::Current().StartVoice({std::move(clip), ObjectName(),
                                                 std::clamp(volume_ * scale, 0.0f, 1.0f), mute_, false,
                                                 pitch_, true, 0});
  // An id of 0 means the device started nothing, so there is nothing to track.
  if (voice) oneShots_.push_back({voice, scale});
}

void AudioSource::StopAll() {
  AudioDevice& d = AudioDevice::Current();
  if (voice_) d.StopVoice(voice_);
  for (const OneShot& s : oneShots_) d.StopVoice(s.voice);
  voice_ = 0;
  oneShots_.clear();
  paused_ = false;
}

void AudioSource::Stop() {
  StopAll();
}

void AudioSource::Pause() {
  // With no voice held, paused_ stays false and a later UnPause does nothing.
  if (!voice_ && oneShots_.empty()) return;
  paused_ = true;
  AudioDevice& d = AudioDevice::Current();
  if (voice_) d.SetVoicePaused(voice_, true);
  for (const OneShot& s : oneShots_) d.SetVoicePaused(s.voice, true);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  AudioDevice& d = AudioDevice::Current();
  if (voice_) d.SetVoicePaused(voice_, false);
  for (const OneShot& s : oneShots_) d.SetVoicePaused(s.voice, false);
}

bool AudioSource::isPlaying() const {
  if (!voice_ && oneShots_.empty()) return false;
  AudioDevice& d = AudioDevice::Current();
  // Holding an id is not enough, because a clip that does not loop may have run out since Play.
  if (voice_ && d.IsVoicePlaying(voice_)) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(),
                     [&d](const OneShot& s) { return d.IsVoicePlaying(s.voice); });
}

float AudioSource::time() const {
  return voice_ ? float(AudioDevice::Current().VoiceTime(voice_)) : 0.0f;
}

void AudioSource::set_time(float seconds) {
  // Without a clip voice the position is dropped, not kept for the next Play, which starts a new
  // voice.
  if (voice_) AudioDevice::Current().SeekVoice(voice_, seconds);
}

void AudioSource::OnEnable() {
  // Binds the device to the running engine, so the state dump has its audio section from the
  // moment a scene has a source, before anything was played.
  AudioDevice::Current();
  // Testing clip_ here spares a source without a clip the warning Play would log on each enable.
  if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() {
  if (voice_ || !oneShots_.empty()) StopAll();
}

void AudioSource::DumpSummary(nlohmann::json& out) const {
  out["clip"] = clip_ ? clip_->name : "";
  out["volume"] = volume_;
  out["mute"] = mute_;
  if (loop_) out["loop"] = true;
  out["isPlaying"] = isPlaying();
}

}  // namespace engine
