#pragma once
// The headless audio device: plays nothing, keeps every voice's time (a voice ends after its clip's
// length unless it loops) and records each sound started: frame, time, clip, source object, volume,
// one-shot or not, muted or not. Tests and the state dump ask it what was played and what plays now.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AudioDevice.h"

namespace engine {

struct AudioPlayRecord {
  int frame = 0;
  float time = 0;  // Time::unscaledTime when it started
  std::string clip;
  std::string source;
  float volume = 1;
  bool oneShot = false;
  bool muted = false;
  bool loop = false;
};

struct AudioVoiceInfo {
  int id = 0;
  std::string clip;
  std::string source;
  double time = 0;
  float volume = 1;
  bool muted = false, loop = false, oneShot = false, paused = false;
};

class AudioRecorder : public AudioDevice {
 public:
  // The record keeps the most recent sounds; older ones are counted but dropped, so a long run does
  // not grow without end.
  static constexpr size_t kMaxRecords = 4096;

  int StartVoice(const AudioVoiceRequest& request) override;
  void StopVoice(int voice) override;
  void SetVoicePaused(int voice, bool paused) override;
  void SetVoiceVolume(int voice, float volume, bool muted) override;
  void SetVoiceLoop(int voice, bool loop) override;
  void SetVoicePitch(int voice, float pitch) override;
  void SeekVoice(int voice, double seconds) override;
  bool IsVoicePlaying(int voice) const override;
  bool IsVoicePaused(int voice) const override;
  double VoiceTime(int voice) const override;
  void Advance(double realSeconds) override;
  void Reset() override;
  nlohmann::json DumpState() const override;

  // What was played, oldest first.
  const std::vector<AudioPlayRecord>& plays() const { return plays_; }
  int64_t totalPlays() const { return totalPlays_; }
  int CountPlays(std::string_view clip) const;
  void ClearRecord();
  // The voices that sound now (paused ones included, flagged).
  std::vector<AudioVoiceInfo> Voices() const;

  // The current device when it is a recorder (it is unless a test or backend set another kind).
  static AudioRecorder* Current();

 private:
  struct Voice {
    int id;
    AudioVoiceRequest request;
    double time;
    int startFrame;
    bool paused = false;
  };
  Voice* Find(int voice);
  const Voice* Find(int voice) const;

  std::vector<Voice> voices_;
  std::vector<AudioPlayRecord> plays_;
  int64_t totalPlays_ = 0;
  int nextId_ = 1;
};

}  // namespace engine
