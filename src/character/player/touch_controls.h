#pragma once
// The match's touch controls as the game sees them: named groups that the tutorial and the
// hub's automatic navigation show, hide, enable and disable together; a control kept shown
// or hidden by a flag; the aim button, shown only while the local player's gun is aimed by
// hand; and the per-frame action hints (vault, climb, cover) of which the last request of a
// frame wins.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/input/input.h"
#include "foundation/singleton.h"

namespace Korvane {

class TouchControlsReference : public Singleton<TouchControlsReference> {
  KORVANE_DECLARE_TYPE(TouchControlsReference, engine::Behaviour, "TouchControlsReference")

 public:
  using Controls = std::vector<engine::TouchControl*>;
  Controls look, move, shoot, meleeAttack, action, throwGrenade, weaponHandling;

  // A control changes when `force` is set or its visibility differs from `show`.
  static void ShowOrHideTouchControls(const Controls& touchControls, bool show, bool skipAnim, bool force);
  // Without `force` only disabled controls change, so an unforced call can only enable.
  static void EnableOrDisableTouchControls(const Controls& touchControls, bool enable, bool force);
};

class TouchControlActivator : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TouchControlActivator, engine::Behaviour, "TouchControlActivator")

 public:
  engine::TouchControl* tocuhControl = nullptr;
  bool noAnim = false;  // the per-frame updates show and hide without animation
  bool started = false;
  bool isActivated = true;

  virtual bool IsActivated() { return isActivated; }
  virtual void RequestActivate(bool value) { isActivated = value; }

  static void DeclareFields(engine::Fields<TouchControlActivator>& f) {
    f.Field("noAnim", &TouchControlActivator::noAnim).Field("isActivated", &TouchControlActivator::isActivated);
  }

 protected:
  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  void Apply();
};

class AimButton : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AimButton, engine::Behaviour, "AimButton")

 public:
  static constexpr const char* kAimAxis = "Aim";
  engine::TouchControl* aimButton = nullptr;

 protected:
  void Awake() override;
  void LateUpdate() override;
};

class ActionIndicatorCanvas : public Singleton<ActionIndicatorCanvas> {
  KORVANE_DECLARE_TYPE(ActionIndicatorCanvas, engine::Behaviour, "ActionIndicatorCanvas")

 public:
  engine::Ref<engine::GameObject> vaulting, climbing, cover;
  bool vaultingEnabled = false, climbingEnabled = false, coverEnabled = false;

  // True sets this request and clears the other two; false clears only this one.
  void EnableVaulting(bool value);
  void EnableClimbing(bool value);
  void EnableCover(bool value);

  static void DeclareFields(engine::Fields<ActionIndicatorCanvas>& f) {
    f.Field("vaulting", &ActionIndicatorCanvas::vaulting)
        .Field("climbing", &ActionIndicatorCanvas::climbing)
        .Field("cover", &ActionIndicatorCanvas::cover);
  }

 protected:
  void Start() override;
  void LateUpdate() override;
};

}  // namespace Korvane
