// The engine's event: call order, owners that go away, and a list that changes while it is walked.
#include "engine/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

using namespace engine;

namespace {

// Subscribes listeners of every kind to an Event<int>, invokes it, and compares a shared text log
// with the expected calls. Listener components and the callables made by Note both append
// "name:value" to that log, so an entry such as "b:2" tells who ran and in which Invoke. Many
// tests change the event from inside a running listener, by adding, removing, invoking again or
// destroying it, and then look at the rest of that run and at the next one.
class Listener : public ComponentT<Listener> {
 public:
  std::vector<std::string>* calls = nullptr;
  std::string name;
  void Heard(int v) { calls->push_back(name + ":" + std::to_string(v)); }
};

struct EventTest : ::testing::Test {
  // Members are destroyed in reverse order, so the event goes first, while the engine and its
  // listener components still exist.
  Engine engine;
  std::vector<std::string> calls;
  Event<int> event;

  Listener* MakeListener(const std::string& name) {
    auto* l = GameObject::Create(name)->AddComponent<Listener>();
    l->calls = &calls;
    l->name = name;
    return l;
  }
  std::function<void(int)> Note(const std::string& name) {
    // The name is captured by value because the callable is stored in the event and outlives the
    // argument.
    return [this, name](int v) { calls.push_back(name + ":" + std::to_string(v)); };
  }
};

TEST_F(EventTest, ListenersRunInSubscriptionOrderWhateverTheirKind) {
  Object owner;
  Listener* component = MakeListener("method");
  event.AddListener(Note("plain"));
  event.AddListener(component, &Listener::Heard);
  event.AddListener(&owner, Note("owned"));
  // The handle has to be kept in a variable: the subscription ends when the handle is destroyed.
  auto scoped = event.AddScopedListener(Note("scoped"));
  event.AddListener(Note("last"));
  event.Invoke(1);
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"plain:1", "method:1", "owned:1", "scoped:1", "last:1",
                                             "plain:2", "method:2", "owned:2", "scoped:2", "last:2"}));
  EXPECT_EQ(event.listenerCount(), 5);
}

TEST_F(EventTest, AListenerWhoseOwnerIsDestroyedIsDropped) {
  Listener* component = MakeListener("component");
  auto owner = std::make_unique<Object>();
  event.AddListener(component, &Listener::Heard);
  event.AddListener(owner.get(), Note("owned"));
  event.AddListener(Note("plain"));
  event.Invoke(1);

  Destroy(component->gameObject());
  engine.Frame(1.0 / 60);  // destroyed at the end of the frame
  owner.reset();
  // Both lost owners are already left out of the count, before another Invoke has walked the list:
  // three listeners less two.
  EXPECT_EQ(event.listenerCount(), 1);
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"component:1", "owned:1", "plain:1", "plain:2"}));
}

TEST_F(EventTest, AnOwnerDestroyedDuringARunIsNotCalledLaterInThatRun) {
  auto owner = std::make_unique<Object>();
  // Captures the owner by reference so that the first listener can destroy it while the second,
  // which depends on it, is still waiting for its turn.
  event.AddListener([&](int) { owner.reset(); });
  event.AddListener(owner.get(), Note("owned"));
  event.AddListener(Note("after"));
  event.Invoke(1);
  EXPECT_EQ(calls, std::vector<std::string>{"after:1"});
  EXPECT_EQ(event.listenerCount(), 2);
}

TEST_F(EventTest, AListenerAddedDuringARunIsFirstCalledByTheNextInvoke) {
  // Limits the subscribing to the first run; without it the second Invoke would add another 65
  // listeners.
  bool added = false;
  event.AddListener([&](int v) {
    calls.push_back("adder:" + std::to_string(v));
    if (!added) {
      added = true;
      // Enough subscriptions to move the list's storage while it is walked.
      for (int k = 0; k < 64; ++k) event.AddListener([](int) {});
      event.AddListener(Note("new"));
    }
  });
  event.AddListener(Note("old"));
  event.Invoke(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"adder:1", "old:1"}));
  calls.clear();
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"adder:2", "old:2", "new:2"}));
}

