// The test species of computer-driven unit, assembled from data/ai/TestAIUnit.prefab alone, on
// a dedicated game server with two phones (in-process transport, the driver's clocks): it
// walks the baked test mesh after its agent and turns by its way, its maximum health follows
// the players of the match, the damage it takes is scaled by template and level, an attacker
// out of sight reaches its detector, it dies with the push of the kill and the drop and is
// removed after its delay or respawns, a phone that comes while it lies dead sees it hidden
// and then where it respawned, and a hit aimed at its earlier life changes nothing. The
// enemy health bar follows it on the phones.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_target_detector.h"
#include "ai/ai_test_unit.h"
#include "ai/ai_unit.h"
#include "ai/ai_unit_health.h"
#include "ai/ai_unit_templates.h"
#include "character/animation/ragdoll_handler.h"
#include "combat/damage_dealing_handler.h"
#include "content/items/databases.h"
#include "content/items/progression.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/net/network_writer.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/files.h"
#include "engine/testing/free_port.h"
#include "engine/ui/ui.h"
#include "match/dropped_ammo.h"
#include "match/dungeon_support.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/pve_game_rule.h"
#include "engine/nav/nav_test_support.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace unit_road_test {

using ai_test::Walker;
using match_test::kServer;
using match_test::MatchWorlds;

constexpr std::uint32_t kDropsSceneId = 3;
constexpr std::uint32_t kBarSceneId = 4;
constexpr std::uint32_t kLevelId = 77;

// Every player on team 1.
class AllOnTeamOne final : public Korvane::PveGameRule {
 public:
  std::unique_ptr<Korvane::GameRule> Clone() const override { return std::make_unique<AllOnTeamOne>(*this); }
  std::uint8_t GetNextPlayerTeamID(engine::NetworkConnection*) override { return 1; }
};

// The players' gun: every shot deals 25.
class Gun final : public Korvane::DamageDealingHandler {
  KORVANE_TYPE(Gun, Korvane::DamageDealingHandler, "AITest.Gun")

 protected:
  float CalculateShootDamage(Korvane::IDamageReceiver*, std::uint8_t, bool, bool& isCritical) override {
    isCritical = false;
    return 25;
  }
};

void MakePackTemplate(const std::string& id) {
  auto sleeping = engine::World::Current().CreateScene("Templates " + id, {}, -1, false);
  auto* go = engine::GameObject::Create(id, sleeping);
  go->AddComponent<engine::NetworkIdentity>()->SetAssetId(engine::StringHash(id));
  auto* trigger = go->AddComponent<engine::BoxCollider>();
  trigger->isTrigger = true;
  auto* content = engine::GameObject::Create("Content", sleeping);
  content->transform()->SetParent(go->transform(), false);
  go->AddComponent<Korvane::DroppedAmmo>()->content = content;
  Korvane::SpawnablePrefabManager::AddSpawnablePrefab(id, go);
}

std::string TemplateText() {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/ai/TestAIUnit.prefab", text));
  return text;
}

float Distance(engine::Vector3 a, engine::Vector3 b) { return (a - b).magnitude(); }

class UnitRoadBase : public ::testing::Test {
 protected:
  explicit UnitRoadBase(bool realSockets)
      : realSockets_(realSockets), m(2, nullptr, [this](int world, engine::GameObject&) { Decorate(world); }) {
    auto rule = std::make_shared<AllOnTeamOne>();
    rule->minPlayerCountToStart = 0;
    rule->gameStartDelay = 0.1f;
    if (!realSockets_) {
      m.StartServer(rule);
      return;
    }
    for (int i = 0; i < m.d.size(); ++i) m.In(i, [&] { Korvane::GameManager::instance()->constrainedGameRule = rule; });
    port_ = engine::testing::FreePort();
    m.In(kServer, [&] { EXPECT_TRUE(m.NetManager(kServer)->StartServer(port_, 16)); });
  }

