#pragma once
// Plays clips through a small state machine. Each layer has named states, each playing one clip at
// its own speed, and transitions between them: from one state or from any state, taken when all
// their conditions hold (a trigger is set, a bool is true or false, an int or float compares with a
// threshold) and, when they have an exit time, once the state has played that far. A trigger stays
// set until a transition uses it or it is reset. A transition switches at once (no cross-fade).
//
// By default the animator advances and applies its clips in LateUpdate with the frame's scaled time,
// after the game's Update has run, so what it writes is what gets drawn. AnimatePhysics advances it
// in FixedUpdate instead (for rigs read by fixed-step code), UnscaledTime uses the frame's real time
// (UI that keeps moving while the game is paused). A disabled animator is frozen: it neither
// advances nor writes, and resumes where it was. Values stay as the clip last wrote them when a state
// that does not animate them takes over. Layers are applied in order; a later layer writes last.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AnimationClip.h"
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {

class GameObject;
class Transform;

enum class AnimatorUpdateMode { Normal, AnimatePhysics, UnscaledTime };
enum class AnimatorParameterType { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  AnimatorConditionMode mode = AnimatorConditionMode::If;  // If: trigger set or bool true
  std::string parameter;
  float threshold = 0;
};

struct AnimatorTransition {
  std::string from;  // empty: from any state
  std::string to;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;               // normalised time of the source state
  float offset = 0;                 // normalised time the destination starts at
  bool canTransitionToSelf = true;  // for transitions from any state
};

struct AnimatorStateInfo {
  std::string name;
  float normalizedTime = 0;  // whole part: loops completed
  float length = 0;
  bool loop = false;
  float speed = 1;
  bool IsName(std::string_view n) const { return name == n; }
};

class Animator : public ComponentT<Animator> {
 public:
  Animator();
  Animator(const Animator& other);
  ~Animator() override;

  // --- set-up (scene data) -------------------------------------------------------------------------
  // Layer 0 exists from the start; AddLayer returns the index of a new one.
  int AddLayer(std::string name);
  int layerCount() const { return int(layers_.size()); }
  // A state playing `clip` (nullptr: a state that animates nothing). The first state of a layer is
  // its default state. A second state of the same name in a layer replaces the first.
  void AddState(std::string name, std::shared_ptr<const AnimationClip> clip, float speed = 1, int layer = 0);
  void SetDefaultState(std::string_view name, int layer = 0);
  bool HasState(std::string_view name, int layer = -1) const;
  // The returned transition stays valid for the animator's lifetime; fill in its conditions and
  // exit time there.
  AnimatorTransition& AddTransition(std::string from, std::string to, int layer = 0);
  AnimatorTransition& AddAnyStateTransition(std::string to, int layer = 0);
  // Declares a parameter with its default. A parameter that a transition condition names needs no
  // declaration: it takes the type of the first setter used on it.
  void AddParameter(std::string name, AnimatorParameterType type, float defaultValue = 0);
  bool HasParameter(std::string_view name) const;

  // --- parameters ----------------------------------------------------------------------------------
  // Unknown names, and a name of another type, log a warning and change nothing.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool value);
  void SetInteger(std::string_view name, int value);
  void SetFloat(std::string_view name, float value);
  bool GetBool(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  bool IsTriggerSet(std::string_view name) const;

  // --- playback ------------------------------------------------------------------------------------
  // Jumps to a state now, at a normalised time. Layer -1: the first layer that has the state. An
  // unknown state logs a warning and changes nothing. The pose is written at the next evaluation.
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
  // Advances by `deltaTime` seconds (times `speed`) and writes the pose, as an evaluation does.
  void Update(float deltaTime);
  // Finds the tracks' targets again (after objects under the animator were added or renamed).
  void Rebind();

  float speed = 1;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  std::string currentStateName(int layer = 0) const;
  float normalizedTime(int layer = 0) const;
  bool IsInState(std::string_view name, int layer = 0) const { return currentStateName(layer) == name; }

  // How colour tracks reach components other than sprite renderers (the UI's graphics register here):
  // `get` answers whether the object has such a colour and what it is, `set` writes it.
  struct ColorBinding {
    std::function<bool(GameObject* target, Color* out)> get;
    std::function<void(GameObject* target, Color value)> set;
  };
  static void RegisterColorBinding(ColorBinding binding);

  void FixedUpdate() override;
  void LateUpdate() override;
  std::string TypeName() const override { return "Animator"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  struct State {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float speed = 1;
  };
  struct Layer {
    std::string name;
    std::vector<State> states;
    std::deque<AnimatorTransition> transitions;  // stable: AddTransition hands out references
    int defaultState = -1;
    int current = -1;
    float time = 0;  // seconds into the current state, before wrapping
    bool bound = false;
    std::vector<Ref<GameObject>> targets;  // one per track of the current clip
  };
  struct Parameter {
    AnimatorParameterType type = AnimatorParameterType::Float;
    float f = 0;
    int i = 0;
    bool b = false;  // bools and triggers
  };

  Parameter* FindParameter(std::string_view name, AnimatorParameterType type, const char* action);
  const Parameter* FindParameter(std::string_view name) const;
  int FindState(const Layer& layer, std::string_view name) const;
  bool NamedByATransition(std::string_view name) const;
  Layer* LayerAt(int layer, const char* action);
  void Evaluate(float deltaTime);
  void EnterState(Layer& layer, int state, float normalizedTime);
  bool ConditionsHold(const AnimatorTransition& t) const;
  void ConsumeTriggers(const AnimatorTransition& t);
  void Bind(Layer& layer);
  void Apply(Layer& layer);
  float StateLength(const Layer& layer) const;
  std::string ownerName() const;

  std::vector<Layer> layers_;
  std::map<std::string, Parameter, std::less<>> parameters_;
};

}  // namespace engine
