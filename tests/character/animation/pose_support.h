/*
 * Fixtures that build a posable character in code, so a test can step its animator by hand and
 * read the bones afterwards. PoseRig loads the rig prefab, adds the components while the root is
 * inactive, wires them to bones found by name, then activates the root and evaluates the animator
 * once with no time passing. Tests then choose states through PoseRig::Play and SetLeftHanded,
 * describe blend weights with PoseSetting, and compare results with the two ExpectNear helpers.
 * The helpers record failures without stopping the test.
 */
#pragma once
// The headless human test rig of data/character/rigs with a pose handler, its solvers and
// hand posers, an animator whose layers put the handedness, two-handed and weapon-handling
// sets where a test wants them, and a stand-in gun with grips.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "character/animation/animator_info_manager.h"
#include "character/animation/character_pose_handler.h"
#include "character/animation/hand_poser.h"
#include "engine/anim/animator.h"
#include "engine/anim/ik.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_document.h"
#include "soldier_support.h"

namespace Korvane::testing_support {

// Binary mode keeps the bytes as stored. A path that cannot be opened gives an empty string here,
// with no failure of its own.
inline std::string ReadDataFile(const std::string& relative) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Instantiates a prefab of data/ and returns its first root (by name).
inline engine::GameObject* InstantiatePrefab(const std::string& relative, const std::string& rootName) {
  engine::SceneDocument doc;
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void; after a failed
  // parse the code still goes on to the lookup by name.
  EXPECT_TRUE(doc.Parse(ReadDataFile(relative), relative));
  doc.Instantiate();
  return engine::GameObject::Find(rootName);
}

// Searches below the root only, by exact name. A missing bone fails the test with the name looked
// for and returns null.
inline engine::Transform* Bone(engine::GameObject* root, std::string_view name) {
  engine::Transform* found = nullptr;
  root->transform()->VisitDescendants([&](engine::Transform* t) {
    if (t->name() != name) return false;
    found = t;
    return true;
  });
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Layer order matters: Base is 0, Hand is 1 and Handling is 2, and the rig addresses layers by
// these numbers. State sets use the layer and state names joined, such as "Hand.Left". The
// behaviour on Base is the instance the constructor later fetches to bake the layer infos into.
inline constexpr const char* kPoseController = R"({
  "name": "PoseRig",
  "clips": [{"name": "loop", "length": 1, "loop": true}, {"name": "reload", "length": 2}],
  "parameters": [{"name": "DisableSecondaryHandPoser", "type": "Float"}, {"name": "LeftHandedWeight", "type": "Float"}],
  "layers": [
    {"name": "Base", "stateMachine": {"defaultState": "Aim",
      "behaviours": [{"type": "Korvane.AnimatorInfoManager"}],
      "states": [{"name": "Aim", "motion": "loop"}, {"name": "OneHand", "motion": "loop"}]}},
    {"name": "Hand", "weight": 1, "stateMachine": {"defaultState": "Right",
      "states": [{"name": "Right", "motion": "loop"}, {"name": "Left", "motion": "loop"}]}},
    {"name": "Handling", "weight": 1, "stateMachine": {"defaultState": "Empty",
      "states": [{"name": "Empty", "motion": "loop"}, {"name": "Reload", "motion": "reload"}]}}]
})";

// A gun held by the rig's weapon holder, with a secondary-hand grip whose fingers are copies
// of the left hand's, bent.
class StandInGun : public IPoseWeapon {
 public:
  engine::Transform* model = nullptr;
  engine::Transform* leftGrip = nullptr;
  engine::Transform* rightGrip = nullptr;
  engine::Vector3 offset{0, 0, 0};
  bool hasCorrection = false;
  WeaponHandlingAnimationCorrection correction;
  bool mountingEnabled = false;
  // Stays at -1 until a mounting call arrives, so a test can tell no call from a weight of 0.
  // Disabling the mounting keeps the last weight.
  float mountingLeftHandedWeight = -1;

