#pragma once
// Walking the local hub avatar to a named place of the hub by itself.
//
// SafezoneAutoNavigation is the hub scene's table of places (SafeZoneTarget: where to stand,
// which way to face, what to use there, and spots that count as the same place). Goto picks
// the nearest spot of a place and starts the walk through the local avatar's controller;
// AutoNavigationController, on the avatar, plans the path, notices the arrival within the
// agent's stopping distance, lets the avatar turn to the spot's forward (within
// minAngleToTarget, or for at most maxTurnDuration) and then reports the arrival once. The
// stick (the avatar's input) and the area warnings end a walk early with ForceStop, which
// reports nothing.
//
// The hub's menus and its dialogue flowchart sit above the hub's objects; the client fills
// HubNavigationServices so a walk can close the menus and silence the dialogue.

#include <functional>
#include <string>
#include <vector>

#include "character/player/actor.h"
#include "content/items/progression.h"
#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/math/vector3.h"
#include "engine/nav/nav_agent.h"
#include "foundation/singleton.h"
#include "safezone/safe_zone_target.h"

namespace Korvane {

// What the hub's walks ask of the screens and the dialogue above them; unset entries do
// nothing.
struct HubNavigationServices {
  // Closes every open hub menu panel.
  std::function<void()> closeHubMenus;
  // Sends a named message to the hub's dialogue flowchart.
  std::function<void(const std::string& message)> sendDialogueMessage;
  // The hub tutorial's indicator stops showing and removes its location indicator.
  std::function<void()> hideTutorialIndicator;

  static HubNavigationServices& Current() { return current_.Get(); }

 private:
  static inline engine::WorldLocal<HubNavigationServices> current_;
};

class AutoNavigationController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AutoNavigationController, engine::Behaviour, "Korvane.AutoNavigationController")

 public:
  float minAngleToTarget = 10;  // degrees
  float maxTurnDuration = 2;    // seconds
  float turnDuration = 0;       // turning time left

  bool isLookingTarget = false;
  bool isMoving = false;
  std::function<void()> onTargetReached;

  engine::NavAgent* agent() const { return agent_.Get(); }
  Actor* actor() const { return actor_.Get(); }
  engine::Transform* destination() const { return destination_.Get(); }

  // Starts a walk to `destination`, replacing a running one and its callback; hides the move
  // stick when `disableMoveControl`. turnDuration is left as the last walk left it.
  void SetDestination(engine::Transform* destination, std::function<void()> reached, bool disableMoveControl);
  // Ends any walk at once without reporting the arrival; the move stick shows again.
  void ForceStop();
  engine::Vector3 GetDesiredVelocity() const;

  // One frame of the walk (the per-frame step; public for the avatar's own schedule).
  void Step(float deltaTime);

  static void DeclareFields(engine::Fields<AutoNavigationController>& f) {
    f.Field("minAngleToTarget", &AutoNavigationController::minAngleToTarget)
        .Field("maxTurnDuration", &AutoNavigationController::maxTurnDuration);
  }

 protected:
  void Awake() override;
  void Update() override;

 private:
  engine::Ref<engine::NavAgent> agent_;
  engine::Ref<Actor> actor_;
  engine::Ref<engine::Transform> destination_;

  engine::Transform* body() const;
  static void ShowMoveStick(bool show);
};

class SafezoneAutoNavigation : public Singleton<SafezoneAutoNavigation> {
  KORVANE_DECLARE_TYPE(SafezoneAutoNavigation, engine::Behaviour, "Korvane.SafezoneAutoNavigation")

 public:
  std::vector<SafeZoneTarget> safezoneTargets;

  // Walks the local avatar to the place `targetId`; `onNavigationCancelled` (may be empty)
  // runs when the player's stick ends the walk. False, with nothing closed or sent, for a
  // place the table lacks or one without a spot.
  bool Goto(SafeZoneTargetId targetId, std::function<void()> onNavigationCancelled, bool disableMoveControl);
  // The spot of `target` nearest to `from`: the primary first on equal distances.
  static engine::Transform* NearestSpot(const SafeZoneTarget& target, engine::Vector3 from);

  static void DeclareFields(engine::Fields<SafezoneAutoNavigation>& f) {
    f.Field("safezoneTargets", &SafezoneAutoNavigation::safezoneTargets);
  }
};

}  // namespace Korvane
