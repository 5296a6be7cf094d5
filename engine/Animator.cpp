/*
 * Runs layered state machines that play clips on the objects below the animator. Evaluate takes
 * the layers in order: it advances the current state's time, lets at most one transition fire, and
 * then Apply writes the sampled curves to the targets. EnterState is the one way into a state,
 * shared by Play, the default state and transitions. Targets are looked up by Bind when first
 * needed and kept until the clip changes or Rebind is called. Parameters are shared by all layers,
 * and setting one has no effect until the next evaluation.
 */
#include "engine/Animator.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {

namespace {
std::vector<Animator::ColorBinding>& ColorBindings() {
  // A static inside the function is built on first use, so bindings can be registered during
  // static initialisation, whatever order the source files start in.
  static std::vector<Animator::ColorBinding> bindings;
  return bindings;
}

const char* ParameterTypeName(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Float:
      return "Float";
    case AnimatorParameterType::Int:
      return "Int";
    case AnimatorParameterType::Bool:
      return "Bool";
    case AnimatorParameterType::Trigger:
      return "Trigger";
  }
  return "?";
}
}  // namespace

// Layer 0 exists from the start, and AddTransition relies on that when it falls back to it.
Animator::Animator() {
  Layer base;
  base.name = "Base Layer";
  layers_.push_back(std::move(base));
}

Animator::Animator(const Animator& other)
    : ComponentT(other),
      speed(other.speed),
      updateMode(other.updateMode),
      layers_(other.layers_),
      parameters_(other.parameters_) {
  // Targets are objects of the original's tree; the copy finds its own.
  for (Layer& l : layers_) {
    // The copy keeps the current state, its time and the parameters, so it carries on from the
    // same point; its targets are looked up again at its next Apply.
    l.bound = false;
    l.targets.clear();
  }
}

Animator::~Animator() = default;

void Animator::RegisterColorBinding(ColorBinding binding) {
  ColorBindings().push_back(std::move(binding));
}

// --- set-up ----------------------------------------------------------------------------------------

std::string Animator::ownerName() const {
  return gameObject() ? gameObject()->name : std::string("?");
}

Animator::Layer* Animator::LayerAt(int layer, const char* action) {
  if (layer >= 0 && layer < int(layers_.size())) return &layers_[size_t(layer)];
  Debug::LogWarning("the animator of '" + ownerName() + "' has no layer " + std::to_string(layer) + " to " +
                    action);
  return nullptr;
}

int Animator::AddLayer(std::string name) {
  Layer l;
  l.name = std::move(name);
  layers_.push_back(std::move(l));
  return int(layers_.size()) - 1;
}

void Animator::AddState(std::string name, std::shared_ptr<const AnimationClip> clip, float stateSpeed,
                        int layer) {
  Layer* l = LayerAt(layer, "add a state to");
  if (!l) return;
  if (int i = FindState(*l, name); i >= 0) {
    // Replacing the state in place keeps its index, so current and defaultState still point at it.
    l->states[size_t(i)] = {std::move(name), std::move(clip), stateSpeed};
    // The new clip may have other tracks, and the old targets would then no longer line up with
    // them.
    if (l->current == i) l->bound = false;
    return;
  }
  l->states.push_back({std::move(name), std::move(clip), stateSpeed});
  // The first state added to a layer becomes its default until SetDefaultState picks another.
  if (l->defaultState < 0) l->defaultState = int(l->states.size()) - 1;
}

void Animator::SetDefaultState(std::string_view name, int layer) {
  Layer* l = LayerAt(layer, "set a default state of");
  if (!l) return;
  int i = FindState(*l, name);
  if (i < 0) {
    Debug::LogWarning("the animator of '" + ownerName() + "' has no state '" + std::string(name) + "'");
    return;
  }
  l->defaultState = i;
}

bool Animator::HasState(std::string_view name, int layer) const {
  // A negative layer searches all layers, as it does in Play.
  for (size_t i = 0; i < layers_.size(); ++i)
    if ((layer < 0 || int(i) == layer) && FindState(layers_[i], name) >= 0) return true;
  return false;
}

