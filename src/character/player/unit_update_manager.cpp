/*
 * Ranks units for updating, corrects the time step of units updated less often, and finds update
 * managers by name. A request's priority is a squared distance, to the camera on a client and to
 * the unit's target on a dedicated server, and CompareTo puts smaller values first. Managers enter
 * a per-world map in Awake and leave it in OnDestroy.
 */
#include "character/player/unit_update_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/mathf.h"

namespace Korvane {

namespace {

engine::WorldLocal<std::map<std::string, engine::Ref<UnitUpdateManager>, std::less<>>> allManagers;
engine::WorldLocal<engine::Ref<engine::Transform>> rankingCamera;

float SquaredDistance(engine::Vector3 a, engine::Vector3 b) {
  const engine::Vector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

}  // namespace

int UnitUpdateRequest::CompareTo(const UnitUpdateRequest& other) const {
  // NaN compares false with everything, which would break a sort, so it is ordered explicitly:
  // before every number and equal to another NaN.
  const bool aNaN = std::isnan(priority), bNaN = std::isnan(other.priority);
  if (aNaN || bNaN) return aNaN == bNaN ? 0 : (aNaN ? -1 : 1);
  if (priority < other.priority) return -1;
  return priority > other.priority ? 1 : 0;
}

void UnitUpdateRequest::Reset() {
  UpdateRequest::Reset();
  priority = 0;
  updateHandler = nullptr;
}

float UnitUpdateRequest::PriorityOf(const Unit& unit) {
  if (Unit::RunsClient()) {
    engine::Transform* cam = camera();
    // Without a camera all units tie at 0.
    return cam ? SquaredDistance(cam->position(), unit.GetPosition()) : 0.0f;
  }
  const IUnitTarget* target = unit.GetTarget();
  // Infinity places units without a target after those at a finite distance.
  if (!target) return std::numeric_limits<float>::infinity();
  return SquaredDistance(target->GetPosition(), unit.GetPosition());
}

void UnitUpdateRequest::SetCamera(engine::Transform* cam) { rankingCamera.Get() = engine::Ref<engine::Transform>(cam); }
engine::Transform* UnitUpdateRequest::camera() { return rankingCamera.Get().Get(); }

float ApplyUpdateTimeCorrection(float deltaTime, int lod, float now, std::optional<float> lastUpdateTime,
                                float& timeCorrection, float maxFactor, float speed) {
  using engine::Mathf;
  if (!std::isfinite(deltaTime) || deltaTime < 0) deltaTime = 0;
  if (lod <= 0 || !lastUpdateTime) return deltaTime;
  // The time still owed is capped, then paid back in part. With deltaTime 0.1, 0.3 since the last
  // update, no earlier debt, maxFactor 1 and speed 5, the debt of 0.2 is cut to 0.1, half of it is
  // paid, 0.05 stays owed and the result is 0.15.
  const float bound = maxFactor * deltaTime;
  timeCorrection = Mathf::Clamp(timeCorrection + (now - *lastUpdateTime) - deltaTime, 0.0f, bound);
  const float step = Mathf::Clamp(Mathf::Lerp(0.0f, timeCorrection, speed * deltaTime), 0.0f, bound);
  timeCorrection = std::max(0.0f, timeCorrection - step);
  return deltaTime + step;
}

UnitUpdateManager* UnitUpdateManager::GetManager(std::string_view id) {
  auto& managers = allManagers.Get();
  auto it = managers.find(id);
  if (it != managers.end())
    if (UnitUpdateManager* manager = it->second.Get()) return manager;
  // Reached for an unknown identifier and also for an entry whose manager has been destroyed.
  return instance();
}

void UnitUpdateManager::Awake() {
  UpdateManager::Awake();
  // A later manager with the same identifier replaces the earlier entry; one without an identifier
  // can't be found by name.
  if (!identifier.empty()) allManagers.Get()[identifier] = engine::Ref<UnitUpdateManager>(this);
}

void UnitUpdateManager::OnDestroy() {
  // By identifier, as it registered: a later manager that took the name loses it too, and
  // is then found as the last one created.
  if (!identifier.empty()) {
    auto& managers = allManagers.Get();
    auto it = managers.find(identifier);
    if (it != managers.end()) managers.erase(it);
  }
}

void UnitUpdateManager::DeclareFields(engine::Fields<UnitUpdateManager>& f) {
  UpdateManager::DeclareFields(f);
  f.Field("identifier", &UnitUpdateManager::identifier);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::UnitUpdateManager)
