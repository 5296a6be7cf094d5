// Pointer input reaching the UI: taps and clicks on buttons through the injected input, what blocks
// them, the pressed look, toggles, drop-downs, scroll views, sliders, pressing by name and the "ui"
// section of the state dump.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/Animator.h"
#include "engine/Script.h"
#include "engine/Sprite.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "tests/engine/UiFixture.h"

using namespace engine;

namespace {

// Middle of the 1080 x 1920 screen the canvases are designed for, with y growing upwards. An
// element anchored to the canvas centre at {x, y} therefore shows at {540 + x, 960 + y}: position
// {0, 500} is tapped at {540, 1460}. The literal tap points below come from this sum.
const Vector2 kCentre{540, 960};

// Shared scene for these tests: one canvas with a 400 x 200 button on the screen's centre,
// covering 340 to 740 across and 860 to 1060 up. Input is injected and then a frame is run,
// because the event system acts on it during the frame. The derived fixtures call this SetUp
// first, as they build on its canvas.
struct UiEventsTest : UiFixture {
  void SetUp() override {
    UiFixture::SetUp();
    canvas = MakeCanvas();
    events = MakeEventSystem();
    button = MakeButton("Play", canvas, {0, 0}, {400, 200}, &clicks);
  }
  Canvas* canvas = nullptr;
  EventSystem* events = nullptr;
  Button* button = nullptr;
  // The button's listener holds the address of this counter, so the counter has to stay in the
  // fixture, where it lasts as long as the test.
  int clicks = 0;
};

TEST_F(UiEventsTest, ATapClicksTheButtonUnderTheFinger) {
  Tap(kCentre);
  EXPECT_EQ(clicks, 1);
  Tap({100, 100});  // beside it
  EXPECT_EQ(clicks, 1);
  // This is {730, 1050}, ten units inside the right and top edges, so the clickable area is the
  // whole rect and not just its middle.
  Click(kCentre + Vector2{190, 90});  // the mouse, near a corner
  EXPECT_EQ(clicks, 2);
}

// Slides from each button to the other, in both directions. Neither button may count a click: the
// first saw only the press and the second only the release.
TEST_F(UiEventsTest, AClickNeedsPressAndReleaseOnTheSameButton) {
  int other = 0;
  MakeButton("Other", canvas, {0, 500}, {400, 200}, &other);
  TouchDown(kCentre);
  TouchMove({540, 1460});
  TouchUp({540, 1460});
  TouchDown({540, 1460});
  TouchMove(kCentre);
  TouchUp(kCentre);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(other, 0);
  // Sliding off and back before lifting still clicks.
  TouchDown(kCentre);
  // The press stays with the button while the finger is away from it. Only where the finger lifts
  // decides the click, so coming back in time is enough.
  TouchMove({100, 100});
  TouchMove(kCentre);
  TouchUp(kCentre);
  EXPECT_EQ(clicks, 1);
}

// Each finger keeps its own press. Finger 1 lifts first and clicks only its own button, while
// finger 0 stays down and clicks later.
TEST_F(UiEventsTest, TwoFingersClickTwoButtons) {
  int other = 0;
  MakeButton("Other", canvas, {0, 500}, {400, 200}, &other);
  // Both touches are injected before a single Frame so that they begin together. TouchDown would
  // run a frame between them.
  Input::InjectTouch(0, TouchPhase::Began, kCentre);
  Input::InjectTouch(1, TouchPhase::Began, {540, 1460});
  Frame();
  Input::InjectTouch(1, TouchPhase::Ended, {540, 1460});
  Frame();
  EXPECT_EQ(other, 1);
  EXPECT_EQ(clicks, 0);
  Input::InjectTouch(0, TouchPhase::Ended, kCentre);
  Frame();
  EXPECT_EQ(clicks, 1);
}

// What lies over the button decides whether the tap reaches it.
struct Cover {
  // Becomes the last part of the generated test's name, so it must be unique and hold only
  // letters, digits and underscores.
  const char* name;
  bool image = true;  // a full-screen image over the button
  bool raycastTarget = true;
  bool groupBlocks = true;  // its canvas group's blocksRaycasts
  bool active = true;
  int canvasOrder = 0;  // a canvas of its own with this sorting order (0: the button's canvas)
  // Has no default on purpose of position: it comes last, and the rows are filled in by order, so
  // each row has to spell out all seven values.
  bool reachesButton;
};

struct CoveredButton : UiEventsTest, ::testing::WithParamInterface<Cover> {};

// Lays a full-size panel over the button, taps the centre and checks whether the click came
// through. The panel is built after the button, so on the same canvas it is the later sibling and
// lies in front.
TEST_P(CoveredButton, TapReachesItOnlyWhenNothingCatchesItFirst) {
  const Cover& c = GetParam();
  // Zero means no second canvas. The button's canvas has order 0, so 10 puts the panel's canvas in
  // front of it and -10 behind it.
  Canvas* host = c.canvasOrder ? MakeCanvas("Popups", c.canvasOrder) : canvas;
  RectTransform* panel = MakeRect("Panel", host, {}, {});
  // The panel is made with zero size, and stretching is what makes it cover the canvas and so the
  // button.
  panel->StretchToParent();
  auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
  // The group is added in every case, even without an image. This shows that a group blocks
  // nothing by itself and only decides whether the graphics under it can.
  group->blocksRaycasts = c.groupBlocks;
  if (c.image) {
    auto* img = panel->gameObject()->AddComponent<Image>();
    img->color = Color::clear();  // invisible blockers still block
    img->raycastTarget = c.raycastTarget;
  }
  // Switched off only once it is fully built, so the inactive case has the same components as the
  // blocking one.
  panel->gameObject()->SetActive(c.active);
  Tap(kCentre);
  EXPECT_EQ(clicks, c.reachesButton ? 1 : 0);
  EXPECT_TRUE(EventSystem::IsPointerOverUI(kCentre));  // the button or the panel
}

// The first row is the blocking case, and the others each change one thing about it. Only a panel
// in front that is active, has a raycast target image and sits in a blocking group stops the tap.
INSTANTIATE_TEST_SUITE_P(Covers, CoveredButton,
                         ::testing::Values(Cover{"BlockingPanel", true, true, true, true, 0, false},
                                           Cover{"GroupLetsRaysThrough", true, true, false, true, 0, true},
                                           Cover{"NotARaycastTarget", true, false, true, true, 0, true},
                                           Cover{"InactivePanel", true, true, true, false, 0, true},
                                           Cover{"GroupWithoutGraphic", false, true, true, true, 0, true},
                                           Cover{"CanvasInFront", true, true, true, true, 10, false},
                                           Cover{"CanvasBehind", true, true, true, true, -10, true}),
                         [](const ::testing::TestParamInfo<Cover>& info) {
                           return std::string(info.param.name);
                         });

// Being disabled and being transparent to taps are different things. The disabled button does
// nothing, yet the larger button behind it must not get the tap either.
TEST_F(UiEventsTest, ANonInteractableButtonIgnoresTapsButStillCatchesThem) {
  int behind = 0;
  // A button behind the disabled one: the disabled one is still in the way.
  Button* back = MakeButton("Behind", canvas, {0, 0}, {600, 600}, &behind);
  // It was created last and would lie in front, so it is moved to the start of the sibling order
  // to put it behind.
  back->transform()->SetAsFirstSibling();
  button->set_interactable(false);
  Tap(kCentre);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(behind, 0);
  button->set_interactable(true);
  // A group on the canvas switches off everything below it. The button's own flag is true again
  // here, but it still reports Disabled until the group allows interaction.
  auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
  group->interactable = false;
  Tap(kCentre);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Disabled);
  group->interactable = true;
  Tap(kCentre);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventsTest, LaterSiblingsAreInFront) {
  int front = 0;
  // Shifted 100 to the right, this one spans 440 to 840 and partly covers the first, which spans
  // 340 to 740. A tap at 400 can therefore reach only the first.
  MakeButton("Front", canvas, {100, 0}, {400, 200}, &front);
  Tap({740, 960});  // where both overlap
  EXPECT_EQ(front, 1);
  EXPECT_EQ(clicks, 0);
  Tap({400, 960});  // only the first
  EXPECT_EQ(clicks, 1);
}

