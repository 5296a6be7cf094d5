/*
 * Plays effects by name and runs the in-game music. Effect calls all end in _PlaySoundEffect,
 * which checks the mute flag and the table. Music goes through PlayMusic, which either starts a
 * track at once or only records a change; Update then fades the old track out, calls PlayMusic
 * again to start the new one and fades it in. Starting an in-game track also schedules the timed
 * call that picks the next, so the rotation feeds itself.
 */
#include "progress/SoundManager.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "progress/GameSettings.h"

namespace {
// Names the timed call; RegisterMethod, Invoke and CancelInvoke must all use this same string.
const std::string kRotation = "OnInGameMusicPlaying";
}

void SoundManager::Awake() {
  // When the slot refuses this object, nothing below runs: it is not kept across scenes and takes
  // no audio sources.
  if (!instance.Claim(this)) return;
  engine::DontDestroyOnLoad(gameObject());

  sfxSupscribedAudioSources.clear();
  musicType = PlayingMusicType::NONE;
  isMusicMuted = !GameSettings::Music();
  isSoundEffectsMuted = !GameSettings::Sounds();

  const std::vector<engine::AudioSource*> sources = gameObject()->GetComponents<engine::AudioSource>();
  if (sources.size() < 2) {
    engine::Debug::LogError("SoundManager needs two audio sources on its object (effects, music); it has " +
                            std::to_string(sources.size()));
  }
  // With a single source, effects get it and the music source stays empty, which is why the music
  // code keeps testing for it.
  if (!sources.empty()) sfxAudioSource = sources[0];
  if (sources.size() >= 2) musicAudioSource = sources[1];
  // Read before any fade changes them: musicStartingVol is the level each track change returns to.
  if (sfxAudioSource) sfxStartingVol = sfxAudioSource->volume();
  if (musicAudioSource) {
    musicStartingVol = musicAudioSource->volume();
    if (isMusicMuted) musicAudioSource->set_mute(true);
  }
  RegisterMethod(kRotation, [this] { OnInGameMusicPlaying(); });
}

void SoundManager::Start() {
  for (auto& source : sfxSupscribedAudioSources)
    if (source) source->set_mute(isSoundEffectsMuted);
  // Runs even with music switched off: the source is muted, not stopped, so tracks go on changing
  // silently and switching music on joins whatever is playing.
  PlayInGameMusic(false);
}

void SoundManager::OnDestroy() {
  instance.Release(this);
}

void SoundManager::PlaySoundEffect(SoundEffectName effectName, float vol) {
  _PlaySoundEffect(effectName, sfxAudioSource.get(), vol, false);
}

void SoundManager::PlaySoundEffectWithAudioSource(SoundEffectName effectName,
                                                  engine::AudioSource* audioSource, float vol, bool looped) {
  _PlaySoundEffect(effectName, audioSource, vol, looped);
}

void SoundManager::_PlaySoundEffect(SoundEffectName effectName, engine::AudioSource* audioSource, float vol,
                                    bool looped) {
  // Sounds asked for while muted are dropped, not queued; a looped one does not begin when effects
  // are switched on again.
  if (isSoundEffectsMuted) return;
  auto entry = std::find_if(soundEffectAudios.begin(), soundEffectAudios.end(),
                            [&](const SoundEffect& e) { return e.effectName == effectName; });
  if (entry == soundEffectAudios.end() || !entry->effectAudio || !audioSource) return;
  // Only exactly -1 selects the default; 0 is a real volume and plays silently.
  if (vol == -1) vol = sfxStartingVol;
  if (!looped) {
    audioSource->PlayOneShot(entry->effectAudio, vol);
    return;
  }
  // Unlike the one-shot path, this overwrites the source's clip, loop flag and volume and leaves
  // them set. Nothing here ends the loop, so whoever supplied the source has to stop it.
  audioSource->set_clip(entry->effectAudio);
  audioSource->set_loop(true);
  audioSource->set_volume(vol);
  audioSource->Play();
}

void SoundManager::PlaySoundEffectDelayed(SoundEffectName effectName, float delay, float vol) {
  StartCoroutine(PlayDelayed(effectName, delay, vol));
}

engine::Routine SoundManager::PlayDelayed(SoundEffectName effectName, float delay, float vol) {
  // The mute flag, effect table, source and default volume are looked up after the wait, so a
  // switch flipped during the delay still counts.
  co_await engine::WaitForSeconds{delay};
  _PlaySoundEffect(effectName, sfxAudioSource.get(), vol, false);
}

// Registering a source twice keeps one entry, but its mute state is brought up to date either way.
void SoundManager::RegisterSfxAudioSource(engine::AudioSource* source) {
  if (!source) return;
  if (std::find(sfxSupscribedAudioSources.begin(), sfxSupscribedAudioSources.end(), source) ==
      sfxSupscribedAudioSources.end())
    sfxSupscribedAudioSources.emplace_back(source);
  source->set_mute(isSoundEffectsMuted);
}

