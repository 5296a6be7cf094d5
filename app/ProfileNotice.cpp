/*
 * Builds the profile messages out of plain UI objects: a lasting notice that follows the state of
 * saving, and a one-off centred message. Install makes a hidden panel with a label, counts the
 * unreadable rows once and runs the first Update. From then on Update asks TextNow for the wording
 * and touches the UI only when it differs from the text last shown. ShowMessage attaches no
 * component, so its text stays as it was set.
 */
#include "app/ProfileNotice.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Localization.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "progress/PlayerPrefsG.h"

using namespace engine;

namespace {

constexpr int kFontSize = 26;
constexpr float kPadding = 12;

GameObject* MakeCanvas(const std::string& name) {
  GameObject* root = GameObject::CreateWith<RectTransform>(name);
  DontDestroyOnLoad(root);
  Canvas* canvas = root->AddComponent<Canvas>();
  canvas->referenceResolution = {1080, 1920};
  canvas->sortingOrder = 32000;  // in front of every screen and popup
  return root;
}

// Gives null for an object made without a RectTransform; the callers use the result unchecked, so
// pass only objects made with CreateWith<RectTransform>.
RectTransform* RectOf(GameObject* go) {
  return dynamic_cast<RectTransform*>(go->transform());
}

}  // namespace

ProfileNotice* ProfileNotice::Install() {
  GameObject* root = MakeCanvas("ProfileNotice");
  GameObject* panel = GameObject::CreateWith<RectTransform>("ProfileNoticePanel", root->transform());
  // The 600 by 60 size is only a start value: Update replaces it whenever there is text to show.
  RectOf(panel)->SetLayout({0, 0}, {0, 0}, {0, 0}, {16, 16}, {600, 60});
  Image* backdrop = panel->AddComponent<Image>();
  backdrop->color = Color(0, 0, 0, 0.55f);
  backdrop->raycastTarget = false;  // a notice, not a control: taps go to the game below it
  GameObject* label = GameObject::CreateWith<RectTransform>("ProfileNoticeText", panel->transform());
  RectOf(label)->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * kPadding, -2 * kPadding});
  Text* text = label->AddComponent<Text>();
  text->fontSize = kFontSize;
  text->alignment = TextAnchor::MiddleLeft;
  text->richText = false;
  text->color = Color(1, 0.92f, 0.75f, 1);
  text->raycastTarget = false;

  ProfileNotice* notice = root->AddComponent<ProfileNotice>();
  notice->label_ = text;
  notice->panel_ = panel;
  notice->unreadableRows = PlayerPrefsG::UnreadableRows();
  if (notice->unreadableRows > 0)
    Debug::LogWarning("preferences: " + std::to_string(notice->unreadableRows) + " stored row(s) in " +
                      PlayerPrefs::File().string() +
                      " cannot be read with the store's key material in use (were the store.* settings "
                      "changed?); they are kept and read again with the settings that wrote them");
  // Hidden before the first Update, because shown_ starts empty: with nothing to report Update
  // returns early and would leave an empty panel on screen.
  panel->SetActive(false);
  notice->Update();
  return notice;
}

void ProfileNotice::ShowMessage(const std::string& message) {
  GameObject* root = MakeCanvas("ProfileInUse");
  GameObject* label = GameObject::CreateWith<RectTransform>("ProfileInUseText", root->transform());
  RectOf(label)->SetLayout({0, 0.3f}, {1, 0.7f}, {0.5f, 0.5f}, {0, 0}, {-120, 0});
  Text* text = label->AddComponent<Text>();
  text->fontSize = 44;
  text->raycastTarget = false;
  text->alignment = TextAnchor::MiddleCenter;
  text->richText = false;
  text->set_text(message);
}

std::string ProfileNotice::TextNow() const {
  std::string text;
  // The reason is the system's own words, which stay as they are.
  const StringTable table = Localization::GetTable("Map");
  if (!PlayerPrefs::WriteProblem().empty())
    text = StringTable::Format(
        table.GetEntry("ProfileNotSaved").value_or("Progress not saved yet: {0}. Retrying."),
        {PlayerPrefs::WriteProblem()});
  // Both problems can hold at once; the line break goes in only when the saving problem already
  // fills the first line.
  if (unreadableRows > 0) {
    if (!text.empty()) text += "\n";
    text += table.GetEntry("ProfileUnreadable")
                .value_or("Saved progress from other settings is kept but cannot be read.");
  }
  return text;
}

void ProfileNotice::Update() {
  std::string text = TextNow();
  if (text == shown_) return;
  shown_ = std::move(text);
  Text* label = label_.get();
  GameObject* panel = panel_.get();
  if (!label || !panel) return;
  label->set_text(shown_);
  panel->SetActive(!shown_.empty());
  if (shown_.empty()) return;
  // The panel fits the text: as wide as its longest line up to most of the screen, wrapped below that.
  const float width = std::min(label->preferredWidth(), 1080.0f - 32 - 2 * kPadding);
  // The padding counts on both sides: text 300 wide gives a panel of 324. The text width is capped
  // at 1080 - 32 - 24 = 1024, so the panel never exceeds 1048.
  RectOf(panel)->set_sizeDelta({width + 2 * kPadding, label->preferredHeight() + 2 * kPadding});
}
