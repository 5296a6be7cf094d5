#include "ui/Loading.h"

#include <nlohmann/json.hpp>

#include "board/GameplayManager.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Localization.h"
#include "engine/SceneManager.h"
#include "engine/Script.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/ui/Text.h"
#include "progress/GameSettings.h"
#include "progress/LanguagesMapping.h"
#include "services/RemoteConfigSequence.h"

namespace {

// The device's locale as a log line may quote it: printable ASCII, cut short when it is long.
std::string Quoted(const std::string& locale) {
  constexpr size_t kLongest = 40;
  std::string out;
  for (char c : locale) {
    if (out.size() == kLongest) {
      out += "...";
      break;
    }
    out += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return "\"" + out + "\"";
}

}  // namespace

std::string_view Loading::StageName(Stage stage) {
  switch (stage) {
    case Stage::Shown:
      return "shown";
    case Stage::LoadingGame:
      return "loading-game";
    case Stage::WaitingForServices:
      return "waiting-for-services";
    case Stage::Removing:
      return "removing";
    case Stage::Failed:
      return "failed";
  }
  return "";
}

bool Loading::LanguageEnumContainValue(std::string_view myValue) {
  return languages::FromName(myValue).has_value();
}

int Loading::SetDeviceLanguage() {
  int index = GameSettings::DeviceLanguageIndex();
  if (!languages::IsValidId(index)) {
    // The setter keeps the store within the languages; a value outside them (an older build, a hand
    // edit with the store's key) is no choice at all, and the device's guess replaces it.
    const bool nonsense = index != -1;
    const std::string stored = std::to_string(index);
    index = int(languages::GuessFromDevice());
    const std::string guess = std::string(languages::NameOf(LanguagesMapping(index))) +
                              ", from the device's locale " + Quoted(engine::Localization::SystemLocale());
    if (nonsense)
      engine::Debug::LogWarning("the stored interface language " + stored + " is not one of the " +
                                std::to_string(languages::kCount) + "; the language is " + guess);
    else
      engine::Debug::Log("interface language: " + guess);
  }
  GameSettings::deviceLanguage = index;
  engine::Localization::SetSelectedLocale(index);
  GameSettings::DeviceLanguageIndex(index);
  return index;
}

std::string Loading::Caption(std::string_view word, int32_t changes) {
  // The count keeps going up for as long as the scene is shown; its remainder is never negative.
  const int dots = int(((changes % 3) + 3) % 3) + 1;
  return std::string(word) + std::string(size_t(dots), '.');
}

bool Loading::DefaultGameReady() {
  GameplayManager* board = GameplayManager::Instance.get();
  if (!board) return false;
  const auto* services = board->gameObject()->GetComponent<RemoteConfigSequence>();
  return services && services->appServices.has_value();
}

void Loading::RegisterDumpSection() {
  engine::StateDump::Register("loading", [] { return DumpSection(); });
}

nlohmann::json Loading::DumpSection() {
  if (const Loading* shown = instance.get()) {
    nlohmann::json out{{"shown", true}};
    shown->DumpSummary(out);
    return out;
  }
  return {{"shown", false}, {"stage", removed_ ? "removed" : "none"}};
}

void Loading::RegisterScriptCommands() {
  engine::ScriptCommands::Register(
      "wait-loaded",
      {"wait-loaded [MAX_FRAMES]  (runs frames while the loading screen is up, at least one, at most "
       "MAX_FRAMES: 600 unless given; still up after that fails the run)",
       0, 1,
       [](const std::vector<std::string>& args) -> std::optional<std::string> {
         if (args.empty()) return std::nullopt;
         const std::optional<int> frames = engine::ScriptCommands::ToInt(args[0]);
         if (!frames || *frames < 1 || *frames > 100000000)
           return "wait-loaded: MAX_FRAMES is a whole number from 1 to 100000000, got '" + args[0] + "'";
         return std::nullopt;
       },
       [](const std::vector<std::string>& args, engine::ScriptContext& context) {
         const int limit = args.empty() ? kDefaultWaitFrames : *engine::ScriptCommands::ToInt(args[0]);
         int frames = 0;
         do {
           context.advanceFrames(1);
           ++frames;
         } while (instance && frames < limit && !context.quit);
         if (const Loading* shown = instance.get()) {
           engine::Debug::LogError("wait-loaded: the loading screen is still up after " +
                                   std::to_string(frames) + " frames (" +
                                   std::string(StageName(shown->stage())) + ")");
           context.failed = true;
         }
       }});
}

void Loading::Awake() {
  // A second loading screen (its scene loaded twice) takes itself away at once.
  if (!instance.Claim(this)) return;
  removed_ = false;
  engine::Localization::selectedLocaleChanged.AddListener(this, &Loading::OnLocaleChanged);
}

void Loading::Start() {
  if (instance.get() != this) return;
  SetDeviceLanguage();
  OnLocaleChanged(engine::Localization::SelectedLocaleIndex());
  StartCoroutine(LoadYourAsyncScene());
}

void Loading::Update() {
  if (instance.get() != this) return;
  timer += engine::Time::deltaTime;
  if (timer > kCaptionSeconds) {
    ++counter;
    ShowCaption();
    timer = 0;
  }
}

void Loading::OnLocaleChanged(int) {
  word_ = engine::Localization::GetTable("Map").GetEntry(kCaptionKey).value_or("loading");
  ShowCaption();
}

void Loading::ShowCaption() {
  if (engine::Text* label = text.get()) label->set_text(Caption(word_, counter));
}

engine::Routine Loading::LoadYourAsyncScene() {
  stage_ = Stage::LoadingGame;
  std::shared_ptr<engine::AsyncOperation> load =
      engine::SceneManager::LoadSceneAsync(kGameSceneName, engine::LoadSceneMode::Additive);
  if (!load) {
    // The scene manager has said why; the loading screen stays rather than leave an empty window.
    stage_ = Stage::Failed;
    co_return;
  }
  while (!load->isDone) co_await engine::NextFrame{};
  engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName(kGameSceneName));
  stage_ = Stage::WaitingForServices;
  // No time limit: without the app services the game does not start, and the caption says it waits.
  while (!(isGameReady ? isGameReady() : DefaultGameReady())) co_await engine::NextFrame{};
  stage_ = Stage::Removing;
  RemoveOwnScene();
}

void Loading::RemoveOwnScene() {
  // The loading scene is first in the build list; should it be placed elsewhere, it is still its own
  // scene that goes, never the game's.
  const int own = gameObject()->sceneHandle();
  if (own >= 0) {
    if (own != 0)
      engine::Debug::LogWarning("the loading scene is at build index " + std::to_string(own) +
                                ", not 0; it removes itself all the same");
    engine::SceneManager::UnloadSceneAsync(own);
    return;
  }
  engine::Destroy(gameObject()->transform()->root()->gameObject());
}

void Loading::OnDestroy() {
  if (instance.get() != this) return;
  instance.Release(this);
  removed_ = true;
}

void Loading::RemapReferences(const engine::CloneMap& map) {
  text.Remap(map);
}

void Loading::DumpSummary(nlohmann::json& out) const {
  out["stage"] = StageName(stage_);
  out["caption"] = text ? text->text() : std::string();
  out["counter"] = counter;
  // The language is chosen on the first frame.
  if (stage_ != Stage::Shown)
    out["language"] = languages::NameOf(LanguagesMapping(GameSettings::deviceLanguage));
}
