#pragma once
// The shape every screen of the game takes, kept small enough to copy: a panel on a canvas of its own,
// with a title and a button. It opens when the board has set up a level, naming the level, and closes
// from its button, telling whoever listens. What it shows is in the scene tree of the state dump.
//
// A new screen copies this pair of files: Build() makes its look, the listener methods follow the
// board, DumpSummary() reports what a test or a bug report needs to see.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/UIEvent.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine

class TemplateScreen : public engine::ComponentT<TemplateScreen> {
 public:
  static constexpr const char* kTemplateName = "TemplateScreen";
  // Object names in the screen's tree: the automation presses the button by its name.
  static constexpr const char* kPanelName = "TemplatePanel";
  static constexpr const char* kTitleName = "TemplateTitle";
  static constexpr const char* kCloseButtonName = "TemplateClose";
  // Drawn above the board's own canvases.
  static constexpr int kSortingOrder = 10;

  // Builds the screen, closed, under `parent` (a root canvas of its own when there is none).
  static TemplateScreen* Build(engine::Transform* parent = nullptr);
  // Makes Build the template kTemplateName, for the scene builders of scenes/.
  static void RegisterTemplate();

  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> title;
  engine::Ref<engine::Button> closeButton;
  // The player closed the screen.
  engine::UIEvent<> onClosed;

  void Open(const std::string& titleText);
  // Hides the panel and raises onClosed; nothing when the screen is not open.
  void Close();
  bool isOpen() const;

  // Follows the board's level set-up from the first frame on; the listener goes with the screen.
  void Start() override;
  // The board has set up a level: the screen opens on the level's number.
  void OnLevelLoaded();

  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "TemplateScreen"; }
  void DumpSummary(nlohmann::json& out) const override;
};
