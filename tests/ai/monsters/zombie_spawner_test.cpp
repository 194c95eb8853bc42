// The zombie spawner of a checkpoint on a host, with the shipped zombie: the entry state (the
// override, else its own; one the animator lacks plays nothing), the walk to the destination, a
// destination off the navigation mesh said once while the zombie still appears where asked, an
// unknown template spawning nothing, and one health bar shared by two zombies.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ai/ai_unit_health.h"
#include "ai/monsters/zombie_commander_stage.h"
#include "ai/monsters/zombie_spawner.h"
#include "engine/anim/animator.h"
#include "engine/anim/string_hash.h"
#include "engine/nav/nav_agent.h"
#include "engine/net/network_identity.h"
#include "engine/ui/ui.h"

namespace zombie_spawner_test {

using engine::Vector3;
using zombie_stage::ZombieStage;

// Runs the spawner and its zombies in a single host world, so a test calls Spawn directly and
// examines the returned unit without waiting for a remote copy. The arguments that vary are the
// position, the destination and the entry state, where an empty string means no override. Results
// are read from the zombie's animator and agent, from the shared health bar, and from the log,
// where messages are counted to prove that they are said once. Time advances only when a test
// steps the driver, so checks made right after Spawn see the zombie as it was placed.
class ZombieSpawnStage : public ZombieStage {
 protected:
  // Set in the constructor, which gtest runs before SetUp and the test body, so the choice is in
  // place before either begins.
  ZombieSpawnStage() { host_ = true; }
  // Leaves prefabId at its default, which the tests rely on to name a registered zombie.
  Korvane::ZombieSpawner* MakeSpawner(const std::string& entry = "Base Layer.Spawn") {
    auto* spawner = engine::GameObject::Create("Graveyard")->AddComponent<Korvane::ZombieSpawner>();
    spawner->spawnAnimatorState = entry;
    return spawner;
  }
  engine::Transform* Point(const std::string& name, Vector3 at) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    return go->transform();
  }
  // During a transition this reports the state being entered: in a cross-fade from Spawn to
  // Locomotion the answer is already Locomotion. Only layer 0 is considered.
  std::int32_t State(Korvane::ZombieController* z) {
    engine::Animator* a = z->cAnimator();
    return a->IsInTransition(0) ? a->GetNextStateSnapshot(0).fullPathHash : a->GetCurrentStateSnapshot(0).fullPathHash;
  }
  // Counts the log entries that contain the text, so comparing with 1 proves both that a message
  // appeared and that it was not repeated.
  int Said(const std::string& text) {
    const auto logs = d.logs();
    return static_cast<int>(std::count_if(logs.begin(), logs.end(), [&](const auto& l) {
      return l.text.find(text) != std::string::npos;
    }));
  }
};

TEST_F(ZombieSpawnStage, TheEntryStateIsTheOverrideElseTheSpawnersOwnAndAMissingOneIsSkipped) {
  Korvane::ZombieSpawner* spawner = MakeSpawner();
  auto* own = dynamic_cast<Korvane::ZombieController*>(
      spawner->Spawn(nullptr, {2, 0, 2}, engine::Quaternion::identity, nullptr, ""));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(State(own), engine::StringHash("Base Layer.Spawn"));
  auto* overridden = dynamic_cast<Korvane::ZombieController*>(
      spawner->Spawn(nullptr, {4, 0, 2}, engine::Quaternion::identity, nullptr, "Base Layer.Locomotion"));
  EXPECT_EQ(State(overridden), engine::StringHash("Base Layer.Locomotion"));
  // The animator has no such state, yet the zombie must still be created and networked. Only the
  // entry animation is skipped.
  auto* none = dynamic_cast<Korvane::ZombieController*>(
      spawner->Spawn(nullptr, {6, 0, 2}, engine::Quaternion::identity, nullptr, "Base Layer.NoSuchState"));
  ASSERT_NE(none, nullptr);
  EXPECT_NE(State(none), engine::StringHash("Base Layer.NoSuchState"));
  EXPECT_TRUE(none->networkIdentity() && none->networkIdentity()->netId() != 0) << "spawned on the network";

  // Changed after three successful spawns, so the null result below comes from the id alone.
  spawner->prefabId = "NoSuchZombie";
  EXPECT_EQ(spawner->Spawn(nullptr, {2, 0, 4}, engine::Quaternion::identity, nullptr, ""), nullptr);
  EXPECT_EQ(Said("no zombie template registered as \"NoSuchZombie\""), 1);
}