void SoundManager::UnregisterSfxAudioSource(engine::AudioSource* source) {
  std::erase_if(sfxSupscribedAudioSources, [&](const engine::Ref<engine::AudioSource>& s) {
    return !s || s.get() == source;  // destroyed sources go too
  });
}

void SoundManager::ToggleMuteSoundEffects() {
  isSoundEffectsMuted = !isSoundEffectsMuted;
  // The setting stores "sounds on", the opposite of the mute flag. The manager's own effects
  // source is not in this list unless registered; for it the flag check in _PlaySoundEffect blocks
  // new sounds.
  GameSettings::Sounds(!isSoundEffectsMuted);
  for (auto& source : sfxSupscribedAudioSources)
    if (source) source->set_mute(isSoundEffectsMuted);
}

void SoundManager::ToggleMuteMusic() {
  // Ends a fade where it stands. musicChange_bSwitchingMusic is left alone on purpose, since the
  // last line needs it to recognise an unfinished change.
  musicChange_TargetVolume = -1;
  isMusicMuted = !isMusicMuted;
  if (musicAudioSource) musicAudioSource->set_mute(isMusicMuted);
  GameSettings::Music(!isMusicMuted);
  // Music switched off in the middle of a track change leaves the old track at the volume it had faded
  // to; switching it on again finishes the change, so the music does not stay quiet and unrotated.
  if (!isMusicMuted && musicChange_bSwitchingMusic) PlayMusic(musicChange_TargetMusicType, false);
}

void SoundManager::PlayMusic(PlayingMusicType type, bool bDoTransition, float transitionSpeed) {
  // Set at once, even while the old track is still fading, so musicType names the track asked for,
  // not always the one heard.
  musicType = type;
  // Drops the pending rotation first, so an earlier track's timer cannot replace this choice.
  CancelInvoke(kRotation);
  if (bDoTransition) {
    // Nothing starts yet; UpdateMusicVolume does the work. A second request during the fade-out
    // just replaces the target track and speed.
    musicChange_TargetVolume = 0;
    musicChange_TargetMusicType = type;
    musicChange_bSwitchingMusic = true;
    musicChange_VolumeChangeSpeed = transitionSpeed;
    return;
  }
  // An immediate start overrides a change in progress, so the volume lowered by its fade is put
  // back to full.
  if (musicChange_bSwitchingMusic) {
    musicChange_bSwitchingMusic = false;
    musicChange_TargetVolume = -1;
    if (musicAudioSource) musicAudioSource->set_volume(musicStartingVol);
  }
  if (!musicAudioSource) return;
  // Handled before the cast below: -1 would turn into a huge index and log a missing clip when
  // silence was asked for.
  if (type == PlayingMusicType::NONE) {
    musicAudioSource->Stop();
    return;
  }
  const size_t index = size_t(type);
  if (index >= MusicAudios.size() || !MusicAudios[index]) {
    engine::Debug::LogWarning(std::string("SoundManager has no clip for ") + MusicTypeName(type));
    musicAudioSource->Stop();
    return;
  }
  const auto& clip = MusicAudios[index];
  musicAudioSource->set_clip(clip);
  musicAudioSource->set_loop(true);
  musicAudioSource->Play();
  // The track loops until the rotation fires after a whole number of plays, so the fade-out begins
  // about where a loop ends. A 90-second clip with a pick of 2 waits 180 seconds.
  if (IsInGameMusic()) Invoke(kRotation, clip->length * float(engine::Random::Range(1, 4)));
}

void SoundManager::PlayInGameMusic(bool bDoTransition) {
  if (musicType == PlayingMusicType::IN_GAME_1 || musicType == PlayingMusicType::IN_GAME_2 ||
      musicType == PlayingMusicType::IN_GAME_3)
    return;
  PlayMusic(PlayingMusicType(engine::Random::Range(0, 4)), bDoTransition, 1);
}

// Avoids a repeat without drawing again: with IN_GAME_2 (1) to ignore, a pick of 1 becomes 2,
// IN_GAME_3, and other picks stand. NONE is -1, so it matches no pick.
PlayingMusicType SoundManager::GetRandomInGameMusic(PlayingMusicType ignore) {
  const int pick = engine::Random::Range(0, 4);
  return pick == int(ignore) ? PlayingMusicType(int(ignore) + 1) : PlayingMusicType(pick);
}

void SoundManager::PlayRandomInGameMusic(PlayingMusicType ignore, bool bDoTransition) {
  PlayMusic(GetRandomInGameMusic(ignore), bDoTransition, 1);
}

bool SoundManager::IsInGameMusic() const {
  return int(musicType) >= int(PlayingMusicType::IN_GAME_1) &&
         int(musicType) <= int(PlayingMusicType::IN_GAME_5);
}

