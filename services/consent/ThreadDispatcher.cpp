/*
 * Hands work from other threads to the main thread through a shared queue. AddAction only posts;
 * the instance holding the slot takes over draining in Awake, runs what is pending in Update and
 * gives draining back in OnDestroy.
 */
#include "services/consent/ThreadDispatcher.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "platform/MainThreadQueue.h"
#include "platform/PlatformServices.h"

void ThreadDispatcher::Init() {
  if (s_instance) return;
  engine::GameObject::Create("ThreadDispatcher")->AddComponent<ThreadDispatcher>();
}

// Needs no live dispatcher, since the queue exists apart from it. An empty function is dropped.
void ThreadDispatcher::AddAction(std::function<void()> action) {
  if (action) MainThreadQueue::Shared().Post(std::move(action));
}

void ThreadDispatcher::Awake() {
  if (!s_instance.Claim(this)) return;
  engine::DontDestroyOnLoad(gameObject());
  if (PlatformServices* services = PlatformServices::Current()) services->SetDrainsMainThreadQueue(false);
}

void ThreadDispatcher::Update() {
  // A second copy that lost the claim in Awake neither drains nor counts.
  if (!(s_instance == this)) return;
  ran_ += MainThreadQueue::Shared().RunPending();
}

void ThreadDispatcher::OnDestroy() {
  if (!(s_instance == this)) return;
  // Work still queued runs from the services' own drain again.
  if (PlatformServices* services = PlatformServices::Current()) services->SetDrainsMainThreadQueue(true);
  s_instance.Release(this);
}

void ThreadDispatcher::DumpSummary(nlohmann::json& out) const {
  out["ran"] = ran_;
  out["waiting"] = MainThreadQueue::Shared().Size();
}
