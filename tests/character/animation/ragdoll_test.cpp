#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "character/animation/ragdoll_handler.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/testing/driver.h"
#include "pose_support.h"

namespace Korvane {
namespace {

using engine::Transform;
using engine::Vector3;
using namespace testing_support;

// The test rig with the ragdoll of data/ under it and a handler mapped as the set-up does.
struct RaggedRig {
  engine::GameObject* rig;
  engine::GameObject* ragdoll;
  engine::GameObject* holder = nullptr;
  RagdollHandler* handler;
  // `dress` adds to the character before its handler wakes; the handler goes on `holder`
  // (the rig's root when none).
  explicit RaggedRig(float impactFactor = 1, const std::function<void(RaggedRig&)>& dress = nullptr) {
    rig = InstantiatePrefab("character/rigs/HumanRig.prefab", "HumanRig");
    ragdoll = InstantiatePrefab("character/rigs/HumanRagdoll.prefab", "HumanRagdoll");
    ragdoll->transform()->SetParent(rig->transform(), false);
    rig->SetActive(false);
    if (dress) dress(*this);
    handler = (holder ? holder : rig)->AddComponent<RagdollHandler>();
    handler->rigRoot = Bone(rig, "Hips");
    handler->ragdollRoot = ragdoll->transform();
    handler->overallImpactFactor = impactFactor;
    handler->ConstructMapping();
    handler->FindCollidersAndSetAsTrigger();
    handler->FixImpactFactors();
    rig->SetActive(true);
  }
};

TEST(RagdollTest, AfterCreationTheRagdollIsKinematicTriggersAtTheTopOfTheScene) {
  engine::testing::Driver d;
  RaggedRig r;
  EXPECT_EQ(r.ragdoll->transform()->parent(), nullptr);
  EXPECT_FALSE(r.handler->ragdolled());
  ASSERT_EQ(r.handler->mappings.size(), 11u);
  for (const auto& m : r.handler->mappings) {
    EXPECT_TRUE(m.ragdollRigidbody.Get()->isKinematic);
    ASSERT_NE(m.collider.Get(), nullptr);
    EXPECT_TRUE(m.collider.Get()->isTrigger);
    EXPECT_EQ(m.rigTransform.Get()->name(), m.ragdollRigidbody.Get()->name());
  }
}

// The bodies stand inside the character's own colliders while it lives. The pairs that
// cannot touch are left out: its triggers, and the colliders above the handler (which the
// motors switch off at death). Anything else still meets the ragdoll.
TEST(RagdollTest, TheBodiesIgnoreTheCharactersTriggersAndTheCollidersAboveTheHandler) {
  engine::testing::Driver d;
  engine::Collider *capsule = nullptr, *hitbox = nullptr, *weapon = nullptr;
  RaggedRig r(1, [&](RaggedRig& rig) {
    capsule = rig.rig->AddComponent<engine::CapsuleCollider>();
    hitbox = engine::GameObject::Create("Hitbox", rig.rig->transform())->AddComponent<engine::BoxCollider>();
    hitbox->isTrigger = true;
    weapon = engine::GameObject::Create("Weapon", rig.rig->transform())->AddComponent<engine::BoxCollider>();
    rig.holder = engine::GameObject::Create("Model", rig.rig->transform());
  });
  auto* stranger = engine::GameObject::Create("Stranger")->AddComponent<engine::BoxCollider>();
  stranger->isTrigger = true;
  ASSERT_EQ(r.ragdoll->transform()->parent(), nullptr);
  for (const auto& m : r.handler->mappings) {
    engine::Collider* body = m.collider.Get();
    EXPECT_TRUE(engine::Physics::GetIgnoreCollision(body, capsule)) << body->name();
    EXPECT_TRUE(engine::Physics::GetIgnoreCollision(body, hitbox)) << body->name();
    EXPECT_FALSE(engine::Physics::GetIgnoreCollision(body, weapon)) << "a solid collider beside the handler";
    EXPECT_FALSE(engine::Physics::GetIgnoreCollision(body, stranger)) << "another object's trigger";
    for (const auto& n : r.handler->mappings)
      EXPECT_FALSE(engine::Physics::GetIgnoreCollision(body, n.collider.Get())) << "the ragdoll's own parts";
  }
}

TEST(RagdollTest, TheDeathImpulseTimesTheOverallFactorGoesToEveryBodyAlike) {
  engine::testing::Driver d;
  RaggedRig r(2);
  r.handler->SwitchToRagdolledState({0, 0, 10});
  EXPECT_TRUE(r.handler->ragdolled());
  for (const auto& m : r.handler->mappings) {
    engine::Rigidbody* body = m.ragdollRigidbody.Get();
    EXPECT_FALSE(body->isKinematic);
    EXPECT_FALSE(m.collider.Get()->isTrigger);
    // An impulse of 20 on a body of mass 3, head and limbs alike.
    EXPECT_NEAR(body->velocity().z, 20.0f / 3.0f, 1e-3f) << body->name();
  }
}

TEST(RagdollTest, TheBodiesFollowTheRigWhileAnimatedAndTheRigTheBodiesWhenRagdolled) {
  engine::testing::Driver d;
  RaggedRig r;
  // Animated: the rig moves, the next update carries the bodies along.
  r.rig->transform()->SetPosition({2, 0, 3});
  r.handler->UpdateRagdoll();
  for (const auto& m : r.handler->mappings)
    ExpectNearV(m.ragdollRigidbody.Get()->transform()->position(), m.rigTransform.Get()->position());

  // Ragdolled: the bodies fall, the rig follows them.
  r.handler->SwitchToRagdolledState({0, 0, 1});
  const float hipsBefore = Bone(r.rig, "Hips")->position().y;
  for (int i = 0; i < 30; ++i) {
    d.Step(0.02);
    r.handler->UpdateRagdoll();
  }
  EXPECT_LT(Bone(r.rig, "Hips")->position().y, hipsBefore - 0.5f);
  for (const auto& m : r.handler->mappings) {
    ExpectNearV(m.rigTransform.Get()->position(), m.ragdollRigidbody.Get()->transform()->position());
    ExpectNearQ(m.rigTransform.Get()->rotation(), m.ragdollRigidbody.Get()->transform()->rotation());
  }

  // Respawn: kinematic again, and the bodies go back onto the rig.
  r.handler->SwitchToAnimatedState();
  EXPECT_FALSE(r.handler->ragdolled());
  Bone(r.rig, "Hips")->SetLocalPosition({0, 1, 0});
  r.handler->UpdateRagdoll();
  for (const auto& m : r.handler->mappings) {
    EXPECT_TRUE(m.ragdollRigidbody.Get()->isKinematic);
    EXPECT_TRUE(m.collider.Get()->isTrigger);
  }
  d.Step(0.02);
  ExpectNearV(r.ragdoll->transform()->Find("Hips")->position(), Bone(r.rig, "Hips")->position());
}

// A body is written only when its bone or the body itself moved since the last update; what
// moved it in between (its own transform, a parent body, the ragdoll's root) must not matter.
TEST(RagdollTest, WhileAnimatedABodyMovedOffItsStillBoneIsPutBackAtTheNextUpdate) {
  engine::testing::Driver d;
  RaggedRig r;
  r.rig->transform()->SetPosition({1, 0, 2});
  r.handler->UpdateRagdoll();
  auto expectOnRig = [&] {
    for (const auto& m : r.handler->mappings) {
      ExpectNearV(m.ragdollRigidbody.Get()->transform()->position(), m.rigTransform.Get()->position());
      ExpectNearQ(m.ragdollRigidbody.Get()->transform()->rotation(), m.rigTransform.Get()->rotation());
    }
  };
  Transform* hipsBody = Bone(r.ragdoll, "Hips");
  Transform* chestBody = Bone(r.ragdoll, "Chest");
  ASSERT_NE(hipsBody, nullptr);
  ASSERT_NE(chestBody, nullptr);
  struct Case {
    const char* what;
    std::function<void()> move;
  } cases[] = {
      {"the body itself", [&] { chestBody->SetPosition(chestBody->position() + Vector3{0, 0, 1}); }},
      {"the body turned", [&] { chestBody->SetRotation(engine::Quaternion::Euler(0, 90, 0) * chestBody->rotation()); }},
      {"a parent body", [&] { hipsBody->SetPosition(hipsBody->position() + Vector3{0.5f, 0, 0}); }},
      {"the ragdoll's root", [&] { r.ragdoll->transform()->SetPosition({-3, 1, 0}); }},
      {"nothing, then the update twice", [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.move();
    r.handler->UpdateRagdoll();
    expectOnRig();
    r.handler->UpdateRagdoll();
    expectOnRig();
  }
  // A bone turned alone (the rig's root held still) is followed too.
  Transform* head = Bone(r.rig, "Head");
  head->SetLocalRotation(engine::Quaternion::Euler(30, 0, 0) * head->localRotation());
  r.handler->UpdateRagdoll();
  ExpectNearQ(Bone(r.ragdoll, "Head")->rotation(), head->rotation());
  ExpectNearV(Bone(r.ragdoll, "Head")->position(), head->position());
}

TEST(RagdollTest, TheRagdollGoesOnlyWithItsHandler) {
  engine::testing::Driver d;
  RaggedRig r;
  const engine::Ref<engine::GameObject> ragdoll(r.ragdoll);
  r.handler->SwitchToRagdolledState();
  r.handler->SwitchToAnimatedState();
  d.Step();
  EXPECT_NE(ragdoll.Get(), nullptr);
  engine::Object::Destroy(r.handler);
  d.Step();
  EXPECT_EQ(ragdoll.Get(), nullptr);
}

TEST(RagdollTest, ABodyWithoutABoneStopsTheMappingWithAnError) {
  engine::testing::Driver d;
  engine::GameObject* rig = InstantiatePrefab("character/rigs/HumanRig.prefab", "HumanRig");
  engine::GameObject* ragdoll = InstantiatePrefab("character/rigs/HumanRagdoll.prefab", "HumanRagdoll");
  Bone(rig, "Head")->gameObject()->SetName("Skull");
  auto* handler = rig->AddComponent<RagdollHandler>();
  handler->rigRoot = Bone(rig, "Hips");
  handler->ragdollRoot = ragdoll->transform();
  handler->ConstructMapping();
  int errors = 0;
  for (const auto& l : d.logs()) errors += l.severity == engine::LogSeverity::Error && l.text == "Mapping Failed";
  EXPECT_EQ(errors, 1);
  // Hips, Chest, then the head fails: the two made before it stay.
  ASSERT_EQ(handler->mappings.size(), 2u);
  EXPECT_EQ(handler->mappings[1].rigTransform.Get()->name(), "Chest");
}

TEST(RagdollTest, ImpactFactorsAreFullForHeadAndChestInAnyCase) {
  engine::testing::Driver d;
  engine::GameObject* root = engine::GameObject::Create("Root");
  RagdollHandler* handler = root->AddComponent<RagdollHandler>();
  struct Case {
    const char* name;
    float factor;
  } cases[] = {{"Head", 1}, {"mixamorig:HEAD_end", 1}, {"UpperChest", 1}, {"chestplate", 1}, {"Hips", 0.5f},
               {"LeftHand", 0.5f}, {"Hea d", 0.5f}};
  for (const Case& c : cases)
    handler->mappings.emplace_back(engine::GameObject::Create(c.name, root->transform())->transform(), nullptr, nullptr, 0);
  handler->FixImpactFactors();
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_FLOAT_EQ(handler->mappings[i].impactFactor, cases[i].factor) << cases[i].name;
}

}  // namespace
}  // namespace Korvane
