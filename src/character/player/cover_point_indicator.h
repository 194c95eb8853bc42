#pragma once
// CoverPointIndicator: the world-space marker of the cover point the local player could take.
// It faces the camera about the vertical axis and fades in (to at most `maxAlpha`) or out at
// `enableSpeed` alpha a second; its group's object is active only while any alpha is left.
// The cover handling of the soldier's animator drives it. One per world.

#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/vector3.h"
#include "engine/ui/ui.h"
#include "foundation/scene_components.h"

namespace Korvane {

class CoverPointIndicator : public Billboard {
  KORVANE_DECLARE_TYPE(CoverPointIndicator, Billboard, "Korvane.CoverPointIndicator")

 public:
  engine::Ref<engine::CanvasGroup> canvasGroup;
  float maxAlpha = 0.4f;
  float enableSpeed = 10;
  bool indicatorEnabled = false;

  static CoverPointIndicator* instance() { return instance_.Get().Get(); }
  void Enable(engine::Vector3 position);
  void Disable() { indicatorEnabled = false; }

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  static inline engine::WorldLocal<engine::Ref<CoverPointIndicator>> instance_;
};

}  // namespace Korvane
