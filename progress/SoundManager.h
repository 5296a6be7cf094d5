#pragma once
// The one owner of the game's audio, kept across scene loads: a source for effects and one for music,
// the table of named effects, the in-game tracks that take turns at random with a fade between them,
// and the two switches (effects, music) kept in the settings. Everything else plays sound through here
// by effect name.
//
// The object carries two audio sources: the first plays effects, the second music; their volumes when
// the manager wakes are the default effect volume and the full music volume.
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/InstanceSlot.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "progress/SoundEffect.h"

enum class PlayingMusicType {
  NONE = -1,
  IN_GAME_1 = 0,
  IN_GAME_2 = 1,
  IN_GAME_3 = 2,
  IN_GAME_4 = 3,
  IN_GAME_5 = 4
};

class SoundManager : public engine::ComponentT<SoundManager> {
 public:
  static inline engine::InstanceSlot<SoundManager> instance;
  static SoundManager* Instance() { return instance.get(); }

  static constexpr int NumOfInGameMusic = 5;

  // Scene data.
  std::vector<SoundEffect> soundEffectAudios;
  std::vector<std::shared_ptr<const engine::AudioClip>> MusicAudios;  // by PlayingMusicType

  engine::Ref<engine::AudioSource> sfxAudioSource;
  engine::Ref<engine::AudioSource> musicAudioSource;
  float sfxStartingVol = 1;
  float musicStartingVol = 1;
  bool isMusicMuted = false;
  bool isSoundEffectsMuted = false;
  PlayingMusicType musicType = PlayingMusicType::NONE;
  std::vector<engine::Ref<engine::AudioSource>> sfxSupscribedAudioSources;
  float musicChange_TargetVolume = -1;  // -1: no fade
  float musicChange_VolumeChangeSpeed = 1;
  PlayingMusicType musicChange_TargetMusicType = PlayingMusicType::NONE;
  bool musicChange_bSwitchingMusic = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Effects on the effects source; a volume of -1 is the default effect volume.
  void PlaySoundEffect(SoundEffectName effectName, float vol = -1);
  void PlaySoundEffectWithAudioSource(SoundEffectName effectName, engine::AudioSource* audioSource,
                                      float vol = -1, bool looped = false);
  void _PlaySoundEffect(SoundEffectName effectName, engine::AudioSource* audioSource, float vol, bool looped);
  void PlaySoundEffectDelayed(SoundEffectName effectName, float delay, float vol = -1);

  // Other effect sources that follow the effects switch.
  void RegisterSfxAudioSource(engine::AudioSource* source);
  void UnregisterSfxAudioSource(engine::AudioSource* source);

  void ToggleMuteSoundEffects();
  void ToggleMuteMusic();

  // Starts a track, at once or after the playing one has faded out at `transitionSpeed` volume per second.
  void PlayMusic(PlayingMusicType type, bool bDoTransition, float transitionSpeed = 1);
  void PlayInGameMusic(bool bDoTransition);
  static PlayingMusicType GetRandomInGameMusic(PlayingMusicType ignore);
  void PlayRandomInGameMusic(PlayingMusicType ignore, bool bDoTransition);
  bool IsInGameMusic() const;
  void StopMusic();

  static const char* MusicTypeName(PlayingMusicType type);
  static const char* EffectName(SoundEffectName name);

  nlohmann::json DumpState() const;
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void OnInGameMusicPlaying();
  void UpdateMusicVolume();
  engine::Routine PlayDelayed(SoundEffectName effectName, float delay, float vol);
};
