/*
 * Decides whether a start condition is still waiting and, on a client, matches its indicator and
 * display objects to that answer every frame. The indicator canvas is shared through one slot per
 * world, and the handle kept here is 0 while no indicator exists.
 */
#include "content/items/progression.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "engine/net/network_client.h"
#include "match/check_point.h"
#include "match/game_manager.h"
#include "match/game_rule.h"

namespace Korvane {

namespace {

engine::WorldLocal<ICheckPointIndicatorCanvas*> indicatorCanvasSlot;

}  // namespace

void CheckPointCondition::SetIndicatorCanvas(ICheckPointIndicatorCanvas* canvas) { indicatorCanvasSlot.Get() = canvas; }

bool CheckPointCondition::CheckForGameDifficulty() {
  GameManager* manager = GameManager::instance();
  if (!manager) return false;
  const GameLevel* level = manager->GetGameLevel();
  if (!level) return true;
  // Compares addresses, not contents: both sides must point to the same difficulty object, or both
  // be null.
  return level->gameDifficulty.get() == gameDifficulty;
}

bool CheckPointCondition::WaitingToTrigger() { return CheckForGameDifficulty() && !IsFullfilled(); }

void CheckPointCondition::DestroyIndicator() {
  if (!locationIndicator_) return;
  if (ICheckPointIndicatorCanvas* canvas = indicatorCanvasSlot.Get()) canvas->DestroyIndicator(locationIndicator_);
  // The handle is cleared even when no canvas is set, so a later wait creates a new indicator
  // instead of tracking the old handle.
  locationIndicator_ = 0;
}

void CheckPointCondition::LateUpdate() {
  if (!engine::NetworkClient::active()) return;
  // The base condition is fulfilled at every call, so it never waits and its display objects stay
  // hidden; a derived condition shows them by returning false from IsFullfilled.
  const bool waiting = WaitingToTrigger();
  ICheckPointIndicatorCanvas* canvas = indicatorCanvasSlot.Get();
  if (waiting) {
    if (!locationIndicatorTemplate.empty() && canvas) {
      engine::Transform* target = checkPointLocation ? checkPointLocation.Get() : transform();
      if (!locationIndicator_)
        locationIndicator_ = canvas->InstantiateIndicator(locationIndicatorTemplate, target);
      else
        canvas->SetTrackedTarget(locationIndicator_, target);
    }
  } else {
    DestroyIndicator();
  }
  for (const auto& object : displayObjects)
    if (object) object->SetActive(waiting);
}

}  // namespace Korvane
