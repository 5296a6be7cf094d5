#pragma once
// Real sound through SDL2_mixer, on top of the recorder (so the record, the voices' clocks and the
// state dump are the same as in a headless run). Short clips are decoded once and played on mixer
// channels, so one-shots overlap freely; a long looping clip (music) is streamed on the mixer's music
// stream, with its volume followed every frame. Volume, mute, pause and stop act on what is sounding.
// A clip whose file is missing or cannot be decoded gets one log line naming it and stays silent; with
// no audio device at all the game runs on, silent, with one log line.
#include <SDL_mixer.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/AudioRecorder.h"

namespace engine {

class SdlAudioDevice : public AudioRecorder {
 public:
  // Clips looping at least this long are music and are streamed rather than decoded whole.
  static constexpr float kStreamAtLeastSeconds = 8.0f;
  static constexpr int kChannels = 32;

  SdlAudioDevice();
  ~SdlAudioDevice() override;

  // Whether sound reaches a device (false: recording only).
  bool audible() const { return audible_; }
  // The mixer channels sounding now, and whether music streams (for tests and the dump).
  int soundingChannels() const;
  bool musicStreaming() const;

  int StartVoice(const AudioVoiceRequest& request) override;
  void StopVoice(int voice) override;
  void SetVoicePaused(int voice, bool paused) override;
  void SetVoiceVolume(int voice, float volume, bool muted) override;
  // The mixer cannot change the looping of a sound under way, so the sound starts again where it is.
  void SetVoiceLoop(int voice, bool loop) override;
  void SeekVoice(int voice, double seconds) override;
  void Advance(double realSeconds) override;
  void Reset() override;

 private:
  struct Playing {
    int channel = -1;             // -1: on the music stream
    Mix_Chunk* offset = nullptr;  // a view into a decoded clip, for a start past its beginning
    AudioVoiceRequest request;    // what was asked for, to start again from another point
  };
  Mix_Chunk* Chunk(const AudioClip& clip);
  Mix_Music* Music(const AudioClip& clip);
  bool Play(int voice, const AudioVoiceRequest& request, double startTime);
  void Halt(int voice);
  void Forget(std::map<int, Playing>::iterator it);
  static int MixVolume(float volume, bool muted);
  void Complain(const AudioClip& clip, const std::string& why);

  bool audible_ = false;
  std::map<int, Playing> playing_;  // voice → where it sounds
  std::vector<int> channelOwner_;   // channel → voice, 0 when free
  int musicOwner_ = 0;
  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<std::string, Mix_Music*> music_;
  std::set<std::string> broken_;
};

}  // namespace engine
