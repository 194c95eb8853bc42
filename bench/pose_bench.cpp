// Pose finishing for 50 soldiers a frame at 30 Hz on one core: after each animator update
// the pose step (handedness, grip and finger pose, aim solver, both arm solvers with recoil,
// the weapon's placement) and the pose smoother's blend and record, next to the bare animator
// updates of the same rigs. The rigs are the human test rig of data/ with bone tracks on the
// spine and arms; every third frame a shot kicks, every tenth starts a smoothing.
// core_share_at_30Hz = time per frame x 30; the pose's own share is the difference.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "character/animation/character_pose_handler.h"
#include "character/animation/pose_smoother.h"
#include "character/animation/pose_support.h"  // the test rig the pose tests use
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

constexpr int kSoldiers = 50;
constexpr float kFrame = 1.0f / 30.0f;

Transform* Find(engine::GameObject* root, std::string_view name) { return Korvane::testing_support::Bone(root, name); }

// A controller whose one clip keys the spine and arm bones near the rig's own pose.
std::string Controller(engine::GameObject* rig) {
  std::ostringstream bones;
  const char* names[] = {"Hips", "Spine", "Chest", "Neck", "Head", "LeftShoulder", "LeftUpperArm", "LeftLowerArm",
                         "LeftHand", "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand"};
  bool first = true;
  for (const char* n : names) {
    Transform* t = Find(rig, n);
    const Vector3 p = t->localPosition();
    const Quaternion q0 = t->localRotation();
    const Quaternion q1 = Quaternion::Euler(3, 5, 2) * q0;
    bones << (first ? "" : ",") << R"({"bone": ")" << n << R"(", "keys": [)";
    for (int k = 0; k < 2; ++k) {
      const Quaternion q = k == 0 ? q0 : q1;
      bones << (k ? "," : "") << R"({"time": )" << k << R"(, "position": [)" << p.x << "," << p.y << "," << p.z
            << R"(], "rotation": [)" << q.x << "," << q.y << "," << q.z << "," << q.w << "]}";
    }
    bones << "]}";
    first = false;
  }
  return R"({"name": "PoseBench", "clips": [{"name": "aim", "length": 1, "loop": true, "bones": [)" + bones.str() +
         R"(]}], "layers": [{"name": "Base", "stateMachine": {"defaultState": "Aim",
           "behaviours": [{"type": "Korvane.AnimatorInfoManager"}],
           "states": [{"name": "Aim", "motion": "aim"}, {"name": "Left", "motion": "aim"}]}}]})";
}

struct Soldier {
  Korvane::testing_support::PoseRig rig{true, &Controller};
  Korvane::PoseSmoother* smoother = nullptr;
  int frame = 0;
};

std::vector<std::unique_ptr<Soldier>> MakeSoldiers() {
  std::vector<std::unique_ptr<Soldier>> out;
  for (int i = 0; i < kSoldiers; ++i) {
    auto s = std::make_unique<Soldier>();
    engine::GameObject* root = s->rig.root;
    root->SetName("Soldier" + std::to_string(i));
    root->transform()->SetPosition({static_cast<float>(i % 10) * 2, 0, static_cast<float>(i / 10) * 2});
    s->rig.pose->leftHandedStates = Korvane::testing_support::Set({"Base.Left"});
    s->rig.pose->weaponHandlingStates = Korvane::testing_support::Set({});
    for (const char* f : {"LeftHandIndex2", "LeftHandIndex3", "LeftHandMiddle2", "LeftHandMiddle3", "LeftHandThumb2"})
      engine::GameObject::Create(f, s->rig.gun.leftGrip)->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 40));
    s->rig.gun.offset = {0.01f, 0, 0.02f};
    s->smoother = root->AddComponent<Korvane::PoseSmoother>();
    s->smoother->Scan();
    s->rig.animator->SetEnabled(false);  // stepped by hand below, not by the frame's pass
    out.push_back(std::move(s));
  }
  return out;
}

Korvane::CharacterStateGroupSetting Setting() {
  Korvane::CharacterStateGroupSetting s;
  s.characterBasicControl.aimWeight = 1;
  s.characterBasicControl.weaponAimWeight = 1;
  s.characterBasicControl.fbbIKWeight = 1;
  auto& a = s.characterAimPoseControl;
  a.aimClampWeight = 0.5f;
  a.aimIKClampWeight = 0.1f;
  a.aimIKWeightWhenLookingForward = 1;
  a.aimIKWeightWhenLookingUp = 0.8f;
  a.aimIKWeightWhenLookingDown = 0.8f;
  a.armsOffsetWhenLookingUp = {0, 0.02f, 0};
  a.armsOffsetWhenLookingDown = {0, -0.02f, 0};
  a.armBendGoalOffset = 0.3f;
  a.armBendGoalRotationWeight = 0.5f;
  return s;
}

Korvane::RecoilControl Kick() {
  Korvane::RecoilControl c;
  c.recoilWeight = engine::AnimationCurve({{0, 0, 10, 10}, {0.1f, 1, 0, 0}, {0.3f, 0, 0, 0}});
  c.handPositionOffset = {0, 0.01f, -0.04f};
  c.handPositionOffsetRandom = {0.01f, 0.01f, 0.01f};
  c.handRotationOffset = {-4, 0, 0};
  c.handRotationOffsetRandom = {1, 1, 1};
  c.lookRotationRandom = {1, 1, 0};
  c.recoilAdditivity = 0.5f;
  c.maxAdditiveOffsetMagnitude = 0.05f;
  c.blendTimeBetweenShots = 0.05f;
  return c;
}

void BareTick(Soldier& s) { s.rig.animator->Update(kFrame); }

void PoseTick(Soldier& s) {
  static const Korvane::CharacterStateGroupSetting setting = Setting();
  static const Korvane::RecoilControl kick = Kick();
  s.rig.animator->Update(kFrame);
  ++s.frame;
  const float a = static_cast<float>(s.frame) * 0.05f;
  const Vector3 target = s.rig.root->transform()->position() + Vector3{std::sin(a) * 5, 1.5f + std::sin(a * 0.7f), 10};
  if (s.frame % 3 == 0) s.rig.pose->AddRecoil(1, kick);
  s.rig.pose->UpdatePose(target, &s.rig.gun, setting);
  if (s.frame % 10 == 0) s.smoother->StartSmoothing();
  s.smoother->ApplySmoothing(kFrame);
  s.smoother->RecordPose();
}

template <void (*Tick)(Soldier&)>
void Run(benchmark::State& state) {
  engine::testing::Driver d;
  auto soldiers = MakeSoldiers();
  for (int i = 0; i < 30; ++i)
    for (auto& s : soldiers) Tick(*s);
  long long frames = 0;
  for (auto _ : state) {
    d.Step(kFrame);  // game time for the recoil curves
    for (auto& s : soldiers) Tick(*s);
    ++frames;
  }
  state.SetItemsProcessed(frames * kSoldiers);
  state.counters["core_share_at_30Hz"] =
      benchmark::Counter(static_cast<double>(frames) / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FiftyBareAnimators(benchmark::State& state) { Run<BareTick>(state); }
void BM_FiftyAnimatorsWithPoseFinishing(benchmark::State& state) { Run<PoseTick>(state); }
BENCHMARK(BM_FiftyBareAnimators)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiftyAnimatorsWithPoseFinishing)->Unit(benchmark::kMicrosecond);

}  // namespace