  engine::Transform* leftSecondaryHand() const override { return leftGrip; }
  engine::Transform* rightSecondaryHand() const override { return rightGrip; }
  engine::Vector3 weaponPositionOffset() const override { return offset; }
  // Ignores the state and time it is asked about. Without a correction it leaves the caller's
  // value untouched and returns false.
  bool GetCorrection(int32_t, float, WeaponHandlingAnimationCorrection& c) const override {
    if (hasCorrection) c = correction;
    return hasCorrection;
  }
  void SetMagazineMounting(bool enable, const MagazineMounting&, float leftHandedWeight) override {
    mountingEnabled = enable;
    mountingLeftHandedWeight = leftHandedWeight;
  }
  void DisableMagazineMounting() override { mountingEnabled = false; }
};

// The pointers refer to objects of the scene and own nothing; the gun is held by value. The
// constructor places the gun's transforms but does not hand the gun to the pose handler, so a test
// that needs it there must do so.
struct PoseRig {
  engine::GameObject* root = nullptr;
  engine::Animator* animator = nullptr;
  CharacterPoseHandler* pose = nullptr;
  engine::LimbIK* leftArm = nullptr;
  engine::LimbIK* rightArm = nullptr;
  engine::AimIK* aim = nullptr;
  HandPoser* leftPoser = nullptr;
  HandPoser* rightPoser = nullptr;
  engine::Transform* holder = nullptr;
  StandInGun gun;

  // `controllerFor` gives the controller's text for the instantiated rig (default: kPoseController).
  explicit PoseRig(bool complete = true, std::string (*controllerFor)(engine::GameObject*) = nullptr) {
    root = InstantiatePrefab("character/rigs/HumanRig.prefab", "HumanRig");
    // Inactive while components are added and fields filled, so the handler wakes with its
    // references in place; activating earlier would wake it half set up.
    root->SetActive(false);
    animator = root->AddComponent<engine::Animator>();
    // The callback gets the instantiated rig, so a controller text can be made from its actual
    // bones.
    const std::string text = controllerFor ? controllerFor(root) : std::string(kPoseController);
    auto controller = engine::AnimatorController::Load(text, "pose.json");
    EXPECT_TRUE(controller) << controller.error;
    animator->SetController(controller.asset);
    leftArm = root->AddComponent<engine::LimbIK>();
    rightArm = root->AddComponent<engine::LimbIK>();
    aim = root->AddComponent<engine::AimIK>();
    leftPoser = Bone(root, "LeftHand")->gameObject()->AddComponent<HandPoser>();
    rightPoser = Bone(root, "RightHand")->gameObject()->AddComponent<HandPoser>();
    pose = root->AddComponent<CharacterPoseHandler>();
    holder = Bone(root, "WeaponHolder");

    pose->targetAnimator = animator;
    pose->viewTransform = Bone(root, "ViewTransform");
    pose->aimTransform = Bone(root, "AimTransform");
    pose->weaponAuxiliaryTransform = Bone(root, "WeaponAuxiliary");
    pose->leftHandPoser = leftPoser;
    pose->rightHandPoser = rightPoser;
    pose->head = Bone(root, "Head");
    pose->hips = Bone(root, "Hips");
    pose->leftArmIK = leftArm;
    pose->rightArmIK = rightArm;
    // Base.Aim is the only two-handed state, so playing Base.OneHand leaves that set. The empty
    // sets below keep their special cases out until a test fills them.
    pose->twoHandedStates = Set({"Base.Aim"});
    pose->leftHandedStates = Set({"Hand.Left"});
    pose->weaponHandlingStates = Set({"Handling.Reload"});
    pose->secondaryHandHoldingWeaponPosStates = Set({});
    pose->secondaryHandHoldingWeaponRotStates = Set({});
    pose->useWeaponAuxiliaryStates = Set({});
    pose->forcedSingleHandedStates = Set({});
    pose->forcedRightHandedStates = Set({});
    // With complete false the handler keeps no weapon transform, for tests of a rig that is not
    // fully set up.
    if (complete) pose->rightHandedWeaponTransform = holder;
    leftArm->SetChain(Bone(root, "LeftUpperArm"), Bone(root, "LeftLowerArm"), Bone(root, "LeftHand"), root->transform());
    rightArm->SetChain(Bone(root, "RightUpperArm"), Bone(root, "RightLowerArm"), Bone(root, "RightHand"), root->transform());
    aim->aimTransform = pose->aimTransform;
    aim->bones = {{Bone(root, "Spine"), 0.5f}, {Bone(root, "Chest"), 1.0f}};
    pose->spine = {Bone(root, "Spine"), Bone(root, "Chest")};

    // The gun: a model under the holder; its grip ahead of the right hand, with bent fingers.
    model = engine::GameObject::Create("Gun", holder)->transform();
    model->SetLocalPosition({0, 0, 0.1f});
    gun.model = model;
    gun.leftGrip = engine::GameObject::Create("LeftGrip", model)->transform();
    // The model is 0.1 ahead of the holder and the grip 0.3 ahead of the model, so the grip lies
    // 0.4 ahead of the holder along z.
    gun.leftGrip->SetLocalPosition({-0.05f, 0.02f, 0.3f});
    gun.leftGrip->SetLocalRotation(engine::Quaternion::Euler(0, 90, 0));
    // The copies bear the finger bones' own names, so from here on a search from the root can meet
    // either one. Search from the hand or from the grip to be sure which is returned.
    for (const char* finger : {"LeftHandIndex1", "LeftHandMiddle1", "LeftHandThumb1"}) {
      engine::Transform* copy = engine::GameObject::Create(finger, gun.leftGrip)->transform();
      copy->SetLocalRotation(engine::Quaternion::Euler(0, 0, 60));
    }
    gun.rightGrip = engine::GameObject::Create("RightGrip", model)->transform();
    gun.rightGrip->SetLocalPosition({0.05f, 0.02f, 0.3f});

    root->SetActive(true);
    // The info cache is filled by hand: bake from the same controller asset the animator runs,
    // then initialize against that animator. The null check is needed because the EXPECT above
    // does not stop the constructor.
    auto cache = animator->GetBehaviour<AnimatorInfoManager>();
    EXPECT_NE(cache, nullptr);
    if (cache) {
      cache->animatorLayerInfos = AnimatorInfoManager::Bake(*controller.asset);
      cache->Initialize(*animator);
    }
    animator->Update(0);
  }

