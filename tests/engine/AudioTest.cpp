// Audio sources on the headless device: what plays, for how long, and what the record says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/AudioClips.h"
#include "engine/AudioRecorder.h"
#include "engine/AudioSource.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "tests/engine/SceneFixture.h"

using namespace engine;

namespace {

// Steps AudioSource components by hand in 0.1 s frames and compares three views of the same
// sounds: the source's own isPlaying and time, the recorder's live voices, and its list of plays.
// The fixture puts two sources on one object, so a test can stop one and see that the other keeps
// going. Clips are made in memory from a name and a length, so the end of a sound depends on the
// frames stepped. The last test fills the clip registry from a manifest written to a temporary
// folder.
constexpr double kFrame = 0.1;

struct AudioTest : SceneFixture {
  void SetUp() override {
    SceneFixture::SetUp();
    recorder = AudioRecorder::Current();
    // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on to use a
    // null recorder.
    ASSERT_NE(recorder, nullptr);
    GameObject* go = GameObject::Create("SoundManager");
    // Both sources share this object: set_enabled reaches one of them, while SetActive on the
    // object silences both.
    sfx = go->AddComponent<AudioSource>();
    music = go->AddComponent<AudioSource>();
  }
  AudioRecorder* recorder = nullptr;
  AudioSource* sfx = nullptr;
  AudioSource* music = nullptr;
  // 0.55 s falls between two frames, so the clip is still playing after five steps and over after
  // six.
  std::shared_ptr<const AudioClip> move = std::make_shared<const AudioClip>("move", 0.55f);
  std::shared_ptr<const AudioClip> win = std::make_shared<const AudioClip>("win", 1.0f);
  std::shared_ptr<const AudioClip> track = std::make_shared<const AudioClip>("music_1", 2.0f);
};

TEST_F(AudioTest, AClipStopsPlayingAfterItsLength) {
  sfx->set_clip(win);
  Frame(kFrame);
  sfx->Play();
  EXPECT_TRUE(sfx->isPlaying());
  EXPECT_FLOAT_EQ(sfx->time(), 0);
  Frames(9, kFrame);
  EXPECT_TRUE(sfx->isPlaying()) << "0.9 s into a 1 s clip";
  EXPECT_NEAR(sfx->time(), 0.9f, 1e-4);
  // Eleven steps make 1.1 s, clearly past the end, so rounding in ten additions of 0.1 cannot
  // decide the result.
  Frames(2, kFrame);
  EXPECT_FALSE(sfx->isPlaying());
  EXPECT_FLOAT_EQ(sfx->time(), 0);
}

TEST_F(AudioTest, OneShotsOverlapEachOtherAndTheClip) {
  Frame(kFrame);
  sfx->PlayOneShot(move, 1);
  Frame(kFrame);
  // Starts one frame after the first move, so the two copies end on different frames.
  sfx->PlayOneShot(move, 0.5f);
  sfx->PlayOneShot(win);
  auto voices = recorder->Voices();
  EXPECT_EQ(voices.size(), 3u) << "three sounds at once on one source";
  EXPECT_EQ(recorder->CountPlays("move"), 2);
  Frames(5, kFrame);  // the first move (0.55 s) has ended, the second has 0.05 s to go
  EXPECT_EQ(recorder->Voices().size(), 2u);
  EXPECT_TRUE(sfx->isPlaying());
  // The win began ten steps ago and has now used up its 1 s; the second move ended on its sixth
  // step.
  Frames(5, kFrame);
  EXPECT_FALSE(sfx->isPlaying()) << "the source plays as long as any one-shot does";
}

TEST_F(AudioTest, LoopingKeepsPlayingAndWrapsItsTime) {
  music->set_clip(track);
  music->set_loop(true);
  Frame(kFrame);
  music->Play();
  Frames(25, kFrame);  // 2.5 s into a 2 s clip
  EXPECT_TRUE(music->isPlaying());
  // 2.5 s wrapped by the 2 s length leaves 0.5 s.
  EXPECT_NEAR(music->time(), 0.5f, 1e-3);
  music->set_loop(false);
  // The current pass stands at 0.5 s, so the 1.5 s stepped here take it to its end.
  Frames(15, kFrame);
  EXPECT_FALSE(music->isPlaying()) << "without looping it ends at the end of the current pass";
  EXPECT_EQ(recorder->CountPlays("music_1"), 1) << "a loop is one play on the record";
}

TEST_F(AudioTest, MutedSourcesPlaySilentlyAndSayTheyAreMuted) {
  sfx->set_mute(true);
  Frame(kFrame);
  sfx->PlayOneShot(move);
  EXPECT_TRUE(sfx->isPlaying());
  ASSERT_EQ(recorder->plays().size(), 1u);
  EXPECT_TRUE(recorder->plays()[0].muted);
  EXPECT_TRUE(recorder->Voices()[0].muted);
  sfx->set_mute(false);
  EXPECT_FALSE(recorder->Voices()[0].muted) << "unmuting reaches the sound already playing";
  sfx->set_volume(0.25f);
  EXPECT_FLOAT_EQ(recorder->Voices()[0].volume, 0.25f);
  // Volume is clamped to 0..1, so 7 reads back as 1 and -1 as 0.
  sfx->set_volume(7);
  EXPECT_FLOAT_EQ(sfx->volume(), 1);
  sfx->set_volume(-1);
  EXPECT_FLOAT_EQ(sfx->volume(), 0);
}

TEST_F(AudioTest, TheRecordSaysWhatWhenWhereAndHowLoud) {
  Frames(3, kFrame);
  sfx->set_volume(0.8f);
  sfx->PlayOneShot(move, 0.5f);
  music->set_clip(track);
  music->set_loop(true);
  music->Play();
  ASSERT_EQ(recorder->plays().size(), 2u);
  const AudioPlayRecord& a = recorder->plays()[0];
  // No frame is stepped after the plays, so the current frame count is still the one they were
  // recorded in.
  EXPECT_EQ(a.frame, Time::frameCount);
  EXPECT_EQ(a.clip, "move");
  EXPECT_EQ(a.source, "SoundManager");
  // The recorded volume is the source's times the one-shot's: 0.8 x 0.5 = 0.4.
  EXPECT_FLOAT_EQ(a.volume, 0.4f);
  EXPECT_TRUE(a.oneShot);
  EXPECT_FALSE(a.muted);
  const AudioPlayRecord& b = recorder->plays()[1];
  EXPECT_FALSE(b.oneShot);
  EXPECT_TRUE(b.loop);
  EXPECT_NEAR(b.time, 0.3f, 1e-4);

  nlohmann::json dump = StateDump::Build();
  ASSERT_TRUE(dump.contains("audio"));
  EXPECT_EQ(dump["audio"]["played"].size(), 2u);
  EXPECT_EQ(dump["audio"]["played"][0]["clip"], "move");
  EXPECT_EQ(dump["audio"]["playing"].size(), 2u);
  // The source is named by its object, so both voices carry the same name although two components
  // play them.
  EXPECT_EQ(dump["audio"]["playing"][1]["source"], "SoundManager");
}

TEST_F(AudioTest, StopPauseAndDisableReachEverySound) {
  music->set_clip(track);
  Frame(kFrame);
  music->Play();
  music->PlayOneShot(win);
  Frames(3, kFrame);
  music->Pause();
  EXPECT_FALSE(music->isPlaying());
  // These five frames would take the time to 0.8 s if a paused source kept counting.
  Frames(5, kFrame);
  music->UnPause();
  EXPECT_TRUE(music->isPlaying());
  EXPECT_NEAR(music->time(), 0.3f, 1e-4) << "paused time does not run";
  music->Stop();
  EXPECT_FALSE(music->isPlaying());
  EXPECT_TRUE(recorder->Voices().empty()) << "Stop ends the one-shots too";

  music->Play();
  sfx->PlayOneShot(move);
  // Disabling acts on this component alone; sfx on the same object plays on.
  music->set_enabled(false);
  EXPECT_FALSE(music->isPlaying());
  EXPECT_TRUE(sfx->isPlaying());
  // Emptied first, so the message looked for below can only come from the Play that follows.
  Debug::ClearCaptured();
  music->Play();
  EXPECT_TRUE(Debug::Contains("Can not play a disabled audio source"));
  EXPECT_FALSE(music->isPlaying());
  sfx->gameObject()->SetActive(false);
  EXPECT_TRUE(recorder->Voices().empty()) << "an inactive object is silent";
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenTheObjectComesAlive) {
  GameObject* go = GameObject::Create("jingle");
  go->SetActive(false);
  auto* src = go->AddComponent<AudioSource>();
  src->set_clip(win);
  EXPECT_FALSE(src->isPlaying());
  // Nothing here calls Play: activation alone starts the clip that was set while the object was
  // inactive.
  go->SetActive(true);
  EXPECT_TRUE(src->isPlaying());
  Destroy(go);
  Frame(kFrame);
  // The record of plays outlives the source; only the live voice goes away with it.
  EXPECT_EQ(recorder->CountPlays("win"), 1);
  EXPECT_TRUE(recorder->Voices().empty()) << "a destroyed source stops its sounds";

  Debug::ClearCaptured();
  sfx->PlayOneShot(nullptr);
  EXPECT_TRUE(Debug::Contains("null AudioClip"));
  // The fixture gives sfx no clip, so Play logs the mistake and carries on.
  sfx->Play();
  EXPECT_TRUE(Debug::Contains("has no clip"));
}

TEST_F(AudioTest, PitchChangesHowFastTimeRuns) {
  music->set_clip(track);
  music->set_pitch(2);
  Frame(kFrame);
  music->Play();
  Frames(5, kFrame);
  // Five frames of 0.1 s at pitch 2 advance the clip by 1.0 s.
  EXPECT_NEAR(music->time(), 1.0f, 1e-4);
  Frames(5, kFrame);
  EXPECT_FALSE(music->isPlaying()) << "a 2 s clip at double speed lasts a second";
}

TEST_F(AudioTest, SoundManifestFillsTheRegistry) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "audio_manifest_test";
  fs::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadManifest reads it.
  std::ofstream(dir / "sounds.json") << R"({"sampleRate": 44100, "sounds": [
      {"name": "click", "file": "click.ogg", "length": 0.27},
      {"name": "bad", "file": "../outside.ogg", "length": 1},
      {"name": "nolength", "file": "x.ogg"}]})";
  AudioClips::Clear();
  // Loading succeeds even though two entries are refused; each is skipped with a message and the
  // good one is kept.
  ASSERT_TRUE(AudioClips::LoadManifest(dir / "sounds.json"));
  EXPECT_EQ(AudioClips::Names(), std::vector<std::string>{"click"});
  EXPECT_FLOAT_EQ(AudioClips::Find("click")->length, 0.27f);
  EXPECT_EQ(AudioClips::Find("click")->path, dir / "click.ogg");
  EXPECT_TRUE(Debug::Contains("'bad' is skipped"));
  EXPECT_TRUE(Debug::Contains("'nolength' is skipped"));
  EXPECT_FALSE(AudioClips::LoadManifest(dir / "missing.json"));
  // The failed load just above leaves click registered, and the failed lookup just below leaves it
  // as the source's clip.
  EXPECT_TRUE(sfx->set_clip("click"));
  EXPECT_FALSE(sfx->set_clip("nothing"));
  EXPECT_EQ(sfx->clip()->name, "click");

  fs::path real = fs::path(BALLSORT_SOURCE_DIR) / "assets/sounds/sounds.json";
  if (fs::exists(real)) {
    Debug::ClearCaptured();
    EXPECT_TRUE(AudioClips::LoadManifest(real));
    // The real manifest has to load without a single logged line, so each captured line becomes a
    // failure showing its text.
    for (const LogLine& l : Debug::Captured()) ADD_FAILURE() << l.text;
  }
  // The registry is static and would otherwise carry click into later tests.
  AudioClips::Clear();
  fs::remove_all(dir);
}

}  // namespace
