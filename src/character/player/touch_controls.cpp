/*
 * Each class here compares the state it wants with the state the controls are in and acts only on
 * a difference, unless forced. The activator polls its flag in Update. The aim button and the
 * action hints settle in LateUpdate, so requests made earlier in the frame are already in. Hint
 * requests are plain flags that LateUpdate turns into active objects and then clears.
 */
#include "character/player/touch_controls.h"

#include "character/player/player_motor.h"

namespace Korvane {

// ---- groups

void TouchControlsReference::ShowOrHideTouchControls(const Controls& touchControls, bool show, bool skipAnim,
                                                     bool force) {
  for (engine::TouchControl* control : touchControls) {
    // isHidden() and show being different means the control is already as wanted: with show true
    // and the control visible, false != true skips it unless forced.
    if (!control || (!force && control->isHidden() != show)) continue;
    if (show) control->Show(skipAnim);
    else control->Hide(skipAnim);
  }
}

void TouchControlsReference::EnableOrDisableTouchControls(const Controls& touchControls, bool enable, bool force) {
  for (engine::TouchControl* control : touchControls)
    if (control && (force || !control->enabled())) control->SetEnabled(enable);
}

// ---- one control by a flag

void TouchControlActivator::Start() {
  Apply();
  started = true;
}

void TouchControlActivator::OnEnable() {
  // The first enabling comes before Start, which applies the flag itself.
  if (started) Apply();
}

void TouchControlActivator::Apply() {
  if (!tocuhControl) return;
  if (IsActivated()) tocuhControl->Show(true);
  else tocuhControl->Hide(true);
  tocuhControl->ForceInitialize();
}

void TouchControlActivator::Update() {
  if (!tocuhControl) return;
  const bool activated = IsActivated();
  // Unequal values mean nothing to do: a hidden control (true) whose flag is off (false) returns
  // here.
  if (tocuhControl->isHidden() != activated) return;
  if (activated) tocuhControl->Show(noAnim);
  else tocuhControl->Hide(noAnim);
}

// ---- aim button

void AimButton::Awake() {
  engine::TouchRig* rig = engine::TouchRig::active();
  // Looked up once. With no active rig at this moment aimButton stays null and LateUpdate does
  // nothing.
  aimButton = rig ? rig->FindByAxis(kAimAxis) : nullptr;
}

void AimButton::LateUpdate() {
  if (!aimButton) return;
  PlayerMotor* motor = PlayerMotor::mine();
  const bool show = motor && motor->CanWeaponAim() && !motor->CanWeaponAutoAim();
  // Comes before SetActive, so the button lets go of its touches while it is still active.
  if (!show) aimButton->ReleaseTouches();
  if (aimButton->activeSelf() != show) aimButton->SetActive(show);
}

// ---- action hints

void ActionIndicatorCanvas::EnableVaulting(bool value) {
  vaultingEnabled = value;
  if (value) climbingEnabled = coverEnabled = false;
}

void ActionIndicatorCanvas::EnableClimbing(bool value) {
  climbingEnabled = value;
  if (value) vaultingEnabled = coverEnabled = false;
}

void ActionIndicatorCanvas::EnableCover(bool value) {
  coverEnabled = value;
  if (value) vaultingEnabled = climbingEnabled = false;
}

void ActionIndicatorCanvas::Start() { vaultingEnabled = climbingEnabled = coverEnabled = false; }

void ActionIndicatorCanvas::LateUpdate() {
  auto show = [](engine::Ref<engine::GameObject>& indicator, bool requested) {
    if (engine::GameObject* go = indicator.Get(); go && go->activeSelf() != requested) go->SetActive(requested);
  };
  show(vaulting, vaultingEnabled);
  show(climbing, climbingEnabled);
  show(cover, coverEnabled);
  // A request lasts one frame: whoever wants a hint to stay must ask again before every
  // LateUpdate.
  vaultingEnabled = climbingEnabled = coverEnabled = false;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::TouchControlsReference)
KORVANE_DEFINE_TYPE(Korvane::TouchControlActivator)
KORVANE_DEFINE_TYPE(Korvane::AimButton)
KORVANE_DEFINE_TYPE(Korvane::ActionIndicatorCanvas)
