// The sound manager: effects by name on the effects source, the two switches kept in the settings, and
// the in-game music taking turns with a fade, never the same track twice in a row.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/AudioClips.h"
#include "engine/AudioRecorder.h"
#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "progress/GameSettings.h"
#include "progress/SoundBank.h"
#include "progress/SoundManager.h"
#include "progress/UpdateLivesUI.h"
#include "tests/progress/ManagersFixture.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;

std::shared_ptr<const AudioClip> Clip(const std::string& name, float length) {
  return std::make_shared<const AudioClip>(name, length);
}

class SoundTest : public ManagersFixture {
 protected:
  void SetUp() override {
    ManagersFixture::SetUp();
    recorder = engine::AudioRecorder::Current();
    ASSERT_NE(recorder, nullptr);
  }

  // The manager as the scene holds it: effects source at 0.8, music source at 0.5, one-second tracks.
  SoundManager* Make(const std::string& name = "SoundManager") {
    engine::ConstructionScope scope;
    engine::GameObject* go = engine::GameObject::Create(name);
    effects = go->AddComponent<AudioSource>();
    effects->playOnAwake = false;
    effects->set_volume(0.8f);
    music = go->AddComponent<AudioSource>();
    music->playOnAwake = false;
    music->set_volume(0.5f);
    SoundManager* sound = go->AddComponent<SoundManager>();
    sound->soundEffectAudios = {{SoundEffectName::Click, Clip("click", 0.2f)},
                                {SoundEffectName::Move, Clip("move", 0.5f)},
                                {SoundEffectName::GainLive, Clip("gain_live", 2)}};
    for (int i = 0; i < SoundManager::NumOfInGameMusic; ++i)
      sound->MusicAudios.push_back(Clip("music_" + std::to_string(i + 1), 1.0f));
    return sound;
  }

  int Plays(const std::string& clip) const { return recorder->CountPlays(clip); }
  std::string MusicClip() const { return music->clip() ? music->clip()->name : ""; }

  // Runs frames until the playing track changes (at most `seconds`); the new track's type.
  PlayingMusicType RunUntilTrackChanges(SoundManager* sound, double seconds) {
    const std::string before = MusicClip();
    for (int frame = 0; frame < int(seconds * 60) && MusicClip() == before; ++frame) engine.Frame(1.0 / 60);
    return sound->musicType;
  }

  engine::AudioRecorder* recorder = nullptr;
  AudioSource* effects = nullptr;
  AudioSource* music = nullptr;
};

TEST(MusicRotation, NeverPicksThePlayingTrack) {
  const struct {
    PlayingMusicType playing;
    std::set<int> picks;
  } cases[] = {
      {PlayingMusicType::NONE, {0, 1, 2, 3}},      {PlayingMusicType::IN_GAME_1, {1, 2, 3}},
      {PlayingMusicType::IN_GAME_2, {0, 2, 3}},    {PlayingMusicType::IN_GAME_3, {0, 1, 3}},
      {PlayingMusicType::IN_GAME_4, {0, 1, 2, 4}},  // the only way to the fifth track
      {PlayingMusicType::IN_GAME_5, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    engine::Random::InitState(7);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) seen.insert(int(SoundManager::GetRandomInGameMusic(c.playing)));
    EXPECT_EQ(seen, c.picks) << SoundManager::MusicTypeName(c.playing);
  }
}

TEST_F(SoundTest, TheFirstFrameStartsOneOfTheFirstFourTracksAtOnce) {
  SoundManager* sound = Make();
  engine.Frame(1.0 / 60);
  ASSERT_TRUE(sound->IsInGameMusic());
  EXPECT_LE(int(sound->musicType), 3);
  EXPECT_EQ(MusicClip(), "music_" + std::to_string(int(sound->musicType) + 1));
  EXPECT_TRUE(music->isPlaying());
  EXPECT_TRUE(music->loop());
  EXPECT_FLOAT_EQ(music->volume(), 0.5f);
  EXPECT_EQ(sound->musicStartingVol, 0.5f);
  EXPECT_EQ(sound->sfxStartingVol, 0.8f);
}

TEST_F(SoundTest, TracksTakeTurnsWithAFadeAndNeverRepeat) {
  SoundManager* sound = Make();
  engine.Frame(1.0 / 60);
  PlayingMusicType playing = sound->musicType;
  for (int turn = 0; turn < 12; ++turn) {
    // One-second clips are played one to three times before the turn.
    PlayingMusicType next = RunUntilTrackChanges(sound, 3.0 + 0.6 + 0.1);
    ASSERT_NE(next, playing) << "turn " << turn;
    ASSERT_TRUE(sound->IsInGameMusic());
    // The old track faded out to nothing before the new one started, which now fades in.
    EXPECT_LT(music->volume(), 0.05f);
    EXPECT_FLOAT_EQ(sound->musicChange_TargetVolume, 0.5f);
    engine.RunSeconds(0.55);
    EXPECT_FLOAT_EQ(music->volume(), 0.5f);
    EXPECT_EQ(sound->musicChange_TargetVolume, -1);
    playing = next;
  }
}

