// The window's input and sound without a display: SDL events become the engine's touches and mouse
// (no mouse made up from touches, small finger numbers given again once free, density and the y axis
// turned round), window events become pause and quit; the mixer device plays overlapping one-shots
// and streams a looping track whose volume follows the source, and a clip it cannot play is said
// once and stays silent while the game goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/AudioClips.h"
#include "engine/AudioDevice.h"
#include "engine/AudioSource.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/Sprite.h"
#include "engine/backend/sdl/SdlAudioDevice.h"
#include "engine/backend/sdl/SdlEventTranslator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetEcho(false);
    engine_ = std::make_unique<Engine>();
    Input::Install();
    // A high-density window: 270 x 480 points drawn as 540 x 960 pixels.
    translator_.SetSizes(270, 480, 540, 960);
  }
  void TearDown() override {
    Input::Reset();
    engine_.reset();
  }
  SdlEventTranslator::Action Send(const SDL_Event& e) { return translator_.Handle(e); }
  static SDL_Event Mouse(Uint32 type, Uint32 which, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  void Frame() { engine_->Frame(1.0 / 60.0); }

  std::unique_ptr<Engine> engine_;
  SdlEventTranslator translator_;
};

TEST_F(SdlInputTest, TheMouseArrivesInScreenPixelsAndTouchMadeMiceAreDropped) {
  Send(Mouse(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 100, 100));
  Frame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0)) << "a mouse press made up from a touch reached the game";
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 0, 10, 20));
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FLOAT_EQ(Input::mousePosition().x, 21);
  EXPECT_FLOAT_EQ(Input::mousePosition().y, 960 - 41);
  Send(Mouse(SDL_MOUSEBUTTONUP, 0, 10, 20));
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::touchCount(), 0) << "a mouse click became a touch";
}

TEST_F(SdlInputTest, FingersGetSmallNumbersAndKeepThem) {
  Send(Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.75f));
  Send(Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 135);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.y, 240);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);

  Send(Finger(SDL_FINGERMOTION, 42, 0.6f, 0.5f));
  Send(Finger(SDL_FINGERUP, 9001, 0.25f, 0.75f));
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
  Frame();
  // A new finger takes the number the lifted one left; the other keeps its own.
  Send(Finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f));
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  EXPECT_EQ(translator_.fingersDown(), 2);
  // A lift of a finger never seen going down is ignored.
  Send(Finger(SDL_FINGERUP, 12345, 0.1f, 0.1f));
  Frame();
  EXPECT_EQ(translator_.fingersDown(), 2);
}

TEST_F(SdlInputTest, WindowEventsBecomePauseResumeAndQuit) {
  using A = SdlEventTranslator::Action;
  struct Case {
    Uint32 type;
    Uint8 window;
    SDL_Keycode key;
    Uint16 mod;
    A want;
  };
  const Case cases[] = {
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, 0, 0, A::Pause},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_HIDDEN, 0, 0, A::Pause},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, 0, 0, A::Resume},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN, 0, 0, A::Resume},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0, A::Resized},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE, 0, 0, A::Quit},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, A::None},
      {SDL_APP_WILLENTERBACKGROUND, 0, 0, 0, A::Pause},
      {SDL_APP_DIDENTERFOREGROUND, 0, 0, 0, A::Resume},
      {SDL_QUIT, 0, 0, 0, A::Quit},
      {SDL_KEYDOWN, 0, SDLK_q, KMOD_LCTRL, A::Quit},
      {SDL_KEYDOWN, 0, SDLK_q, 0, A::None},
  };
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = c.type;
    e.window.event = c.window;
    if (c.type == SDL_KEYDOWN) {
      e.key.keysym.sym = c.key;
      e.key.keysym.mod = c.mod;
    }
    EXPECT_EQ(int(Send(e)), int(c.want)) << "event " << c.type << "/" << int(c.window);
  }
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