// The button's state goes into the image's tint, and the colour set by the game stays as it was.
// The two are multiplied only for drawing, so a red image keeps its red through press, release and
// disabling.
TEST_F(UiEventsTest, PressedLookTintsTheGraphicNotItsColour) {
  auto* image = button->GetComponent<Image>();
  image->color = Color(1, 0, 0, 1);
  // Gives the button time to apply its normal tint before it is compared.
  Frames(2);
  EXPECT_EQ(image->tint(), button->colors.normalColor);
  TouchDown(kCentre);
  // The tint moves to its new value over several frames. Checking right after the touch would
  // catch a colour between the two.
  Frames(12);  // past the fade
  EXPECT_EQ(image->tint(), button->colors.pressedColor);
  EXPECT_EQ(image->color, Color(1, 0, 0, 1));
  EXPECT_EQ(image->DrawColor(), Color(1, 0, 0, 1) * button->colors.pressedColor);
  TouchUp(kCentre);
  Frames(12);
  EXPECT_EQ(image->tint(), button->colors.normalColor);
  button->set_interactable(false);
  Frames(12);
  EXPECT_EQ(image->tint(), button->colors.disabledColor);
}

// Moves the mouse without pressing it. Entering the button highlights it, and leaving brings it
// back to Normal one frame later.
TEST_F(UiEventsTest, TheMouseHighlightsWhatItHovers) {
  Input::InjectMouseMove(kCentre);
  Frame();
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Highlighted);
  Input::InjectMouseMove({10, 10});
  Frame();
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Normal);
}

