/*
 * Drives the demo scene's small behaviours: most change a transform or object state from a frame
 * or physics-step hook, and the pointer handlers change state in between. ChangeRotate has no
 * motion of its own; it edits the rate that Rotate1 reads in its next LateUpdate. RotateButton
 * likewise splits into an event that sets a flag and an Update that acts on it. Move and Fire
 * carry state from step to step, while the quad and swap helpers at the end act only when called.
 */
#include "ui/legacy/demo/toys.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"

KORVANE_DEFINE_TYPE(Korvane::Demo::Auto_Spin)
KORVANE_DEFINE_TYPE(Korvane::Demo::AirConFan)
KORVANE_DEFINE_TYPE(Korvane::Demo::Rotate1)
KORVANE_DEFINE_TYPE(Korvane::Demo::RotateButton)
KORVANE_DEFINE_TYPE(Korvane::Demo::Move)
KORVANE_DEFINE_TYPE(Korvane::Demo::RMRaycast)
KORVANE_DEFINE_TYPE(Korvane::Demo::Fire)
KORVANE_DEFINE_TYPE(Korvane::Demo::ChangeRotate)
KORVANE_DEFINE_TYPE(Korvane::Demo::Lights)

namespace Korvane::Demo {

using engine::Space;
using engine::Time;
using engine::Vector3;

void Auto_Spin::Update() { transform()->Rotate(Vector3::up, speed * Time::deltaTime(), Space::World); }

void AirConFan::FixedUpdate() { transform()->Rotate(Vector3::forward, speed * Time::fixedDeltaTime(), Space::Self); }

void Rotate1::LateUpdate() {
  if (!Target) return;
  engine::Transform* self = transform();
  // The angle is degrees per second times frame time: a factor of 5 over a 0.02 s frame gives 0.1
  // degrees.
  const engine::Quaternion turn = engine::Quaternion::AngleAxis(RotationFactor * Time::deltaTime(), Vector3::up);
  const Vector3 centre = Target->position();
  // The same turn is applied to the offset from the centre and to the object's own rotation, so
  // the object keeps the same side towards the target as it circles.
  self->SetPositionAndRotation(centre + turn * (self->position() - centre), turn * self->rotation());
}

void ChangeRotate::OnPointerEvent(engine::PointerEventType, engine::PointerEventData&) {
  // The rate has no limits: from 5, subtracting 2 per click gives 3, 1, then -1, which reverses
  // the orbit.
  if (RotateObject) RotateObject->RotationFactor += Substract ? -RotationAdditive : RotationAdditive;
}

void Lights::OnPointerEvent(engine::PointerEventType, engine::PointerEventData&) {
  if (LightGroup) LightGroup->SetActive(!LightGroup->activeSelf());
}

bool RotateButton::HandlesPointerEvent(engine::PointerEventType type) const {
  return type == engine::PointerEventType::Down || type == engine::PointerEventType::Up;
}

void RotateButton::OnPointerEvent(engine::PointerEventType type, engine::PointerEventData&) {
  // Only Down sets the flag, so Up must stay among the handled events or the turn would never
  // stop.
  on = type == engine::PointerEventType::Down;
}

void RotateButton::Update() {
  if (on && t) t->Rotate(Vector3::up, static_cast<float>(val) * 5.0f, Space::Self);
}

void Move::Start() {
  indexp = 0;
  indexo = 0;
  Target();
}

void Move::Target() {
  if (points.empty()) return;
  targetPos = points[static_cast<std::size_t>(indexp)];
  // A shorter orientation list keeps its last orientation for the points past its end.
  if (!orients.empty()) targetOr = orients[static_cast<std::size_t>(std::min<int>(indexo, static_cast<int>(orients.size()) - 1))];
}

void Move::Update() {
  // This return also protects the wrap below, where a count of 0 would be a division by zero.
  if (points.empty()) {
    if (!emptyLogged_) engine::Debug::LogWarning("Move: no points, the object stays where it is");
    emptyLogged_ = true;
    return;
  }
  engine::Transform* self = transform();
  currentPosiition = self->position();
  // Both sides are squared units: an accuracy of 0.25 means closer than 0.5. The test is strict,
  // so 0 never advances.
  if ((targetPos - currentPosiition).sqrMagnitude() < accuracy) {
    const int count = static_cast<int>(points.size());
    indexp = (indexp + 1) % count;
    // Wraps on the number of points, not orientations, so both indices stay in step. Four points
    // with two orientations use orientations 0, 1, 1, 1, then 0 again.
    indexo = (indexo + 1) % count;
    Target();
  }
  self->SetPosition(Vector3::Lerp(currentPosiition, targetPos, 0.01f));
  self->SetRotation(engine::Quaternion::Slerp(self->rotation(), engine::Quaternion::Euler(targetOr), 0.01f));
}

void Fire::Start() {
  Flash1 = engine::GameObject::Find("Fire1");
  Flash2 = engine::GameObject::Find("Fire2");
  if (!AudioSource) AudioSource = gameObject()->GetComponent<engine::AudioSource>();
}

void Fire::FixedUpdate() {
  if (!AudioSource || !AudioSource->clip()) {
    if (!missingLogged_) engine::Debug::LogWarning("Fire: no sound to fire with; the muzzle stays dark");
    missingLogged_ = true;
    return;
  }
  random = engine::Random::Range(0, 100);
  if (random > 95 && !AudioSource->isPlaying()) AudioSource->Play();
  if (AudioSource->isPlaying()) {
    curTime += Time::fixedDeltaTime();
    if (curTime >= 0.1f) {
      curTime = 0;
      if (Flash1) Flash1->SetActive(!Flash1->activeSelf());
      // The second flash takes the opposite of the first one's new state, so they alternate;
      // without a first flash it toggles by itself.
      if (Flash2) Flash2->SetActive(Flash1 ? !Flash1->activeSelf() : !Flash2->activeSelf());
    }
  } else {
    if (Flash1) Flash1->SetActive(false);
    if (Flash2) Flash2->SetActive(false);
  }
}

void RMRaycast::Update() {
  engine::Transform* self = transform();
  hit = engine::Physics::Raycast(self->position(), self->forward(), hitInfo);
  // A miss clears the record, so GetHitInfo doesn't keep returning the previous hit.
  if (!hit) hitInfo = {};
}

void QuadData::OffsetQuad(Vector3 offset) {
  for (auto& vertex : v) vertex = vertex + offset;
}

void exchangeGameObject::ExchangeGameObjectActive(engine::GameObject* exchange, engine::GameObject* target) {
  // Hiding comes first, so passing the same object twice leaves it shown.
  if (exchange) exchange->SetActive(false);
  if (target) target->SetActive(true);
}

void exchangeGameObject::ExchangeButtonDetail(engine::Button* button, const std::string& buttonName,
                                              const std::vector<std::function<void()>>& listeners) {
  if (!button) return;
  if (!buttonName.empty())
    if (auto* label = button->gameObject()->GetComponentInChildren<engine::Text>()) label->text = buttonName;
  // Clearing first makes the given listeners replace the earlier ones instead of adding to them.
  // An empty name above keeps the current label.
  button->onClick.Clear();
  for (const auto& listener : listeners) button->onClick.Subscribe(listener);
}

}  // namespace Korvane::Demo
