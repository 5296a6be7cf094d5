#pragma once
// The event of a UI widget (a click, a changed value): the engine's event, whose listeners bound to
// components of a cloned widget tree follow the clone (see engine/Event.h).
#include "engine/Event.h"

namespace engine {

template <class... Args>
using UIEvent = Event<Args...>;

}  // namespace engine