TEST_F(UiEventsTest, ButtonsWorkWhileTheGameIsPaused) {
  // A time scale of zero stops scaled time, so pointer handling must not wait for it to pass.
  Time::timeScale = 0;
  Tap(kCentre);
  EXPECT_EQ(clicks, 1);
}

// A listener's target that is a component, so that the tests can destroy it or clone it together
// with its object.
class Counter : public ComponentT<Counter> {
 public:
  int calls = 0;
  void Hit() { ++calls; }
};

// The listener is tied to the counter component, so the event can tell that its target is gone and
// leave it out without dropping the other listeners.
TEST_F(UiEventsTest, ListenersOfDestroyedComponentsAreSkipped) {
  auto* counter = GameObject::Create("counter")->AddComponent<Counter>();
  button->onClick.AddListener(counter, &Counter::Hit);
  Tap(kCentre);
  EXPECT_EQ(counter->calls, 1);
  Destroy(counter->gameObject());
  // Lets the destruction take effect before the next tap. From here on the counter pointer must
  // not be used.
  Frame();
  Tap(kCentre);
  EXPECT_EQ(clicks, 3 - 1);  // the plain listener ran both times
}

// The button's object is destroyed from inside its own click event, so the event system and the
// event have to get through the rest of the click without it. The second tap then finds nothing at
// that point.
TEST_F(UiEventsTest, AClickMayDestroyItsOwnButton) {
  button->onClick.AddListener([this] { Destroy(button->gameObject()); });
  Tap(kCentre);
  EXPECT_EQ(clicks, 1);
  Tap(kCentre);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(EventSystem::IsPointerOverUI(kCentre));
}

// A listener whose target lies inside the cloned hierarchy must point to the target's copy. The
// counter sits on the row and the button is its child, so cloning the row takes both along.
TEST_F(UiEventsTest, ClonedButtonsCallTheirOwnCopies) {
  RectTransform* row = MakeRect("Row", canvas, {0, -500}, {400, 200});
  auto* counter = row->gameObject()->AddComponent<Counter>();
  Button* rowButton = MakeButton("RowButton", row, {0, 0}, {400, 200});
  rowButton->onClick.AddListener(counter, &Counter::Hit);
  GameObject* copy = Instantiate(row->gameObject(), canvas->transform());
  // The copy starts on top of the original, at {0, -500}. Moving it to {0, 500} makes sure the tap
  // at {540, 1460} hits the copy's button.
  static_cast<RectTransform*>(copy->transform())->set_anchoredPosition({0, 500});
  Frame();
  Tap({540, 1460});
  EXPECT_EQ(copy->GetComponent<Counter>()->calls, 1);
  EXPECT_EQ(counter->calls, 0);
}

