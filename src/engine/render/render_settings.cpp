/*
 * Stores one Settings value per world, which the static getters and setters of Screen,
 * QualitySettings and RenderSettings share. Each call looks up the current world's value, so a
 * change in one world does not show in another. Resolution and vertical sync are forced into range
 * when set; the other setters store what they are given.
 */
#include "engine/render/render_settings.h"

#include <algorithm>
#include <optional>

#include "engine/core/world_local.h"

namespace engine {

namespace {
// The initial values here are what the getters return in a world where nothing has been set.
struct Settings {
  int width = 1920;
  int height = 1080;
  // Empty means "not reported", which lets safeArea() follow the resolution instead of a stored
  // copy of it.
  std::optional<Rect> safeArea;
  bool fog = false;
  float shadowDistance = 150;
  int shadowCascades = 1;
  float shadowNearPlaneOffset = 3;
  ShadowProjection shadowProjection = ShadowProjection::StableFit;
  int masterTextureLimit = 0;
  ShadowQuality shadows = ShadowQuality::All;
  int vSyncCount = 1;
  int sleepTimeout = Screen::kSystemSetting;
};
WorldLocal<Settings> settings;
}  // namespace

int Screen::width() { return settings.Get().width; }
int Screen::height() { return settings.Get().height; }
void Screen::SetResolution(int width, int height) {
  // Negative sizes become 0: SetResolution(-5, 720) leaves 0 by 720.
  settings.Get().width = std::max(0, width);
  settings.Get().height = std::max(0, height);
}

Rect Screen::safeArea() {
  const Settings& s = settings.Get();
  // With no area set, a resolution of 1280 by 720 gives {0, 0, 1280, 720}. Once set, the area is
  // returned as it is, even after the resolution changes.
  return s.safeArea ? *s.safeArea : Rect{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
}
void Screen::SetSafeArea(Rect area) { settings.Get().safeArea = area; }
int Screen::sleepTimeout() { return settings.Get().sleepTimeout; }
// Not clamped, because the special values kNeverSleep and kSystemSetting are themselves negative.
void Screen::SetSleepTimeout(int timeout) { settings.Get().sleepTimeout = timeout; }
ShadowQuality QualitySettings::shadows() { return settings.Get().shadows; }
void QualitySettings::SetShadows(ShadowQuality shadows) { settings.Get().shadows = shadows; }
int QualitySettings::vSyncCount() { return settings.Get().vSyncCount; }
// Limited to 0 through 4: 7 is stored as 4 and -1 as 0.
void QualitySettings::SetVSyncCount(int count) { settings.Get().vSyncCount = std::clamp(count, 0, 4); }

bool RenderSettings::fog() { return settings.Get().fog; }
void RenderSettings::SetFog(bool on) { settings.Get().fog = on; }

float QualitySettings::shadowDistance() { return settings.Get().shadowDistance; }
void QualitySettings::SetShadowDistance(float distance) { settings.Get().shadowDistance = distance; }
int QualitySettings::shadowCascades() { return settings.Get().shadowCascades; }
void QualitySettings::SetShadowCascades(int cascades) { settings.Get().shadowCascades = cascades; }
float QualitySettings::shadowNearPlaneOffset() { return settings.Get().shadowNearPlaneOffset; }
void QualitySettings::SetShadowNearPlaneOffset(float offset) { settings.Get().shadowNearPlaneOffset = offset; }
ShadowProjection QualitySettings::shadowProjection() { return settings.Get().shadowProjection; }
void QualitySettings::SetShadowProjection(ShadowProjection projection) { settings.Get().shadowProjection = projection; }
int QualitySettings::masterTextureLimit() { return settings.Get().masterTextureLimit; }
void QualitySettings::SetMasterTextureLimit(int limit) { settings.Get().masterTextureLimit = limit; }

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::ColorGrading)
KORVANE_DEFINE_TYPE(engine::BloomEffect)
KORVANE_DEFINE_TYPE(engine::AntialiasingEffect)
