/*
 * The part of a component that leans on its object and the engine. Name, tag and transform are
 * read from the GameObject, while invokes and coroutines are handed to the current Engine with
 * this component as their owner, so they can be cancelled or stopped by owner. Invoking by name
 * alone works only for names given to RegisterMethod beforehand.
 */
#include "engine/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace engine {

namespace {
// name() and tag() return references, so a component without an object needs a string that
// outlives the call.
const std::string kEmpty;
}

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
const std::string& Component::name() const { return gameObject_ ? gameObject_->name : kEmpty; }
const std::string& Component::tag() const { return gameObject_ ? gameObject_->tag : kEmpty; }
bool Component::CompareTag(std::string_view t) const { return gameObject_ && gameObject_->tag == t; }

void Component::set_enabled(bool value) {
  // Setting the same value again stops here, so the engine hears of real changes only.
  if (enabled_ == value) return;
  // Stored before the engine is told, so code run by that call already sees the new state.
  enabled_ = value;
  if (gameObject_) Engine::Current().ComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

void Component::Invoke(const std::string& method, float delay, std::function<void()> call) {
  // Goes through the same AddInvoke as InvokeRepeating, with -1 in the place of the repeat rate.
  Engine::Current().AddInvoke(this, method, delay, -1, std::move(call));
}

void Component::Invoke(const std::string& method, float delay) {
  auto it = methods_.find(method);
  if (it == methods_.end()) {
    Debug::LogError("Trying to Invoke method: " + TypeName() + "." + method + " couldn't be called.");
    return;
  }
  // Passes a copy of the registered function, so registering the name again later does not alter
  // this call.
  Invoke(method, delay, it->second);
}

void Component::InvokeRepeating(const std::string& method, float delay, float rate, std::function<void()> call) {
  Engine::Current().AddInvoke(this, method, delay, rate, std::move(call));
}

void Component::InvokeRepeating(const std::string& method, float delay, float rate) {
  auto it = methods_.find(method);
  if (it == methods_.end()) {
    Debug::LogError("Trying to Invoke method: " + TypeName() + "." + method + " couldn't be called.");
    return;
  }
  InvokeRepeating(method, delay, rate, it->second);
}

// A pointer to the name limits the call to that method; the overloads without a name pass null to
// cover all of this component's invokes.
void Component::CancelInvoke(const std::string& method) { Engine::Current().CancelInvoke(this, &method); }
void Component::CancelInvoke() { Engine::Current().CancelInvoke(this, nullptr); }
bool Component::IsInvoking(const std::string& method) const { return Engine::Current().IsInvoking(this, &method); }
bool Component::IsInvoking() const { return Engine::Current().IsInvoking(this, nullptr); }

void Component::RegisterMethod(const std::string& method, std::function<void()> call) {
  // Registering a name twice replaces the earlier function.
  methods_[method] = std::move(call);
}

Coroutine Component::StartCoroutine(Routine routine) {
  // Only the object's state counts: a disabled component on an active object can still start a
  // coroutine. On refusal the caller gets a default handle.
  if (!gameObject_ || !gameObject_->activeInHierarchy()) {
    Debug::LogWarning("Coroutine couldn't be started because the game object '" + name() + "' is inactive!");
    return {};
  }
  return Engine::Current().StartRoutine(this, std::move(routine));
}

void Component::StopCoroutine(Coroutine handle) { Engine::Current().StopRoutine(this, handle.id); }
void Component::StopAllCoroutines() { Engine::Current().StopRoutinesOf(this); }

// Takes the dynamic type's name, so a subclass without an override still reports its own:
// engine::Foo becomes Foo, while other namespaces stay in the text. If demangling fails, the
// mangled name is used.
std::string Component::TypeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = (status == 0 && demangled) ? demangled : mangled;
  // __cxa_demangle allocates its result with malloc, so it is freed here after the copy; freeing
  // null on failure does nothing.
  std::free(demangled);
  if (out.rfind("engine::", 0) == 0) out.erase(0, 8);
  return out;
}

}  // namespace engine
