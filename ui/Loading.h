#pragma once
// The loading scene's one component. On its first frame it picks the interface language (the
// player's earlier choice, else a guess from the device) and starts loading the game scene "Stack"
// on top of its own; every frame it moves the caption on ("loading" and one to three dots, changing
// every half second). Once the game scene is in, the gameplay manager exists and the app services
// have answered, it removes its own scene: the game is then on screen with its first level.
//
// The game scene becomes the active scene as soon as it has loaded, so what the game makes from then
// on (pooled tubes and balls, popups) belongs to the game and not to the scene that goes away.
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/InstanceSlot.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class Text;
}

class Loading : public engine::ComponentT<Loading> {
 public:
  static constexpr const char* kGameSceneName = "Stack";
  // The caption moves on once more than this much frame time has passed since it last did.
  static constexpr float kCaptionSeconds = 0.5f;
  // The caption's word: an entry of the "Map" table, "loading" in English.
  static constexpr const char* kCaptionKey = "Loading";

  enum class Stage {
    Shown,               // before the first frame
    LoadingGame,         // the game scene is being loaded
    WaitingForServices,  // loaded; waiting for the gameplay manager and the app services
    Removing,            // the loading scene is being unloaded
    Failed,              // the game scene could not be loaded (logged); the loading scene stays
  };
  static std::string_view StageName(Stage stage);

  // The loading screen on show (there is one at a time).
  static inline engine::InstanceSlot<Loading> instance;

  engine::Ref<engine::Text> text;  // the caption
  float timer = 0;                 // frame time since the caption last changed
  int32_t counter = 0;             // caption changes so far

  // Whether the game may be shown: by default the gameplay manager exists and the app services have
  // answered its start. Tests replace it.
  std::function<bool()> isGameReady;

  // Whether LanguagesMapping has a member of exactly that name.
  static bool LanguageEnumContainValue(std::string_view myValue);
  // Chooses the interface language, selects its locale and stores it; returns its id.
  static int SetDeviceLanguage();
  // The caption after `changes` changes: the word and (changes mod 3) + 1 dots.
  static std::string Caption(std::string_view word, int32_t changes);
  // Loads the game scene on top, waits for it and for the game to be ready, then removes this scene.
  engine::Routine LoadYourAsyncScene();

  Stage stage() const { return stage_; }
  static bool DefaultGameReady();
  // The state dump's section "loading": whether the loading screen is up, its stage and caption;
  // once it has gone, {"shown": false, "stage": "removed"}.
  static void RegisterDumpSection();
  static nlohmann::json DumpSection();
  // The script command "wait-loaded [MAX_FRAMES]": runs frames (at least one) while the loading
  // screen is up, at most MAX_FRAMES (600 by default); a screen still up then fails the run.
  static void RegisterScriptCommands();
  static constexpr int kDefaultWaitFrames = 600;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "Loading"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void OnLocaleChanged(int);
  void ShowCaption();
  void RemoveOwnScene();

  Stage stage_ = Stage::Shown;
  static inline bool removed_ = false;  // a loading screen has been up and has gone
  std::string word_ = "loading";
};
