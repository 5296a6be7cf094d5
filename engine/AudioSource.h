#pragma once
// Plays audio clips on its object: one clip at a time through Play (restarting it), any number of
// overlapping one-shots through PlayOneShot. Volume (0..1) and mute apply to everything the source
// plays, also to sounds already playing; a muted source keeps playing silently, so its time runs on.
// A source that is disabled, or whose object goes inactive or is destroyed, stops; one that plays on
// awake starts its clip whenever it becomes enabled and active.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/AudioClip.h"
#include "engine/Component.h"

namespace engine {

class AudioSource : public ComponentT<AudioSource> {
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& other);  // a copy plays nothing yet
  ~AudioSource() override;

  const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
  // Changing the clip stops the one playing (one-shots go on).
  void set_clip(std::shared_ptr<const AudioClip> clip);
  bool set_clip(std::string_view name);  // from the registry; an unknown name logs a warning

  float volume() const { return volume_; }
  void set_volume(float v);  // clamped to 0..1; not finite: ignored
  bool mute() const { return mute_; }
  void set_mute(bool m);
  bool loop() const { return loop_; }
  void set_loop(bool l);
  float pitch() const { return pitch_; }
  void set_pitch(float p);  // clamped to -3..3; time runs at its magnitude
  bool playOnAwake = true;

  void Play();
  void Stop();   // the clip and every one-shot
  void Pause();  // the clip and every one-shot, to go on with UnPause
  void UnPause();
  // Plays a clip once over whatever plays, at volume() x volumeScale.
  void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1);

  // The clip or a one-shot is sounding (muted counts, paused does not).
  bool isPlaying() const;
  // Seconds into the clip played by Play; 0 when it is not playing.
  float time() const;
  void set_time(float seconds);

  void OnEnable() override;
  void OnDisable() override;
  std::string TypeName() const override { return "AudioSource"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void StopAll();
  void UpdateVoices();
  void Prune();
  std::string ObjectName() const;

  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1;
  bool mute_ = false;
  bool loop_ = false;
  float pitch_ = 1;
  bool paused_ = false;
  int voice_ = 0;
  struct OneShot {
    int voice;
    float scale;
  };
  std::vector<OneShot> oneShots_;
};

}  // namespace engine
