/*
 * Fades a name label in and out and turns it to the camera once per frame. LateUpdate decides
 * whether the label should show, through EnableBillboard or DisableBillboard, then moves the
 * canvas group's alpha towards that state. The two methods share the fade's start and end times
 * and the moment until which hiding is held back.
 */
#include "match/name_label_billboard.h"

#include "character/player/player_camera_controller.h"
#include "character/player/player_motor.h"
#include "character/player/unit_indication.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "foundation/math_utility.h"
#include "match/player_properties.h"

namespace Korvane {

void NameLabelBillboard::Awake() {
  // Unset, they are the player's own above the label.
  if (!playerProperties) playerProperties = engine::Ref<PlayerProperties>(GetComponentInParent<PlayerProperties>());
  if (!lineOfSightDetector) lineOfSightDetector = engine::Ref<PlayerMotor>(GetComponentInParent<PlayerMotor>());
  billboardEnabled = false;
  SetBillboardAlpha(0);
}

void NameLabelBillboard::Start() {
  // Without a record the label keeps its text and stays active.
  PlayerProperties* props = playerProperties.Get();
  if (!props) return;
  if (auto* label = nameText.Get()) label->text = props->playerName();
  if (auto* clan = clanIconPreview.Get()) clan->SetActive(props->playerClanData() != nullptr);
  if (props->isLocalPlayer()) gameObject()->SetActive(false);
}

// The detector is an optional callable on the motor, so it is tested here before InSight calls it.
bool NameLabelBillboard::HasDetector() const {
  const PlayerMotor* motor = lineOfSightDetector.Get();
  return motor && motor->lineOfSightInSight;
}

bool NameLabelBillboard::InSight() const { return HasDetector() && lineOfSightDetector->lineOfSightInSight(); }

void NameLabelBillboard::SetBillboardAlpha(float alpha) {
  if (auto* group = canvasGroup.Get(); group && group->alpha() != alpha) group->SetAlpha(alpha);
}

// Called on each frame the label should show: the fade starts only on the change from hidden, but
// the hold is renewed each time. Last seen at 10 with a duration of 3, the label starts to hide
// after 13.
void NameLabelBillboard::EnableBillboard() {
  const float now = engine::Time::time();
  if (!billboardEnabled) {
    billboardStateChangeStartTime = now;
    billboardStateChangeEndTime = now + enemyArrowEnableTime;
  }
  billboardEnabled = true;
  nextDisableTime = now + enemyArrowEnableDuration;
}

void NameLabelBillboard::DisableBillboard() {
  const float now = engine::Time::time();
  if (now <= nextDisableTime) return;
  if (billboardEnabled) {
    billboardStateChangeStartTime = now;
    billboardStateChangeEndTime = now + enemyArrowDisableTime;
  }
  billboardEnabled = false;
}

void NameLabelBillboard::LateUpdate() {
  const PlayerCameraController* camera = PlayerCameraController::instance();
  if (!camera) return;
  engine::Image* arrow = enemyArrowImage.Get();
  const float arrowAlpha = arrow ? arrow->color.a : 0.0f;
  float newArrowAlpha = arrowAlpha;
  const PlayerProperties* props = playerProperties.Get();
  if (!HasDetector()) {
    EnableBillboard();
    newArrowAlpha = 0;
  } else if (MatchClientActive() && PlayerMotor::mine() && props) {
    const std::uint8_t team = props->teamID();
    // Team 0 is no team, so two players with 0 treat each other as enemies.
    if (team != 0 && team == PlayerProperties::mineTeamID()) {
      EnableBillboard();
      if (auto* label = nameText.Get()) label->color = allianceColor;
      newArrowAlpha = 0;
    } else {
      if (InSight())
        EnableBillboard();
      else
        DisableBillboard();
      if (auto* label = nameText.Get()) label->color = enemyColor;
      newArrowAlpha = 1;
    }
  } else {
    DisableBillboard();
  }
  if (arrow && newArrowAlpha != arrowAlpha) arrow->color.a = newArrowAlpha;

  const float current = canvasGroup ? canvasGroup->alpha() : 0.0f;
  // The fade starts from the current alpha, not from a stored one, so it runs faster than linear:
  // 0 at progress 0.5 gives 0.5, then at 0.75 gives 0.875.
  const float progress = engine::Mathf::InverseLerp(billboardStateChangeStartTime, billboardStateChangeEndTime, engine::Time::time());
  SetBillboardAlpha(engine::Mathf::Lerp(current, billboardEnabled ? 1.0f : 0.0f, progress));

  const engine::Transform* view = camera->camera ? camera->camera->transform() : camera->transform();
  const engine::Vector3 facing = Utilities::MathUtility::XZVector(-view->forward(), true);
  // A camera looking straight up or down has no horizontal direction; the label then keeps its
  // last rotation.
  if (facing.sqrMagnitude() > 0) transform()->SetRotation(engine::Quaternion::LookRotation(facing));
}

}  // namespace Korvane