AnimatorTransition& Animator::AddTransition(std::string from, std::string to, int layer) {
  Layer* l = LayerAt(layer, "add a transition to");
  // The function has to return a reference, so a transition for an unknown layer goes to layer 0
  // after the warning. The reference holds only until another transition is added to that layer.
  if (!l) l = &layers_[0];
  AnimatorTransition t;
  t.from = std::move(from);
  t.to = std::move(to);
  l->transitions.push_back(std::move(t));
  return l->transitions.back();
}

AnimatorTransition& Animator::AddAnyStateTransition(std::string to, int layer) {
  // An empty source name is the mark for "from any state", which Evaluate tests for.
  return AddTransition("", std::move(to), layer);
}

void Animator::AddParameter(std::string name, AnimatorParameterType type, float defaultValue) {
  Parameter p;
  p.type = type;
  // The one default fills every representation: 2.6 gives a float of 2.6, an integer of 3 and a
  // true bool. A trigger starts unset whatever the default, and adding an existing name resets it.
  p.f = defaultValue;
  p.i = int(std::lround(defaultValue));
  p.b = type != AnimatorParameterType::Trigger && defaultValue != 0;
  parameters_[std::move(name)] = p;
}

bool Animator::HasParameter(std::string_view name) const {
  return parameters_.find(name) != parameters_.end();
}

// --- parameters ------------------------------------------------------------------------------------

bool Animator::NamedByATransition(std::string_view name) const {
  for (const Layer& l : layers_)
    for (const AnimatorTransition& t : l.transitions)
      for (const AnimatorCondition& c : t.conditions)
        if (c.parameter == name) return true;
  return false;
}

Animator::Parameter* Animator::FindParameter(std::string_view name, AnimatorParameterType type,
                                             const char* action) {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) {
    // A parameter that was not declared is still accepted if some transition's condition names it.
    // It is created here with the type of the first setter, and a later setter of another type
    // gets the warning below and changes nothing.
    if (!NamedByATransition(name)) {
      Debug::LogWarning("the animator of '" + ownerName() + "' has no parameter '" + std::string(name) +
                        "' to " + action);
      return nullptr;
    }
    Parameter p;
    p.type = type;
    it = parameters_.emplace(std::string(name), p).first;
  }
  if (it->second.type != type) {
    Debug::LogWarning("the parameter '" + std::string(name) + "' of the animator of '" + ownerName() +
                      "' is a " + ParameterTypeName(it->second.type) + ", not a " + ParameterTypeName(type));
    return nullptr;
  }
  return &it->second;
}

const Animator::Parameter* Animator::FindParameter(std::string_view name) const {
  auto it = parameters_.find(name);
  return it == parameters_.end() ? nullptr : &it->second;
}

void Animator::SetTrigger(std::string_view name) {
  if (Parameter* p = FindParameter(name, AnimatorParameterType::Trigger, "set")) p->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (Parameter* p = FindParameter(name, AnimatorParameterType::Trigger, "reset")) p->b = false;
}
void Animator::SetBool(std::string_view name, bool value) {
  if (Parameter* p = FindParameter(name, AnimatorParameterType::Bool, "set")) p->b = value;
}
void Animator::SetInteger(std::string_view name, int value) {
  if (Parameter* p = FindParameter(name, AnimatorParameterType::Int, "set")) p->i = value;
}
void Animator::SetFloat(std::string_view name, float value) {
  if (Parameter* p = FindParameter(name, AnimatorParameterType::Float, "set")) p->f = value;
}
bool Animator::GetBool(std::string_view name) const {
  // The getters log nothing: a missing parameter or one of another type reads as false or zero.
  const Parameter* p = FindParameter(name);
  return p && p->type == AnimatorParameterType::Bool && p->b;
}
int Animator::GetInteger(std::string_view name) const {
  const Parameter* p = FindParameter(name);
  return p && p->type == AnimatorParameterType::Int ? p->i : 0;
}
float Animator::GetFloat(std::string_view name) const {
  const Parameter* p = FindParameter(name);
  return p && p->type == AnimatorParameterType::Float ? p->f : 0.0f;
}
bool Animator::IsTriggerSet(std::string_view name) const {
  const Parameter* p = FindParameter(name);
  return p && p->type == AnimatorParameterType::Trigger && p->b;
}

// --- playback --------------------------------------------------------------------------------------

