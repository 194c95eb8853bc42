/*
 * Answers where the local player's shot starts and looks: from the source installed for the
 * current world or, with none installed, from the local soldier, its camera and its body.
 */
#include "combat/local_shot_view.h"

#include "character/player/player_camera_controller.h"
#include "character/player/player_motor.h"
#include "engine/core/world_local.h"

namespace Korvane {
namespace {

engine::WorldLocal<std::function<bool(LocalShotView&)>> sources;

// The soldier's eyes stand at its head's height above its feet.
constexpr float kViewHeight = 1.6f;

bool FromLocalSoldier(LocalShotView& view) {
  PlayerMotor* mine = PlayerMotor::mine();
  if (!mine) return false;
  view.unit = mine->networkIdentity();
  const engine::Vector3 feet = mine->transform()->position();
  view.viewPosition = feet + engine::Vector3::up * kViewHeight;
  view.viewForward = mine->faceDirection;
  if (PlayerCameraController* camera = PlayerCameraController::instance()) {
    view.cameraPosition = camera->transform()->position();
    view.cameraForward = camera->transform()->forward();
  } else {
    // Without a camera both lines are the same, from the eyes along the facing.
    view.cameraPosition = view.viewPosition;
    view.cameraForward = mine->faceDirection;
  }
  view.bodyPosition = mine->actor() ? mine->actor()->transform()->position() : feet;
  view.aimTarget = mine->aimTarget;
  return true;
}

}  // namespace

bool GetLocalShotView(LocalShotView& view) {
  // An installed source decides alone: if it returns false, the local soldier is not tried.
  const auto& source = sources.Get();
  return source ? source(view) : FromLocalSoldier(view);
}

void SetLocalShotViewSource(std::function<bool(LocalShotView&)> source) { sources.Get() = std::move(source); }

}  // namespace Korvane
