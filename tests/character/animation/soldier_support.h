/*
 * Builds a soldier for the animation tests from a JSON controller, with no asset files needed. The
 * text is loaded into a controller, the controller goes onto an animator on a new game object, and
 * the info cache is taken from the animator, baked from the same controller and initialised. Tests
 * then pose a layer at an exact point of a cross-fade and compare what the live animator, the
 * cache or a state set report. State sets are written as full paths such as "Base.CoverIdle", so
 * they depend on the layer and state names in the JSON.
 */
#pragma once
// A small soldier-like controller and a character that plays it with its info cache.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "character/animation/animator_info_manager.h"
#include "character/animation/animator_state_sets.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"

namespace Korvane::testing_support {

// The order of the layers is part of the contract, because tests address them by number: Base is
// 0, SwitchingWeapon 1, Reloading 2, ThrowingGrenade 3 and BaseSynced 4. A state's name and tag
// can differ: "Holster" carries the tag "HolsterWeapon" and "ThrowFromCover" carries
// "ThrowGrenadeFromCover", so a path and a tag are not interchangeable. ThrowFromCover,
// CrouchCoverAimUp and ExitingCover have no transitions in or out and are reached by playing them
// directly. The info manager behaviour sits on the Base layer; without it MakeSoldier finds no
// cache.
inline constexpr const char* kSoldierController = R"({
  "name": "Soldier",
  "clips": [{"name": "idle", "length": 1, "loop": true}, {"name": "run", "length": 0.8, "loop": true},
            {"name": "loop", "length": 1, "loop": true}, {"name": "once", "length": 1}],
  "parameters": [{"name": "MoveMagnitude", "type": "Float"}, {"name": "Sprint", "type": "Bool"},
                 {"name": "CoverAim", "type": "Bool"},
                 {"name": "CoverL", "type": "Trigger"}, {"name": "ExitCover", "type": "Trigger"},
                 {"name": "Vault", "type": "Trigger"}, {"name": "Evade", "type": "Trigger"},
                 {"name": "SwitchWeapon", "type": "Trigger"}, {"name": "Reload", "type": "Trigger"},
                 {"name": "ThrowGrenade", "type": "Trigger"}, {"name": "MeleeAttack", "type": "Trigger"}],
  "layers": [
    {"name": "Base", "stateMachine": {"defaultState": "Locomotion",
      "behaviours": [{"type": "Korvane.AnimatorInfoManager"}],
      "states": [
        {"name": "Locomotion", "tag": "Locomotion",
         "motion": {"blendTree": {"parameter": "MoveMagnitude", "children": [{"motion": "idle", "threshold": 0}, {"motion": "run", "threshold": 1}]}},
         "transitions": [
           {"destination": "Sprint", "conditions": [{"parameter": "Sprint", "mode": "If"}], "duration": 0.2},
           {"destination": "GoingToCover", "conditions": [{"parameter": "CoverL", "mode": "If"}], "duration": 0.1},
           {"destination": "Vault", "conditions": [{"parameter": "Vault", "mode": "If"}], "duration": 0.1},
           {"destination": "Evade", "conditions": [{"parameter": "Evade", "mode": "If"}], "duration": 0.1}]},
        {"name": "Sprint", "tag": "Sprint", "motion": "run",
         "transitions": [{"destination": "Locomotion", "conditions": [{"parameter": "Sprint", "mode": "IfNot"}], "duration": 0.2}]},
        {"name": "GoingToCover", "tag": "GoingToCover", "motion": "once",
         "transitions": [{"destination": "CoverIdle", "hasExitTime": true, "exitTime": 0.9, "duration": 0.1}]},
        {"name": "CoverIdle", "tag": "CoverIdle", "motion": "loop",
         "transitions": [
           {"destination": "Locomotion", "conditions": [{"parameter": "ExitCover", "mode": "If"}], "duration": 0.25},
           {"destination": "GoingToCoverEdgeAim", "conditions": [{"parameter": "CoverAim", "mode": "If"}], "duration": 0.1}]},
        {"name": "GoingToCoverEdgeAim", "tag": "GoingToCoverEdgeAim", "motion": "once",
         "transitions": [{"destination": "CoverEdgeAim", "hasExitTime": true, "exitTime": 1, "duration": 0.1}]},
        {"name": "CoverEdgeAim", "tag": "CoverEdgeAim", "motion": "loop",
         "transitions": [{"destination": "ExitingCoverEdgeAim", "conditions": [{"parameter": "CoverAim", "mode": "IfNot"}], "duration": 0.1}]},
        {"name": "ExitingCoverEdgeAim", "tag": "ExitingCoverEdgeAim", "motion": "once",
         "transitions": [{"destination": "CoverIdle", "hasExitTime": true, "exitTime": 1, "duration": 0.1}]},
        {"name": "ThrowFromCover", "tag": "ThrowGrenadeFromCover", "motion": "once"},
        {"name": "CrouchCoverAimUp", "tag": "CrouchCoverAimUp", "motion": "loop"},
        {"name": "ExitingCover", "tag": "ExitingCover", "motion": "once"},
        {"name": "Vault", "tag": "Vault", "motion": "once",
         "transitions": [{"destination": "Locomotion", "hasExitTime": true, "exitTime": 1, "duration": 0.1}]},
        {"name": "Evade", "tag": "Evade", "motion": "once",
         "transitions": [{"destination": "Locomotion", "hasExitTime": true, "exitTime": 1, "duration": 0.1}]}]}},
    {"name": "SwitchingWeapon", "stateMachine": {"defaultState": "Empty", "states": [
        {"name": "Empty", "tag": "Empty",
         "transitions": [{"destination": "Holster", "conditions": [{"parameter": "SwitchWeapon", "mode": "If"}], "duration": 0.1},
                         {"destination": "Melee", "conditions": [{"parameter": "MeleeAttack", "mode": "If"}], "duration": 0.1}]},
        {"name": "Holster", "tag": "HolsterWeapon", "motion": "once",
         "transitions": [{"destination": "Equip", "hasExitTime": true, "exitTime": 1, "duration": 0.1}]},
        {"name": "Equip", "tag": "EquipWeapon", "motion": "once",
         "transitions": [{"destination": "Empty", "hasExitTime": true, "exitTime": 1, "duration": 0.1}]},
        {"name": "Melee", "tag": "MeleeAttack", "motion": "once",
         "transitions": [{"destination": "Empty", "hasExitTime": true, "exitTime": 1, "duration": 0.1}]}]}},
    {"name": "Reloading", "stateMachine": {"defaultState": "Empty", "states": [
        {"name": "Empty", "tag": "Empty",
         "transitions": [{"destination": "Reload", "conditions": [{"parameter": "Reload", "mode": "If"}], "duration": 0.1}]},
        {"name": "Reload", "tag": "Reload", "motion": "once",
         "transitions": [{"destination": "Empty", "hasExitTime": true, "exitTime": 1, "duration": 0.2}]}]}},
    {"name": "ThrowingGrenade", "stateMachine": {"defaultState": "Empty", "states": [
        {"name": "Empty", "tag": "Empty",
         "transitions": [{"destination": "Throw", "conditions": [{"parameter": "ThrowGrenade", "mode": "If"}], "duration": 0.1}]},
        {"name": "Throw", "tag": "ThrowGrenade", "motion": "once",
         "transitions": [{"destination": "Empty", "hasExitTime": true, "exitTime": 1, "duration": 0.1}]}]}},
    {"name": "BaseSynced", "weight": 0.5, "syncedLayerIndex": 0}]
})";

