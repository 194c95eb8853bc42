// 200 soldiers on the shipped soldier controller at 30 Hz on one core: the soldier's animator
// (locomotion, turning, actions, weapon swap, reload layers, root motion, footstep volume)
// around each animator update, next to the bare animator updates of the same controller
// driven with the same parameters. core_share_at_30Hz = time per tick x 30.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "character/animation/animator_events.h"
#include "character/animation/soldier_animator.h"
#include "engine/core/game_object.h"
#include "engine/testing/allocations/allocation_counter.h"
#include "engine/testing/driver.h"

namespace {

using Korvane::SoldierAnimator;

// Each call reads the file again, but the static is initialized once, so only the first call's
// text is parsed and all units share that one controller. MakeUnits calls it during setup, outside
// the timed loop.
std::shared_ptr<const engine::AnimatorController> Controller() {
  std::ifstream in(KORVANE_DATA_DIR "/character/animators/Soldier.controller");
  std::stringstream text;
  text << in.rdbuf();
  static const auto controller = Korvane::LoadSoldierController(text.str(), "Soldier.json").asset;
  return controller;
}

class Body : public Korvane::ISoldierActor {
 public:
  engine::Transform* body;
  explicit Body(engine::Transform* t) : body(t) {}
  engine::Transform* transform() const override { return body; }
  void Move(engine::Vector3 velocity, float dt) override { body->SetPosition(body->position() + velocity * dt); }
};

// Holds at most one action at a time: running is its id, or -1 when idle. A new TakeAction
// overwrites the id without stopping the old one first, and any id other than Reload fires the
// SwitchWeapon trigger.
class Registry : public Korvane::ISoldierActions {
 public:
  engine::Animator* animator = nullptr;
  int running = -1;
  bool IsTakingAction() const override { return running >= 0; }
  bool IsTakingAction(int a) const override { return running == a; }
  bool TakeAction(int a) override {
    running = a;
    animator->SetTrigger(a == Korvane::SoldierActionId::Reload ? "Reload" : "SwitchWeapon");
    return true;
  }
  void StopAction(int) override { running = -1; }
};

class Rifle : public Korvane::ISoldierWeapon {
 public:
  int weaponAnimationID() const override { return 1; }
  bool CanReload() const override { return true; }
};

class Inventory : public Korvane::ISoldierInventory {
 public:
  // Mutable because currentWeapon() is const yet hands out a non-const pointer to it.
  mutable Rifle rifle;
  bool due = false;
  Korvane::ISoldierWeapon* currentWeapon() const override { return &rifle; }
  // The id is written even when the answer is false, so the return value alone says whether a
  // switch is wanted. SoldierTick raises due and ApplyWeaponSwitch clears it.
  bool ShouldSwitchWeapon(int& id) const override {
    id = 2;
    return due;
  }
  void ApplyWeaponSwitch(bool) override { due = false; }
  void ForceApplyingWeaponSwitch() override {}
  void EnableCurrentWeapon() override {}
  void DisableAllWeapons(bool) override {}
};

// The soldier is given raw pointers to body and actions, so a Unit must stay at one address;
// MakeUnits therefore keeps each behind a unique_ptr. The soldier is declared after both and so is
// destroyed before them.
struct Unit {
  engine::Animator* animator = nullptr;
  std::unique_ptr<Body> body;
  Registry actions;
  Inventory inventory;
  SoldierAnimator soldier;
  int tick = 0;
};

std::vector<std::unique_ptr<Unit>> MakeUnits(int count) {
  std::vector<std::unique_ptr<Unit>> units;
  for (int i = 0; i < count; ++i) {
    auto u = std::make_unique<Unit>();
    engine::GameObject* go = engine::GameObject::Create("Soldier");
    go->AddComponent<Korvane::CharacterAnimatorEventHandler>();
    u->animator = go->AddComponent<engine::Animator>();
    // The tick functions call Update on the animator by hand, so the component itself stays
    // disabled.
    u->animator->SetEnabled(false);
    u->animator->SetController(Controller());
    auto cache = u->animator->GetBehaviour<Korvane::AnimatorInfoManager>();
    cache->animatorLayerInfos = Korvane::AnimatorInfoManager::Bake(*Controller());
    cache->Initialize(*u->animator);
    u->body = std::make_unique<Body>(go->transform());
    u->actions.animator = u->animator;
    u->soldier.holsterStateInfos.Set(engine::StringHash("SwitchingWeapon.Holster"), 0.5f);
    u->soldier.equipStateInfos.Set(engine::StringHash("SwitchingWeapon.Equip"), 0.6f);
    u->soldier.reloadEmptyState.SetFullPath("Reloading.Empty");
    u->soldier.Initialize(u->animator, u->body.get(), &u->actions, nullptr);
    // Staggers the schedules so units don't all act on the same tick. As 7 shares no factor with
    // 75, the 200 units cover every reload phase, and 2 or 3 of them reach it on any tick.
    u->tick = i * 7;
    units.push_back(std::move(u));
  }
  return units;
}

constexpr float kDt = 1.0f / 30;

// Sideways input steps through -1, 0 and 1, holding each for 15 ticks: t = 14 gives -1, t = 15
// gives 0, t = 30 gives 1, and t = 45 starts over. Forward input stays at 0.7.
engine::Vector3 Stick(int t) { return {static_cast<float>((t / 15) % 3) - 1, 0, 0.7f}; }

// Input, turning and action requests go in before the animator update; root motion, weapon, reload
// layer and footsteps follow it and so see that tick's animator state.
void SoldierTick(Unit& u) {
  const int t = u.tick++;
  // Frees the action slot every 60 ticks, so an action nobody stopped cannot hold it for the rest
  // of the run.
  if (t % 60 == 0) u.actions.running = -1;
  if (t % 90 == 30) u.inventory.due = true;
  SoldierAnimator& s = u.soldier;
  s.HandleLocomotion(kDt, Stick(t));
  s.HandleTurning(kDt, static_cast<float>(t % 40));
  // Sprints for the last 50 of every 200 ticks, 150 to 199 first.
  s.HandleSprinting((t / 50) % 4 == 3);
  s.HandleWeaponSwitch(u.inventory);
  s.HandleReloading(t % 75 == 5, u.inventory);
  s.UpdateAimAngle({5, 0, 10});
  u.animator->Update(kDt);
  s.OnAnimatorMotion(kDt, Stick(t), {0, 0, 1}, false);
  s.HandleCurrentWeapon(u.inventory);
  s.HandleReloadingLayer();
  s.HandleFootstep(kDt);
}

// Follows the same stick, sprint and trigger schedule as SoldierTick, but sets the triggers
// directly, without asking whether an action is already running.
void BareTick(Unit& u) {
  const int t = u.tick++;
  engine::Animator* a = u.animator;
  const engine::Vector3 stick = Stick(t);
  a->SetFloat(engine::StringHash("MoveHorizontal"), stick.x);
  a->SetFloat(engine::StringHash("MoveVertical"), stick.z);
  a->SetBool(engine::StringHash("Sprint"), (t / 50) % 4 == 3);
  if (t % 90 == 30) a->SetTrigger(engine::StringHash("SwitchWeapon"));
  if (t % 75 == 5) a->SetTrigger(engine::StringHash("Reload"));
  a->Update(kDt);
}

template <void (*Tick)(Unit&)>
void Run(benchmark::State& state) {
  engine::testing::Driver d;
  auto units = MakeUnits(200);
  // 300 ticks are ten simulated seconds, longer than the 200-tick sprint cycle, so first-use
  // allocations on these paths fall before the baseline count is taken.
  for (int i = 0; i < 300; ++i)
    for (auto& u : units) Tick(*u);
  const long long before = engine::testing::Allocations();
  long long ticks = 0;
  for (auto _ : state) {
    for (auto& u : units) Tick(*u);
    ++ticks;
  }
  state.SetItemsProcessed(ticks * 200);
  state.counters["allocs_per_soldier_tick"] =
      static_cast<double>(engine::testing::Allocations() - before) / static_cast<double>(ticks * 200);
  // kIsRate divides by the measured time and kInvert flips the result, leaving time / (ticks /
  // 30). At 2 ms per tick for all 200 units, that is 0.06 of a core.
  state.counters["core_share_at_30Hz"] =
      benchmark::Counter(static_cast<double>(ticks) / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TwoHundredSoldierAnimators(benchmark::State& state) { Run<SoldierTick>(state); }
void BM_TwoHundredBareAnimators(benchmark::State& state) { Run<BareTick>(state); }
BENCHMARK(BM_TwoHundredBareAnimators)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoHundredSoldierAnimators)->Unit(benchmark::kMillisecond);

}  // namespace