TEST_F(SdlInputTest, KeysArriveAsKeyCodesWithoutTheSystemsRepeats) {
  struct Case {
    SDL_Keycode sym;
    KeyCode key;
  };
  const Case cases[] = {{SDLK_ESCAPE, KeyCode::Escape},
                        {SDLK_AC_BACK, KeyCode::Escape},
                        {SDLK_z, KeyCode::Z},
                        {SDLK_h, KeyCode::H},
                        {SDLK_r, KeyCode::R},
                        {SDLK_7, KeyCode::Alpha7},
                        {SDLK_UP, KeyCode::UpArrow},
                        {SDLK_KP_ENTER, KeyCode::Return},
                        {SDLK_SPACE, KeyCode::Space},
                        {SDLK_RCTRL, KeyCode::RightControl},
                        {SDLK_LSHIFT, KeyCode::LeftShift},
                        {SDLK_RALT, KeyCode::RightAlt},
                        {SDLK_F5, KeyCode::F5}};
  for (const Case& c : cases) {
    EXPECT_EQ(Send(Key(SDL_KEYDOWN, c.sym)), SdlEventTranslator::Action::None);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(c.key)) << KeyCodeName(c.key);
    Send(Key(SDL_KEYDOWN, c.sym, 1));
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(c.key)) << KeyCodeName(c.key) << ": a repeat came as a new press";
    EXPECT_TRUE(Input::GetKey(c.key)) << KeyCodeName(c.key);
    Send(Key(SDL_KEYUP, c.sym));
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(c.key)) << KeyCodeName(c.key);
  }
  // Ctrl+Z: the modifier is held in the frame the letter goes down.
  Send(Key(SDL_KEYDOWN, SDLK_LCTRL));
  Send(Key(SDL_KEYDOWN, SDLK_z));
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Z) && Input::controlHeld());
  // A key the game has no name for changes nothing.
  Send(Key(SDL_KEYDOWN, SDLK_CAPSLOCK));
  Frame();
  EXPECT_FALSE(Input::anyKeyDown());
}

TEST_F(SdlInputTest, TheWheelTurnsWhereTheCursorIsInScreenPixels) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = -3;
  e.wheel.y = -3;
  e.wheel.mouseX = 100;
  e.wheel.mouseY = 40;
  Send(e);
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;  // a "natural" scrolling touchpad says the turn backwards
  e.wheel.preciseY = 1;
  Send(e);
  Frame();
  EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, -4);
  EXPECT_FLOAT_EQ(Input::mousePosition().x, 201) << "the window's points are two pixels each";
  EXPECT_FLOAT_EQ(Input::mousePosition().y, 960 - 81);
  Frame();
  EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, 0);
}

// A button hovered and pressed by the real mouse shows its highlighted tint and its pressed face.
TEST_F(SdlInputTest, MouseMotionHighlightsAButtonAndAPressSwapsItsFace) {
  Screen::SetResolution(540, 960);
  GameObject* canvasObject = GameObject::CreateWith<RectTransform>("Canvas");
  canvasObject->AddComponent<Canvas>()->Refresh();
  GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  GameObject* go = GameObject::CreateWith<RectTransform>("Play", canvasObject->transform());
  static_cast<RectTransform*>(go->transform())
      ->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
  auto* image = go->AddComponent<Image>();
  image->sprite = std::make_shared<Sprite>();
  auto* button = go->AddComponent<Button>();
  button->transition = Selectable::Transition::ColorTintAndSpriteSwap;
  button->colors.fadeDuration = 0;
  button->colors.highlightedColor = {0.5f, 0.6f, 1, 1};
  auto pressed = std::make_shared<Sprite>();
  button->spriteState.pressedSprite = pressed;
  Frame();

  // The window's centre, in points: over the button.
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 135;
  move.motion.y = 240;
  Send(move);
  Frame();
  Frame();
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Highlighted);
  EXPECT_FLOAT_EQ(image->tint().r, 0.5f);
  EXPECT_EQ(image->overrideSprite, nullptr);

  Send(Mouse(SDL_MOUSEBUTTONDOWN, 0, 135, 240));
  Frame();
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Pressed);
  EXPECT_EQ(image->overrideSprite, pressed);
  Send(Mouse(SDL_MOUSEBUTTONUP, 0, 135, 240));
  Frame();
  EXPECT_EQ(image->overrideSprite, nullptr);

  // Off the button (the top-left corner): back to normal.
  move.motion.x = 2;
  move.motion.y = 2;
  Send(move);
  Frame();
  Frame();
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Normal);
  EXPECT_FLOAT_EQ(image->tint().r, 1);
  Screen::Reset();
}

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetEcho(false);
    Debug::ClearCaptured();
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card is needed to mix
    engine_ = std::make_unique<Engine>();
    auto device = std::make_unique<SdlAudioDevice>();
    device_ = device.get();
    AudioDevice::Set(std::move(device));
    AudioDevice::Current();  // binds the device to this engine
    ASSERT_TRUE(device_->audible()) << "the mixer did not open on the dummy driver";
    AudioClips::Clear();
    ASSERT_TRUE(AudioClips::LoadManifest(std::string(BALLSORT_SOURCE_DIR) + "/assets/sounds/sounds.json"));
    GameObject* go = GameObject::Create("Sound");
    source_ = go->AddComponent<AudioSource>();
    source_->playOnAwake = false;
  }
  void TearDown() override {
    AudioDevice::Set(nullptr);
    engine_.reset();
    AudioClips::Clear();
  }

  std::unique_ptr<Engine> engine_;
  SdlAudioDevice* device_ = nullptr;
  AudioSource* source_ = nullptr;
};

