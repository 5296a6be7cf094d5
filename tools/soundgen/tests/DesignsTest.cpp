// The game's sounds themselves: every design is complete and named as the game expects, and the
// committed files are exactly what the generator makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "tools/soundgen/EffectDesigner.h"
#include "tools/soundgen/MusicComposer.h"
#include "tools/soundgen/SoundProducer.h"

namespace soundgen {
namespace {

const std::string kSounds = std::string(BALLSORT_SOURCE_DIR) + "/assets/sounds";

std::vector<SoundDesign> Everything() {
  std::vector<SoundDesign> all = EffectDesigner::All();
  std::vector<SoundDesign> music;
  std::string error;
  EXPECT_TRUE(MusicComposer::All(music, error)) << error;
  for (SoundDesign& m : music) all.push_back(std::move(m));
  return all;
}

TEST(Designs, CoverEveryEffectAndTrackOfTheGame) {
  const std::vector<SoundDesign> all = Everything();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"click", "Click"},       {"move", "Move"},          {"complete_tube", "CompleteTube"},
      {"win", "Win"},           {"gain_live", "GainLive"}, {"music_1", "IN_GAME_1"},
      {"music_2", "IN_GAME_2"}, {"music_3", "IN_GAME_3"},  {"music_4", "IN_GAME_4"},
      {"music_5", "IN_GAME_5"}};
  ASSERT_EQ(all.size(), expected.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].name, expected[i].first);
    EXPECT_EQ(all[i].role, expected[i].second);
    // Index is the value of the game's enumeration: effects 0-4, tracks 0-4.
    EXPECT_EQ(all[i].index, static_cast<int>(i % 5)) << all[i].name;
    EXPECT_FALSE(all[i].song.parts.empty()) << all[i].name;
  }
}

TEST(Designs, MusicTracksAreDistinctLoopsOfHalfAMinuteToAMinute) {
  std::set<std::string> keys;
  std::set<double> tempos;
  for (const SoundDesign& d : Everything()) {
    if (d.kind != "music") continue;
    EXPECT_GE(d.song.loopSeconds, 30.0) << d.name;
    EXPECT_LE(d.song.loopSeconds, 60.0) << d.name;
    EXPECT_DOUBLE_EQ(d.song.loopSeconds, d.bars * d.beatsPerBar * 60.0 / d.bpm) << d.name;
    EXPECT_LT(d.targetLufs, -16.0) << "music should sit under the effects";
    keys.insert(d.key);
    tempos.insert(d.bpm);
    // Nothing is written past the loop except tails (humanised starts may lean a little early).
    for (const Part& p : d.song.parts) {
      for (const Note& n : p.notes) {
        EXPECT_LT(n.start, d.song.loopSeconds) << d.name << " " << p.name;
        EXPECT_GT(n.start, -0.01) << d.name << " " << p.name;
      }
    }
  }
  EXPECT_EQ(keys.size(), 5u);
  EXPECT_EQ(tempos.size(), 5u);
}

TEST(Assets, ManifestDescribesEveryCommittedFile) {
  std::ifstream file(kSounds + "/sounds.json");
  ASSERT_TRUE(file) << "assets/sounds/sounds.json is missing; run tools/soundgen/make_sounds.sh";
  const nlohmann::json manifest = nlohmann::json::parse(file, nullptr, false);
  ASSERT_FALSE(manifest.is_discarded()) << "sounds.json does not parse";
  ASSERT_TRUE(manifest.contains("sounds"));
  const std::vector<SoundDesign> all = Everything();
  ASSERT_EQ(manifest["sounds"].size(), all.size());
  std::uintmax_t total = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const nlohmann::json& s = manifest["sounds"][i];
    const SoundDesign& d = all[i];
    EXPECT_EQ(s["name"], d.name);
    EXPECT_EQ(s[d.kind == "music" ? "music" : "effect"], d.role);
    EXPECT_EQ(s["index"], d.index);
    const std::string path = kSounds + "/" + s["file"].get<std::string>();
    std::size_t frames = 0;
    LoudnessMeter::Report r;
    std::string error;
    ASSERT_TRUE(SoundProducer::Inspect(path, frames, r, error)) << error;
    // The scene data takes lengths from the manifest: they must be the files' own.
    EXPECT_EQ(s["samples"].get<std::size_t>(), frames) << d.name;
    EXPECT_NEAR(s["length"].get<double>(), static_cast<double>(frames) / kSampleRate, 1e-6) << d.name;
    const std::vector<std::string> problems = SoundProducer::Check(d, r);
    EXPECT_TRUE(problems.empty()) << d.name << ": " << (problems.empty() ? "" : problems.front());
    total += std::filesystem::file_size(path);
  }
  EXPECT_LT(total, 6u * 1024u * 1024u);
}

// The committed effects are what the generator makes today, byte for byte: a change to a voice or
// to the encoder settings that is not followed by make_sounds.sh shows up here.
TEST(Assets, CommittedEffectsMatchTheGenerator) {
  for (const SoundDesign& d : {EffectDesigner::Click(), EffectDesigner::Move()}) {
    std::string error;
    const std::vector<std::uint8_t> made = SoundProducer::Encode(d, error);
    ASSERT_FALSE(made.empty()) << error;
    std::ifstream file(kSounds + "/" + d.name + ".ogg", std::ios::binary);
    ASSERT_TRUE(file) << d.name;
    const std::vector<std::uint8_t> committed((std::istreambuf_iterator<char>(file)),
                                              std::istreambuf_iterator<char>());
    EXPECT_TRUE(made == committed) << d.name
                                   << ".ogg differs from the generator's output; run make_sounds.sh";
  }
}

}  // namespace
}  // namespace soundgen
