// The player soldiers' hot path: 50 soldiers walking on a floor under scripted input, one
// frame of one physics step each (input, motor, controller, body move with its ground
// check, camera hand-over); the same with the animated layer (the shipped controller, baked,
// on a model with the rig: the soldier animator's steps, root motion, weapon layers, the
// state-group blender, the pose step and its smoothing); and the bodies' moves alone.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "character/animation/animator_info_manager.h"
#include "character/animation/character_pose_handler.h"
#include "character/animation/character_state_group_blender.h"
#include "character/animation/pose_smoother.h"
#include "character/animation/weapon_layers.h"
#include "character/player/player_animator.h"
#include "character/player/player_camera_controller.h"
#include "character/player/player_controller.h"
#include "engine/scene/scene_document.h"
#include "engine/anim/ik.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/testing/driver.h"

namespace {

using engine::Vector3;
using Korvane::Actor;
using Korvane::PlayerController;

constexpr int kSoldiers = 50;

// A file that cannot be opened gives an empty string rather than an error, so a wrong path first
// shows in whatever parses the text.
std::string ReadData(const std::string& relative) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The function-local static loads and parses the file on the first call only. Every soldier then
// shares that one const asset, so a change to it would reach all of them.
std::shared_ptr<const engine::AnimatorController> SoldierController() {
  static const auto controller =
      Korvane::LoadSoldierController(ReadData("character/animators/Soldier.controller"), "Soldier.controller").asset;
  return controller;
}

// Gives null when the visit meets no transform of that name, so a bone renamed in the rig file
// turns into a null link here instead of a load error.
engine::Transform* Bone(engine::Transform* root, std::string_view name) {
  engine::Transform* found = nullptr;
  root->VisitDescendants([&](engine::Transform* t) {
    if (t->name() != name) return false;
    found = t;
    return true;
  });
  return found;
}

// The animated parts of a match soldier under `go`: a model with the rig of data/ and the
// shipped controller, the weapon layers, the state-group blender, the pose handler and the
// pose smoother, and the animated layer itself.
PlayerController* AnimatedSoldier(engine::GameObject* go, const engine::SceneDocument& rig) {
  engine::GameObject* model = engine::GameObject::Create("Model", go->transform());
  auto* animator = model->AddComponent<engine::Animator>();
  // The controller has to be set before the next line, because the behaviour fetched there belongs
  // to the controller's state machine.
  animator->SetController(SoldierController());
  auto cache = animator->GetBehaviour<Korvane::AnimatorInfoManager>();
  cache->animatorLayerInfos = Korvane::AnimatorInfoManager::Bake(*SoldierController());
  // Instantiate's result is not used; the new copy is looked up by its name in the scene. Renaming
  // it to "Rig" straight away keeps the name "HumanRig" free, so the next soldier's Find meets its
  // own copy and not this one.
  rig.Instantiate();
  engine::GameObject* bones = engine::GameObject::Find("HumanRig");
  bones->SetName("Rig");
  bones->transform()->SetParent(model->transform(), false);
  model->AddComponent<Korvane::CharacterStateGroupBlender>()->targetAnimator = animator;
  auto* layers = model->AddComponent<Korvane::WeaponLayerHandler>();
  layers->animator = animator;
  layers->weaponLayers.resize(2);
  layers->weaponLayers[0].layerName = "Rifle";
  layers->weaponLayers[0].weaponAnimationIDs = {1};
  layers->weaponLayers[1].layerName = "Pistol";
  layers->weaponLayers[1].weaponAnimationIDs = {2};
  engine::Transform* rigRoot = bones->transform();
  // Each call adds another LimbIK to the soldier and finds the bones by prefix: "Left" gives
  // LeftUpperArm, LeftLowerArm and LeftHand. The rig's bone names have to keep this pattern.
  auto arm = [&](const char* side) {
    auto* ik = go->AddComponent<engine::LimbIK>();
    const std::string s = side;
    ik->SetChain(Bone(rigRoot, s + "UpperArm"), Bone(rigRoot, s + "LowerArm"), Bone(rigRoot, s + "Hand"), model->transform());
    return ik;
  };
  auto* aim = go->AddComponent<engine::AimIK>();
  aim->aimTransform = Bone(rigRoot, "AimTransform");
  aim->bones = {{Bone(rigRoot, "Spine"), 0.5f}, {Bone(rigRoot, "Chest"), 1.0f}};
  auto* pose = go->AddComponent<Korvane::CharacterPoseHandler>();
  pose->targetAnimator = animator;
  pose->head = Bone(rigRoot, "Head");
  pose->hips = Bone(rigRoot, "Hips");
  pose->viewTransform = Bone(rigRoot, "ViewTransform");
  // Taken from the solver instead of being looked up again, so the pose handler and the AimIK
  // refer to the same bone.
  pose->aimTransform = aim->aimTransform;
  pose->weaponAuxiliaryTransform = Bone(rigRoot, "WeaponAuxiliary");
  pose->rightHandedWeaponTransform = Bone(rigRoot, "WeaponHolder");
  pose->leftArmIK = arm("Left");
  pose->rightArmIK = arm("Right");
  pose->spine = {Bone(rigRoot, "Spine"), Bone(rigRoot, "Chest")};
  auto* smoother = go->AddComponent<Korvane::PoseSmoother>();
  smoother->targetAnimator = animator;
  smoother->rootBone = pose->hips;
  // Collects the bones below the hips. The hips themselves are left out because they are already
  // the smoother's rootBone, and the false result lets the visit go on through the whole subtree.
  pose->hips.Get()->VisitDescendants([&](engine::Transform* t) {
    if (t != pose->hips.Get()) smoother->bones.emplace_back(t);
    return false;
  });
  auto* soldier = go->AddComponent<Korvane::PlayerAnimator>();
  // Both states are named by their full path, layer first, and must match the names in the shipped
  // controller.
  soldier->soldierAnimator.equipStateInfos.Set(engine::StringHash("SwitchingWeapon.Equip"), 0.5f);
  soldier->soldierAnimator.reloadEmptyState.SetFullPath("Reloading.Empty");
  soldier->interpolatedTransform = model->transform();
  return soldier;
}

// The scene the benchmarks share. The driver is the first member, so it is up before the
// constructor creates any object and is destroyed last. The pointers in `soldiers` do not own what
// they point to.
struct Ground {
  engine::testing::Driver d;
  std::vector<PlayerController*> soldiers;

