/*
 * Runs registered actions through their callbacks and lets one start only when none is pending.
 * Every action is stored twice, in a list that is scanned to start actions and find pending ones,
 * and in a map that answers questions by id, so registering and removing must change both. One
 * start time is shared by all actions and decides when a pending one is stale.
 */
#include "character/player/action_manager.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"

namespace Korvane {

bool ActionManager::RegisterTrigger(int id, std::function<engine::Animator*()> animatorOf, std::int32_t trigger) {
  return Register(
      id,
      [animatorOf, trigger] {
        if (engine::Animator* a = animatorOf()) a->SetTrigger(trigger);
      },
      [animatorOf, trigger] {
        if (engine::Animator* a = animatorOf()) a->ResetTrigger(trigger);
      },
      [animatorOf, trigger] {
        engine::Animator* a = animatorOf();
        return a && a->GetBool(trigger);
      });
}

bool ActionManager::Register(int id, std::function<void()> takeAction, std::function<void()> stopAction,
                             std::function<bool()> isBeingTaken) {
  if (std::any_of(actionList.begin(), actionList.end(), [id](const Action& a) { return a.id == id; })) {
    engine::Debug::LogWarning("The id of action must be unique!");
    return false;
  }
  actionList.emplace_back(id, std::move(takeAction), std::move(stopAction), std::move(isBeingTaken));
  actionDict[id] = actionList.back();
  return true;
}

bool ActionManager::Deregister(int id) {
  auto it = std::find_if(actionList.begin(), actionList.end(), [id](const Action& a) { return a.id == id; });
  const bool had = it != actionList.end() || actionDict.count(id) != 0;
  // Removal does not call stopAction; an action still pending has to be stopped first.
  if (it != actionList.end()) actionList.erase(it);
  actionDict.erase(id);
  return had;
}

void ActionManager::DeregisterAll() {
  actionList.clear();
  actionDict.clear();
}

bool ActionManager::ActionHasBeenTaken() {
  const float limit = lastActionTime + kStaleSeconds;
  const float now = engine::Time::time();
  for (std::size_t i = 0; i < actionList.size(); ++i) {
    const Action& action = actionList[i];
    if (!action.isBeingTaken || !action.isBeingTaken()) continue;
    // With the last start at 10 s, an action still pending at 15 s blocks others; just after that
    // it is stopped and the scan goes on to the rest.
    if (!(now > limit)) return true;
    if (action.stopAction) action.stopAction();
  }
  return false;
}

bool ActionManager::TakeAction(int id) {
  // Comes before the lookup, so even an unknown id clears stale actions.
  if (ActionHasBeenTaken()) return false;
  auto it = std::find_if(actionList.begin(), actionList.end(), [id](const Action& a) { return a.id == id; });
  if (it == actionList.end()) return false;
  if (it->takeAction) it->takeAction();
  lastActionTime = engine::Time::time();
  return true;
}

bool ActionManager::IsBeingTaken(int id) const {
  auto it = actionDict.find(id);
  return it != actionDict.end() && it->second.isBeingTaken && it->second.isBeingTaken();
}

void ActionManager::StopAction(int id) {
  if (!IsBeingTaken(id)) return;
  if (const auto& stop = actionDict.at(id).stopAction) stop();
}

void ActionManager::StopAction() {
  // Calls every stop callback, pending or not, so each must tolerate an idle action.
  for (std::size_t i = 0; i < actionList.size(); ++i)
    if (actionList[i].stopAction) actionList[i].stopAction();
}

}  // namespace Korvane
