#include "engine/AudioDevice.h"

#include <nlohmann/json.hpp>

#include "engine/AudioRecorder.h"
#include "engine/Engine.h"
#include "engine/StateDump.h"
#include "engine/Time.h"

namespace engine {

namespace {
struct DeviceSlot {
  std::unique_ptr<AudioDevice> device;
  std::weak_ptr<int> bound;  // alive while the current engine holds the advance hook
};

DeviceSlot& Slot() {
  static DeviceSlot slot;
  return slot;
}
}  // namespace

AudioDevice& AudioDevice::Current() {
  DeviceSlot& s = Slot();
  if (!s.device) s.device = std::make_unique<AudioRecorder>();
  if (Engine::Exists() && s.bound.expired()) {
    // A new engine is a new run: nothing of the last one still sounds or is on record.
    s.device->Reset();
    auto token = std::make_shared<int>(0);
    s.bound = token;
    Engine::Current().AddFrameHook(FramePhase::EndOfFrame,
                                   [token] { AudioDevice::Current().Advance(Time::unscaledDeltaTime); });
    StateDump::Register("audio", [] { return AudioDevice::Current().DumpState(); });
  }
  return *s.device;
}

void AudioDevice::Set(std::unique_ptr<AudioDevice> device) {
  if (!device) device = std::make_unique<AudioRecorder>();
  Slot().device = std::move(device);
}

}  // namespace engine