// The check on the load is non-fatal, so after a parse error the test goes on with whatever asset
// the result holds, and the loader's message is the first failure to read.
inline std::shared_ptr<const engine::AnimatorController> SoldierController(const char* json = kSoldierController) {
  auto load = engine::AnimatorController::Load(json, "soldier.json");
  EXPECT_TRUE(load) << load.error;
  return load.asset;
}

// A soldier whose info cache carries the controller's baked description and is initialised.
struct Soldier {
  // Not owned here: the component belongs to the game object MakeSoldier creates, so the pointer
  // is good only while that object lives.
  engine::Animator* animator = nullptr;
  std::shared_ptr<AnimatorInfoManager> cache;
};

// The default controller is built anew on each call, since a default argument is evaluated per
// call, so soldiers do not share one by accident. A controller passed in must carry an
// AnimatorInfoManager behaviour.
inline Soldier MakeSoldier(std::shared_ptr<const engine::AnimatorController> controller = SoldierController(),
                           bool active = true) {
  engine::GameObject* go = engine::GameObject::Create("Soldier");
  // Deactivated before the animator is added, so the component joins an object that is already
  // inactive.
  if (!active) go->SetActive(false);
  Soldier s;
  s.animator = go->AddComponent<engine::Animator>();
  s.animator->SetController(controller);
  // The behaviour comes from the controller's state machine, so it can be asked for only after
  // SetController.
  s.cache = s.animator->GetBehaviour<AnimatorInfoManager>();
  // A missing cache is reported but does not stop the test, which is why the pointer is tested
  // again before it is used.
  EXPECT_NE(s.cache, nullptr);
  if (s.cache) {
    // The baked description has to match the controller the animator runs, so it is made from the
    // same object, and it is in place before Initialize is called.
    s.cache->animatorLayerInfos = AnimatorInfoManager::Bake(*controller);
    s.cache->Initialize(*s.animator);
  }
  return s;
}

// Puts layer `layer` in a transition from `from` to `to` at progress t (1 s cross-fade), or
// (to empty) fully in `from`, at the given normalized times.
inline void Pose(engine::Animator* a, int layer, const char* from, const char* to = nullptr, float t = 0,
                 float fromTime = 0, float toTime = 0) {
  // Play is followed by an update of zero seconds, which lets the new state take hold without
  // moving time. With no `to` the pose ends here.
  a->Play(from, layer, fromTime);
  a->Update(0);
  if (to) {
    // The fade lasts one second whatever the clip lengths, so seconds and progress are the same
    // number.
    a->CrossFadeInFixedTime(to, 1, layer, toTime);
    // Starts the fade at progress 0, so that the whole of the next update counts towards it.
    a->Update(0);
    // Advance only the transition: the states' times barely move for clips of 1 s or more.
    a->speed = 1;
    // With speed at 1, an update of 0.3 puts the one-second fade at progress 0.3. The update takes
    // no layer, so poses set earlier on other layers are advanced by t as well; pose the layer
    // whose progress matters last.
    a->Update(t);
  }
}

// A state set over the given full paths, initialised as a loaded one is.
inline AnimatorStates Set(std::vector<std::string> paths) {
  AnimatorStates s;
  s.fullPaths = std::move(paths);
  // The serialisation hook runs before Init, the order a set goes through when it is saved and
  // then loaded. A set filled by hand needs both calls before it is queried.
  s.OnBeforeSerialize();
  s.Init();
  return s;
}

}  // namespace Korvane::testing_support