int Animator::FindState(const Layer& layer, std::string_view name) const {
  for (size_t i = 0; i < layer.states.size(); ++i)
    if (layer.states[i].name == name) return int(i);
  return -1;
}

float Animator::StateLength(const Layer& layer) const {
  if (layer.current < 0) return 0;
  // A state without a clip has length 0, so a start offset has no effect on it.
  const auto& clip = layer.states[size_t(layer.current)].clip;
  return clip ? clip->length() : 0.0f;
}

void Animator::EnterState(Layer& layer, int state, float normalizedTime) {
  // The clips must be compared before current is overwritten. Two states that share a clip can
  // keep the same targets, which saves looking up the paths again.
  bool sameClip =
      layer.current >= 0 && layer.states[size_t(layer.current)].clip == layer.states[size_t(state)].clip;
  layer.current = state;
  // Time is kept in seconds and StateLength reads the state just set, so the order matters.
  // Entering a 2 s clip at 0.125 starts it at 0.25 s.
  layer.time = normalizedTime * StateLength(layer);
  if (!sameClip) layer.bound = false;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  // A NaN stored as the layer's time would stay there, since each later step only adds to it.
  if (!std::isfinite(normalizedTime)) normalizedTime = 0;
  // With a negative layer the first layer that has the state plays it and the others are left
  // alone. Playing the current state again restarts it, and the new pose shows at the next
  // evaluation.
  for (size_t i = 0; i < layers_.size(); ++i) {
    if (layer >= 0 && int(i) != layer) continue;
    int s = FindState(layers_[i], stateName);
    if (s < 0) continue;
    EnterState(layers_[i], s, normalizedTime);
    return;
  }
  Debug::LogWarning("the animator of '" + ownerName() + "' has no state '" + std::string(stateName) + "'" +
                    (layer >= 0 ? " on layer " + std::to_string(layer) : std::string()) + " to play");
}

// All conditions must hold, so an empty list passes; that is how a transition with only an exit
// time fires.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const Parameter* p = FindParameter(c.parameter);
    // A parameter that nothing has declared or set yet fails its condition, even an IfNot.
    if (!p) return false;
    float value = p->type == AnimatorParameterType::Float ? p->f
                  : p->type == AnimatorParameterType::Int ? float(p->i)
                                                          : (p->b ? 1.0f : 0.0f);
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        ok = p->b && (p->type == AnimatorParameterType::Bool || p->type == AnimatorParameterType::Trigger);
        break;
      case AnimatorConditionMode::IfNot:
        // An unset trigger does not satisfy IfNot; only a false bool does.
        ok = !p->b && p->type == AnimatorParameterType::Bool;
        break;
      case AnimatorConditionMode::Greater:
        ok = value > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        ok = value < c.threshold;
        break;
      case AnimatorConditionMode::Equals:
        // Thresholds are floats, so for an integer parameter the threshold is rounded first:
        // 2.9999 matches 3.
        ok = p->type == AnimatorParameterType::Int ? p->i == int(std::lround(c.threshold))
                                                   : value == c.threshold;
        break;
      case AnimatorConditionMode::NotEqual:
        ok = p->type == AnimatorParameterType::Int ? p->i != int(std::lround(c.threshold))
                                                   : value != c.threshold;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// Called only once a transition is certain to fire, so a trigger stays set until one uses it. As
// parameters are shared, a trigger used up by one layer is no longer set for the layers after it.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
  for (const AnimatorCondition& c : t.conditions) {
    auto it = parameters_.find(c.parameter);
    if (it != parameters_.end() && it->second.type == AnimatorParameterType::Trigger) it->second.b = false;
  }
}

