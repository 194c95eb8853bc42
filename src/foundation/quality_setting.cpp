/*
 * Keeps the graphics choices of the current world, stores them in the player preferences and
 * applies them to the engine. Initialize loads the stored values, records the screen size and
 * applies everything. After that a setter updates the state, writes the preference and then runs
 * the refresh for its setting, which reads the state and so must come last. Image effects are not
 * applied here: registered receivers are called without arguments and have to ask for the switches
 * themselves.
 */
#include "foundation/quality_setting.h"

#include <algorithm>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/render_settings.h"

namespace Korvane::Settings {

namespace {

struct Receiver {
  IQualitySettingRefreshCallbackReceiver* receiver = nullptr;
  // Tells when an engine object receiver is gone, so its pointer is never called after that.
  engine::Ref<engine::Object> object;
  // Tells a plain receiver, whose object reference is null from the start, from an engine object
  // whose reference has become null because it is gone.
  bool isObject = false;
  bool IsNull() const { return !receiver || (isObject && object == nullptr); }
};

// These defaults are what the getters return until Initialize or a setter runs, and on a Linux
// server Initialize leaves them as they are. They differ from the fallbacks for missing
// preferences: the frame rate is 0 here but 60 there.
struct State {
  int originalScreenWidth = 0;
  int originalScreenHeight = 0;
  Resolution resolution = Resolution::Medium;
  Shadow shadow = Shadow::Disable;
  TextureQuality textureQuality = TextureQuality::VeryLow;
  int framerate = 0;
  bool enableBloom = false;
  bool enableFXAA = false;
  bool enableAdvancedFootstep = false;
  std::vector<Receiver> receivers;
};

engine::WorldLocal<State> state;

// A missing key reads as off, and only exactly 1 counts as on, matching the 1 or 0 the setters
// write.
bool StoredSwitch(const char* key) { return engine::PlayerPrefs::GetInt(key, 0) == 1; }

}  // namespace

void QualitySetting::Initialize() {
  // A server draws nothing: the stored choices of a phone are not its business.
  if (engine::Application::platform() == engine::RuntimePlatform::LinuxServer) return;
  State& s = state.Get();
  s.resolution = static_cast<Resolution>(engine::PlayerPrefs::GetInt(kResolutionKey, 1));
  s.shadow = static_cast<Shadow>(engine::PlayerPrefs::GetInt(kShadowKey, 0));
  s.textureQuality = static_cast<TextureQuality>(engine::PlayerPrefs::GetInt(kTextureQualityKey, 3));
  s.framerate = engine::PlayerPrefs::GetInt(kFramerateKey, 60);
  s.enableBloom = StoredSwitch(kBloomKey);
  s.enableFXAA = StoredSwitch(kFXAAKey);
  s.enableAdvancedFootstep = StoredSwitch(kAdvancedFootstepKey);
  engine::Screen::SetSleepTimeout(engine::Screen::kNeverSleep);
  // Has to be read before RefreshAll, which changes the resolution. Every later width is scaled
  // from this size, so switching back and forth does not add up rounding losses.
  s.originalScreenWidth = engine::Screen::width();
  s.originalScreenHeight = engine::Screen::height();
  RefreshAll();
}

int QualitySetting::originalScreenWidth() { return state.Get().originalScreenWidth; }
int QualitySetting::originalScreenHeight() { return state.Get().originalScreenHeight; }

Resolution QualitySetting::resolution() { return state.Get().resolution; }
void QualitySetting::SetResolution(Resolution value) {
  state.Get().resolution = value;
  engine::PlayerPrefs::SetInt(kResolutionKey, static_cast<int>(value));
  RefreshResolution();
}

Shadow QualitySetting::shadow() { return state.Get().shadow; }
void QualitySetting::SetShadow(Shadow value) {
  state.Get().shadow = value;
  engine::PlayerPrefs::SetInt(kShadowKey, static_cast<int>(value));
  RefreshShandow();
}

TextureQuality QualitySetting::textureQuality() { return state.Get().textureQuality; }
void QualitySetting::SetTextureQuality(TextureQuality value) {
  state.Get().textureQuality = value;
  engine::PlayerPrefs::SetInt(kTextureQualityKey, static_cast<int>(value));
  RefreshTextureQuality();
}

int QualitySetting::framerate() { return state.Get().framerate; }
void QualitySetting::SetFramerate(int value) {
  state.Get().framerate = value;
  engine::PlayerPrefs::SetInt(kFramerateKey, value);
  RefreshFramerate();
}

bool QualitySetting::enableBloom() { return state.Get().enableBloom; }
void QualitySetting::SetEnableBloom(bool on) {
  state.Get().enableBloom = on;
  engine::PlayerPrefs::SetInt(kBloomKey, on ? 1 : 0);
  RefreshImageEffects();
}

bool QualitySetting::enableFXAA() { return state.Get().enableFXAA; }
void QualitySetting::SetEnableFXAA(bool on) {
  state.Get().enableFXAA = on;
  engine::PlayerPrefs::SetInt(kFXAAKey, on ? 1 : 0);
  RefreshImageEffects();
}

bool QualitySetting::enableAdvancedFootstep() { return state.Get().enableAdvancedFootstep; }
void QualitySetting::SetEnableAdvancedFootstep(bool on) {
  // Its readers ask each time they handle footsteps: nothing to refresh.
  state.Get().enableAdvancedFootstep = on;
  engine::PlayerPrefs::SetInt(kAdvancedFootstepKey, on ? 1 : 0);
}

void QualitySetting::RefreshAll() {
  RefreshFramerate();
  RefreshResolution();
  RefreshShandow();
  RefreshTextureQuality();
  RefreshImageEffects();
}

void QualitySetting::RefreshFramerate() {
  // Vertical sync is switched off so that the target frame rate sets the pace.
  engine::QualitySettings::SetVSyncCount(0);
  engine::Application::SetTargetFrameRate(state.Get().framerate);
}

int QualitySetting::TargetHeight(Resolution value) {
  switch (value) {
    case Resolution::Low: return 480;
    case Resolution::Medium: return 532;
    case Resolution::High: return 640;
    case Resolution::VeryHigh: return 720;
  }
  // Reached when the value is no known enumerator, as a number cast from the preferences can be;
  // it then gets the VeryHigh height.
  engine::Debug::LogError("out of range");
  return 720;
}

void QualitySetting::RefreshResolution() {
  const State& s = state.Get();
  const int height = TargetHeight(s.resolution);
  // Before the start-up size is known there is no aspect ratio to keep.
  if (s.originalScreenHeight <= 0) return;
  // Keeps the start-up aspect ratio, rounding down: 1920 by 1080 at Medium gives 1920 * 532 / 1080
  // = 945. Multiplying first keeps the precision, and the wide type keeps the product from
  // overflowing.
  const long long width = static_cast<long long>(s.originalScreenWidth) * height / s.originalScreenHeight;
  engine::Screen::SetResolution(static_cast<int>(width), height);
}

void QualitySetting::RefreshShandow() {
  // Any value other than HardOnly turns shadows off.
  engine::QualitySettings::SetShadows(state.Get().shadow == Shadow::HardOnly ? engine::ShadowQuality::HardOnly
                                                                           : engine::ShadowQuality::Disable);
}

// The limit falls as quality rises, from 3 for VeryLow to 0 for High. An unknown value gets the
// Medium limit without a log entry.
int QualitySetting::TextureLimit(TextureQuality value) {
  switch (value) {
    case TextureQuality::None:
    case TextureQuality::VeryLow: return 3;
    case TextureQuality::Low: return 2;
    case TextureQuality::Medium: return 1;
    case TextureQuality::High: return 0;
  }
  return 1;
}

void QualitySetting::RefreshTextureQuality() {
  engine::QualitySettings::SetMasterTextureLimit(TextureLimit(state.Get().textureQuality));
}

void QualitySetting::RefreshImageEffects() {
  auto& list = state.Get().receivers;
  for (std::size_t i = 0; i < list.size();) {
    // Entries of destroyed objects are dropped here. The index stays put after an erase because
    // the next entry has moved into its place.
    if (list[i].IsNull()) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // The pointer is copied out and the loop works by index because a callback may register
    // another receiver, which can reallocate the vector. Such a newcomer is appended and still
    // called in this pass.
    IQualitySettingRefreshCallbackReceiver* receiver = list[i].receiver;
    ++i;
    receiver->OnRefreshImageEffects();
  }
}

void QualitySetting::RegisterCallbackReceiver(IQualitySettingRefreshCallbackReceiver* receiver) {
  if (!receiver) return;
  auto& list = state.Get().receivers;
  // Registering a live receiver twice has no effect. An entry whose object is gone does not count,
  // since a new object may have the same address.
  for (const Receiver& r : list)
    if (r.receiver == receiver && !r.IsNull()) return;
  Receiver entry;
  entry.receiver = receiver;
  // Only receivers that are also engine objects can be noticed when they go; any other must
  // unregister before it is destroyed, or the next refresh calls a dangling pointer.
  if (auto* object = dynamic_cast<engine::Object*>(receiver)) {
    entry.object = object;
    entry.isObject = true;
  }
  list.push_back(entry);
}

void QualitySetting::UnregisterCallbackReceiver(IQualitySettingRefreshCallbackReceiver* receiver) {
  // Matches by address alone, so stale entries go too, and an unknown receiver changes nothing.
  std::erase_if(state.Get().receivers, [&](const Receiver& r) { return r.receiver == receiver; });
}

}  // namespace Korvane::Settings