TEST_F(UiEventsTest, PressByNameTapsTheFirstLiveMatch) {
  // The click happens inside the call, so no frame is needed before counting it.
  EXPECT_TRUE(EventSystem::PressByName("Play"));
  EXPECT_EQ(clicks, 1);

  // Empties the captured log so that the message found next comes from this call.
  Debug::ClearCaptured();
  EXPECT_FALSE(EventSystem::PressByName("Nothing"));
  EXPECT_TRUE(Debug::Contains("PressByName: cannot press 'Nothing'"));

  button->set_interactable(false);
  EXPECT_FALSE(EventSystem::PressByName("Play"));
  EXPECT_TRUE(Debug::Contains("'Play': it is not interactable"));
  button->set_interactable(true);

  button->gameObject()->SetActive(false);
  EXPECT_FALSE(EventSystem::PressByName("Play"));
  EXPECT_TRUE(Debug::Contains("'Play': it is not active"));
  // A second object of the same name that can be pressed is found.
  int second = 0;
  // The first "Play" is still inactive here. The search has to go past it instead of giving up at
  // the first name that fits.
  MakeButton("Play", canvas, {0, 400}, {100, 100}, &second);
  EXPECT_TRUE(EventSystem::PressByName("Play"));
  EXPECT_EQ(second, 1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventsTest, TogglesFlipAndGroupsKeepOneOn) {
  // Builds a toggle with an image, which gives taps something to hit, and puts it into the group,
  // or into none when group is null.
  auto makeToggle = [&](const std::string& name, float y, ToggleGroup* group) {
    RectTransform* rt = MakeRect(name, canvas, {0, y}, {200, 100});
    rt->gameObject()->AddComponent<Image>();
    auto* t = rt->gameObject()->AddComponent<Toggle>();
    t->set_group(group);
    return t;
  };
  Toggle* sound = makeToggle("Sound", 600, nullptr);
  std::vector<bool> heard;
  sound->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });
  EXPECT_TRUE(EventSystem::PressByName("Sound"));
  EXPECT_TRUE(EventSystem::PressByName("Sound"));
  // A new toggle is on, so the first press turns it off and the second turns it on again.
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));

  auto* group = GameObject::Create("Group", canvas->transform())->AddComponent<ToggleGroup>();
  Toggle* a = makeToggle("A", -300, group);
  Toggle* b = makeToggle("B", -500, group);
  // Both toggles start on, and the group settles on a single one during this frame.
  Frame();  // the group starts with one on
  EXPECT_EQ(group->ActiveToggles().size(), 1u);
  // The toggle sits at 960 - 500 = 460. Whichever one the group had kept on, B is on afterwards:
  // it either takes over from A or refuses to go off.
  Tap({540, 460});  // B
  EXPECT_TRUE(b->isOn());
  EXPECT_FALSE(a->isOn());
  Tap({540, 460});  // B again: the last one on stays on
  EXPECT_TRUE(b->isOn());
  // With this set, the group accepts having no toggle on, so the same tap that was refused now
  // turns B off.
  group->allowSwitchOff = true;
  Tap({540, 460});
  EXPECT_FALSE(b->isOn());
  EXPECT_FALSE(group->AnyTogglesOn());
}

// Cloning a panel with a group and its two toggles must give two separate groups. If the copied
// toggles stayed with the original group, the counts would be off and a tap in one panel would
// change the other.
TEST_F(UiEventsTest, ACopiedToggleGroupKeepsToItsOwnToggles) {
  RectTransform* panel = MakeRect("Panel", canvas, {0, -400}, {600, 400});
  auto* group = panel->gameObject()->AddComponent<ToggleGroup>();
  for (float y : {100.0f, -100.0f}) {
    RectTransform* rt = MakeRect(y > 0 ? "Upper" : "Lower", panel, {0, y}, {200, 100});
    rt->gameObject()->AddComponent<Image>();
    rt->gameObject()->AddComponent<Toggle>()->set_group(group);
  }
  Frame();
  GameObject* copy = Instantiate(panel->gameObject(), canvas->transform());
  static_cast<RectTransform*>(copy->transform())->set_anchoredPosition({0, 400});
  Frame();
  auto* copiedGroup = copy->GetComponent<ToggleGroup>();
  EXPECT_EQ(copiedGroup->toggles().size(), 2u);
  EXPECT_EQ(group->toggles().size(), 2u);
  // Both toggles start on; the one that joined last keeps the group's choice.
  Toggle* originalLower = panel->Find("Lower")->gameObject()->GetComponent<Toggle>();
  ASSERT_TRUE(originalLower->isOn());
  // The copied panel's centre is at 960 + 400 and its upper toggle 100 above that, so the tap
  // lands at 1460. Only the copy's lower toggle may go off in return.
  Tap({540, 960 + 400 + 100});  // the copy's upper toggle
  EXPECT_TRUE(copy->transform()->Find("Upper")->gameObject()->GetComponent<Toggle>()->isOn());
  EXPECT_FALSE(copy->transform()->Find("Lower")->gameObject()->GetComponent<Toggle>()->isOn());
  EXPECT_TRUE(originalLower->isOn());
}