void SoundManager::StopMusic() {
  CancelInvoke(kRotation);
  // Clearing both fields keeps a half-finished change from starting its track on a later Update.
  musicChange_TargetVolume = -1;
  musicChange_bSwitchingMusic = false;
  if (musicAudioSource) musicAudioSource->Stop();
}

void SoundManager::OnInGameMusicPlaying() {
  // Passes the current track as the one to ignore, so the next differs. The following timer is set
  // only when the new track really starts, after the fade-out.
  PlayRandomInGameMusic(musicType, true);
}

void SoundManager::Update() {
  UpdateMusicVolume();
}

// Moves the volume towards the target by speed times frame time. At speed 1 with 0.02-second
// frames, a track at 0.5 takes about 25 frames to reach 0 and the next as many to return.
void SoundManager::UpdateMusicVolume() {
  if (musicChange_TargetVolume == -1 || !musicAudioSource) return;
  const float step = musicChange_VolumeChangeSpeed * engine::Time::deltaTime;
  const float volume = musicAudioSource->volume();
  if (musicChange_TargetVolume > volume) {
    // Lands exactly on the target instead of overshooting: 0.49 plus a step of 0.02 gives 0.5 and
    // ends the fade.
    if (volume + step >= musicChange_TargetVolume) {
      musicAudioSource->set_volume(musicChange_TargetVolume);
      musicChange_TargetVolume = -1;
    } else {
      musicAudioSource->set_volume(volume + step);
    }
    return;
  }
  if (volume - step > musicChange_TargetVolume) {
    musicAudioSource->set_volume(volume - step);
    return;
  }
  // Also reached at once when the volume already equals the target, so a change from silence does
  // not wait.
  musicAudioSource->set_volume(musicChange_TargetVolume);
  musicChange_TargetVolume = -1;
  if (musicChange_bSwitchingMusic) {
    // Must be cleared before PlayMusic, which would otherwise treat this as an interrupted change
    // and jump to full volume, spoiling the fade-in.
    musicChange_bSwitchingMusic = false;
    PlayMusic(musicChange_TargetMusicType, false);
    musicChange_TargetVolume = musicStartingVol;  // the new track fades in at the same speed
  }
}

// SoundBank matches manifest entries against these strings, so they are part of the file format as
// well as of the dumps.
const char* SoundManager::MusicTypeName(PlayingMusicType type) {
  switch (type) {
    case PlayingMusicType::IN_GAME_1:
      return "IN_GAME_1";
    case PlayingMusicType::IN_GAME_2:
      return "IN_GAME_2";
    case PlayingMusicType::IN_GAME_3:
      return "IN_GAME_3";
    case PlayingMusicType::IN_GAME_4:
      return "IN_GAME_4";
    case PlayingMusicType::IN_GAME_5:
      return "IN_GAME_5";
    case PlayingMusicType::NONE:
      break;
  }
  return "NONE";
}

const char* SoundManager::EffectName(SoundEffectName name) {
  switch (name) {
    case SoundEffectName::Click:
      return "Click";
    case SoundEffectName::Move:
      return "Move";
    case SoundEffectName::CompleteTube:
      return "CompleteTube";
    case SoundEffectName::Win:
      return "Win";
    case SoundEffectName::GainLive:
      return "GainLive";
  }
  return "?";
}

nlohmann::json SoundManager::DumpState() const {
  nlohmann::json effects = nlohmann::json::array();
  for (const SoundEffect& e : soundEffectAudios)
    effects.push_back(
        {{"effectName", EffectName(e.effectName)}, {"clip", e.effectAudio ? e.effectAudio->name : ""}});
  nlohmann::json music = nlohmann::json::array();
  // Missing clips are written as empty names, so positions still match track numbers.
  for (const auto& clip : MusicAudios) music.push_back(clip ? clip->name : "");
  return {
      {"isMusicMuted", isMusicMuted},
      {"isSoundEffectsMuted", isSoundEffectsMuted},
      {"musicType", MusicTypeName(musicType)},
      {"musicClip", musicAudioSource && musicAudioSource->clip() ? musicAudioSource->clip()->name : ""},
      {"musicVolume", musicAudioSource ? musicAudioSource->volume() : 0.0f},
      {"musicPlaying", musicAudioSource && musicAudioSource->isPlaying()},
      {"sfxStartingVol", sfxStartingVol},
      {"musicStartingVol", musicStartingVol},
      {"musicChange_TargetVolume", musicChange_TargetVolume},
      {"musicChange_bSwitchingMusic", musicChange_bSwitchingMusic},
      {"musicChange_TargetMusicType", MusicTypeName(musicChange_TargetMusicType)},
      {"subscribedSources", sfxSupscribedAudioSources.size()},
      {"soundEffectAudios", effects},
      {"MusicAudios", music},
  };
}

void SoundManager::DumpSummary(nlohmann::json& out) const {
  out["musicType"] = MusicTypeName(musicType);
  out["isMusicMuted"] = isMusicMuted;
  out["isSoundEffectsMuted"] = isSoundEffectsMuted;
}