  explicit Ground(bool animated = false) {
    auto* floor = engine::GameObject::Create("Floor");
    // With a height of 1, a centre at -0.5 puts the floor's top at y = 0, the height Reset places
    // the soldiers at. Along z the floor runs from -2000 to 2000.
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->size = {400, 1, 4000};
    engine::GameObject::Create("Input")->AddComponent<Korvane::PlayerInputReceiver>();
    auto* camera = engine::GameObject::Create("Camera");
    camera->AddComponent<engine::Camera>();
    camera->AddComponent<Korvane::PlayerCameraController>();
    engine::SceneDocument rig;
    // Parsed once here and instantiated once per soldier. The plain variant leaves the document
    // empty and never uses it.
    if (animated) rig.Parse(ReadData("character/rigs/HumanRig.prefab"), "HumanRig.prefab");
    for (int i = 0; i < kSoldiers; ++i) {
      engine::GameObject* go = engine::GameObject::Create("Soldier");
      // Kept inactive while components are added and their fields set, then activated as a whole,
      // so no soldier runs half configured.
      go->SetActive(false);
      go->SetLayer(8);
      auto* controller = go->AddComponent<engine::CharacterController>();
      controller->center = {0, 1, 0};
      go->AddComponent<Actor>()->groundLayer = 1;
      // PlayerAnimator is a PlayerController, so both variants fit the same vector, and Reset and
      // the body benchmark treat them alike.
      soldiers.push_back(animated ? AnimatedSoldier(go, rig) : go->AddComponent<PlayerController>());
      go->SetActive(true);
    }
    Reset();
    // Forward is held from here on. The ten steps, 0.2 s of game time, let the soldiers start
    // walking before anything is timed.
    d.input().SetAxis("Vertical", 1);
    d.Steps(10, 0.02);
  }
  // Lines the soldiers up 3 apart along x, from -75 for i = 0 to 72 for i = 49, and 100 inside the
  // floor's near edge, which leaves 3900 to walk.
  void Reset() {
    for (int i = 0; i < kSoldiers; ++i)
      soldiers[i]->TeleportTo({static_cast<float>(i - kSoldiers / 2) * 3, 0, -1900}, engine::Quaternion::identity);
  }
};

// `OnGameServer`: as the spawned game server runs them (no pose step, no footsteps), every
// physics step simulated.
template <bool Animated, bool OnGameServer = false>
void FiftySoldiers(benchmark::State& state) {
  Ground g(Animated);
  // Set after Ground is built, so the ten warm-up steps have already run with the schedule's
  // earlier values.
  Korvane::CharacterPhysicsSchedule& schedule = Korvane::CharacterPhysicsSchedule::Current();
  schedule.isSpawnedProcess = OnGameServer;
  schedule.characterPhysicsUpdateInterval = 0;
  int steps = 0;
  for (auto _ : state) {
    g.d.Step(0.02);  // one physics step, one update, one late step
    // 20000 steps are 400 s of walking, so soldiers slower than 9.75 a second stay on the 3900 of
    // floor ahead. The walk back to the start is not timed.
    if (++steps == 20000) {
      state.PauseTiming();
      g.Reset();
      steps = 0;
      state.ResumeTiming();
    }
  }
  state.counters["soldiers"] = kSoldiers;
}
void BM_FiftySoldiersOnePhysicsStep(benchmark::State& state) { FiftySoldiers<false>(state); }
void BM_FiftyAnimatedSoldiersOnePhysicsStep(benchmark::State& state) { FiftySoldiers<true>(state); }
void BM_FiftySoldiersOnTheGameServer(benchmark::State& state) { FiftySoldiers<false, true>(state); }
void BM_FiftyAnimatedSoldiersOnTheGameServer(benchmark::State& state) { FiftySoldiers<true, true>(state); }
BENCHMARK(BM_FiftySoldiersOnePhysicsStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiftyAnimatedSoldiersOnePhysicsStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiftySoldiersOnTheGameServer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiftyAnimatedSoldiersOnTheGameServer)->Unit(benchmark::kMicrosecond);

// Never steps the driver inside the loop, so input, motor and animation stay out of the figure;
// only the ground check and the move are timed.
void BM_FiftyBodyMoves(benchmark::State& state) {
  Ground g;
  int steps = 0;
  for (auto _ : state) {
    for (PlayerController* s : g.soldiers) {
      Actor* body = s->actor();
      body->CheckGround();
      // At speed 4 for 0.02 s a move covers 0.08, so 20000 of them cover 1600 and end near z =
      // -300, still over the floor.
      body->Move({0, 0, 4}, 0.02f);
    }
    if (++steps == 20000) {
      state.PauseTiming();
      g.Reset();
      steps = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FiftyBodyMoves)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main, so only one source file linked into a program may contain it.
BENCHMARK_MAIN();