// Adds a dropdown of three languages above the button, covering 290 to 790 across and 1310 to 1410
// up, so {540, 1360} is its middle. Each value it announces is kept in order in changes.
struct DropdownTest : UiEventsTest {
  void SetUp() override {
    UiEventsTest::SetUp();
    RectTransform* rt = MakeRect("Language", canvas, {0, 400}, {500, 100});
    rt->gameObject()->AddComponent<Image>();
    RectTransform* captionRt = MakeRect("Caption", rt, {}, {});
    captionRt->StretchToParent();
    auto* caption = captionRt->gameObject()->AddComponent<Text>();
    // Keeps the label, which covers the whole dropdown, from catching the taps meant for the
    // dropdown's own image.
    caption->raycastTarget = false;
    dropdown = rt->gameObject()->AddComponent<Dropdown>();
    dropdown->captionText = caption;
    dropdown->AddOptions({"English", "French", "German"});
    dropdown->itemHeight = 100;
    dropdown->onValueChanged.AddListener([this](int v) { changes.push_back(v); });
  }
  Text* caption() const { return dropdown->captionText.get(); }
  Dropdown* dropdown = nullptr;
  std::vector<int> changes;
};

TEST_F(DropdownTest, PickingAnItemChangesTheValueOnce) {
  EXPECT_EQ(caption()->text(), "English");
  Tap({540, 1360});
  ASSERT_TRUE(dropdown->IsExpanded());
  // An item's object is named after its index and text, which is how the tests find and press it.
  EXPECT_NE(GameObject::Find("Item 2: German"), nullptr);
  // The list hangs below the dropdown (its bottom edge at 1310), one item of 100 each.
  Tap({540, 1310 - 150});  // the second item
  // The tap at 1160 is 150 below the top of the list, so it falls in the second item, which covers
  // 100 to 200. Picking it also closes the list.
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->value(), 1);
  EXPECT_EQ(caption()->text(), "French");
  EXPECT_EQ(changes, (std::vector<int>{1}));
  // The items exist only while the list is open, so finding one now would mean that it was left
  // behind.
  EXPECT_EQ(GameObject::Find("Item 2: German"), nullptr);
}

TEST_F(DropdownTest, TappingOutsideTheListClosesItWithoutAChange) {
  Tap({540, 1360});
  ASSERT_TRUE(dropdown->IsExpanded());
  Tap({100, 100});
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_TRUE(changes.empty());
  // Closing must also remove whatever caught the tap outside the list, or the rest of the screen
  // would stay blocked.
  Tap(kCentre);  // the button under the closed list works again
  EXPECT_EQ(clicks, 1);
}

TEST_F(DropdownTest, ItemsCanBePressedByName) {
  EXPECT_TRUE(EventSystem::PressByName("Language"));
  EXPECT_TRUE(EventSystem::PressByName("Item 2: German"));
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_FALSE(dropdown->IsExpanded());
  // Choosing the chosen item again closes the list and changes nothing.
  EXPECT_TRUE(EventSystem::PressByName("Language"));
  EXPECT_TRUE(EventSystem::PressByName("Item 2: German"));
  EXPECT_EQ(changes, (std::vector<int>{2}));
}

// Runs the same presses from a script. The name in the script has three spaces after "Item" and
// still finds the object with one, so runs of spaces count as a single space.
TEST_F(DropdownTest, TheScriptPressesByNamesWithSpaces) {
  ScriptCommands::RegisterBuiltins();
  EventSystem::RegisterScriptCommands();
  std::string error;
  auto script =
      Script::Parse("press Language\nframes 1\npress Item   2: German\npress Missing\n", "ui.script", &error);
  ASSERT_TRUE(script) << error;
  ScriptContext context;
  // The script's "frames" command runs the fixture's own frames through this callback, giving the
  // list a frame to open before an item is pressed.
  context.advanceFrames = [this](int n) { Frames(n); };
  ScriptRunner runner(context);
  runner.Run(*script);
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_TRUE(Debug::Contains("PressByName: cannot press 'Missing'"));
}

TEST_F(DropdownTest, ValuesAreClampedAndOnlyChangesAreHeard) {
  // With three options the last index is 2, so 99 becomes 2. Setting 2 again is then no change and
  // is not announced.
  dropdown->set_value(99);
  EXPECT_EQ(dropdown->value(), 2);
  dropdown->set_value(2);
  dropdown->set_value(-5);
  EXPECT_EQ(dropdown->value(), 0);
  // Updates the caption but tells no listener, which is why 1 is missing from the recorded
  // changes.
  dropdown->SetValueWithoutNotify(1);
  EXPECT_EQ(caption()->text(), "French");
  EXPECT_EQ(changes, (std::vector<int>{2, 0}));
  // The option's text is edited in place, and RefreshShownValue then carries it over to the
  // caption.
  dropdown->options[1].text = "Français";
  dropdown->RefreshShownValue();
  EXPECT_EQ(caption()->text(), "Français");
  dropdown->ClearOptions();
  // With no options left there is no valid index to clamp to. The value falls back to 0 and the
  // caption is empty.
  dropdown->set_value(3);
  EXPECT_EQ(dropdown->value(), 0);
  EXPECT_EQ(caption()->text(), "");
}

