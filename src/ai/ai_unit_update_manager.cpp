/*
 * Queues updates of computer-driven units by priority and does the arithmetic for blending their
 * turning settings. A manager wraps a motor in a request, which takes its priority at that moment,
 * and passes it to the general update queue. Managers with an identifier enter a per-world map on
 * waking and leave it when destroyed.
 */
#include "ai/ai_unit_update_manager.h"

#include <cmath>
#include <map>

#include "ai/ai_unit.h"
#include "character/player/unit_update_manager.h"
#include "engine/core/world_local.h"

namespace Korvane {

namespace {
// The transparent comparison lets a string_view be looked up without building a string.
engine::WorldLocal<std::map<std::string, engine::Ref<AIUnitUpdateManager>, std::less<>>> allAIUnitManagers;
}  // namespace

void AIUnitUpdateRequest::Setup(AIUnitMotor* motor) {
  aiUnitMotor = motor;
  handler_ = QeOptimization::UpdateHandlerRef(motor);
  // The same ranking as every unit's: camera on a client, own target on a server.
  priority = motor ? UnitUpdateRequest::PriorityOf(*motor) : 0;
}

int AIUnitUpdateRequest::CompareTo(const AIUnitUpdateRequest& other) const {
  if (priority < other.priority) return -1;
  return priority > other.priority ? 1 : 0;
}

// Clears the motor and handler as well, so that a reused request cannot point at its previous
// unit.
void AIUnitUpdateRequest::Reset() {
  UpdateRequest::Reset();
  priority = 0;
  aiUnitMotor = nullptr;
  handler_ = nullptr;
}

AIUnitUpdateManager* AIUnitUpdateManager::GetManager(std::string_view id) {
  auto& managers = allAIUnitManagers.Get();
  auto it = managers.find(id);
  // An unknown identifier and an entry whose manager is gone both fall through to instance().
  if (it != managers.end())
    if (AIUnitUpdateManager* manager = it->second.Get()) return manager;
  return instance();
}

void AIUnitUpdateManager::RegisterUpdate(AIUnitMotor* motor, bool cancelExistingUpdate, int targetLodLevel) {
  AIUnitUpdateRequest* request = AIUnitUpdateRequest::Obtain();
  request->Setup(motor);
  UpdateManager::RegisterUpdate(request, cancelExistingUpdate, targetLodLevel, false);
}

void AIUnitUpdateManager::Awake() {
  UpdateManager::Awake();
  // Unnamed managers are not entered; a later manager with the same identifier replaces the
  // earlier entry.
  if (!identifier.empty()) allAIUnitManagers.Get()[identifier] = engine::Ref<AIUnitUpdateManager>(this);
}

void AIUnitUpdateManager::OnDestroy() {
  if (identifier.empty()) return;
  auto& managers = allAIUnitManagers.Get();
  auto it = managers.find(identifier);
  if (it != managers.end()) managers.erase(it);
}

void AIUnitUpdateManager::DeclareFields(engine::Fields<AIUnitUpdateManager>& f) {
  UpdateManager::DeclareFields(f);
  f.Field("identifier", &AIUnitUpdateManager::identifier);
}

// Taking the maximum keeps canRotate a flag: 1 and 1 stay 1, while speeds of 70 and 15 add up to
// 85.
BasicAIUnitControl BasicAIUnitControl::Add(const BasicAIUnitControl& o) const {
  return {std::max(canRotate, o.canRotate), rotateSpeed + o.rotateSpeed, maxAngleToForward + o.maxAngleToForward,
          maxAngleToForwardTriggeringTurning + o.maxAngleToForwardTriggeringTurning,
          angleToStopTurning + o.angleToStopTurning};
}

BasicAIUnitControl BasicAIUnitControl::Multiply(float s) const {
  // Truncation turns a canRotate of 1 into 0 at any weight from 0 up to just below 1. A group at
  // 0.97 keeps it only because the setting's Multiply skips this call above 0.95.
  return {static_cast<int>(std::trunc(static_cast<float>(canRotate) * s)), rotateSpeed * s, maxAngleToForward * s,
          maxAngleToForwardTriggeringTurning * s, angleToStopTurning * s};
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AIUnitUpdateManager)
KORVANE_DEFINE_TYPE(Korvane::BasicAIUnitStateGroupBlender)
