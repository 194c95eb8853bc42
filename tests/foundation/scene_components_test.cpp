// The small scene components: facing the camera, detaching and following, random
// activation on spawn, switching off, the local player's trigger, and type annotations.

#include "foundation/scene_components.h"

#include <gtest/gtest.h>

#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"

#include <array>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/testing/driver.h"
#include "foundation/player_references.h"

namespace {

using engine::GameObject;
using engine::Vector3;

// Each test starts a driver, builds a few objects and then either steps frames or calls a
// component's hook directly, and checks the change on the objects. Stepping covers work tied to
// starting, updating and physics; direct calls cover the spawn and trigger hooks without any
// simulation. The camera rig and the local player reach the components through PlayerReferences
// rather than through fields, so a test must set them there before the step or call that depends
// on them. The last test reads type annotations and needs a driver only for its attachable
// markers.
TEST(BillboardFacing, FacesThePlayerCameraElseTheMainCameraElseStaysStill) {
  engine::testing::Driver d;
  auto* sign = GameObject::Create("Sign")->AddComponent<Korvane::Billboard>();
  d.Step();
  EXPECT_EQ(sign->cameraTransform(), nullptr);  // no camera at all: still
  EXPECT_EQ(sign->transform()->rotation(), engine::Quaternion::identity);

  auto* cam = GameObject::Create("Cam");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  cam->transform()->SetPosition(Vector3(10, 5, 0));
  // A new sign is made for each stage, so each one starts out with the cameras that exist at that
  // moment.
  auto* second = GameObject::Create("Sign2")->AddComponent<Korvane::Billboard>();
  d.Step();
  EXPECT_EQ(second->cameraTransform(), cam->transform());
  // The camera is 5 units higher than the sign, but only the level direction counts. Tilted
  // towards it, forward.x would be about 0.89 and forward.y about 0.45.
  const Vector3 forward = second->transform()->forward();
  EXPECT_NEAR(forward.x, 1, 1e-5);  // level, towards the camera
  EXPECT_NEAR(forward.y, 0, 1e-5);

  auto* rig = GameObject::Create("Rig");
  Korvane::PlayerReferences::SetCameraRig(rig->transform());
  // The tagged camera still exists at x = 10, so a forward z of -1 can only come from the rig
  // being preferred.
  rig->transform()->SetPosition(Vector3(0, 0, -3));
  auto* third = GameObject::Create("Sign3")->AddComponent<Korvane::Billboard>();
  d.Step();
  EXPECT_EQ(third->cameraTransform(), rig->transform());
  EXPECT_NEAR(third->transform()->forward().z, -1, 1e-5);
}

TEST(DetachAndAutoFollowPose, FollowsFromTheRootAndStaysThereWhenTheTargetIsGone) {
  engine::testing::Driver d;
  auto* target = GameObject::Create("Hand");
  auto* follower = GameObject::Create("Light", target->transform());
  auto* go = GameObject::Create("Follow");
  // The object is inactive while its fields are filled in, so the enabling that detaches the
  // follower already sees both target and follower.
  go->SetActive(false);
  auto* follow = go->AddComponent<Korvane::DetachAndAutoFollow>();
  follow->target = target->transform();
  follow->follower = follower->transform();
  go->SetActive(true);
  EXPECT_EQ(follower->transform()->parent(), nullptr);
  // The follower is no longer a child at this point, so only the component can carry it along
  // during the step.
  target->transform()->SetPosition(Vector3(1, 2, 3));
  d.Step();
  EXPECT_EQ(follower->transform()->position(), Vector3(1, 2, 3));
  follow->SetEnabled(false);
  // Disabling undoes the detachment and puts the follower back under its target.
  EXPECT_EQ(follower->transform()->parent(), target->transform());
  follow->SetEnabled(true);
  engine::Object::DestroyImmediate(target);
  follower = GameObject::Create("Lamp");
  follow->follower = follower->transform();
  // With the target destroyed there is no parent to go back to, so the disable must leave the
  // follower at the root.
  follow->SetEnabled(false);
  EXPECT_EQ(follower->transform()->parent(), nullptr);
}

TEST(RandomActivationSpawn, ExactlyOneObjectIsActiveAfterEachSpawnAndEachIsChosenAboutEvenly) {
  engine::testing::Driver d;
  auto* host = GameObject::Create("Crate")->AddComponent<Korvane::RandomActivation>();
  std::array<GameObject*, 4> looks{};
  // All four objects start out active, so the first spawn has to switch three of them off as well
  // as pick one.
  for (auto*& look : looks) {
    look = GameObject::Create("Look", host->transform());
    host->gameObjectToActivate.emplace_back(look);
  }
  std::array<int, 4> counts{};
  for (int i = 0; i < 4000; ++i) {
    host->OnSpawned(nullptr);
    int active = 0;
    for (std::size_t k = 0; k < looks.size(); ++k)
      if (looks[k]->activeSelf()) {
        ++active;
        ++counts[k];
      }
    // Exactly one active object per spawn also means that the counts add up to 4000.
    ASSERT_EQ(active, 1);
  }
  // An even choice gives 4000 / 4 = 1000 for each object with a standard deviation of about 27, so
  // a margin of 150 leaves more than five deviations for chance.
  for (int c : counts) EXPECT_NEAR(c, 1000, 150);

  auto* single = GameObject::Create("One")->AddComponent<Korvane::RandomActivation>();
  auto* only = GameObject::Create("Only");
  // Starts inactive, so that being switched on by the spawn is visible.
  only->SetActive(false);
  single->gameObjectToActivate.emplace_back(only);
  single->OnSpawned(nullptr);
  EXPECT_TRUE(only->activeSelf());
  GameObject::Create("None")->AddComponent<Korvane::RandomActivation>()->OnSpawned(nullptr);  // nothing to do
}

// Adds nothing to the collider base; it exists to be passed to OnTriggerStay by hand.
class Body : public engine::Collider {
  KORVANE_TYPE(Body, engine::Collider, "Test.Scene.Body")
};

TEST(DisableOnPlayerEnterTrigger, OnlyTheLocalPlayerSwitchesTheVolumeOff) {
  engine::testing::Driver d;
  auto* zone = GameObject::Create("Zone")->AddComponent<Korvane::DisableOnPlayerEnter>();
  auto* player = GameObject::Create("Player");
  auto* playerBody = player->AddComponent<Body>();
  auto* other = GameObject::Create("Bot")->AddComponent<Body>();
  zone->OnTriggerStay(playerBody);  // before the local player exists
  EXPECT_TRUE(zone->gameObject()->activeSelf());
  Korvane::PlayerReferences::SetLocalPlayer(player);
  zone->OnTriggerStay(other);
  EXPECT_TRUE(zone->gameObject()->activeSelf());
  zone->OnTriggerStay(playerBody);
  EXPECT_FALSE(zone->gameObject()->activeSelf());
}

TEST(DisableOnPlayerEnterTrigger, TheLocalPlayerWalkingIntoTheVolumeSwitchesItOff) {
  engine::testing::Driver d;
  auto* volume = GameObject::Create("Zone");
  auto* box = volume->AddComponent<engine::BoxCollider>();
  // The box covers -1 to 1 on each axis around the origin. The player begins outside at x = 5 and
  // is later put at x = 0.5, where a radius of 0.3 spans 0.2 to 0.8, well inside.
  box->size = {2, 2, 2};
  box->isTrigger = true;
  volume->AddComponent<Korvane::DisableOnPlayerEnter>();
  auto* player = GameObject::Create("Player");
  player->transform()->SetPosition({5, 0, 0});
  auto* walker = player->AddComponent<engine::CharacterController>();
  walker->height = 1;
  walker->radius = 0.3f;
  Korvane::PlayerReferences::SetLocalPlayer(player);
  d.Step(0.02);
  EXPECT_TRUE(volume->activeSelf());
  // Two steps follow the move because the component acts on the stay callback, which comes after
  // the enter.
  player->transform()->SetPosition({0.5f, 0, 0});
  d.Step(0.02);  // enter
  d.Step(0.02);  // stay
  EXPECT_FALSE(volume->activeSelf());
}

TEST(DisableObjectStart, DeactivatesItsTargetAtStart) {
  engine::testing::Driver d;
  auto* target = GameObject::Create("Gate");
  GameObject::Create("Switch")->AddComponent<Korvane::DisableObject>()->target = target;
  // Adding the component changes nothing yet; the target goes inactive in the first step, when
  // Start runs.
  EXPECT_TRUE(target->activeSelf());
  d.Step();
  EXPECT_FALSE(target->activeSelf());
}

// Carries a number, so the test can tell which annotation was found and not just that there was
// one.
struct ScoreId : engine::Attribute {
  explicit ScoreId(int v) : id(v) {}
  int id;
};
struct ScoreBase {
  KORVANE_TYPE(ScoreBase, void, "Test.Scene.Base", ScoreId(7), Korvane::DisableServerSceneStrippingAttribute())
};
struct Derived : ScoreBase {
  // Declares no annotations of its own, so whatever is found on it must come from ScoreBase.
  KORVANE_TYPE(Derived, ScoreBase, "Test.Scene.Derived")
};

TEST(TypeExtensionAttributes, FindsTheFirstAnnotationOfAKindInheritedWhenAsked) {
  const engine::TypeInfo& derived = engine::TypeOf<Derived>();
  EXPECT_EQ(TypeExtension::GetCustomAttribute<ScoreId>(derived, false), nullptr);
  ASSERT_NE(TypeExtension::GetCustomAttribute<ScoreId>(derived, true), nullptr);
  EXPECT_EQ(TypeExtension::GetCustomAttribute<ScoreId>(derived, true)->id, 7);
  EXPECT_NE(TypeExtension::GetCustomAttribute<Korvane::DisableServerSceneStrippingAttribute>(engine::TypeOf<ScoreBase>(), false),
            nullptr);
  // Neither type carries this kind, so searching the bases as well still ends in null.
  EXPECT_EQ(TypeExtension::GetCustomAttribute<Utilities::CopyAndPasteAttribute>(derived, true), nullptr);
  engine::testing::Driver d;
  auto* go = GameObject::Create("M");  // the markers are attachable components
  EXPECT_NE(go->AddComponent("Korvane.MustActivate"), nullptr);
  EXPECT_NE(go->AddComponent("Korvane.ExcludeFromServerSceneStripping"), nullptr);
}

}  // namespace
