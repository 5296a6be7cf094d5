#pragma once
// The app services' start with remote configuration, and the analytics events that follow the board.
// It sits on the gameplay manager's object and starts when the board is created: the dependency
// check, the registered defaults, a fetch with no cache, the activation, and the copy of the ten
// tunables into the settings (GameSettings::FillRemoteConfigValues, which also re-chooses the
// background at once). Each step continues from the answer of the one before, on the main thread.
//
// It listens to the board rather than being called by it: a level set up at the highest level
// reached sends "c_<path>_level_start_<N>" once the app services are there, and a win that reaches
// a new highest level sends its attribution milestone. Every step and event is recorded in the
// services dump under "remote-config".
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "board/GameplayManager.h"
#include "engine/Component.h"
#include "engine/InstanceSlot.h"
#include "platform/IAppServices.h"
#include "progress/RemoteConfigValue.h"

class RemoteConfigSequence : public engine::ComponentT<RemoteConfigSequence> {
 public:
  static inline engine::InstanceSlot<RemoteConfigSequence> instance;

  // Adds the sequence to the board's object, follows the board's events and starts InitFirebase.
  static RemoteConfigSequence* Attach(GameplayManager& board);

  // The app services' app instance, set when the dependency check has answered (whatever it found);
  // the first level waits for it, and the level-start event is sent only once it is set.
  std::optional<AppInstance> appServices;
  bool remoteValuesCopied = false;

  void InitFirebase();
  void FetchRemoteConfig(std::function<void()> onFetchAndActivateSuccessful);
  // The callback is carried along and never run, as the fetch has no caller waiting on it.
  void ActivateRetrievedRemoteConfigValues(std::function<void()> onFetchAndActivateSuccessful);

  // The defaults registered with the service: the settings' own table.
  static IAppServices::Defaults RemoteDefaults();
  // The service's current values as the settings' copy reads them, in key order.
  static RemoteConfigValues ToConfigValues(const std::map<std::string, RemoteValue>& values);
  // "c_" + path title in lower case + "_level_start_" + N.
  static std::string LevelStartEventName(int path, int level);

  void OnLevelStarting(const GameplayManager::LevelStart& start);
  void OnHighestLevelReached(int level);

  void Awake() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "RemoteConfigSequence"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void CopyValues();
  bool started_ = false;
};
