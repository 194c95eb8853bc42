// Animator updates of a soldier-size controller: five layers, a few dozen states, 1D and 2D
// blend trees, bone tracks for every human bone, the info cache on layer 0. Reports updates
// per second on one core, the cost of 200 soldiers at 30 Hz as a share of one core, and
// allocations per update once warm (expected: 0).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "character/animation/animator_info_manager.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/testing/allocations/allocation_counter.h"
#include "engine/testing/driver.h"

namespace {

// Builds the JSON text of one clip by pasting strings together. Each human bone gets a track of
// four keys, at 0, a third, two thirds and the end of the length; a clip of 0.6 s has them at 0,
// 0.2, 0.4 and 0.6. The first and last key of a track are equal, so a looping clip wraps round
// without a jump. The name goes in unescaped and must hold no quotes or backslashes.
std::string Clip(const std::string& name, float length, bool loop) {
  std::string bones;
  for (int b = 0; b < engine::kHumanBoneCount; ++b) {
    if (b) bones += ",";
    bones += R"({"bone": ")" + std::string(engine::HumanBoneName(static_cast<engine::HumanBodyBones>(b))) +
             R"(", "keys": [{"time": 0, "position": [0, 0, 0], "rotation": [0, 0, 0, 1]},
                           {"time": )" + std::to_string(length / 3) + R"(, "position": [0, 0.1, 0], "rotation": [0.1, 0, 0, 1]},
                           {"time": )" + std::to_string(2 * length / 3) + R"(, "position": [0, 0.2, 0], "rotation": [0, 0.1, 0, 1]},
                           {"time": )" + std::to_string(length) + R"(, "position": [0, 0, 0], "rotation": [0, 0, 0, 1]}]})";
  }
  // One "Step" event sits at half the length, so playing the clip also exercises event dispatch,
  // and the root motion curve climbs from 0 to 1 over the clip.
  return R"({"name": ")" + name + R"(", "length": )" + std::to_string(length) + R"(, "loop": )" + (loop ? "true" : "false") +
         R"(, "events": [{"time": )" + std::to_string(length / 2) + R"(, "function": "Step"}],
            "rootMotion": {"positionZ": [{"time": 0, "value": 0, "inTangent": 1, "outTangent": 1},
                                         {"time": )" + std::to_string(length) + R"(, "value": 1, "inTangent": 1, "outTangent": 1}]},
            "bones": [)" + bones + "]}";
}

// Builds one transition as JSON. The condition is either a ready JSON object or an empty string,
// which leaves an empty conditions array; such a transition needs exitTime set to true, which
// makes it leave at 0.9 of the state's motion. Without exitTime the condition alone decides.
std::string Transition(const std::string& to, const std::string& condition, float duration, bool exitTime = false) {
  return R"({"destination": ")" + to + R"(", "duration": )" + std::to_string(duration) +
         (exitTime ? R"(, "hasExitTime": true, "exitTime": 0.9)" : "") + R"(, "conditions": [)" + condition + "]}";
}

