#pragma once
// Where audio sources send their sounds. A device plays voices: one clip each, with a volume, a mute
// flag, looping and pitch, started, paused, moved and stopped by the source that owns it. The headless
// run uses AudioRecorder, which plays nothing but keeps every voice's time and records what was played;
// the window backend's device makes real sound and derives from AudioRecorder, so the record and the
// clock are the same however the game runs.
//
// The current device belongs to the running engine: the first use in a new engine clears what the
// previous run left (voices, record), advances the voices at the end of every frame and keeps the
// "audio" section of the state dump.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/AudioClip.h"

namespace engine {

struct AudioVoiceRequest {
  std::shared_ptr<const AudioClip> clip;
  std::string source;  // the name of the source's object, for the record
  float volume = 1;
  bool muted = false;
  bool loop = false;
  float pitch = 1;
  bool oneShot = false;
  double startTime = 0;  // seconds into the clip
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // A voice id above 0, or 0 when nothing could be started.
  virtual int StartVoice(const AudioVoiceRequest& request) = 0;
  virtual void StopVoice(int voice) = 0;
  virtual void SetVoicePaused(int voice, bool paused) = 0;
  virtual void SetVoiceVolume(int voice, float volume, bool muted) = 0;
  virtual void SetVoiceLoop(int voice, bool loop) = 0;
  virtual void SetVoicePitch(int voice, float pitch) = 0;
  virtual void SeekVoice(int voice, double seconds) = 0;
  // Started, not stopped, not paused, not past the end of its clip (unless looping).
  virtual bool IsVoicePlaying(int voice) const = 0;
  virtual bool IsVoicePaused(int voice) const = 0;
  virtual double VoiceTime(int voice) const = 0;  // seconds into the clip; 0 for a voice that is gone
  // Moves every playing voice on by this much real time; voices started in the current frame wait
  // for the next one.
  virtual void Advance(double realSeconds) = 0;
  // Stops every voice and forgets the record.
  virtual void Reset() = 0;
  virtual nlohmann::json DumpState() const = 0;

  // The device of the running engine (a new AudioRecorder unless one was set).
  static AudioDevice& Current();
  // Replaces the device (the window backend's, or a test's); the old one's voices are dropped.
  static void Set(std::unique_ptr<AudioDevice> device);
};

}  // namespace engine