  // Puts the handedness layer into Left at the layer weight (0: right-handed).
  void SetLeftHanded(float layerWeight) {
    // The state stays Left whatever the weight; only the layer's influence changes. The first
    // update applies the change at time zero, the second lets a little time pass.
    animator->Play("Left", 1, 0);
    animator->SetLayerWeight(1, layerWeight);
    animator->Update(0);
    animator->Update(0.01f);
  }
  void Play(const char* state, int layer, float normalizedTime = 0) {
    animator->Play(state, layer, normalizedTime);
    animator->Update(0);
    // Short enough to leave the requested time nearly alone: in the 2 s reload clip it moves the
    // normalized time by 0.00005.
    animator->Update(0.0001f);
  }

  engine::Transform* model = nullptr;
};

// A blended setting with the aim and arm solvers at the given weights and nothing else.
inline CharacterStateGroupSetting PoseSetting(float aimWeight, float fbbIKWeight, float weaponAimWeight = 1) {
  CharacterStateGroupSetting s;
  s.characterBasicControl.aimWeight = aimWeight;
  s.characterBasicControl.fbbIKWeight = fbbIKWeight;
  s.characterBasicControl.weaponAimWeight = weaponAimWeight;
  // Full weight in all three look directions, so the pitch of the view does not scale the aim
  // weight a test asks for.
  s.characterAimPoseControl.aimIKWeightWhenLookingForward = 1;
  s.characterAimPoseControl.aimIKWeightWhenLookingUp = 1;
  s.characterAimPoseControl.aimIKWeightWhenLookingDown = 1;
  return s;
}

// Each axis is compared alone, so the points may lie up to about 1.7 times the tolerance apart.
inline void ExpectNearV(engine::Vector3 a, engine::Vector3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
// Compares the angle between the rotations instead of their components. The bound is strict: an
// angle equal to the tolerance fails.
inline void ExpectNearQ(engine::Quaternion a, engine::Quaternion b, float toleranceDegrees = 0.05f) {
  EXPECT_LT(engine::Quaternion::Angle(a, b), toleranceDegrees);
}

}  // namespace Korvane::testing_support
