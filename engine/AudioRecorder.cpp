/*
 * Simulates playback without sound: a list of live voices whose clocks move only in Advance or by
 * a seek, and a separate log of what was started. StartVoice adds to both; stopping or finishing
 * removes the voice but leaves its log entry. A voice that has gone is simply not found, so late
 * calls with its id change nothing and read as not playing, at time 0.
 */
#include "engine/AudioRecorder.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Time.h"

namespace engine {

// Null when the device in use does not derive from AudioRecorder, so callers must check.
AudioRecorder* AudioRecorder::Current() {
  return dynamic_cast<AudioRecorder*>(&AudioDevice::Current());
}

// Use the pointer at once: removing voices shifts the remaining elements.
AudioRecorder::Voice* AudioRecorder::Find(int voice) {
  for (Voice& v : voices_)
    if (v.id == voice) return &v;
  return nullptr;
}

const AudioRecorder::Voice* AudioRecorder::Find(int voice) const {
  for (const Voice& v : voices_)
    if (v.id == voice) return &v;
  return nullptr;
}

int AudioRecorder::StartVoice(const AudioVoiceRequest& request) {
  if (!request.clip) return 0;
  // Ids only count up, and Reset does not restart them, so an id kept from a dropped voice does
  // not reach a newer one.
  int id = nextId_++;
  // With 0 as the first argument, max turns a negative or NaN length into 0, which keeps the clamp
  // range below valid.
  double length = std::max(0.0f, request.clip->length);
  double start = std::isfinite(request.startTime) ? std::clamp(request.startTime, 0.0, length) : 0.0;
  // The voice keeps its own copy of the request, including the shared clip handle, so the clip
  // outlives its removal from the registry.
  voices_.push_back({id, request, start, Time::frameCount});

  AudioPlayRecord r;
  r.frame = Time::frameCount;
  r.time = Time::unscaledTime;
  r.clip = request.clip->name;
  r.source = request.source;
  r.volume = request.volume;
  r.oneShot = request.oneShot;
  r.muted = request.muted;
  r.loop = request.loop;
  plays_.push_back(std::move(r));
  // Counts past the trimming below. If kMaxRecords were 1000, the log would grow to 1250 and then
  // lose its oldest 250, while this total stayed at 1250.
  ++totalPlays_;
  // Trim in batches so a long run does not shift the whole record on every sound.
  if (plays_.size() >= kMaxRecords + kMaxRecords / 4)
    plays_.erase(plays_.begin(), plays_.begin() + std::ptrdiff_t(plays_.size() - kMaxRecords));
  return id;
}

void AudioRecorder::StopVoice(int voice) {
  voices_.erase(
      std::remove_if(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; }),
      voices_.end());
}

void AudioRecorder::SetVoicePaused(int voice, bool paused) {
  if (Voice* v = Find(voice)) v->paused = paused;
}

void AudioRecorder::SetVoiceVolume(int voice, float volume, bool muted) {
  if (Voice* v = Find(voice)) {
    v->request.volume = volume;
    v->request.muted = muted;
  }
}

void AudioRecorder::SetVoiceLoop(int voice, bool loop) {
  if (Voice* v = Find(voice)) v->request.loop = loop;
}

void AudioRecorder::SetVoicePitch(int voice, float pitch) {
  if (Voice* v = Find(voice)) v->request.pitch = pitch;
}

void AudioRecorder::SeekVoice(int voice, double seconds) {
  // A non-finite position is ignored and leaves the time as it was; others are clamped to the
  // clip.
  if (Voice* v = Find(voice); v && std::isfinite(seconds))
    v->time = std::clamp(seconds, 0.0, double(std::max(0.0f, v->request.clip->length)));
}

bool AudioRecorder::IsVoicePlaying(int voice) const {
  const Voice* v = Find(voice);
  // No check against the clip's end is needed after an advance, since Advance removes a finished
  // voice in the same call.
  return v && !v->paused;
}

bool AudioRecorder::IsVoicePaused(int voice) const {
  const Voice* v = Find(voice);
  return v && v->paused;
}

double AudioRecorder::VoiceTime(int voice) const {
  const Voice* v = Find(voice);
  return v ? v->time : 0.0;
}

void AudioRecorder::Advance(double realSeconds) {
  // Written as a negation so that NaN is rejected along with zero and negative steps.
  if (!(realSeconds > 0)) return;
  for (Voice& v : voices_) {
    if (v.paused || v.startFrame == Time::frameCount) continue;
    // The sign of the pitch is dropped, so time runs forward: 0.5 s at pitch -2 adds 1 s. Pitch 0
    // holds the voice in place.
    v.time += realSeconds * std::fabs(v.request.pitch);
  }
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [](Voice& v) {
                                 double length = std::max(0.0f, v.request.clip->length);
                                 if (v.time < length) return false;
                                 if (!v.request.loop) return true;
                                 // Keeps the overshoot so loops stay in step: 4.5 s into a 2 s
                                 // clip becomes 0.5 s. A zero length is handled apart because fmod
                                 // by 0 gives NaN.
                                 v.time = length > 0 ? std::fmod(v.time, length) : 0.0;
                                 return false;
                               }),
                voices_.end());
}

void AudioRecorder::Reset() {
  voices_.clear();
  ClearRecord();
}

// Leaves the voices playing; only the log and its total start again.
void AudioRecorder::ClearRecord() {
  plays_.clear();
  totalPlays_ = 0;
}

// Sees only the entries still in the log, so after trimming the result can be lower than the real
// number of plays.
int AudioRecorder::CountPlays(std::string_view clip) const {
  return int(std::count_if(plays_.begin(), plays_.end(),
                           [clip](const AudioPlayRecord& r) { return r.clip == clip; }));
}

std::vector<AudioVoiceInfo> AudioRecorder::Voices() const {
  std::vector<AudioVoiceInfo> out;
  for (const Voice& v : voices_)
    out.push_back({v.id, v.request.clip->name, v.request.source, v.time, v.request.volume, v.request.muted,
                   v.request.loop, v.request.oneShot, v.paused});
  return out;
}

nlohmann::json AudioRecorder::DumpState() const {
  nlohmann::json played = nlohmann::json::array();
  for (const AudioPlayRecord& r : plays_) {
    nlohmann::json j = {{"frame", r.frame},   {"time", r.time},     {"clip", r.clip},
                        {"source", r.source}, {"volume", r.volume}, {"oneShot", r.oneShot}};
    // These flags are written only when true, so a reader must take a missing key as false.
    if (r.muted) j["muted"] = true;
    if (r.loop) j["loop"] = true;
    played.push_back(std::move(j));
  }
  nlohmann::json playing = nlohmann::json::array();
  for (const AudioVoiceInfo& v : Voices()) {
    nlohmann::json j = {{"clip", v.clip}, {"source", v.source}, {"time", v.time}, {"volume", v.volume}};
    if (v.muted) j["muted"] = true;
    if (v.loop) j["loop"] = true;
    if (v.oneShot) j["oneShot"] = true;
    if (v.paused) j["paused"] = true;
    playing.push_back(std::move(j));
  }
  return {{"played", played}, {"totalPlayed", totalPlays_}, {"playing", playing}};
}

}  // namespace engine
