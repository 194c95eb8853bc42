/*
 * Carries camera settings from a template to cameras made later, and switches costly rendering
 * features off around a camera's render. The template half writes a per-world record in Awake, and
 * AddCameraEffects replays it, so the template must wake before a camera asks. The other
 * components work through the render hooks: where a setting is to be restored, the pre-render hook
 * saves it and the post-render hook writes it back.
 */
#include "foundation/camera_effect_tools.h"

#include "engine/core/debug.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "engine/render/render_settings.h"

namespace QeUtility {

namespace {
struct Template {
  bool allowHDR = false;
  bool allowMSAA = false;
  std::vector<CameraEffectReference::CameraEffect> effects;
};
// The record sits outside the component because Awake destroys the template's object; later
// cameras read only this copy.
engine::WorldLocal<Template> recorded;
}  // namespace

bool CameraEffectReference::allowHDR() { return recorded.Get().allowHDR; }
bool CameraEffectReference::allowMSAA() { return recorded.Get().allowMSAA; }
const std::vector<CameraEffectReference::CameraEffect>& CameraEffectReference::cameraEffects() {
  return recorded.Get().effects;
}

void CameraEffectReference::Awake() {
  Template& t = recorded.Get();
  if (auto* camera = GetComponent<engine::Camera>()) {
    t.allowHDR = camera->allowHDR;
    t.allowMSAA = camera->allowMSAA;
  }
  // A later template replaces the earlier effect list instead of adding to it.
  t.effects.clear();
  for (const auto& ref : cameraEffectComponents) {
    engine::Component* c = ref.Get();
    if (!c) continue;
    // Only behaviours have an enabled flag to test, so a component of another kind is recorded
    // regardless.
    if (auto* b = dynamic_cast<engine::Behaviour*>(c); b && !b->enabled()) continue;
    t.effects.push_back({&c->GetType(), engine::ToJson(*c)});
  }
  engine::Object::Destroy(gameObject());
}

void CameraEffectReference::AddCameraEffects(engine::Camera* camera) {
  if (!camera) return;
  const Template& t = recorded.Get();
  camera->allowHDR = t.allowHDR;
  camera->allowMSAA = t.allowMSAA;
  for (const CameraEffect& effect : t.effects) {
    // Effects are added in recorded order. The fresh component starts with its defaults, and the
    // stored JSON is then written over them.
    engine::Component* added = camera->gameObject()->AddComponent(effect.componentType->name);
    if (!added) continue;  // AddComponent said why
    if (!engine::FromJsonOverwrite(effect.jsonString, *added))
      engine::Debug::LogWarning("CameraEffectReference: the settings of " + effect.componentType->name +
                                " did not read back");
  }
}

}  // namespace QeUtility

namespace Korvane {

void CameraPerformanceOptimization::Awake() {
  camera_ = GetComponent<engine::Camera>();
  if (engine::Camera* c = camera_.Get()) {
    c->eventMask = eventMask;
    // A GPU that removes hidden surfaces itself gains little from front-to-back order, so the CPU
    // cost of sorting by distance is spared there.
    c->opaqueSortMode = engine::SystemInfo::hasHiddenSurfaceRemovalOnGPU() ? engine::OpaqueSortMode::NoDistanceSort
                                                                          : engine::OpaqueSortMode::FrontToBack;
  }
}

void CameraPerformanceOptimization::OnPreRender() {
  if (disableShadow) {
    // The shadow distance is global, not per camera: a value of 40 is saved, becomes 0 for this
    // render and is 40 again after OnPostRender. The disable flags must not change between the two
    // hooks, or the restore would be missed or write a stale value.
    preShadowDistance_ = engine::QualitySettings::shadowDistance();
    engine::QualitySettings::SetShadowDistance(0);
  }
  if (disableDepthTexture)
    if (engine::Camera* c = camera_.Get()) {
      preDepthTextureMode_ = c->depthTextureMode;
      c->depthTextureMode = engine::DepthTextureMode::None;
    }
}

void CameraPerformanceOptimization::OnPostRender() {
  if (disableShadow) engine::QualitySettings::SetShadowDistance(preShadowDistance_);
  if (disableDepthTexture)
    if (engine::Camera* c = camera_.Get()) c->depthTextureMode = preDepthTextureMode_;
}

void DisableDepthTextureMode::Start() {
  camera_ = GetComponent<engine::Camera>();
  if (engine::Camera* c = camera_.Get()) {
    c->eventMask = 0;
    c->depthTextureMode = engine::DepthTextureMode::None;
  }
}

void DisableDepthTextureMode::OnPreRender() {
  engine::QualitySettings::SetShadowDistance(0);
  // Set again before each render, so a depth mode requested since Start does not last.
  if (engine::Camera* c = camera_.Get()) c->depthTextureMode = engine::DepthTextureMode::None;
}

void DisableScreenSpaceFog::OnPreRender() {
  wasEnablingFog_ = engine::RenderSettings::fog();
  engine::RenderSettings::SetFog(false);
}

void DisableScreenSpaceFog::OnPostRender() { engine::RenderSettings::SetFog(wasEnablingFog_); }

}  // namespace Korvane

KORVANE_DEFINE_TYPE(QeUtility::CameraEffectReference)
KORVANE_DEFINE_TYPE(QeUtility::CameraEffectUser)
KORVANE_DEFINE_TYPE(Korvane::CameraPerformanceOptimization)
KORVANE_DEFINE_TYPE(Korvane::DisableDepthTextureMode)
KORVANE_DEFINE_TYPE(Korvane::DisableScreenSpaceFog)