TEST_F(DropdownTest, ALongListScrollsToTheChosenItem) {
  dropdown->ClearOptions();
  std::vector<std::string> names;
  for (int i = 0; i < 19; ++i) names.push_back("Language " + std::to_string(i));
  dropdown->AddOptions(names);
  dropdown->maxListHeight = 500;
  // The choice is made before the list opens, because it is on opening that the list scrolls to
  // the chosen item.
  dropdown->SetValueWithoutNotify(16);
  dropdown->Show();
  Frame();
  // Items outside the list's mask cannot be pressed by a tap; the chosen one is in view.
  GameObject* chosen = GameObject::Find("Item 16: Language 16");
  ASSERT_NE(chosen, nullptr);
  Rect list = static_cast<RectTransform*>(GameObject::Find("List")->transform())->GetScreenRect();
  Rect item = static_cast<RectTransform*>(chosen->transform())->GetScreenRect();
  // Nineteen items of 100 need 1900 units, but the list shows 500. Item 16 starts 1600 below the
  // content's top, so it is inside only if the list has scrolled; half a unit is allowed for
  // rounding.
  EXPECT_GE(item.y, list.y - 0.5f);
  EXPECT_LE(item.yMax(), list.yMax() + 0.5f);
  Rect first =
      static_cast<RectTransform*>(GameObject::Find("Item 0: Language 0")->transform())->GetScreenRect();
  EXPECT_GT(first.y, list.yMax());
  // The first item still exists above the visible part, but the mask must keep a ray at its centre
  // from hitting it.
  EXPECT_NE(EventSystem::RaycastTop(first.center()), GameObject::Find("Item 0: Language 0"));
  Tap(item.center());
  EXPECT_EQ(dropdown->value(), 16);
  EXPECT_FALSE(dropdown->IsExpanded());
}

// A 600 x 600 view onto content 2000 tall, which leaves 1400 to scroll. The content's y is 0 at
// the top and 1400 at the bottom, while the normalized position runs the other way, from 1 at the
// top to 0.
struct ScrollTest : UiEventsTest {
  void SetUp() override {
    UiEventsTest::SetUp();
    button->gameObject()->SetActive(false);
    viewport = MakeRect("Viewport", canvas, {0, 0}, {600, 600});
    viewport->gameObject()->AddComponent<Image>();
    viewport->gameObject()->AddComponent<RectMask2D>();
    scroll = viewport->gameObject()->AddComponent<ScrollRect>();
    content = MakeRect("Content", viewport, {}, {});
    // Anchored along the view's top edge with its pivot at the top, the content takes the view's
    // width and hangs down 2000.
    content->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 2000});
    scroll->content = content;
    // A row halfway down the content: on the screen's centre once the view is scrolled halfway.
    rowButton = MakeButton("Row", content, {}, {}, &rowClicks);
    static_cast<RectTransform*>(rowButton->transform())
        ->SetLayout({0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -1000}, {600, 200});
    Frame();
  }
  RectTransform* viewport = nullptr;
  RectTransform* content = nullptr;
  ScrollRect* scroll = nullptr;
  Button* rowButton = nullptr;
  int rowClicks = 0;
};

TEST_F(ScrollTest, ADragMovesTheContentAndTakesThePressFromTheButton) {
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);
  // Half of 1400 is 700. The view's top is at 1260, so the row, 1000 below the content's top, is
  // now at 1260 - 1000 + 700 = 960, the screen's centre.
  scroll->set_verticalNormalizedPosition(0.5f);
  EXPECT_NEAR(content->anchoredPosition().y, 700, 0.01f);
  TouchDown(kCentre);     // on the row
  TouchMove({540, 975});  // past the drag threshold: the drag starts here
  TouchMove({540, 1275});
  // The first 15 units only started the drag and did not move the content. The next 300 move it
  // one for one, from 700 to 1000.
  EXPECT_NEAR(content->anchoredPosition().y, 1000, 0.01f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 1000.0f / 1400, 1e-4f);
  TouchMove({540, 975});  // back: the row is under the finger again
  EXPECT_NEAR(content->anchoredPosition().y, 700, 0.01f);
  TouchUp({540, 975});
  EXPECT_EQ(rowClicks, 0);  // the drag took the press
  // A still tap on the row clicks it.
  scroll->StopMovement();
  Frames(60);
  Tap(kCentre);
  EXPECT_EQ(rowClicks, 1);
}

