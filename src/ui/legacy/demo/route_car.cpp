/*
 * Two kinds of car steer through SteerToward on every physics step: one drives along the children
 * of a route, the other heads for a single target until it is close. The route collects its points
 * in Awake. The car looks for its nearest point in Start and goes on looking from FixedUpdate
 * until it has one. After that, each arrival moves the index k on and CurrentTarget with it. The
 * neon sign is independent of the cars: a coroutine repaints one material at intervals.
 */
#include "ui/legacy/demo/route_car.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/render/renderer.h"

KORVANE_DEFINE_TYPE(Korvane::Demo::CCRoute)
KORVANE_DEFINE_TYPE(Korvane::Demo::CCLines)
KORVANE_DEFINE_TYPE(Korvane::Demo::CCVehicle)
KORVANE_DEFINE_TYPE(Korvane::Demo::CCFollower)
KORVANE_DEFINE_TYPE(Korvane::Demo::CCNeonFlash)

namespace Korvane::Demo {

using engine::Mathf;
using engine::Time;
using engine::Vector3;

void SteerToward(engine::Transform* self, Vector3 target, float lookSpeed, float moveSpeed, float step) {
  const Vector3 local = self->InverseTransformPoint(target);
  // The angle is signed from straight ahead: a target at local (1, 0, 1) lies 45 degrees to the
  // right, and with a look speed of 1 and a step of 0.02 the turn is 0.9 degrees. The move comes
  // after the turn, so it follows the new heading.
  const float bearing = Mathf::Atan2(local.x, local.z) * Mathf::Rad2Deg;
  self->Rotate(Vector3::up, bearing * step * lookSpeed, engine::Space::Self);
  self->Translate(Vector3::forward * (moveSpeed * step), engine::Space::Self);
}

void CCRoute::Awake() {
  RoutePoints.clear();
  engine::Transform* self = transform();
  for (int i = 0; i < self->childCount(); ++i) RoutePoints.emplace_back(self->GetChild(i));
  if (RoutePoints.empty()) engine::Debug::Log(" <color=yellow> no route points! </color>");
}

void CCVehicle::Start() {
  // The turn rate is tied to the drive speed, so a faster car also turns faster.
  SpeedLook = SpeedMove;
  FindNearest();
}

void CCVehicle::FindNearest() {
  if (!Route || Route->RoutePoints.empty()) {
    if (!missingLogged_) engine::Debug::LogWarning("CCVehicle: no route to drive, the car waits");
    missingLogged_ = true;
    return;
  }
  // A point 10000 units away or further is not picked; `found` then stays false and the search
  // repeats on the next physics step.
  float best = 10000;
  const Vector3 here = transform()->position();
  for (std::size_t i = 0; i < Route->RoutePoints.size(); ++i) {
    const auto& point = Route->RoutePoints[i];
    if (!point) continue;
    const float distance = Vector3::Distance(here, point->position());
    if (distance < best) {
      best = distance;
      k = static_cast<int>(i);
      CurrentTarget = point;
      found = true;
    }
  }
}

void CCVehicle::FixedUpdate() {
  if (!found) {
    FindNearest();
    return;
  }
  const int count = Route ? static_cast<int>(Route->RoutePoints.size()) : 0;
  if (count == 0 || !CurrentTarget) return;
  engine::Transform* self = transform();
  SteerToward(self, CurrentTarget->position(), SpeedLook, SpeedMove, Time::fixedDeltaTime());
  const Vector3 here = self->position(), there = CurrentTarget->position();
  // Height is ignored and x and z are tested apart, so the hit area is a square: with 0.7, an
  // offset of (0.6, 0.6) counts although it is about 0.85 away.
  if (std::fabs(there.x - here.x) < HitDistance && std::fabs(there.z - here.z) < HitDistance) Advance(count);
}

void CCVehicle::Advance(int count) {
  if (direction) {
    ++k;
    if (k >= count) {
      if (IsLoop) {
        k = 0;
      } else {
        direction = false;
        // The end point has just been reached, so the way back starts one before it: with 4 points
        // k runs to 4 and becomes 2. The max keeps a route of one point at index 0.
        k = std::max(0, count - 2);
      }
    }
  } else {
    --k;
    if (k < 0) {
      if (IsLoop) {
        k = count - 1;
      } else {
        direction = true;
        k = std::min(1, count - 1);
      }
    }
  }
  CurrentTarget = Route->RoutePoints[static_cast<std::size_t>(k)];
}

void CCFollower::FixedUpdate() {
  if (!Player) return;
  engine::Transform* self = transform();
  const float step = Time::fixedDeltaTime();
  SteerToward(self, Player->position(), SpeedLook, DontMove ? 0.0f : SpeedMove, step);
  if (Vector3::Distance(self->position(), Player->position()) < StopDistance) DontMove = true;
}

void CCNeonFlash::Start() {
  if (IsActive) StartCoroutine(Flash());
}

engine::Routine CCNeonFlash::Flash() {
  co_await engine::WaitForSeconds(engine::Random::Range(0.07f, 0.95f));
  // A zero switch time would switch every frame for ever: it waits a frame at least.
  for (;;) {
    ColorSwitch();
    if (SwitchTime > 0) co_await engine::WaitForSeconds(SwitchTime);
    else co_await engine::NextFrame();
  }
}

void CCNeonFlash::ColorSwitch() {
  auto* renderer = gameObject()->GetComponent<engine::Renderer>();
  const auto& materials = renderer ? renderer->materials() : std::vector<std::shared_ptr<engine::Material>>{};
  // Checked at every switch, as both the index and the renderer's materials may change while the
  // sign runs; the warning is logged once.
  if (MatId < 0 || MatId >= static_cast<int>(materials.size()) || !materials[static_cast<std::size_t>(MatId)]) {
    if (!missingLogged_) engine::Debug::LogWarning("CCNeonFlash: its renderer has no material " + std::to_string(MatId));
    missingLogged_ = true;
    return;
  }
  const engine::Color half = MaxBright * 0.5f;
  const engine::Color black = engine::Color::black;
  engine::Color colour;
  if (mode == 0) {
    colour = step_ % 2 == 0 ? MaxBright : black;
    step_ = (step_ + 1) % 2;
  } else {
    const engine::Color cycle[3] = {half, MaxBright, black};
    colour = cycle[step_ % 3];
    step_ = (step_ + 1) % 3;
    if (mode != 1) {
      // Counts 0 to 9 show the cycle, 10 to 19 hold half brightness and 20 to 50 hold full, so a
      // round takes 51 switches. The cycle's place still moves on underneath.
      if (count >= 10 && count <= 19) colour = half;
      else if (count >= 20) colour = MaxBright;
      count = count >= 50 ? 0 : count + 1;
    }
  }
  materials[static_cast<std::size_t>(MatId)]->SetColor("_EmissionColor", colour);
}

}  // namespace Korvane::Demo