  void Decorate(int world) {
    // On loopback the game's own transport carries everything.
    if (realSockets_) engine::NetworkTransport::SetActive(std::make_shared<Korvane::LidgrenNetworkTransport>());
    ai_test::Attacker::rifle.Get().killImpact = 25;
    ai_test::Attacker::knife.Get().killImpact = 2;
    for (const char* id : {"Player", "FemalePlayer"}) {
      match_test::MakeDungeonSoldier(id);
      engine::GameObject* player = Korvane::SpawnablePrefabManager::GetSpawnablePrefab(id);
      player->AddComponent<ai_test::Attacker>();
      player->AddComponent<Gun>();
    }
    MakePackTemplate("DroppedAmmo");
    MakePackTemplate("DroppedGrenade");
    match_test::MakeFloorAndDrops(kDropsSceneId);
    EXPECT_TRUE(Korvane::LoadAIUnitTemplate("TestAIUnit", TemplateText(), "TestAIUnit.prefab"));
    // The match interface's bar, a scene object of every peer.
    auto* bar = engine::GameObject::Create("EnemyHealthBar");
    bar->AddComponent<engine::NetworkIdentity>()->SetSceneId(kBarSceneId);
    auto* content = engine::GameObject::Create("Content");
    content->transform()->SetParent(bar->transform(), false);
    auto* healthBar = bar->AddComponent<Korvane::EnemyHealthBar>();
    healthBar->content = content;
    healthBar->canvasGroup = content->AddComponent<engine::CanvasGroup>();
    healthBar->slider = content->AddComponent<engine::Slider>();
    // The staged level: trash health ×2, +50 % per further player, damage taken ×0.75.
    auto levels = std::make_unique<Korvane::GameLevelDatabase>();
    auto level = std::make_unique<Korvane::GameLevel>();
    level->Setup("level", kLevelId);
    level->trashHealthFactor = 2;
    level->additionalTrashHealthFactorPerPlayer = 0.5f;
    level->trashDamageTakingMultiplierFactor = 0.75f;
    levels->items.push_back(std::move(level));
    Korvane::GameLevelDatabase::SetInstance(levels.get());
    levels_.push_back(std::move(levels));
    Korvane::GameManager::SetServerGameLevelId(kLevelId);
    if (world == kServer) navtest::AddTestMesh();
  }

  // Runs frames until pred holds: at most `frames` in process; on loopback sockets until a
  // real deadline, since what is in flight there does not follow the game clock.
  bool Wait(const std::function<bool()>& pred, int frames) {
    if (!realSockets_) return m.d.RunUntil(pred, frames);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "condition not reached on loopback";
        return false;
      }
      m.d.Step();
      std::this_thread::yield();
    }
    return true;
  }
  void JoinAndWait(int world, const std::string& name) {
    if (realSockets_) {
      m.In(world, [&] {
        m.NetManager(world)->request.playerName = name;
        m.NetManager(world)->StartClient("127.0.0.1", port_);
      });
    } else {
      m.Join(world, name);
    }
    ASSERT_TRUE(Wait([&] { return Local(world) != nullptr; }, 300));
  }
  Korvane::PlayerMotor* Local(int world) {
    return m.In(world, [] { return Korvane::PlayerMotor::mine(); });
  }
  // The server's object of a phone's player.
  engine::GameObject* ServerPlayer(const std::string& name) {
    Korvane::PlayerProperties* props = m.Props(kServer, name);
    return props ? props->gameObject() : nullptr;
  }
  ai_test::Attacker* ServerAttacker(const std::string& name) {
    engine::GameObject* player = ServerPlayer(name);
    return player ? player->GetComponent<ai_test::Attacker>() : nullptr;
  }

  Walker* Spawn(engine::Vector3 at, engine::Quaternion rotation = engine::Quaternion::identity) {
    return m.In(kServer, [&] {
      engine::GameObject* prefab = Korvane::SpawnablePrefabManager::GetSpawnablePrefab("TestAIUnit");
      engine::GameObject* go = engine::Object::Instantiate(prefab, at, rotation);
      engine::NetworkServer::Spawn(go);
      netId_ = go->GetComponent<engine::NetworkIdentity>()->netId();
      return go->GetComponent<Walker>();
    });
  }
  // The unit in a world (the server's or a phone's copy); null when it is not there.
  Walker* Unit(int world) {
    return m.In(world, [&]() -> Walker* {
      engine::NetworkIdentity* identity = world == kServer ? engine::NetworkServer::FindLocalObject(netId_)
                                                           : engine::ClientScene::FindLocalObject(netId_);
      return identity ? identity->GetComponent<Walker>() : nullptr;
    });
  }
  // A copy that has applied keyframes.
  bool Seen(int world) {
    Walker* copy = Unit(world);
    return copy && m.In(world, [&] { return copy->syncInitialized; });
  }
  engine::Vector3 Position(int world) {
    return m.In(world, [&] { return Unit(world)->transform()->position(); });
  }
  Korvane::EnemyHealthBar* Bar(int world) {
    return m.In(world, [] {
      auto* go = engine::GameObject::Find("EnemyHealthBar");
      return go ? go->GetComponent<Korvane::EnemyHealthBar>() : nullptr;
    });
  }
  void KillBy(const std::string& name) {
    m.In(kServer, [&] { Unit(kServer)->TakeDamage(100000, ServerAttacker(name)); });
  }

  bool realSockets_ = false;
  int port_ = 0;
  std::vector<std::unique_ptr<Korvane::GameLevelDatabase>> levels_;
  MatchWorlds m;
  std::uint32_t netId_ = 0;
};