TEST_F(ScrollTest, ReleasedContentGlidesThenStops) {
  TouchDown({540, 800});
  TouchMove({540, 820});
  // Moves at a steady 40 units a frame, so that the finger has a clear speed when it lifts.
  for (int i = 1; i <= 5; ++i) TouchMove({540, 820 + 40.0f * i});
  float atRelease = content->anchoredPosition().y;
  TouchUp({540, 1020});
  EXPECT_GT(scroll->velocity().y, 1000);
  Frames(10);
  float gliding = content->anchoredPosition().y;
  EXPECT_GT(gliding, atRelease + 50);
  Frames(600);
  // The speed has to reach exactly zero instead of fading for ever, or the content would keep
  // creeping.
  EXPECT_EQ(scroll->velocity(), Vector2(0, 0));
  float stopped = content->anchoredPosition().y;
  Frames(10);
  EXPECT_EQ(content->anchoredPosition().y, stopped);
  EXPECT_LE(stopped, 1400 + 0.5f);
}

TEST_F(ScrollTest, PulledPastTheEndItSpringsBack) {
  TouchDown({540, 800});
  TouchMove({540, 790});
  TouchMove({540, 400});  // pulls the content down past its top
  float pulled = content->anchoredPosition().y;
  EXPECT_LT(pulled, 0);
  // After the drag starts the finger goes down 390, but past the end the content follows only part
  // of the way.
  EXPECT_GT(pulled, -390);  // rubber band: less than the finger moved
  TouchUp({540, 400});
  Frames(120);
  EXPECT_NEAR(content->anchoredPosition().y, 0, 0.5f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-3f);
}

TEST_F(ScrollTest, NormalizedPositionPlacesTheContent) {
  std::vector<Vector2> heard;
  scroll->onValueChanged.AddListener([&](Vector2 v) { heard.push_back(v); });
  scroll->set_verticalNormalizedPosition(0);
  EXPECT_NEAR(content->anchoredPosition().y, 1400, 0.01f);
  scroll->set_verticalNormalizedPosition(0.5f);
  EXPECT_NEAR(content->anchoredPosition().y, 700, 0.01f);
  Frame();
  ASSERT_FALSE(heard.empty());
  // The last value heard must be the latest position set, 0.5, with the earlier 0 not arriving
  // after it.
  EXPECT_NEAR(heard.back().y, 0.5f, 1e-4f);
  // The wheel scrolls too: one step up shows what is above.
  Input::InjectMouseMove(kCentre);
  // The wheel works on the view under the mouse, hence the move first. A step up lowers y from 700
  // by the sensitivity, towards the content's top.
  Input::InjectMouseScroll({0, 1});
  Frame();
  EXPECT_NEAR(content->anchoredPosition().y, 700 - scroll->scrollSensitivity, 0.01f);
}