TEST_F(SdlAudioTest, OneShotsOverlapOnTheMixer) {
  auto move = AudioClips::Find("move");
  auto click = AudioClips::Find("click");
  ASSERT_TRUE(move && click);
  // The mixer plays in real time, so a test thread held up for longer than a clip lasts (a loaded
  // machine) finds the first sounds already over. The three are started again until one try finds
  // them sounding together, up to a generous deadline; sounds that never overlap never get there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int most = 0, tries = 0;
  do {
    ++tries;
    source_->PlayOneShot(move);
    source_->PlayOneShot(move);
    source_->PlayOneShot(click);
    most = std::max(most, device_->soundingChannels());
    EXPECT_EQ(device_->CountPlays("move"), 2 * tries);
    // Once the recorder's clock says they are over, the mixer lets them go too.
    engine_->RunSeconds(1.0);
    EXPECT_EQ(device_->soundingChannels(), 0);
  } while (most < 3 && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(most, 3) << "after " << tries << " tries";
}

TEST_F(SdlAudioTest, MusicStreamsAndFollowsVolumeAndMute) {
  auto music = AudioClips::Find("music_1");
  ASSERT_TRUE(music);
  ASSERT_GE(music->length, SdlAudioDevice::kStreamAtLeastSeconds);
  source_->set_clip(music);
  source_->set_loop(true);
  source_->set_volume(0.5f);
  source_->Play();
  EXPECT_TRUE(device_->musicStreaming());
  EXPECT_EQ(Mix_VolumeMusic(-1), 64);
  for (float v : {0.25f, 0.75f, 1.0f}) {
    source_->set_volume(v);
    engine_->Frame(1.0 / 60.0);
    EXPECT_EQ(Mix_VolumeMusic(-1), int(v * MIX_MAX_VOLUME + 0.5f));
  }
  source_->set_mute(true);
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
  EXPECT_TRUE(device_->musicStreaming()) << "a muted source keeps playing";
  source_->Stop();
  EXPECT_FALSE(device_->musicStreaming());
}

// A sound told to loop after it started keeps going past its end, on the mixer as on the record.
TEST_F(SdlAudioTest, LoopingSetWhilePlayingReachesTheMixer) {
  source_->set_clip(AudioClips::Find("click"));
  source_->Play();
  ASSERT_EQ(device_->soundingChannels(), 1);
  source_->set_loop(true);
  engine_->RunSeconds(1.0);  // several times the click's length
  EXPECT_TRUE(source_->isPlaying());
  EXPECT_EQ(device_->soundingChannels(), 1);
  source_->set_loop(false);
  engine_->RunSeconds(1.0);
  EXPECT_FALSE(source_->isPlaying());
  EXPECT_EQ(device_->soundingChannels(), 0);
}

TEST_F(SdlAudioTest, AClipThatCannotBePlayedIsSaidOnceAndStaysSilent) {
  AudioClips::Register(AudioClip("gone", 0.5f, "/no/such/folder/gone.ogg"));
  auto gone = AudioClips::Find("gone");
  ASSERT_TRUE(gone);
  for (int i = 0; i < 3; ++i) source_->PlayOneShot(gone);
  int lines = 0;
  for (const LogLine& l : Debug::Captured()) lines += l.text.find("gone.ogg") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(device_->soundingChannels(), 0);
  EXPECT_EQ(device_->CountPlays("gone"), 3) << "the record lost the sounds the game asked for";
  source_->PlayOneShot(AudioClips::Find("click"));
  EXPECT_EQ(device_->soundingChannels(), 1) << "other sounds still play";
}

}  // namespace
