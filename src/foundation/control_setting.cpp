/*
 * Keeps the control preferences of the current world in memory and mirrors each change to the
 * player preferences. Getters go through Loaded, which fills all four values on the first read.
 * Setters skip it: they store the value, write its key and then call Notify, so receivers that
 * read a setting back get the new value.
 */
#include "foundation/control_setting.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/prefs/player_prefs.h"

namespace Korvane::Settings {

namespace {

// isObject separates an entry whose engine object has been destroyed from one that never was an
// engine object. The second kind has an empty reference too, so without the flag it would be
// dropped. Nothing detects its destruction, so it must unregister first.
struct Receiver {
  IControlSettingCallbackReceiver* receiver = nullptr;
  engine::Ref<engine::Object> object;
  bool isObject = false;
  bool IsNull() const { return !receiver || (isObject && object == nullptr); }
};

struct State {
  bool initialized = false;
  bool enableAimAssist = true;
  bool enableAutoAim = true;
  bool dynamicMovementControl = true;
  float sensitivity = 5.0f;
  std::vector<Receiver> receivers;
};

engine::WorldLocal<State> state;

State& Loaded() {
  State& s = state.Get();
  if (s.initialized) return s;
  s.initialized = true;
  s.enableAimAssist = engine::PlayerPrefs::GetInt(ControlSetting::kAimAssistKey, 1) != 0;
  s.enableAutoAim = engine::PlayerPrefs::GetInt(ControlSetting::kAutoAimKey, 1) != 0;
  s.sensitivity = engine::PlayerPrefs::GetFloat(ControlSetting::kSensitivityKey, 5.0f);
  s.dynamicMovementControl = engine::PlayerPrefs::GetInt(ControlSetting::kDynamicMovementKey, 1) != 0;
  return s;
}

// Walks by index and copies the pointer out before the call, because OnRefresh may register
// another receiver and make the vector reallocate. A receiver added that way is called in the same
// pass.
void Notify() {
  auto& list = state.Get().receivers;
  for (std::size_t i = 0; i < list.size();) {
    if (list[i].IsNull()) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    IControlSettingCallbackReceiver* receiver = list[i].receiver;
    ++i;
    receiver->OnRefresh();
  }
}

// The key must be written before Notify: if nothing has been read yet, a receiver's first getter
// call loads all four values from the preferences and would replace the new value with the stored
// one.
void SetSwitch(bool State::*slot, const char* key, bool on) {
  state.Get().*slot = on;
  engine::PlayerPrefs::SetInt(key, on ? 1 : 0);
  Notify();
}

}  // namespace

bool ControlSetting::enableAimAssist() { return Loaded().enableAimAssist; }
void ControlSetting::SetEnableAimAssist(bool on) { SetSwitch(&State::enableAimAssist, kAimAssistKey, on); }
bool ControlSetting::enableAutoAim() { return Loaded().enableAutoAim; }
void ControlSetting::SetEnableAutoAim(bool on) { SetSwitch(&State::enableAutoAim, kAutoAimKey, on); }
bool ControlSetting::dynamicMovementControl() { return Loaded().dynamicMovementControl; }
void ControlSetting::SetDynamicMovementControl(bool on) {
  SetSwitch(&State::dynamicMovementControl, kDynamicMovementKey, on);
}

float ControlSetting::sensitivity() { return Loaded().sensitivity; }
void ControlSetting::SetSensitivity(float value) {
  // NaN has to be caught here, since std::clamp would pass it through; 12 becomes 10 and 0.2
  // becomes 1.
  if (std::isnan(value)) {
    engine::Debug::LogWarning("ControlSetting: NaN sensitivity ignored");
    return;
  }
  const float clamped = std::clamp(value, kMinSensitivity, kMaxSensitivity);
  state.Get().sensitivity = clamped;
  engine::PlayerPrefs::SetFloat(kSensitivityKey, clamped);
  Notify();
}

void ControlSetting::RegisterCallbackReceiver(IControlSettingCallbackReceiver* receiver) {
  if (!receiver) return;
  Receiver entry;
  entry.receiver = receiver;
  if (auto* object = dynamic_cast<engine::Object*>(receiver)) {
    entry.object = object;
    entry.isObject = true;
  }
  state.Get().receivers.push_back(entry);
}

void ControlSetting::UnregisterCallbackReceiver(IControlSettingCallbackReceiver* receiver) {
  auto& list = state.Get().receivers;
  const auto it = std::find_if(list.begin(), list.end(), [&](const Receiver& r) { return r.receiver == receiver; });
  if (it != list.end()) list.erase(it);
}

}  // namespace Korvane::Settings
