/*
 * Gives the small scene components their behaviour, each in the engine callback that suits it:
 * one-time setup in Start, following in Update, facing the camera in LateUpdate. Objects are held
 * through Ref and tested for null at each use, since the reference may be unset or its object
 * gone. The macros at the end also define types that have no methods here.
 */
#include "foundation/scene_components.h"

#include "engine/core/random.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "foundation/player_references.h"

namespace Korvane {

// The camera is chosen once, so one that appears or takes over later is not picked up.
void Billboard::Start() {
  if (engine::Transform* rig = PlayerReferences::cameraRig()) cameraTransform_ = rig;
  else if (engine::Camera* main = engine::Camera::main()) cameraTransform_ = main->transform();
  else cameraTransform_ = nullptr;
}

void Billboard::LateUpdate() {
  engine::Transform* camera = cameraTransform_.Get();
  if (!faceToCamera || !camera) return;
  engine::Vector3 direction = camera->position() - transform()->position();
  // Dropping the height difference makes the object turn without tilting: an offset of (3, 5, 4)
  // becomes (3, 0, 4).
  direction.y = 0;
  transform()->SetRotation(engine::Quaternion::LookRotation(direction, engine::Vector3::up));
}

void DetachAndAutoFollow::OnEnable() {
  if (engine::Transform* f = follower.Get()) f->SetParent(nullptr, true);
}

void DetachAndAutoFollow::Update() {
  engine::Transform* t = target.Get();
  engine::Transform* f = follower.Get();
  if (t && f) f->SetPositionAndRotation(t->position(), t->rotation());
}

void DetachAndAutoFollow::OnDisable() {
  engine::Transform* t = target.Get();
  engine::Transform* f = follower.Get();
  if (t && f) f->SetParent(t, true);
}

void RandomActivation::OnSpawned(ObjectPooling::SpawnPool*) {
  if (gameObjectToActivate.empty()) return;
  // Everything is switched off first, since a reused object may still show the pick of an earlier
  // spawn.
  for (const auto& object : gameObjectToActivate)
    if (engine::GameObject* go = object.Get()) go->SetActive(false);
  // The count is the exclusive upper bound: three entries give 0, 1 or 2.
  const int pick = engine::Random::Range(0, static_cast<int>(gameObjectToActivate.size()));
  if (engine::GameObject* go = gameObjectToActivate[static_cast<std::size_t>(pick)].Get()) go->SetActive(true);
}

void DisableObject::Start() {
  if (engine::GameObject* go = target.Get()) go->SetActive(false);
}

void DisableOnPlayerEnter::OnTriggerStay(engine::Collider* other) {
  engine::GameObject* player = PlayerReferences::localPlayer();
  if (player && other && other->gameObject() == player) gameObject()->SetActive(false);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::Billboard)
KORVANE_DEFINE_TYPE(Korvane::DetachAndAutoFollow)
KORVANE_DEFINE_TYPE(Korvane::RandomActivation)
KORVANE_DEFINE_TYPE(Korvane::DisableObject)
KORVANE_DEFINE_TYPE(Korvane::DisableOnPlayerEnter)
KORVANE_DEFINE_TYPE(Korvane::EnableFpsCounter)
KORVANE_DEFINE_TYPE(Korvane::MustActivate)
KORVANE_DEFINE_TYPE(Korvane::ExcludeFromServerSceneStripping)