// The slider is 800 wide and centred, so its left edge is at 140. A touch 600 further right gives
// 600 / 800 = 0.75, and the fill stretches to the same 600.
TEST_F(UiEventsTest, SliderFollowsThePointer) {
  button->gameObject()->SetActive(false);
  RectTransform* rt = MakeRect("Volume", canvas, {0, 0}, {800, 60});
  rt->gameObject()->AddComponent<Image>();
  auto* slider = rt->gameObject()->AddComponent<Slider>();
  RectTransform* fill = MakeRect("Fill", rt, {}, {});
  fill->SetLayout({0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  slider->fillRect = fill;
  std::vector<float> heard;
  slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
  TouchDown({140 + 600, 960});
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
  EXPECT_NEAR(fill->GetScreenRect().width, 600, 0.01f);
  TouchMove({140 + 200, 960});
  TouchUp({140 + 200, 960});
  EXPECT_NEAR(slider->value(), 0.25f, 1e-4f);
  slider->wholeNumbers = true;
  slider->maxValue = 10;
  // With whole numbers on, 3.6 is rounded to 4.
  slider->set_value(3.6f);
  EXPECT_EQ(slider->value(), 4);
  // The three values heard are 0.75, 0.25 and 4. Lifting the finger where it already was and
  // changing the limits add none.
  ASSERT_EQ(heard.size(), 3u);
}

// The clip takes the image's own alpha from 1 to 0 in one second and starts without being asked to
// play. Thirty frames are about half of that, and the wide bounds allow for a frame or so either
// way.
TEST_F(UiEventsTest, AnimatorsFadeUiGraphics) {
  auto clip = std::make_shared<AnimationClip>("fade", 1.0f, false);
  clip->AddTrack("", AnimatedProperty::ColorA, AnimationCurve::Linear(0, 1, 1, 0));
  auto* animator = button->gameObject()->AddComponent<Animator>();
  animator->AddState("fade", clip);
  Frames(30);
  float alpha = button->GetComponent<Image>()->color.a;
  EXPECT_GT(alpha, 0.4f);
  EXPECT_LT(alpha, 0.6f);
}

TEST_F(UiEventsTest, TheUiSectionListsVisibleWidgets) {
  RectTransform* labelRt = MakeRect("Label", button, {}, {});
  labelRt->StretchToParent();
  auto* label = labelRt->gameObject()->AddComponent<Text>();
  label->set_text("<b>Play</b>");
  RectTransform* hidden = MakeRect("Hidden", canvas, {0, 500}, {100, 100});
  // Fully transparent, so it must not appear in the list, although it is active and on the canvas.
  hidden->gameObject()->AddComponent<Image>()->color = Color::clear();
  Frame();
  nlohmann::json ui = StateDump::Build()["ui"];
  ASSERT_EQ(ui["canvases"].size(), 1u);
  const nlohmann::json& widgets = ui["canvases"][0]["widgets"];
  ASSERT_EQ(widgets.size(), 2u) << widgets.dump();
  EXPECT_EQ(widgets[0]["name"], "Play");
  EXPECT_EQ(widgets[0]["type"], "Button");
  // The button has no text of its own. It reports its label's, without the tags, while the label's
  // entry keeps the marked-up form.
  EXPECT_EQ(widgets[0]["text"], "Play");
  EXPECT_EQ(widgets[0]["interactable"], true);
  // Left, bottom, width and height on the screen: 540 - 200 and 960 - 100, then the size.
  EXPECT_EQ(widgets[0]["rect"], nlohmann::json::array({340, 860, 400, 200}));
  EXPECT_EQ(widgets[1]["name"], "Label");
  EXPECT_EQ(widgets[1]["markup"], "<b>Play</b>");
  TouchDown(kCentre);
  // Built again while the finger is still down, since a pointer's press is known only until it
  // lifts.
  ui = StateDump::Build()["ui"];
  EXPECT_EQ(ui["eventSystem"]["pointers"][0]["press"], "Play");
}

TEST_F(UiEventsTest, ASpriteSwapShowsEachStatesFaceAndLeavesTheSpriteItself) {
  struct Case {
    Selectable::Transition transition;
    bool tints, swaps;
  };
  const Case cases[] = {{Selectable::Transition::SpriteSwap, false, true},
                        {Selectable::Transition::ColorTintAndSpriteSwap, true, true},
                        {Selectable::Transition::ColorTint, true, false}};
  for (const Case& c : cases) {
    auto* image = button->GetComponent<Image>();
    auto normal = std::make_shared<Sprite>(), hover = std::make_shared<Sprite>(),
         pressed = std::make_shared<Sprite>(), disabled = std::make_shared<Sprite>();
    image->sprite = normal;
    button->transition = c.transition;
    button->colors.fadeDuration = 0;
    button->spriteState = {hover, pressed, disabled};
    auto face = [&] { return image->overrideSprite ? image->overrideSprite : image->sprite; };
    const int kind = int(c.transition);

    Input::InjectMouseMove(kCentre);
    Frame();
    EXPECT_EQ(face(), c.swaps ? hover : normal) << kind;
    EXPECT_EQ(image->tint() == button->colors.highlightedColor, c.tints) << kind;
    Input::InjectMouseButton(0, true, kCentre);
    Frame();
    EXPECT_EQ(face(), c.swaps ? pressed : normal) << kind;
    Input::InjectMouseButton(0, false, kCentre);
    Input::InjectMouseMove({10, 10});
    Frame();
    Frame();
    EXPECT_EQ(face(), normal) << kind;
    EXPECT_EQ(image->sprite, normal) << "the swap changed the image's own sprite";
    button->set_interactable(false);
    Frame();
    EXPECT_EQ(face(), c.swaps ? disabled : normal) << kind;
    button->set_interactable(true);
    Frame();
  }
}

}  // namespace
