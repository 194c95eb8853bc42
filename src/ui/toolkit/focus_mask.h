#pragma once
// The focus mask: while a tutorial step wants one particular control pressed, the rest of
// the interface must not react. UIEventMask is an invisible full-screen element that, while
// it has targets, is hit at every point, catches the six pointer events and passes each on
// only to the targeted controls; a press anywhere else flashes the spotlight (UIFocus) over
// the control to press, at most once a second. With no targets it is never hit, so it can
// stay in the hub's interface at all times.
//
// Pointer events come through the engine's event system (engine/ui/event_system.h): the mask
// is a graphic of its own that covers the screen while it has targets, and the spotlight
// never takes pointer events (presses go through it to what it darkens).

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/vector2.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"

namespace KorvaneUI {

using engine::IPointerEventHandler;
using engine::PointerEventData;
using engine::PointerEventType;

class UIEventMask : public engine::Behaviour,
                    public IPointerEventHandler,
                    public engine::IRaycastGraphic,
                    public engine::ICanvasRaycastFilter {
  KORVANE_DECLARE_TYPE(UIEventMask, engine::Behaviour, "KorvaneUI.UIEventMask")

 public:
  // The first mask that woke; a later one takes its place only once that one is gone.
  static UIEventMask* instance() { return instance_.Get().Get(); }

  void SetTargets(const std::vector<engine::GameObject*>& targets, engine::GameObject* focus);
  // A null target changes nothing.
  void SetTarget(engine::GameObject* target);
  void ClearTargets();
  const std::vector<engine::Ref<engine::GameObject>>& targets() const { return targets_; }
  engine::GameObject* focus() const { return focus_.Get(); }

  // Hit at every point exactly while it has targets.
  bool IsRaycastLocationValid(engine::Vector2) const override { return !targets_.empty(); }

  bool HandlesPointerEvent(PointerEventType) const override { return true; }
  void OnPointerEvent(PointerEventType type, PointerEventData& data) override;

 protected:
  void Awake() override;

 private:
  void Flash();
  static inline engine::WorldLocal<engine::Ref<UIEventMask>> instance_;
  std::vector<engine::Ref<engine::GameObject>> targets_;
  engine::Ref<engine::GameObject> focus_;
  std::vector<engine::GameObject*> raycastResults_;
};

// The spotlight: a full-screen raw image whose texture is a hole in a dark surround.
class UIFocus : public Korvane::Singleton<UIFocus>, public engine::ICanvasRaycastFilter {
  KORVANE_DECLARE_TYPE(UIFocus, engine::Behaviour, "KorvaneUI.UIFocus")

 public:
  engine::Ref<engine::RawImage> focusImage;
  engine::Ref<engine::RectTransform> focusTransform;
  float scaleOffset = 0;  // the hole's share of the screen is 1 / (scaleOffset + 1)
  float cooldown = 1;     // real seconds between flashes
  double cooldownTimer = 0;
  float maxAlpha = 0.6f;
  float alphaChangeTime = 0.1f;
  float alphaChangeSpeed = 0;
  bool switchingOn = false;

  // Starts a flash over `focus`: nothing for none, while a flash shows, or before the
  // cool-down has passed.
  void SetFocus(engine::RectTransform* focus);
  void Test() { SetFocus(focusTransform.Get()); }
  bool showing() const;
  bool IsRaycastLocationValid(engine::Vector2) const override { return false; }

  static void DeclareFields(engine::Fields<UIFocus>& f) {
    f.Field("focusImage", &UIFocus::focusImage)
        .Field("scaleOffset", &UIFocus::scaleOffset)
        .Field("cooldown", &UIFocus::cooldown)
        .Field("maxAlpha", &UIFocus::maxAlpha)
        .Field("alphaChangeTime", &UIFocus::alphaChangeTime);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;
};

}  // namespace KorvaneUI