TEST_F(EventTest, AListenerRemovedDuringARunIsNotCalledAgain) {
  // The listeners capture these by reference, because an id is known only after AddListener has
  // returned, which is after the lambda was made.
  Event<int>::ListenerId later = 0, self = 0;
  self = event.AddListener([&](int v) {
    calls.push_back("self:" + std::to_string(v));
    event.RemoveListener(self);
  });
  event.AddListener([&](int v) {
    calls.push_back("remover:" + std::to_string(v));
    // The second Invoke calls this again with an id that has already been removed, which must do
    // nothing.
    event.RemoveListener(later);
  });
  later = event.AddListener(Note("later"));
  event.AddListener(Note("kept"));
  event.Invoke(1);
  event.Invoke(2);
  // In run 1 "self" still finishes its own call, and "later" is removed before its turn comes. Run
  // 2 reaches only the two listeners that are left.
  EXPECT_EQ(calls, (std::vector<std::string>{"self:1", "remover:1", "kept:1", "remover:2", "kept:2"}));
  EXPECT_EQ(event.listenerCount(), 2);
}

TEST_F(EventTest, RemovingEveryListenerDuringARunEndsIt) {
  event.AddListener([&](int v) {
    calls.push_back("first:" + std::to_string(v));
    event.RemoveAllListeners();
    // Added after the list was cleared but still inside run 1, so it is first heard with value 2,
    // while "second" is not heard at all.
    event.AddListener(Note("fresh"));
  });
  event.AddListener(Note("second"));
  event.Invoke(1);
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first:1", "fresh:2"}));
}

TEST_F(EventTest, AnInvokeFromInsideAListenerRunsTheWholeListThenTheOuterRunGoesOn) {
  event.AddListener(Note("a"));
  event.AddListener([&](int v) {
    calls.push_back("b:" + std::to_string(v));
    // The test on v stops the recursion: the inner Invoke(2) reaches this listener again but goes
    // no deeper.
    if (v == 1) event.Invoke(2);
  });
  event.AddListener(Note("c"));
  event.Invoke(1);
  // The inner run calls a, b and c with 2 before b returns; only then does the outer run reach c
  // with 1.
  EXPECT_EQ(calls, (std::vector<std::string>{"a:1", "b:1", "a:2", "b:2", "c:2", "c:1"}));
}

TEST_F(EventTest, AListenerMayDestroyTheEvent) {
  auto owned = std::make_unique<Event<int>>();
  owned->AddListener(Note("first"));
  // This frees the event that is running and, with it, the list holding this very lambda. Invoke
  // must then stop without touching the event again, so neither "never" nor "scoped" is called.
  owned->AddListener([&](int) { owned.reset(); });
  owned->AddListener(Note("never"));
  auto scoped = owned->AddScopedListener(Note("scoped"));
  owned->Invoke(1);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(calls, std::vector<std::string>{"first:1"});
  scoped.Reset();  // the event is gone; letting go of the handle is still safe
  EXPECT_FALSE(scoped);
}

TEST_F(EventTest, AScopedListenerIsHeardWhileItsHandleLives) {
  {
    auto scoped = event.AddScopedListener(Note("scoped"));
    event.Invoke(1);
    // The subscription moves to the new handle. The emptied one must not end it, and the listener
    // is still heard with 2. Leaving the block ends it.
    auto moved = std::move(scoped);
    event.Invoke(2);
  }
  event.Invoke(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"scoped:1", "scoped:2"}));
  EXPECT_EQ(event.listenerCount(), 0);
}

TEST_F(EventTest, ACopyHasItsOwnList) {
  event.AddListener(Note("shared"));
  // The copy starts with the listeners present at this moment; later additions to either event
  // stay out of the other.
  Event<int> copy = event;
  copy.AddListener(Note("copy only"));
  event.AddListener(Note("original only"));
  event.Invoke(1);
  copy.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"shared:1", "original only:1", "shared:2", "copy only:2"}));
}

TEST_F(EventTest, AListenerThatThrowsLeavesTheEventUsable) {
  Event<int>::ListenerId thrower =
      event.AddListener([](int) { throw std::runtime_error("listener failed"); });
  event.AddListener(Note("after"));
  // The exception leaves Invoke and ends the run, so "after" does not hear 1.
  EXPECT_THROW(event.Invoke(1), std::runtime_error);
  // With the thrower gone the next run can reach "after". The count of 1 at the end shows that the
  // removal took effect even though the previous run was cut short.
  event.RemoveListener(thrower);
  event.Invoke(2);
  EXPECT_EQ(calls, std::vector<std::string>{"after:2"});
  EXPECT_EQ(event.listenerCount(), 1);
}

}  // namespace
