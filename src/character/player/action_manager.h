#pragma once
// A character's one-shot actions by identifier, one at a time: an action may start only
// while no other is pending, and one left pending for more than 5 s of game time is stopped
// by the next question. Each action is three callbacks of the character's animator code.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace engine {
class Animator;
}

namespace Korvane {

struct Action {
  int id = 0;
  std::function<void()> takeAction;
  std::function<void()> stopAction;
  std::function<bool()> isBeingTaken;
  Action() = default;
  Action(int actionId, std::function<void()> take, std::function<void()> stop, std::function<bool()> beingTaken)
      : id(actionId), takeAction(std::move(take)), stopAction(std::move(stop)), isBeingTaken(std::move(beingTaken)) {}
};

class ActionManager {
 public:
  static constexpr float kStaleSeconds = 5;

  ActionManager() { actionList.reserve(10); }

  // False, with the warning "The id of action must be unique!", for an identifier in use.
  bool Register(int id, std::function<void()> takeAction, std::function<void()> stopAction,
                std::function<bool()> isBeingTaken);
  // An action of one animator trigger: take sets it, stop resets it, and the action counts
  // as being taken while the trigger reads set. `animatorOf` gives the animator (null: none).
  bool RegisterTrigger(int id, std::function<engine::Animator*()> animatorOf, std::int32_t trigger);
  bool IsActionRegistered(int id) const { return actionDict.count(id) != 0; }
  bool Deregister(int id);
  void DeregisterAll();

  bool TakeAction(int id);
  // Whether an action is pending; stops pending actions older than 5 s on the way.
  bool ActionHasBeenTaken();
  bool IsBeingTaken(int id) const;
  void StopAction();
  void StopAction(int id);

  std::vector<Action> actionList;
  std::unordered_map<int, Action> actionDict;
  float lastActionTime = 0;  // game time
};

}  // namespace Korvane