// Assembles the whole controller as JSON: clips first, then the state lists of the base, weapon
// and reload layers, then the parameters and layers that refer to them by name. A renamed state,
// clip or parameter has to be changed in each string that mentions it, and in Drive for
// parameters.
std::string SoldierController() {
  std::string clips;
  const char* names[] = {"idle", "walk", "run", "left", "right", "back", "cover", "action", "upper", "reload"};
  // The bound has to match the number of names. Lengths rise by 0.1 s from idle at 0.6 to reload
  // at 1.5, so clips blended together differ in length. Indexes 7 and 9, action and reload, are
  // the two that do not loop.
  for (int i = 0; i < 10; ++i) {
    if (i) clips += ",";
    clips += Clip(names[i], 0.6f + 0.1f * i, i != 7 && i != 9);
  }
  const std::string locomotion = R"({"blendTree": {"type": "Simple1D", "parameter": "MoveMagnitude", "children": [
      {"motion": "idle", "threshold": 0}, {"motion": "walk", "threshold": 0.5}, {"motion": "run", "threshold": 1}]}})";
  const std::string strafe = R"({"blendTree": {"type": "FreeformCartesian2D", "parameterX": "MoveHorizontal", "parameterY": "MoveVertical", "children": [
      {"motion": "idle", "position": [0, 0]}, {"motion": "run", "position": [0, 1]}, {"motion": "back", "position": [0, -1]},
      {"motion": "left", "position": [-1, 0]}, {"motion": "right", "position": [1, 0]}]}})";
  // Locomotion and Strafe swap on the Aim bool, each with a blend tree as its motion, and the Act
  // trigger leads from Locomotion into the chain of actions. Strafe has no transition to Action0,
  // so Act has an effect on this layer just while Locomotion can take it.
  std::string base = R"({"name": "Locomotion", "tag": "Locomotion", "motion": )" + locomotion + R"(, "transitions": [)" +
                     Transition("Strafe", R"({"parameter": "Aim", "mode": "If"})", 0.2f) + "," +
                     Transition("Action0", R"({"parameter": "Act", "mode": "If"})", 0.1f) + "]}," +
                     R"({"name": "Strafe", "tag": "Locomotion", "motion": )" + strafe + R"(, "transitions": [)" +
                     Transition("Locomotion", R"({"parameter": "Aim", "mode": "IfNot"})", 0.2f) + "]}";
  // A chain of one-shot actions and cover states, each leaving at its end.
  for (int i = 0; i < 24; ++i) {
    // Action0 leads to Action1 and so on up to Action23, which returns to Locomotion. With the two
    // blend tree states this makes 26 states on the base layer. Even numbers play the cover clip
    // and odd ones the action clip.
    const std::string next = i + 1 < 24 ? "Action" + std::to_string(i + 1) : "Locomotion";
    base += R"(, {"name": "Action)" + std::to_string(i) + R"(", "tag": "Action", "motion": ")" +
            (i % 2 ? "action" : "cover") + R"(", "transitions": [)" + Transition(next, "", 0.15f, true) + "]}";
  }
  // A ring of three states: the SwitchWeapon trigger starts it from Empty, then Holster and Equip
  // each leave by exit time and it comes to rest in Empty, which has no motion.
  std::string weapon = R"({"name": "Empty", "transitions": [)" +
                       Transition("Holster", R"({"parameter": "SwitchWeapon", "mode": "If"})", 0.1f) + "]}," +
                       R"({"name": "Holster", "tag": "HolsterWeapon", "motion": "upper", "transitions": [)" +
                       Transition("Equip", "", 0.1f, true) + "]}," +
                       R"({"name": "Equip", "tag": "EquipWeapon", "motion": "upper", "transitions": [)" +
                       Transition("Empty", "", 0.1f, true) + "]}";
  std::string reload = R"({"name": "Empty", "transitions": [)" +
                       Transition("Reload", R"({"parameter": "Reload", "mode": "If"})", 0.1f) + "]}," +
                       R"({"name": "Reload", "tag": "Reload", "motion": "reload", "transitions": [)" +
                       Transition("Empty", "", 0.2f, true) + "]}";
  // The order of the layers matters: BaseSynced names its source by index, and index 0 is Base. It
  // has no state machine of its own. The AnimatorInfoManager behaviour is declared here on Base,
  // and MakeSoldiers fetches it from the animator by type.
  return R"({"name": "BenchSoldier", "clips": [)" + clips + R"(],
    "parameters": [{"name": "MoveMagnitude", "type": "Float"}, {"name": "MoveHorizontal", "type": "Float"},
                   {"name": "MoveVertical", "type": "Float"}, {"name": "Aim", "type": "Bool"},
                   {"name": "Act", "type": "Trigger"}, {"name": "SwitchWeapon", "type": "Trigger"},
                   {"name": "Reload", "type": "Trigger"}],
    "layers": [
      {"name": "Base", "stateMachine": {"defaultState": "Locomotion",
        "behaviours": [{"type": "Korvane.AnimatorInfoManager"}], "states": [)" + base + R"(]}},
      {"name": "SwitchingWeapon", "mask": ["Spine", "Chest", "LeftUpperArm", "RightUpperArm", "LeftHand", "RightHand"],
       "stateMachine": {"defaultState": "Empty", "states": [)" + weapon + R"(]}},
      {"name": "Reloading", "weight": 0.8, "stateMachine": {"defaultState": "Empty", "states": [)" + reload + R"(]}},
      {"name": "Breathing", "weight": 0.3, "blending": "Additive", "stateMachine": {"states": [{"name": "Breathe", "motion": "idle"}]}},
      {"name": "BaseSynced", "weight": 0.5, "syncedLayerIndex": 0}]})";
}