TEST_F(SoundTest, MutingMusicDuringAFadeLeavesTheVolumeWhereItWas) {
  SoundManager* sound = Make();
  engine.Frame(1.0 / 60);
  const PlayingMusicType first = sound->musicType;
  sound->PlayRandomInGameMusic(first, true);
  engine.RunSeconds(0.25);
  const float faded = music->volume();
  EXPECT_NEAR(faded, 0.25f, 0.03f);

  sound->ToggleMuteMusic();
  EXPECT_EQ(sound->musicChange_TargetVolume, -1);
  EXPECT_TRUE(music->mute());
  EXPECT_FALSE(GameSettings::Music());
  engine.RunSeconds(1);
  EXPECT_FLOAT_EQ(music->volume(), faded);

  // Back on: the interrupted change is finished, at full volume, and the turns go on.
  sound->ToggleMuteMusic();
  EXPECT_TRUE(GameSettings::Music());
  EXPECT_FALSE(music->mute());
  EXPECT_NE(sound->musicType, first);
  EXPECT_EQ(MusicClip(), "music_" + std::to_string(int(sound->musicType) + 1));
  EXPECT_FLOAT_EQ(music->volume(), 0.5f);
  EXPECT_FALSE(sound->musicChange_bSwitchingMusic);
  EXPECT_TRUE(sound->IsInvoking("OnInGameMusicPlaying"));
}

TEST_F(SoundTest, StoppingTheMusicStopsTheTurnsAndTheFade) {
  SoundManager* sound = Make();
  engine.Frame(1.0 / 60);
  sound->PlayRandomInGameMusic(sound->musicType, true);
  sound->StopMusic();
  EXPECT_FALSE(music->isPlaying());
  EXPECT_FALSE(sound->IsInvoking("OnInGameMusicPlaying"));
  EXPECT_EQ(sound->musicChange_TargetVolume, -1);
  engine.RunSeconds(5);
  EXPECT_FALSE(music->isPlaying());
}

TEST_F(SoundTest, EffectsPlayByNameOnTheEffectsSourceAtTheDefaultVolume) {
  SoundManager* sound = Make();
  engine.Frame(1.0 / 60);
  recorder->ClearRecord();
  sound->PlaySoundEffect(SoundEffectName::Click);
  sound->PlaySoundEffect(SoundEffectName::Click, 0.5f);
  sound->PlaySoundEffect(SoundEffectName::Win);  // not in the table
  ASSERT_EQ(recorder->plays().size(), 2u);
  const engine::AudioPlayRecord& first = recorder->plays()[0];
  EXPECT_EQ(first.clip, "click");
  EXPECT_EQ(first.source, "SoundManager");
  EXPECT_TRUE(first.oneShot);
  EXPECT_FLOAT_EQ(first.volume, 0.8f * 0.8f);  // the default volume scales the source's own
  EXPECT_FLOAT_EQ(recorder->plays()[1].volume, 0.8f * 0.5f);
  EXPECT_FALSE(effects->isPlaying() && effects->clip()) << "one-shots leave the source's clip alone";
}