class UnitRoad : public UnitRoadBase {
 protected:
  UnitRoad() : UnitRoadBase(false) {}
};

class UnitLoopbackRoad : public UnitRoadBase {
 protected:
  UnitLoopbackRoad() : UnitRoadBase(true) {}
};

TEST(GetNextAngle, StepsProportionallyNeverPastTheAngleAndLeavesAtMostTheMaximum) {
  struct Case {
    float angle, rotateSpeed, maxAngle, deltaTime, expected;
  };
  const Case cases[] = {
      {90, 1, 30, 0.01f, 60},    // the remaining angle is held at 30
      {10, 1, 30, 0.5f, 5},      // within the maximum: proportional
      {-10, 100, 30, 1, -10},    // never past the angle
      {-90, 1, 30, 0.01f, -60},  // the mirror of the first
      {0, 5, 30, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(Korvane::AIUnitMotor::GetNextAngle(c.angle, c.rotateSpeed, c.maxAngle, c.deltaTime), c.expected)
        << c.angle << ", " << c.rotateSpeed << ", " << c.maxAngle << ", " << c.deltaTime;
}

TEST_F(UnitRoad, TheAgentDecidesTheTransformFollowsAndTheUnitTurnsTowardsItsWay) {
  JoinAndWait(1, "alpha");
  // Facing +x; its way runs along +z, clear of the mud.
  Walker* unit = Spawn({2, 0, 2}, engine::Quaternion::Euler(0, 90, 0));
  m.Steps(2);
  engine::Vector3 standing{};
  m.In(kServer, [&] {
    standing = unit->transform()->position();
    EXPECT_FALSE(unit->agent()->updatePosition);
    EXPECT_FALSE(unit->agent()->updateRotation);
    unit->followAgent = false;
    unit->NavigateToPosition({2, 0, 9});
  });
  m.Steps(30);
  m.In(kServer, [&] {
    EXPECT_GT(Distance(unit->agent()->nextPosition(), standing), 1.0f);
    EXPECT_EQ(unit->transform()->position(), standing);
    unit->followAgent = true;
  });
  m.Steps(6);
  auto angleToWay = [&] {
    return m.In(kServer, [&] {
      const engine::Vector3 f = unit->transform()->forward();
      return std::atan2(f.x, f.z) * 57.29578f;
    });
  };
  // The first turning step leaves at most maxAngleToForward (30) to go.
  EXPECT_LE(std::fabs(angleToWay()), 30.5f);
  ASSERT_TRUE(m.d.RunUntil([&] { return Distance(Position(kServer), {2, 0, 9}) < 0.4f; }, 400));
  EXPECT_LT(std::fabs(angleToWay()), 2.0f);
  m.Steps(60);
  m.In(kServer, [&] { EXPECT_LT(Distance(unit->transform()->position(), unit->agent()->nextPosition()), 1e-3f); });
  // The phone plays it back where it walked.
  ASSERT_TRUE(m.d.RunUntil([&] { return Seen(1) && Distance(Position(1), Position(kServer)) < 0.3f; }, 120));
  EXPECT_TRUE(m.In(1, [&] { return Unit(1)->visible; }));
}

TEST_F(UnitRoad, MaximumHealthFollowsThePlayersAndDamageIsScaledByTemplateAndLevel) {
  JoinAndWait(1, "alpha");
  Walker* unit = Spawn({2, 0, 2});
  Korvane::AIUnitHealth* health = m.In(kServer, [&] { return unit->health(); });
  auto max = [&] { return m.In(kServer, [&] { return health->GetMaxHealth(); }); };
  EXPECT_EQ(max(), 200u);  // one player: the level's base factor
  m.Steps(2);
  EXPECT_EQ(m.In(kServer, [&] { return health->health(); }), 200u);
  JoinAndWait(2, "bravo");
  EXPECT_EQ(max(), 300u);  // the per-player factor once
  m.SpawnBare("charlie", 1);
  m.Steps(2);
  EXPECT_EQ(max(), 400u);  // twice
  m.In(kServer, [&] {
    if (engine::GameObject* bare = ServerPlayer("charlie")) engine::NetworkServer::Destroy(bare);
  });
  m.Steps(2);
  EXPECT_EQ(max(), 300u);  // and back as players go
  // 20 × 2 (template) × 0.75 (level) = 30.
  m.In(kServer, [&] { unit->TakeDamage(20, ServerAttacker("alpha")); });
  EXPECT_EQ(m.In(kServer, [&] { return health->health(); }), 170u);
  // The phones' copies read the same scaled maximum.
  ASSERT_TRUE(m.d.RunUntil([&] { return Seen(2); }, 60));
  EXPECT_EQ(m.In(2, [&] { return Unit(2)->health()->GetMaxHealth(); }), 300u);
}

TEST_F(UnitRoad, AnAttackerOutOfSightIsHandedToTheDetectorAndBecomesItsTarget) {
  JoinAndWait(1, "alpha");
  Walker* unit = Spawn({2, 0, 2});
  Korvane::AITargetDetector* detector = m.In(kServer, [&] {
    auto* d = unit->GetComponent<Korvane::AITargetDetector>();
    // A sphere of 1 m with a sight test: it would see no one by itself.
    d->alwaysDetectAllPossibleTargets = false;
    d->targetDetectionRange = 1;
    d->checkForSight = true;
    d->targetLayer = ~0;
    return d;
  });
  m.Steps(60);
  EXPECT_EQ(m.In(kServer, [&] { return detector->currentTarget(); }), nullptr);
  m.In(kServer, [&] { unit->TakeDamage(5, ServerAttacker("alpha")); });
  Korvane::IUnitTarget* alpha = m.In(kServer, [&] { return ServerPlayer("alpha")->GetComponent<Korvane::PlayerMotor>(); });
  m.In(kServer, [&] {
    ASSERT_EQ(detector->observedTargets().size(), 1u);
    EXPECT_EQ(detector->observedTargets()[0].Get(), alpha);
  });
  m.Steps(2);
  EXPECT_EQ(m.In(kServer, [&] { return detector->currentTarget(); }), alpha);
  // The server ranks the unit's updates by that target.
  EXPECT_EQ(m.In(kServer, [&] { return unit->GetTarget(); }), alpha);
}

TEST_F(UnitRoad, DiesWithThePushOfTheKillDropsAndIsRemovedAfterItsDelay) {
  JoinAndWait(1, "alpha");
  JoinAndWait(2, "bravo");
  Walker* unit = Spawn({2, 0, 2});
  m.In(kServer, [&] { unit->dropGrenadeProbability = 1; });
  ASSERT_TRUE(m.d.RunUntil([&] { return Seen(1) && Seen(2); }, 60));
  int diesSeen = 0;
  m.In(kServer, [&] { unit->onDie.Subscribe([&](Korvane::IDamageDealer*) { ++diesSeen; }); });
  const engine::Vector3 from = m.In(kServer, [&] { return ServerPlayer("alpha")->transform()->position(); });
  KillBy("alpha");
  m.In(kServer, [&] {
    EXPECT_TRUE(unit->isDead);
    EXPECT_TRUE(unit->ragdolled());
    EXPECT_FALSE(unit->agent()->enabled());
    EXPECT_FALSE(unit->aiUnitCollider()->enabled);
    unit->Die();  // a second death changes nothing
  });
  EXPECT_EQ(diesSeen, 1);
  m.Steps(1);
  m.In(kServer, [&] {
    // The rifle's push (25) along the ground, away from the killer.
    const engine::Vector3 v = unit->ragdollHandler()->mappings.at(0).ragdollRigidbody->velocity();
    engine::Vector3 away = unit->transform()->position() - from;
    away.y = 0;
    const engine::Vector3 horizontal{v.x, 0, v.z};
    EXPECT_GT(horizontal.magnitude(), 5.0f);
    EXPECT_GT(engine::Vector3::Dot(horizontal.normalized(), away.normalized()), 0.95f);
    // One pack for the killer's team: a primary clip, two secondary ones and the grenade.
    auto* drops = Korvane::DroppedAmmoManager::instance();
    ASSERT_EQ(drops->droppedAmmos().size(), 1u);
    auto* pack =
        engine::NetworkServer::FindLocalObject(*drops->droppedAmmos().begin())->GetComponent<Korvane::DroppedAmmo>();
    EXPECT_EQ(pack->observableTeam(), 1);
    EXPECT_EQ(pack->primaryClipAmount(), 1u);
    EXPECT_EQ(pack->secondaryClipAmount(), 2u);
    EXPECT_EQ(pack->grenadeAmount(), 1u);
  });
  ASSERT_TRUE(m.d.RunUntil([&] { return m.In(1, [&] { return Unit(1)->isDead; }) && m.In(2, [&] { return Unit(2)->isDead; }); }, 30));
  // Removed 4 s after death, on every peer.
  m.Steps(static_cast<int>(3.7 / engine::testing::kDefaultFrame));
  EXPECT_NE(Unit(kServer), nullptr);
  ASSERT_TRUE(m.d.RunUntil([&] { return !Unit(kServer) && !Unit(1) && !Unit(2); }, 60));
}

TEST_F(UnitRoad, TheBodyIsPushedAwayFromTheKillerByTheKillsItem) {
  JoinAndWait(1, "alpha");
  enum class Kind { Shot, Melee, Explosion };
  struct Case {
    Kind kind;
    float push;  // the body's speed along the ground (mass 1)
  };
  // The rifle's impact, the knife's, and none for a blast without a remembered grenade.
  for (const Case& c : {Case{Kind::Shot, 25}, Case{Kind::Melee, 2}, Case{Kind::Explosion, 0}}) {
    Walker* unit = Spawn({2, 0, 2});
    m.Steps(2);
    const engine::Vector3 from = m.In(kServer, [&] { return ServerPlayer("alpha")->transform()->position(); });
    m.In(kServer, [&] {
      ai_test::Attacker* killer = ServerAttacker("alpha");
      if (c.kind == Kind::Shot) unit->TakeDamage(100000, killer);
      else if (c.kind == Kind::Melee) unit->TakeMeleeDamage(100000, Korvane::DamageLevel::High, killer);
      else unit->TakeExplosionDamage(100000, killer);
    });
    m.Steps(1);
    m.In(kServer, [&] {
      ASSERT_TRUE(unit->ragdolled()) << static_cast<int>(c.kind);
      const engine::Vector3 v = unit->ragdollHandler()->mappings.at(0).ragdollRigidbody->velocity();
      const engine::Vector3 horizontal{v.x, 0, v.z};
      EXPECT_NEAR(horizontal.magnitude(), c.push, 0.05f * c.push + 0.01f) << static_cast<int>(c.kind);
      if (c.push > 0) {
        engine::Vector3 away = unit->transform()->position() - from;
        away.y = 0;
        EXPECT_GT(engine::Vector3::Dot(horizontal.normalized(), away.normalized()), 0.95f);
      }
      engine::NetworkServer::Destroy(unit->gameObject());
    });
  }
}

TEST_F(UnitRoad, ADeathByNoOneOrWithZeroChancesDropsNothing) {
  JoinAndWait(1, "alpha");
  Walker* unit = Spawn({2, 0, 2});
  m.Steps(2);
  m.In(kServer, [&] { unit->health()->SyncDie(); });
  m.Steps(2);
  Walker* second = Spawn({4, 0, 4});
  m.In(kServer, [&] {
    second->dropAmmoProbability = 0;
    second->dropGrenadeProbability = 0;
  });
  m.Steps(2);
  KillBy("alpha");
  m.In(kServer, [&] {
    EXPECT_TRUE(unit->isDead);
    EXPECT_TRUE(second->isDead);
    EXPECT_TRUE(Korvane::DroppedAmmoManager::instance()->droppedAmmos().empty());
  });
}

TEST_F(UnitRoad, WithoutRemovalItRespawnsAndAPhoneThatCameWhileItLayDeadSeesItHiddenThenWhereItIs) {
  JoinAndWait(1, "alpha");
  Walker* unit = Spawn({2, 0, 2});
  m.In(kServer, [&] { unit->destroyAfterDie = false; });
  ASSERT_TRUE(m.d.RunUntil([&] { return Seen(1); }, 60));
  KillBy("alpha");
  m.Steps(10);
  JoinAndWait(2, "bravo");
  ASSERT_TRUE(m.d.RunUntil([&] { return Seen(2); }, 60));
  m.Steps(10);
  m.In(2, [&] {
    Walker* copy = Unit(2);
    EXPECT_TRUE(copy->isDead);
    EXPECT_TRUE(copy->healthInvisible);
    EXPECT_FALSE(copy->visible);
  });
  // Long past the removal delay it is still there, dead.
  m.Steps(static_cast<int>(5.0 / engine::testing::kDefaultFrame));
  ASSERT_NE(Unit(kServer), nullptr);
  const std::uint8_t lifeBefore = m.In(kServer, [&] { return unit->GetLifeId(); });
  m.In(kServer, [&] { unit->health()->RequestRespawn(); });
  m.Steps(3);
  m.In(kServer, [&] {
    EXPECT_FALSE(unit->isDead);
    EXPECT_TRUE(unit->agent()->enabled());
    EXPECT_TRUE(unit->aiUnitCollider()->enabled);
    EXPECT_FALSE(unit->ragdolled());
    EXPECT_NE(unit->GetLifeId(), lifeBefore);
    unit->NavigateToPosition({2, 0, 6});
  });
  ASSERT_TRUE(m.d.RunUntil([&] { return Distance(Position(kServer), {2, 0, 6}) < 0.4f; }, 300));
  ASSERT_TRUE(m.d.RunUntil(
      [&] {
        return m.In(2, [&] { return Unit(2)->visible && !Unit(2)->isDead; }) &&
               Distance(Position(2), Position(kServer)) < 0.3f;
      },
      120));
  m.In(2, [&] {
    EXPECT_FALSE(Unit(2)->healthInvisible);
    EXPECT_EQ(Unit(2)->GetLifeId(), Unit(2)->health()->lifeId());
  });
  EXPECT_TRUE(m.In(1, [&] { return Unit(1)->visible && !Unit(1)->isDead; }));
}

TEST_F(UnitRoad, AHitAimedAtAnEarlierLifeChangesNothing) {
  JoinAndWait(1, "alpha");
  Walker* unit = Spawn({2, 0, 2});
  m.In(kServer, [&] { unit->destroyAfterDie = false; });
  ASSERT_TRUE(m.d.RunUntil([&] { return Seen(1); }, 60));
  KillBy("alpha");
  m.Steps(10);
  auto shoot = [&] {
    m.In(1, [&] { Local(1)->GetComponent<Gun>()->Shoot(Unit(1), Korvane::BodyPart::Chest, false); });
  };
  auto health = [&] { return m.In(kServer, [&] { return unit->health()->health(); }); };
  // The server respawns it; the phone shoots before it has heard of the new life.
  m.In(kServer, [&] { unit->health()->RequestRespawn(); });
  shoot();
  m.Steps(3);
  EXPECT_EQ(health(), 200u);
  // Once the phone has applied the new life its hits count: 25 × 2 × 0.75.
  ASSERT_TRUE(m.d.RunUntil([&] { return m.In(1, [&] { return !Unit(1)->isDead; }); }, 60));
  shoot();
  m.Steps(3);
  EXPECT_EQ(health(), 200u - 37u);
}

TEST_F(UnitRoad, ANonFiniteAmountOrADamageCommandForNoUnitChangesNothing) {
  JoinAndWait(1, "alpha");
  Walker* unit = Spawn({2, 0, 2});
  ASSERT_TRUE(m.d.RunUntil([&] { return Seen(1); }, 60));
  auto health = [&] { return m.In(kServer, [&] { return unit->health()->health(); }); };
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -5.0f};
  engine::LogCapture log;
  m.In(kServer, [&] {
    for (float amount : bad) {
      unit->TakeDamage(amount, ServerAttacker("alpha"));
      unit->TakeExplosionDamage(amount, ServerAttacker("alpha"));
      unit->TakeMeleeDamage(amount, Korvane::DamageLevel::High, ServerAttacker("alpha"));
    }
  });
  EXPECT_EQ(health(), 200u);
  EXPECT_FALSE(m.In(kServer, [&] { return unit->isDead; }));
  EXPECT_EQ(log.Count(engine::LogSeverity::Warning, "refused a damage amount"), 1u);
  m.d.AdvanceRealTime(1.1);
  m.In(kServer, [&] { unit->TakeRegionalDamage(bad[0], ServerAttacker("alpha")); });
  EXPECT_EQ(log.Count(engine::LogSeverity::Warning, "refused a damage amount"), 2u);
  // A phone's shot command naming an object that does not exist is refused as bad input and
  // reaches no unit.
  m.In(1, [&] {
    Gun* gun = Local(1)->GetComponent<Gun>();
    engine::NetworkWriter& args = gun->CallArguments();
    args.WritePackedUInt32(netId_ + 1000);
    args.WritePackedUInt32(0);
    args.WritePackedUInt32(Korvane::BodyPart::Chest);
    args.Write(false);
    gun->SendCommand("DamageDealingHandler.CmdShoot");
  });
  m.Steps(3);
  EXPECT_EQ(health(), 200u);
  EXPECT_EQ(log.Count(engine::LogSeverity::Warning, "is unknown"), 1u);
}

TEST_F(UnitRoad, TheHealthBarFadesInFollowsTheUnitAndFadesOutWhenItIsGone) {
  JoinAndWait(1, "alpha");
  JoinAndWait(2, "bravo");
  Walker* unit = Spawn({2, 0, 2});
  ASSERT_TRUE(m.d.RunUntil([&] { return Seen(1) && Seen(2); }, 60));
  m.In(kServer, [&] { Bar(kServer)->Show(unit->health()); });
  m.Steps(1);
  for (int phone : {1, 2}) {
    m.In(phone, [&] {
      Korvane::EnemyHealthBar* bar = Bar(phone);
      EXPECT_TRUE(bar->isShowing());
      EXPECT_TRUE(bar->content->activeSelf());
      EXPECT_GT(bar->lastAlpha(), 0.0f);
      EXPECT_LT(bar->lastAlpha(), 0.2f);  // fading in over half a second
    });
  }
  m.Steps(40);
  m.In(kServer, [&] { unit->TakeDamage(40, ServerAttacker("alpha")); });  // 60 of 300
  m.Steps(3);
  m.In(1, [&] {
    Korvane::EnemyHealthBar* bar = Bar(1);
    EXPECT_FLOAT_EQ(bar->canvasGroup->alpha(), 1.0f);
    EXPECT_NEAR(bar->slider->value(), 240.0f / 300.0f, 1e-4);
  });
  // The game server draws nothing.
  m.In(kServer, [&] {
    EXPECT_FALSE(Bar(kServer)->isShowing());
    EXPECT_FALSE(Bar(kServer)->content->activeSelf());
  });
  // The unit's object goes: the bar fades out by itself and its content goes off.
  m.In(kServer, [&] { engine::NetworkServer::Destroy(unit->gameObject()); });
  m.Steps(3);
  m.In(1, [&] {
    EXPECT_FALSE(Bar(1)->isShowing());
    EXPECT_LT(Bar(1)->lastAlpha(), 1.0f);
  });
  m.Steps(40);
  m.In(1, [&] {
    EXPECT_EQ(Bar(1)->lastAlpha(), 0.0f);
    EXPECT_FALSE(Bar(1)->content->activeSelf());
  });
  // Hide fades it out the same way.
  Walker* second = Spawn({3, 0, 3});
  ASSERT_TRUE(m.d.RunUntil([&] { return Seen(2); }, 60));
  m.In(kServer, [&] { Bar(kServer)->Show(second->health()); });
  m.Steps(40);
  EXPECT_FLOAT_EQ(m.In(2, [&] { return Bar(2)->lastAlpha(); }), 1.0f);
  m.In(kServer, [&] { Bar(kServer)->Hide(); });
  m.Steps(40);
  EXPECT_EQ(m.In(2, [&] { return Bar(2)->lastAlpha(); }), 0.0f);
}

// The same life over the game's transport on loopback sockets: seen walking, killed, a phone
// that comes meanwhile sees it hidden, and both see it where it respawned and walked.
TEST_F(UnitLoopbackRoad, ItWalksDiesAndRespawnsBeforeTwoPhonesOverLoopback) {
  JoinAndWait(1, "alpha");
  Walker* unit = Spawn({2, 0, 2});
  m.In(kServer, [&] {
    unit->destroyAfterDie = false;
    unit->NavigateToPosition({2, 0, 5});
  });
  ASSERT_TRUE(Wait([&] { return Distance(Position(kServer), {2, 0, 5}) < 0.4f; }, 300));
  ASSERT_TRUE(Wait([&] { return Seen(1) && Distance(Position(1), Position(kServer)) < 0.3f; }, 300));
  KillBy("alpha");
  ASSERT_TRUE(Wait([&] { return m.In(1, [&] { return Unit(1)->isDead; }); }, 300));
  JoinAndWait(2, "bravo");
  ASSERT_TRUE(Wait([&] { return Seen(2) && m.In(2, [&] { return Unit(2)->isDead; }); }, 300));
  m.In(2, [&] {
    EXPECT_TRUE(Unit(2)->healthInvisible);
    EXPECT_FALSE(Unit(2)->visible);
  });
  m.In(kServer, [&] { unit->health()->RequestRespawn(); });
  ASSERT_TRUE(Wait([&] { return m.In(kServer, [&] { return !unit->isDead; }); }, 60));
  m.In(kServer, [&] { unit->NavigateToPosition({2, 0, 8}); });
  ASSERT_TRUE(Wait([&] { return Distance(Position(kServer), {2, 0, 8}) < 0.4f; }, 300));
  for (int phone : {1, 2})
    ASSERT_TRUE(Wait(
        [&] {
          return m.In(phone, [&] { return Unit(phone)->visible && !Unit(phone)->isDead; }) &&
                 Distance(Position(phone), Position(kServer)) < 0.3f;
        },
        300))
        << phone;
}

TEST(UnitTemplates, ATemplateWithoutItsAgentOrHealthIsRefusedWithItsName) {
  engine::testing::Driver d;
  const std::string full = TemplateText();
  // The same template with one component swapped for a plain marker.
  auto without = [&](const std::string& type) {
    std::string text = full;
    const std::string key = "\"type\": \"" + type + "\"";
    const auto at = text.find(key);
    EXPECT_NE(at, std::string::npos) << type;
    if (at != std::string::npos) text.replace(at, key.size(), "\"type\": \"Korvane.KillHandler\"");
    return text;
  };
  struct Case {
    std::string id, type, error;
  };
  for (const Case& c : {Case{"NoAgent", "NavAgent", "AI unit template \"NoAgent\" has no navigation agent"},
                        Case{"NoHealth", "Korvane.AIUnitHealth", "AI unit template \"NoHealth\" has no AI unit health"}}) {
    engine::LogCapture log;
    EXPECT_FALSE(Korvane::LoadAIUnitTemplate(c.id, without(c.type), c.id + ".prefab"));
    EXPECT_EQ(log.Count(engine::LogSeverity::Error, c.error), 1u) << c.id;
    EXPECT_EQ(Korvane::SpawnablePrefabManager::GetSpawnablePrefab(c.id), nullptr);
  }
  // The shipped test template passes.
  EXPECT_TRUE(Korvane::LoadAIUnitTemplate("TestAIUnit", full, "TestAIUnit.prefab"));
  engine::GameObject* prefab = Korvane::SpawnablePrefabManager::GetSpawnablePrefab("TestAIUnit");
  ASSERT_NE(prefab, nullptr);
  EXPECT_NE(prefab->GetComponent<Korvane::AITargetDetector>(), nullptr);
  EXPECT_NE(prefab->GetComponent<Korvane::RagdollHandler>(), nullptr);
}

}  // namespace unit_road_test