void Animator::Evaluate(float deltaTime) {
  // A non-finite step is dropped whole, before it can spoil the time of any layer.
  if (!std::isfinite(deltaTime)) return;
  for (Layer& layer : layers_) {
    // The first evaluation enters the default state at time 0 without adding the step, so its
    // first frame is not skipped. A layer without states has no default and is passed over.
    if (layer.current < 0) {
      if (layer.defaultState < 0) continue;
      EnterState(layer, layer.defaultState, 0);
    } else {
      layer.time += deltaTime * speed * layer.states[size_t(layer.current)].speed;
    }
    // At most one transition per evaluation; transitions from any state are looked at first.
    for (int pass = 0; pass < 2; ++pass) {
      bool fired = false;
      for (const AnimatorTransition& t : layer.transitions) {
        bool fromAny = t.from.empty();
        // The first pass takes only transitions from any state and the second only those from a
        // named one. Within a pass the order in which they were added decides.
        if (fromAny != (pass == 0)) continue;
        const std::string& current = layer.states[size_t(layer.current)].name;
        if (!fromAny && t.from != current) continue;
        if (fromAny && !t.canTransitionToSelf && t.to == current) continue;
        int to = FindState(layer, t.to);
        // A transition to a state the layer does not have is skipped without a message.
        if (to < 0) continue;
        if (t.hasExitTime) {
          float length = StateLength(layer);
          // The layer's time is not wrapped, so for a looping 2 s clip 3 s counts as 1.5, and an
          // exit time above 1 waits for several rounds. A state of zero length counts as finished
          // at once.
          float normalized = length > 0 ? layer.time / length : 1.0f;
          if (normalized < t.exitTime) continue;
        } else if (t.conditions.empty()) {
          continue;  // it would fire every frame; a transition needs a condition or an exit time
        }
        if (!ConditionsHold(t)) continue;
        ConsumeTriggers(t);
        // The switch is immediate, with no blending between the two states; the new one starts at
        // the transition's offset, a fraction of its length.
        EnterState(layer, to, t.offset);
        fired = true;
        break;
      }
      if (fired) break;
    }
    // Layers write one after another, so where two animate the same property the later layer wins.
    Apply(layer);
  }
}

void Animator::Update(float deltaTime) {
  Evaluate(deltaTime);
}

void Animator::Rebind() {
  // Needed after children are added, renamed or moved, because found targets are otherwise kept.
  // The lookup itself happens at the next Apply.
  for (Layer& l : layers_) l.bound = false;
}

void Animator::Bind(Layer& layer) {
  // Marked as bound even when some paths fail, so a missing child is reported once for each
  // binding and not on every frame.
  layer.bound = true;
  layer.targets.clear();
  const auto& clip = layer.states[size_t(layer.current)].clip;
  if (!clip || !gameObject()) return;
  for (const AnimationTrack& track : clip->tracks()) {
    GameObject* target = nullptr;
    if (track.path.empty()) {
      target = gameObject();
    } else if (Transform* t = transform()->Find(track.path)) {
      target = t->gameObject();
    } else {
      Debug::LogWarning("the clip '" + clip->name + "' of the animator of '" + ownerName() + "' animates '" +
                        track.path + "', which is not there");
    }
    // A null entry is stored for a missing object, so that targets[i] still belongs to track i.
    layer.targets.emplace_back(target);
  }
}