TEST_F(ZombieSpawnStage, AZombieWalksToItsDestinationAndOneOffTheMeshIsSaidOnce) {
  Korvane::ZombieSpawner* spawner = MakeSpawner();
  engine::Transform* gate = Point("Gate", {8, 0, 8});
  Korvane::Unit* zombie = spawner->Spawn(nullptr, {2, 0, 2}, engine::Quaternion::identity, gate, "");
  ASSERT_NE(zombie, nullptr);
  auto* controller = dynamic_cast<Korvane::ZombieController*>(zombie);
  // One step gives the agent time to take its destination. The half metre allowed below leaves
  // room for a target moved to the nearest point of the mesh.
  d.Step();
  EXPECT_LT((controller->agent()->destination() - gate->position()).magnitude(), 0.5f);
  engine::Transform* pit = Point("Pit", {5, 0, 11.5f});  // the gap between the rooms
  Korvane::Unit* first = spawner->Spawn(nullptr, {3, 0, 3}, engine::Quaternion::identity, pit, "");
  // The second zombie has the same spawner and the same unreachable destination, which would
  // produce a second message if it were not said just once.
  Korvane::Unit* second = spawner->Spawn(nullptr, {4, 0, 3}, engine::Quaternion::identity, pit, "");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // No step has run since the spawn, so the tolerance of a millimetre covers rounding and not
  // walking.
  EXPECT_LT((first->transform()->position() - Vector3{3, 0, 3}).magnitude(), 1e-3f) << "where the checkpoint asked";
  EXPECT_EQ(Said("destination Pit is off the navigation mesh"), 1);
}

TEST_F(ZombieSpawnStage, TwoZombiesOnOneBarShowTheSecondAndTheFirstOnesDeathHidesIt) {
  auto* barObject = engine::GameObject::Create("EnemyHealthBar");
  // The bar stays inactive until its content, canvas group and slider are assigned, so code that
  // runs on activation finds them set. It is spawned on the network after that.
  barObject->SetActive(false);
  barObject->AddComponent<engine::NetworkIdentity>();
  auto* content = engine::GameObject::Create("Content");
  content->transform()->SetParent(barObject->transform(), false);
  auto* bar = barObject->AddComponent<Korvane::EnemyHealthBar>();
  bar->content = content;
  bar->canvasGroup = content->AddComponent<engine::CanvasGroup>();
  bar->slider = content->AddComponent<engine::Slider>();
  barObject->SetActive(true);
  engine::NetworkServer::Spawn(barObject);
  d.Step();
  Korvane::ZombieSpawner* spawner = MakeSpawner();
  // Assigned before either spawn, so both zombies are tied to the same bar and the second takes it
  // over from the first.
  spawner->healthBar = engine::Ref<Korvane::EnemyHealthBar>(bar);
  auto* first = dynamic_cast<Korvane::ZombieController*>(
      spawner->Spawn(nullptr, {2, 0, 2}, engine::Quaternion::identity, nullptr, ""));
  auto* second = dynamic_cast<Korvane::ZombieController*>(
      spawner->Spawn(nullptr, {4, 0, 2}, engine::Quaternion::identity, nullptr, ""));
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(d.RunUntil([&] { return bar->isShowing() && bar->health() == second->health(); }, 30))
      << "the bar shows the last zombie spawned with it";
  // The pointer to the first zombie must not be used after this call, while the second is still
  // needed below.
  first->Dead();  // the scripted death (the object goes with it)
  EXPECT_TRUE(d.RunUntil([&] { return !bar->isShowing(); }, 30)) << "any zombie shown on it hides it by dying";
  // The second zombie still lives, so the bar was hidden by the first one's death and not by its
  // own.
  EXPECT_FALSE(second->IsDead());
}

}  // namespace zombie_spawner_test