// Receives the "Step" events of the clips, so the updates measured include delivering an event to
// a handler. Returning true reports the event as handled.
class EventSink : public engine::Behaviour, public engine::IAnimationEventHandler {
  KORVANE_TYPE(EventSink, engine::Behaviour, "Bench.EventSink")

 public:
  int count = 0;
  bool OnAnimationEvent(const engine::AnimationEvent&, const engine::AnimationEventContext&) override {
    ++count;
    return true;
  }
};

// One animator with its own clock for Drive. The pointer does not own the component, which belongs
// to its GameObject.
struct Soldier {
  engine::Animator* animator;
  int tick = 0;
};

std::vector<Soldier> MakeSoldiers(int count) {
  // Static, so the JSON is built and parsed once per process and shared by all soldiers, even when
  // the benchmark library calls a benchmark function several times to settle its iteration count.
  static const auto controller = engine::AnimatorController::Load(SoldierController(), "bench.json").asset;
  std::vector<Soldier> soldiers;
  for (int i = 0; i < count; ++i) {
    engine::GameObject* go = engine::GameObject::Create("Soldier");
    // One child object per human bone, named by the same HumanBoneName call that names the tracks
    // in Clip, so that tracks and transforms can be matched by name. The children all hang
    // directly from the soldier's root.
    for (int b = 0; b < engine::kHumanBoneCount; ++b)
      engine::GameObject::Create(std::string(engine::HumanBoneName(static_cast<engine::HumanBodyBones>(b))), go->transform());
    go->AddComponent<EventSink>();
    auto* a = go->AddComponent<engine::Animator>();
    a->SetController(controller);
    a->SetEnabled(false);  // stepped by hand below
    // The behaviour comes from the controller, so it is fetched after SetController. Its layer
    // infos are baked from that same controller and put in place before Initialize.
    auto cache = a->GetBehaviour<Korvane::AnimatorInfoManager>();
    cache->animatorLayerInfos = Korvane::AnimatorInfoManager::Bake(*controller);
    cache->Initialize(*a);
    // Starts each soldier seven ticks after the one before: soldier 0 at tick 0, soldier 1 at 7,
    // soldier 199 at 1393. Their triggers and aim changes are thereby spread over the ticks
    // instead of falling together.
    soldiers.push_back({a, i * 7});
  }
  return soldiers;
}

// What a soldier's commander does between updates: move, aim now and then, act, reload.
void Drive(Soldier& s) {
  engine::Animator* a = s.animator;
  const int t = s.tick++;
  // The target steps through 0.5, 0.75 and 1 every 20 ticks, between the walk and run thresholds
  // of the tree. The last two arguments damp the change, so the blend weights keep moving for some
  // ticks after each step.
  a->SetFloat(engine::StringHash("MoveMagnitude"), 0.5f + 0.5f * static_cast<float>((t / 20) % 3) * 0.5f, 0.1f, 1.0f / 30);
  // Holds -1, 0 and 1 for 15 ticks each, sweeping the 2D tree from left to right while
  // MoveVertical stays at 0.7.
  a->SetFloat(engine::StringHash("MoveHorizontal"), static_cast<float>((t / 15) % 3) - 1);
  a->SetFloat(engine::StringHash("MoveVertical"), 0.7f);
  // Off for 45 ticks, then on for 45, which is 1.5 s each at 30 Hz.
  a->SetBool(engine::StringHash("Aim"), (t / 45) % 2 == 1);
  // Fires at ticks 10, 100, 190 and so on, which always fall in the half of the 90-tick cycle
  // where Aim is off. Shifting either pattern could put the trigger into Strafe, which has no way
  // to Action0.
  if (t % 90 == 10) a->SetTrigger(engine::StringHash("Act"));
  if (t % 60 == 30) a->SetTrigger(engine::StringHash("SwitchWeapon"));
  if (t % 75 == 5) a->SetTrigger(engine::StringHash("Reload"));
}