void Animator::Apply(Layer& layer) {
  if (layer.current < 0) return;
  const auto& clip = layer.states[size_t(layer.current)].clip;
  if (!clip) return;
  if (!layer.bound) Bind(layer);
  float length = clip->length();
  float t = layer.time;
  // Only the sampling time is wrapped or held; the layer's own time runs on. At 2.5 s a 2 s clip
  // is sampled at 0.5 s when it loops and at its end when it does not.
  if (length > 0) t = clip->loop ? Mathf::Repeat(t, length) : Mathf::Clamp(t, 0.0f, length);
  const auto& tracks = clip->tracks();
  // The second bound matters when tracks were added to the shared clip after binding: they have no
  // target until the next Bind.
  for (size_t i = 0; i < tracks.size() && i < layer.targets.size(); ++i) {
    GameObject* go = layer.targets[i].get();
    if (!go) continue;
    float v = tracks[i].curve.Evaluate(t);
    Transform* tr = go->transform();
    switch (tracks[i].property) {
      case AnimatedProperty::LocalPositionX:
      case AnimatedProperty::LocalPositionY:
      case AnimatedProperty::LocalPositionZ: {
        // The whole vector is read and written back so that a track for one axis leaves the other
        // two as they are.
        Vector3 p = tr->localPosition();
        (tracks[i].property == AnimatedProperty::LocalPositionX   ? p.x
         : tracks[i].property == AnimatedProperty::LocalPositionY ? p.y
                                                                  : p.z) = v;
        tr->set_localPosition(p);
        break;
      }
      case AnimatedProperty::LocalScaleX:
      case AnimatedProperty::LocalScaleY:
      case AnimatedProperty::LocalScaleZ: {
        Vector3 s = tr->localScale();
        (tracks[i].property == AnimatedProperty::LocalScaleX   ? s.x
         : tracks[i].property == AnimatedProperty::LocalScaleY ? s.y
                                                               : s.z) = v;
        tr->set_localScale(s);
        break;
      }
      case AnimatedProperty::LocalRotation:
        tr->set_localRotation(v);
        break;
      case AnimatedProperty::ColorR:
      case AnimatedProperty::ColorG:
      case AnimatedProperty::ColorB:
      case AnimatedProperty::ColorA: {
        // Returns a reference to the one channel this track drives, so the sprite and the binding
        // branches can share the choice.
        auto channel = [&](Color& c) -> float& {
          switch (tracks[i].property) {
            case AnimatedProperty::ColorR:
              return c.r;
            case AnimatedProperty::ColorG:
              return c.g;
            case AnimatedProperty::ColorB:
              return c.b;
            default:
              return c.a;
          }
        };
        if (SpriteRenderer* sr = go->GetComponent<SpriteRenderer>()) {
          Color c = sr->color();
          channel(c) = v;
          sr->set_color(c);
          // This leaves the switch, so the registered bindings are tried only for objects without
          // a sprite renderer.
          break;
        }
        for (const ColorBinding& b : ColorBindings()) {
          Color c;
          // The first binding whose get accepts the object handles it, so the order of
          // registration matters when several would.
          if (b.get && b.set && b.get(go, &c)) {
            channel(c) = v;
            b.set(go, c);
            break;
          }
        }
        break;
      }
      case AnimatedProperty::Active: {
        bool show = v > 0.5f;
        // The flag is written only when it changes, which avoids a SetActive call on every
        // evaluation.
        if (go->activeSelf() != show) go->SetActive(show);
        break;
      }
    }
  }
}

void Animator::FixedUpdate() {
  if (updateMode == AnimatorUpdateMode::AnimatePhysics) Evaluate(Time::deltaTime);
}

void Animator::LateUpdate() {
  // The update mode picks the clock: Normal adds scaled time here, UnscaledTime adds unscaled
  // time, and AnimatePhysics is left to FixedUpdate, so no time is added twice.
  if (updateMode == AnimatorUpdateMode::Normal) Evaluate(Time::deltaTime);
  if (updateMode == AnimatorUpdateMode::UnscaledTime) Evaluate(Time::unscaledDeltaTime);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  AnimatorStateInfo info;
  if (layer < 0 || layer >= int(layers_.size())) return info;
  const Layer& l = layers_[size_t(layer)];
  // Before the first evaluation no state is current, so the default is reported with a normalised
  // time of 0.
  int s = l.current >= 0 ? l.current : l.defaultState;
  if (s < 0) return info;
  const State& st = l.states[size_t(s)];
  info.name = st.name;
  info.length = st.clip ? st.clip->length() : 0.0f;
  info.loop = st.clip && st.clip->loop;
  info.speed = st.speed;
  // This can exceed 1, since time is not wrapped: 3 s into a 2 s loop reads 1.5.
  info.normalizedTime = l.current >= 0 && info.length > 0 ? l.time / info.length : 0.0f;
  return info;
}

std::string Animator::currentStateName(int layer) const {
  return GetCurrentAnimatorStateInfo(layer).name;
}
float Animator::normalizedTime(int layer) const {
  return GetCurrentAnimatorStateInfo(layer).normalizedTime;
}

void Animator::DumpSummary(nlohmann::json& out) const {
  AnimatorStateInfo info = GetCurrentAnimatorStateInfo(0);
  out["state"] = info.name;
  out["normalizedTime"] = info.normalizedTime;
  if (!enabled()) out["enabled"] = false;
  nlohmann::json triggers = nlohmann::json::array();
  // Only triggers still waiting for a transition are listed, and the key is left out when there
  // are none.
  for (const auto& [name, p] : parameters_)
    if (p.type == AnimatorParameterType::Trigger && p.b) triggers.push_back(name);
  if (!triggers.empty()) out["triggers"] = triggers;
}

}  // namespace engine