TEST_F(SoundTest, ALoopedEffectBecomesTheSourcesClip) {
  SoundManager* sound = Make();
  engine::GameObject* other = engine::GameObject::Create("Tube");
  AudioSource* source = other->AddComponent<AudioSource>();
  source->playOnAwake = false;
  sound->PlaySoundEffectWithAudioSource(SoundEffectName::Move, source, 0.3f, true);
  ASSERT_TRUE(source->clip());
  EXPECT_EQ(source->clip()->name, "move");
  EXPECT_TRUE(source->loop());
  EXPECT_FLOAT_EQ(source->volume(), 0.3f);
  engine.RunSeconds(2);
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(SoundTest, WithEffectsOffNothingPlaysAndSubscribedSourcesAreMuted) {
  SoundManager* sound = Make();
  engine::GameObject* other = engine::GameObject::Create("Tube");
  AudioSource* subscribed = other->AddComponent<AudioSource>();
  AudioSource* free = other->AddComponent<AudioSource>();
  sound->RegisterSfxAudioSource(subscribed);
  sound->RegisterSfxAudioSource(subscribed);  // once only
  EXPECT_EQ(sound->sfxSupscribedAudioSources.size(), 1u);
  engine.Frame(1.0 / 60);
  recorder->ClearRecord();

  sound->ToggleMuteSoundEffects();
  EXPECT_FALSE(GameSettings::Sounds());
  EXPECT_TRUE(subscribed->mute());
  EXPECT_FALSE(free->mute());
  sound->PlaySoundEffect(SoundEffectName::Click);
  sound->PlaySoundEffectWithAudioSource(SoundEffectName::Move, free, -1, true);
  sound->PlaySoundEffectDelayed(SoundEffectName::Click, 0.1f);
  engine.RunSeconds(0.5);
  EXPECT_EQ(Plays("click") + Plays("move"), 0);
  EXPECT_FALSE(free->clip()) << "not even a looped effect";

  AudioSource* late = other->AddComponent<AudioSource>();
  sound->RegisterSfxAudioSource(late);
  EXPECT_TRUE(late->mute()) << "a source that subscribes later follows the switch";
  sound->ToggleMuteSoundEffects();
  EXPECT_TRUE(GameSettings::Sounds());
  EXPECT_FALSE(subscribed->mute());
  sound->UnregisterSfxAudioSource(late);
  EXPECT_EQ(sound->sfxSupscribedAudioSources.size(), 1u);
}

TEST_F(SoundTest, ADelayedEffectWaitsForItsTime) {
  SoundManager* sound = Make();
  engine.Frame(1.0 / 60);
  sound->PlaySoundEffectDelayed(SoundEffectName::Click, 0.5f);
  engine.RunSeconds(0.4);
  EXPECT_EQ(Plays("click"), 0);
  engine.RunSeconds(0.2);
  EXPECT_EQ(Plays("click"), 1);
}

TEST_F(SoundTest, TheSwitchesAreReadWhenTheManagerWakes) {
  GameSettings::Music(false);
  GameSettings::Sounds(false);
  SoundManager* sound = Make();
  EXPECT_TRUE(sound->isMusicMuted);
  EXPECT_TRUE(sound->isSoundEffectsMuted);
  EXPECT_TRUE(music->mute());
  engine.Frame(1.0 / 60);
  EXPECT_TRUE(music->isPlaying()) << "muted music still plays on, silently";
  sound->PlaySoundEffect(SoundEffectName::Click);
  EXPECT_EQ(Plays("click"), 0);
}

TEST_F(SoundTest, OneManagerForTheWholeRun) {
  SoundManager* sound = Make();
  Make("Second");
  engine.Frame(1.0 / 60);
  EXPECT_EQ(SoundManager::Instance(), sound);
  EXPECT_EQ(engine::GameObject::Find("Second"), nullptr);
  EXPECT_EQ(sound->gameObject()->sceneHandle(), -1) << "kept across scene loads";
}

TEST_F(SoundTest, TheGainLifeAnimationPlaysItsSound) {
  Make();
  engine.Frame(1.0 / 60);
  UpdateLivesUI* anim = engine::GameObject::Create("GainLiveAnim")->AddComponent<UpdateLivesUI>();
  anim->UpdateLivesUIBehaviour();
  EXPECT_EQ(Plays("gain_live"), 1);
}

TEST(SoundBankTest, TheManifestGivesEveryEffectAndTrack) {
  engine::Debug::SetEcho(false);
  ASSERT_TRUE(SoundBank::Load(std::string(BALLSORT_SOURCE_DIR) + "/assets/sounds/sounds.json"));
  std::vector<std::string> effects;
  for (const SoundEffect& e : SoundBank::Effects()) {
    ASSERT_TRUE(e.effectAudio);
    effects.push_back(std::string(SoundManager::EffectName(e.effectName)) + "=" + e.effectAudio->name);
  }
  EXPECT_EQ(effects, (std::vector<std::string>{"Click=click", "Move=move", "CompleteTube=complete_tube",
                                               "Win=win", "GainLive=gain_live"}));
  ASSERT_EQ(SoundBank::Music().size(), 5u);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(SoundBank::Music()[size_t(i)]);
    EXPECT_EQ(SoundBank::Music()[size_t(i)]->name, "music_" + std::to_string(i + 1));
    EXPECT_GT(SoundBank::Music()[size_t(i)]->length, 10);
  }
  SoundBank::Clear();
}

TEST(SoundBankTest, ABadManifestLeavesTheTablesAsTheyWere) {
  engine::Debug::SetEcho(false);
  engine::Debug::ClearCaptured();
  SoundBank::Clear();
  EXPECT_FALSE(SoundBank::Load("/no/such/sounds.json"));
  EXPECT_FALSE(SoundBank::IsLoaded());
  EXPECT_TRUE(engine::Debug::Contains("cannot be read"));
}

}  // namespace