void BM_AnimatorUpdate(benchmark::State& state) {
  engine::testing::Driver d;
  auto soldiers = MakeSoldiers(1);
  for (int i = 0; i < 600; ++i) {  // warm: every state and layer visited
    Drive(soldiers[0]);
    soldiers[0].animator->Update(1.0f / 30);
  }
  // Read after the warm-up, so buffers that grew during those 600 ticks, 20 simulated seconds, are
  // not counted against the measured updates.
  const long long before = engine::testing::Allocations();
  long long updates = 0;
  for (auto _ : state) {
    // Drive runs inside the timed loop, so setting the parameters and hashing their names is part
    // of the reported cost.
    Drive(soldiers[0]);
    soldiers[0].animator->Update(1.0f / 30);
    ++updates;
  }
  state.SetItemsProcessed(updates);
  state.counters["allocs_per_update"] = static_cast<double>(engine::testing::Allocations() - before) / static_cast<double>(updates);
}
BENCHMARK(BM_AnimatorUpdate)->Unit(benchmark::kMicrosecond);

// One 30 Hz tick of 200 soldiers; core_share_at_30Hz = time per tick x 30.
void BM_TwoHundredSoldiersTick(benchmark::State& state) {
  engine::testing::Driver d;
  auto soldiers = MakeSoldiers(200);
  for (int i = 0; i < 300; ++i)
    for (Soldier& s : soldiers) {
      Drive(s);
      s.animator->Update(1.0f / 30);
    }
  const long long before = engine::testing::Allocations();
  long long ticks = 0;
  for (auto _ : state) {
    for (Soldier& s : soldiers) {
      Drive(s);
      s.animator->Update(1.0f / 30);
    }
    ++ticks;
  }
  state.SetItemsProcessed(ticks * 200);
  state.counters["allocs_per_update"] = static_cast<double>(engine::testing::Allocations() - before) / static_cast<double>(ticks * 200);
  // kIsRate divides ticks / 30, the simulated seconds, by the elapsed time, and kInvert turns the
  // quotient over. For 300 ticks that took 3 s: 10 / 3 inverted is 0.3 of a core.
  state.counters["core_share_at_30Hz"] =
      benchmark::Counter(static_cast<double>(ticks) / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwoHundredSoldiersTick)->Unit(benchmark::kMillisecond);

// Play with a new unknown state hash on every call, 100,000 of them: the cost per call of the
// second half against the first (expected: about 1) and allocations per call past the first
// hashes told (expected: 0).
void BM_UnknownStateHashes(benchmark::State& state) {
  engine::testing::Driver d;
  auto soldiers = MakeSoldiers(1);
  engine::Animator* a = soldiers[0].animator;
  constexpr int kCalls = 100000;
  // Counts on across halves and iterations and is never reset, so no hash comes up twice in a run;
  // a reset would turn later calls into repeats.
  std::int32_t next = 0x5000000;
  double firstHalf = 0;
  double secondHalf = 0;
  long long allocations = 0;
  for (auto _ : state) {
    // The halves are timed apart to show growth: if each unknown hash left something behind that
    // later calls had to search, the second half would be slower and the ratio would rise above 1.
    for (int half = 0; half < 2; ++half) {
      const long long before = engine::testing::Allocations();
      const auto started = std::chrono::steady_clock::now();
      for (int i = 0; i < kCalls / 2; ++i) a->Play(next++, 0, 0);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      (half == 0 ? firstHalf : secondHalf) += seconds;
      // The first half may still allocate while the first hashes are told, so only the second half
      // counts, and the divisor below is kCalls / 2 to match.
      if (half == 1) allocations += engine::testing::Allocations() - before;
    }
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
  state.counters["second_half_over_first"] = firstHalf > 0 ? secondHalf / firstHalf : 0;
  state.counters["allocs_per_call_second_half"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * (kCalls / 2));
}
BENCHMARK(BM_UnknownStateHashes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
