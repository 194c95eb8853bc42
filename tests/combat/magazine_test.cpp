// The magazine's trip during reloads on a client: snapped or smooth mounting between its
// home pose on the gun and the left hand, the dropped copy and its lifetime, and what a gun
// without a magazine or a headless server does with the same events. Handling corrections
// by animator state and time.

#include <gtest/gtest.h>

#include "combat/character_weapon.h"
#include "combat/weapon_pose.h"
#include "engine/core/game_object.h"
#include "engine/net/network_server.h"
#include "engine/physics/rigidbody.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

// Stands for the soldier who holds the gun: the weapon asks it whether the character is visible
// and where the hands are, and a test can set both as plain fields.
class MagazinePose : public engine::Behaviour, public IWeaponHolderPose {
  KORVANE_TYPE(MagazinePose, engine::Behaviour, "CombatTest.MagazinePose")

 public:
  bool visible = true;
  engine::Ref<engine::Transform> left, right;
  bool IsCharacterVisible() const override { return visible; }
  engine::GameObject* poseObject() const override { return gameObject(); }
  engine::Quaternion poseRotation() const override { return transform()->rotation(); }
  engine::Transform* leftHand() const override { return left.Get(); }
  engine::Transform* rightHand() const override { return right.Get(); }
};

struct Reloading {
  explicit Reloading(bool withMagazine = true) {
    auto* soldier = engine::GameObject::Create("Soldier");
    pose = soldier->AddComponent<MagazinePose>();
    auto* hand = engine::GameObject::Create("LeftHand");
    hand->transform()->SetPosition({-1, 1, 0});
    pose->left = hand->transform();
    auto* gunObject = engine::GameObject::Create("Gun");
    gunObject->transform()->SetParent(soldier->transform(), false);
    // The gun stays inactive while the weapon is added and its magazine assigned, so that by the
    // time it is activated the field is filled. SetupWeapon follows on the active object.
    gunObject->SetActive(false);
    if (withMagazine) {
      auto* mag = engine::GameObject::Create("Magazine");
      mag->transform()->SetParent(gunObject->transform(), false);
      mag->transform()->SetLocalPosition({0, 0, 0.3f});
      magazine = mag->AddComponent<engine::Rigidbody>();
    }
    gun = gunObject->AddComponent<CharacterWeapon>();
    gun->magazine = magazine;
    gunObject->SetActive(true);
    gun->SetupWeapon(CharacterType::Male, nullptr, nullptr, nullptr, nullptr);
    gun->EnableMagazineMounting(true);
    gun->UpdateMagazineMountingSetup({{0, 0.1f, 0}, {0, 0, 0}}, 0);
  }
  // Only for a scene built with a magazine; the pointer is null otherwise.
  engine::Vector3 at() const { return magazine->transform()->position(); }
  engine::testing::Driver d;
  MagazinePose* pose;
  engine::Rigidbody* magazine = nullptr;
  CharacterWeapon* gun;
};

// The soldier and the gun stand at the origin, so the magazine's local position is also its world
// position.
const engine::Vector3 kHome{0, 0, 0.3f};
// The hand at (-1, 1, 0) plus the mounting offset (0, 0.1, 0) given in Reloading.
const engine::Vector3 kHand{-1, 1.1f, 0};

void ExpectAt(engine::Vector3 got, engine::Vector3 want) { EXPECT_LT((got - want).magnitude(), 1e-4f); }

TEST(MagazineMounting, SnappedAndSmoothMountsMoveBetweenTheHomePoseAndTheHand) {
  Reloading r;
  // Kinematic, so that gravity does not pull the magazine away from the pose the weapon gives it.
  EXPECT_TRUE(r.magazine->isKinematic);
  ASSERT_NE(r.gun->magazineMountingTransform.Get(), nullptr);
  EXPECT_EQ(r.gun->magazineMountingTransform.Get()->name(), "MagazineMountingTransform");
  r.d.Step(0.02);
  ExpectAt(r.at(), kHome);
  // The call only changes the state; the magazine moves in the next step, which is why a Step
  // stands before each position check.
  r.gun->MountMagazineToSecondaryHand();
  r.d.Step(0.02);
  ExpectAt(r.at(), kHand);

  r.gun->MountMagazineToWeaponSmoothly(0.2f);
  // 0.1 s of 0.2 s is half the way: (-0.5, 0.55, 0.15).
  r.d.Step(0.1);
  ExpectAt(r.at(), (kHome + kHand) * 0.5f);
  // Now 0.3 s have passed of a 0.2 s move: the magazine stops at home and does not overshoot.
  r.d.Step(0.2);
  ExpectAt(r.at(), kHome);
  // Arriving does not change the state: it stays MountingToWeapon rather than turning into
  // MountedToWeapon.
  EXPECT_EQ(r.gun->magazineMountingState, MagazineMountingState::MountingToWeapon);

  // A zero smooth time: the home pose at once in both smooth states.
  r.gun->MountMagazineToSecondaryHandSmoothly(0);
  r.d.Step(0.02);
  ExpectAt(r.at(), kHome);
  // Back to the hand first, so that being home after the next call is a real move and not the
  // place it already had.
  r.gun->MountMagazineToSecondaryHand();
  r.d.Step(0.02);
  r.gun->MountMagazineToWeaponSmoothly(0);
  r.d.Step(0.02);
  ExpectAt(r.at(), kHome);

  // Mounting disabled: home pose and shown, the state kept.
  r.gun->MountMagazineToSecondaryHand();
  r.gun->HideMagazine();
  r.gun->EnableMagazineMounting(false);
  r.d.Step(0.02);
  ExpectAt(r.at(), kHome);
  EXPECT_TRUE(r.magazine->gameObject()->activeSelf());
  EXPECT_EQ(r.gun->magazineMountingState, MagazineMountingState::MountedToSecondaryHand);
}

