#pragma once
// What the cooperative screens ask of the hub around them: the hub tutorial's state and
// steps, and the hints' walk to a hub place. The hub fills these in for its world; each one
// left empty does nothing (no tutorial runs, nothing walks). Main thread only.

#include <cstdint>
#include <functional>

#include "content/items/progression.h"

namespace Korvane::UI {

// The hub tutorial's interaction states the cooperative screens report.
enum class CooperativeTutorialState : int32_t {
  PvEReady = 10,
  PvEQuickMatch = 11,
  PvEStart = 12,
  PvEClosed = 13,
  DisableTheBlocker = 17,
};

struct CooperativeHubServices {
  std::function<bool()> isPveTutorialInProgress;
  std::function<bool()> isAnyTutorialInProgress;
  std::function<bool()> isAnyAvailableTutorial;
  // The hub tutorial's own hint, shown when no mission hint is pending.
  std::function<void()> showTutorialHint;
  // Walks the local avatar to a hub place; `onCancelled` runs when the player stops it.
  std::function<void(SafeZoneTargetId, std::function<void()> onCancelled)> gotoTarget;
  std::function<bool(CooperativeTutorialState, bool ignoreLastState)> setTutorialInteraction;
  std::function<void(bool)> setTalkToMaria;
  std::function<void()> onMatchMakingCancelled;
  // The local player's equipped primary weapon's PvE level and damage-receiving PvE level;
  // empty while the hub has no local player properties.
  std::function<bool(int32_t& weaponPveLevel, int32_t& defencePveLevel)> localPveLevels;

  // This world's services.
  static CooperativeHubServices& Get();

  static bool PveTutorialInProgress();
  static bool AnyTutorialInProgress();
  static bool AnyAvailableTutorial();
  static void ShowTutorialHint();
  static void GotoTarget(SafeZoneTargetId target, std::function<void()> onCancelled);
  static void SetTutorialInteraction(CooperativeTutorialState state, bool ignoreLastState = true);
  static void SetTalkToMaria(bool talk);
  static void OnMatchMakingCancelled();
};

}  // namespace Korvane::UI
