// Trigger tracking of the networked interactables, in one world without a network (the
// player's unit is this process's own): presence counts per physics step.

#include <gtest/gtest.h>

#include "character/player/player_motor.h"
#include "engine/core/game_object.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/testing/driver.h"
#include "safezone/interactable.h"

namespace Korvane {
namespace {

class CountingInteractable final : public Interactable {
  KORVANE_DECLARE_TYPE(CountingInteractable, Interactable, "SafeZoneTest.CountingInteractable")

 public:
  int enables = 0, disables = 0;
  bool allow = true;
  bool CanInteract(Player*) override { return allow; }

 protected:
  void OnOwnerEnableInteraction() override {
    ++enables;
    Interactable::OnOwnerEnableInteraction();
  }
  void OnOwnerDisableInteraction() override {
    ++disables;
    Interactable::OnOwnerDisableInteraction();
  }
};

class WalkingPlayer final : public Player {
  KORVANE_DECLARE_TYPE(WalkingPlayer, Player, "SafeZoneTest.WalkingPlayer")

 public:
  Health* GetHealthComp() override { return nullptr; }
};

constexpr double kPhysicsStep = 0.02;  // one physics step per frame

struct TriggerScene {
  engine::testing::Driver d;
  CountingInteractable* spot = nullptr;
  engine::GameObject* player = nullptr;
  TriggerScene() {
    auto* go = engine::GameObject::Create("Spot");
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = {2, 2, 2};
    spot = go->AddComponent<CountingInteractable>();
    player = engine::GameObject::Create("Player");
    player->AddComponent<engine::CharacterController>();
    player->AddComponent<WalkingPlayer>();
    Place({20, 0, 0});
    d.Step(kPhysicsStep);
  }
  void Place(engine::Vector3 at) { player->transform()->SetPosition(at); }
};

TEST(InteractableTracking, APlayerCountsWhileTheTriggerReportedItInTheStepBefore) {
  TriggerScene s;
  // In and out again between two physics steps: no step saw it, no interaction.
  s.Place({0, 0, 0});
  s.Place({20, 0, 0});
  s.d.Step(kPhysicsStep);
  s.d.Step(kPhysicsStep);
  EXPECT_EQ(s.spot->enables, 0);

  s.Place({0, 0, 0});
  s.d.Step(kPhysicsStep);  // the step's report
  s.d.Step(kPhysicsStep);  // the next step's tracking
  EXPECT_EQ(s.spot->enables, 1);
  EXPECT_FALSE(s.spot->instantiatedInteractionIndicator()) << "no template: tracked, nothing shown";
  s.d.Step(kPhysicsStep);
  EXPECT_EQ(s.spot->enables, 1) << "staying gains nothing more";

  s.Place({20, 0, 0});
  s.d.Step(kPhysicsStep);
  s.d.Step(kPhysicsStep);
  EXPECT_EQ(s.spot->disables, 1);
}

TEST(InteractableTracking, ANoLongerAllowedInteractionGoesOnTheNextStep) {
  TriggerScene s;
  s.Place({0, 0, 0});
  s.d.Step(kPhysicsStep);
  s.d.Step(kPhysicsStep);
  ASSERT_EQ(s.spot->enables, 1);
  s.spot->allow = false;  // a piano once it is in use
  s.d.Step(kPhysicsStep);
  s.d.Step(kPhysicsStep);
  EXPECT_EQ(s.spot->disables, 1);
  EXPECT_EQ(s.spot->enables, 1);
}

}  // namespace
}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CountingInteractable)
KORVANE_DEFINE_TYPE(Korvane::WalkingPlayer)