TEST(MagazineMounting, ADroppedCopyFallsAndGoesAfterTwoSecondsWhileTheMagazineStaysHidden) {
  Reloading r;
  r.d.Step(0.02);
  r.gun->DropMagazine({0, 0, 2});
  EXPECT_FALSE(r.magazine->gameObject()->activeSelf());
  // The search returns active objects only, and the magazine has just been hidden, so the copy is
  // the one body it can find.
  engine::Rigidbody* copy = engine::GameObject::FindObjectOfType<engine::Rigidbody>();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, r.magazine);
  EXPECT_FALSE(copy->isKinematic);
  // Held as a Ref because the object is destroyed during the test: the Ref then reads null, where
  // a plain pointer would dangle.
  engine::Ref<engine::GameObject> dropped = copy->gameObject();
  // 50 steps are 1 s, within the copy's lifetime; the 55 below bring it to 2.1 s, just past its
  // end.
  r.d.Steps(50, 0.02);
  EXPECT_NE(dropped.Get(), nullptr);
  EXPECT_FALSE(r.magazine->gameObject()->activeSelf());
  r.d.Steps(55, 0.02);
  EXPECT_EQ(dropped.Get(), nullptr);
  // The end of the copy does not bring the magazine back; it takes this call.
  r.gun->ShowMagazine();
  EXPECT_TRUE(r.magazine->gameObject()->activeSelf());
}

TEST(MagazineMounting, NoMagazineOrAHeadlessServerIgnoresEveryEvent) {
  {
    Reloading bare(false);
    bare.gun->MountMagazineToSecondaryHandSmoothly(0.5f);
    bare.gun->DropMagazine({0, 0, 1});
    bare.d.Step(0.02);
    // The event is dropped before it touches the state, so the weapon does not wait for a mount
    // that cannot happen.
    EXPECT_EQ(bare.gun->magazineMountingState, MagazineMountingState::MountedToWeapon);
  }
  Reloading server;
  engine::NetworkServer::ListenLocalOnly();
  server.pose->visible = false;  // nothing is drawn on a headless server
  server.gun->MountMagazineToSecondaryHand();
  server.gun->DropMagazine({0, 0, 1});
  server.d.Step(0.02);
  EXPECT_EQ(server.gun->magazineMountingState, MagazineMountingState::MountedToWeapon);
  // The drop was ignored as a whole: the magazine was not hidden either.
  EXPECT_TRUE(server.magazine->gameObject()->activeSelf());
  ExpectAt(server.at(), kHome);
  // The server's state is global to the process, so it is shut down here or later tests would run
  // as a server.
  engine::NetworkServer::Shutdown();
}

TEST(WeaponHandlingCorrections, LookedUpByStateAndBlendedByTime) {
  Reloading r;
  WeaponHandlingAnimationCorrections reload;
  reload.animatorState.SetFullPath("Base Layer.Reload");
  const std::int32_t state = reload.animatorState.fullPathHash();
  // Listed out of order on purpose, 0.5 before 0; the lookup blends between neighbours in time, so
  // the sort below has to come first.
  reload.corrections = {{0.5f, {0, 2, 0}, {}}, {0, {0, 0, 0}, {}}};
  r.gun->weaponHandlingAnimationCorrectionsSettingForMale.weaponHandlingAnimationCorrectionsList = {reload};
  r.gun->SortWeaponHandlingAnimationCorrections();
  r.gun->SetupWeapon(CharacterType::Male, nullptr, nullptr, nullptr, nullptr);
  WeaponHandlingAnimationCorrection c;
  EXPECT_FALSE(r.gun->GetCorrection(99, 0.5f, c));
  EXPECT_EQ(c.secondaryHandPositionOffset, engine::Vector3::zero);
  // 0.25 lies halfway between the keys at 0 and 0.5, so the offset is half of 2. Past the last
  // key, at 0.9, that key's value holds.
  ASSERT_TRUE(r.gun->GetCorrection(state, 0.25f, c));
  ExpectAt(c.secondaryHandPositionOffset, {0, 1, 0});
  ASSERT_TRUE(r.gun->GetCorrection(state, 0.9f, c));
  ExpectAt(c.secondaryHandPositionOffset, {0, 2, 0});
  // Setting up again for the other character type switches the set that is looked up.
  r.gun->SetupWeapon(CharacterType::Female, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(r.gun->GetCorrection(state, 0.25f, c));  // the female set is empty
}

}  // namespace
}  // namespace Korvane
