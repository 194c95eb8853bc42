// The giant boss's dungeon of data/ (data/scenes/GiantBossDungeon.scene: its arena regions and
// its stage, whose checkpoint spawns the boss and makes it roar) on a dedicated game server
// and two phones over loopback sockets and the game's own transport. The boss comes in its
// spawn animation with its maximum fixed by the two players, roars once it stands idle,
// picks one of them in its regions, attacks and turns after them, while both phones replay its
// animator, aim and body; the
// players' fire brings it down in a state that allows dying, the checkpoint finishes and the
// dungeon ends as won on every peer.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ai/monsters/giant_boss_controller.h"
#include "ai/monsters/giant_boss_spawner.h"
#include "ai/soldiers/soldier_content.h"
#include "combat/health.h"
#include "character/animation/animator_descriptions.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/items/databases.h"
#include "content/items/progression.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/anim/animator.h"
#include "engine/anim/string_hash.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/prefs/files.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/free_port.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "match/check_point.h"
#include "match/check_point_manager.h"
#include "match/dungeon_rule.h"
#include "match/dungeon_stage.h"
#include "match/dungeon_support.h"
#include "match/game_manager.h"
#include "match/arena_region.h"
#include "match/match_worlds.h"
#include "match/player_properties.h"
#include "ai/monsters/install.h"
#include "match/install.h"

namespace boss_road_test {

using Korvane::GameState;

constexpr std::uint32_t kLevelId = 9602;
const std::int32_t kRoar = engine::StringHash("Base Layer.Roar");
const std::int32_t kDeath = engine::StringHash("Base Layer.Death");

std::string Read(const std::string& path) {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/" + path, text)) << path;
  return text;
}

// The dungeon scene's own objects: those the test's worlds do not hold already (they bring
// their own network and match managers and player templates); the stage's spawner shows the
// scene's enemy health bar.
std::string StageObjects() {
  nlohmann::json scene = nlohmann::json::parse(Read("scenes/GiantBossDungeon.scene"));
  nlohmann::json kept = nlohmann::json::array();
  for (const auto& object : scene["objects"])
    if (object["name"] == "Stage" || object["name"] == "Arena" || object["name"] == "EnemyHealthBar")
      kept.push_back(object);
  scene["objects"] = kept;
  return scene.dump();
}

// A player's fire on the server: hits dealt in the player's name, from the player's object.
class PlayerFire final : public engine::Behaviour, public Korvane::IDamageDealer {
  KORVANE_TYPE(PlayerFire, engine::Behaviour, "BossRoadTest.PlayerFire")

 public:
  engine::NetworkIdentity* networkIdentity() override { return GetComponent<engine::NetworkIdentity>(); }
  bool IsPlayer() const override { return true; }
  std::int8_t GetTeamID() const override { return 1; }
  Korvane::UnitType GetUnitType() const override { return Korvane::UnitType::Player; }
  Korvane::Health* GetHealthComp() override { return GetComponent<Korvane::Health>(); }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override {
    auto* props = GetComponent<Korvane::PlayerProperties>();
    return props ? props->playerName() : name();
  }
};

class BossRoad : public ::testing::Test {
 protected:
  static constexpr int kServer = match_test::kServer;

  BossRoad()
      : m(2, nullptr, [](int, engine::GameObject&) {
          engine::NetworkTransport::SetActive(std::make_shared<Korvane::LidgrenNetworkTransport>());
          Korvane::InstallAnimatorDescriptions();
          Korvane::match::RegisterTypes();
          Korvane::ai::monsters::RegisterTypes();
          match_test::MakeDungeonSoldier("Player");
          match_test::MakeDungeonSoldier("FemalePlayer");
          // A level with the default boss factors.
          static std::vector<std::unique_ptr<Korvane::GameLevelDatabase>> levels;
          auto database = std::make_unique<Korvane::GameLevelDatabase>();
          auto level = std::make_unique<Korvane::GameLevel>();
          level->Setup("boss level", kLevelId);
          level->duration = 600;
          database->items.push_back(std::move(level));
          Korvane::GameLevelDatabase::SetInstance(database.get());
          levels.push_back(std::move(database));
          Korvane::GameManager::SetServerGameLevelId(kLevelId);
        }) {}
  ~BossRoad() override {
    std::error_code ignored;
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }

  // Every process opens the bosses' bundles of data/ (baked as the content build does),
  // registers the boss template and builds the scene's stage and arena; then the server listens.
  void SetUp() override {
    const auto site = soldier_test::PackDataFolders(
        std::filesystem::temp_directory_path() / ("korvane-boss-road-" + std::to_string(::getpid())),
        {"monsters/animators", "monsters/bosses"});
    ASSERT_FALSE(site.empty());
    site_ = site.parent_path().parent_path();
    const std::string boss = Read("monsters/bosses/GiantBoss.prefab");
    engine::SceneDocument stage;
    ASSERT_TRUE(stage.Parse(StageObjects(), "GiantBossDungeon.scene"));
    for (int w = 0; w < m.d.size(); ++w) {
      m.In(w, [&] { soldier_test::PointBundlesAt(site); });
      auto init = m.In(w, [] { return AssetBundles::AssetBundleManager::Initialize(); });
      ASSERT_TRUE(Wait([&] { return m.In(w, [&] { return init->isDone(); }); }, "the bundle manifest"));
      for (const char* name : {"monsters/animators", "monsters/bosses"}) {
        auto open = m.In(w, [&] { return AssetBundles::AssetBundleManager::LoadAssetBundle(name); });
        ASSERT_TRUE(Wait([&] { return m.In(w, [&] { return open->isDone(); }); }, name));
        ASSERT_FALSE(m.In(w, [&] { return open->isError(); })) << name;
      }
      m.In(w, [&] {
        EXPECT_TRUE(Korvane::LoadGiantBossTemplate("GiantBoss", boss, "GiantBoss.prefab"));
        stage.Instantiate(engine::World::Current().activeScene());
      });
    }
    auto* rule = m.In(kServer, [] {
      return dynamic_cast<const Korvane::DungeonRule*>(Korvane::GameManager::instance()->constrainedGameRule.get());
    });
    ASSERT_TRUE(rule) << "the stage's rule is the scene's";
    ASSERT_EQ(rule->minPlayerCountToStart, 2);
    ASSERT_TRUE(m.ListenOnLoopback()) << "no free port to listen on";
  }

  // Frames until pred holds; the deadline only guards against a road that never arrives.
  bool Wait(const std::function<bool()>& pred, const char* what) { return m.StepUntil(pred, what); }
  void Join(int world, const std::string& name) { m.JoinOnLoopback(world, name); }
  // The boss of a world (the server's, or a phone's copy), null before it is there.
  Korvane::GiantBossController* Boss(int world) {
    return m.In(world, [&]() -> Korvane::GiantBossController* {
      for (Korvane::Unit* unit : Korvane::Unit::units())
        if (auto* boss = dynamic_cast<Korvane::GiantBossController*>(unit)) return boss;
      return nullptr;
    });
  }
  // Layer 0's state of the boss in a world (or the one it is heading to).
  std::int32_t State(int world) {
    Korvane::GiantBossController* boss = Boss(world);
    return m.In(world, [&] {
      engine::Animator* a = boss->animator();
      return a->IsInTransition(0) ? a->GetNextStateSnapshot(0).fullPathHash : a->GetCurrentStateSnapshot(0).fullPathHash;
    });
  }
  Korvane::CheckPointStatus Status(int world) {
    return m.In(world, [] { return Korvane::CheckPointManager::instance()->checkPoints.at(0)->status(); });
  }

  // What the server sees, for a road that stalls.
  std::string Situation() {
    std::string text;
    m.In(kServer, [&] {
      for (Korvane::Unit* unit : Korvane::Unit::units()) {
        const engine::Vector3 at = unit->transform()->position();
        text += unit->name() + " at " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z) +
                (unit->IsDead() ? " dead" : "") + "\n";
      }
      if (auto* arena = Korvane::ArenaRegionManager::instance())
        for (const char* id : {"Front", "Left", "Right", "Back"})
          if (auto* region = arena->GetArenaRegion(id))
            text += std::string(id) + ": " + std::to_string(region->units().size()) + " units\n";
      if (Korvane::GiantBossController* boss = Boss(kServer))
        text += std::string("target ") + (boss->GetTarget() ? "yes" : "no") + ", state " +
                std::to_string(State(kServer)) + "\n";
    });
    return text;
  }

  match_test::MatchWorlds m;
  std::filesystem::path site_;
};

TEST_F(BossRoad, TheBossOfTheStageRoarsFightsAndFallsToThePlayersFireAndTheDungeonIsWonEverywhere) {
  Join(1, "Ann");
  Join(2, "Bob");
  ASSERT_TRUE(Wait([&] { return m.State(kServer) == GameState::Playing; }, "both players start the dungeon"));
  ASSERT_TRUE(Wait([&] { return Boss(kServer) && Boss(1) && Boss(2); }, "the checkpoint spawns the boss everywhere"));
  Korvane::GiantBossController* boss = Boss(kServer);
  m.In(kServer, [&] {
    EXPECT_EQ(boss->health()->GetMaxHealth(), 16000u) << "10000 × (1 + 0.6) for two players";
    EXPECT_TRUE(boss->animator()->GetCurrentStateSnapshot(0).IsTag("Spawning")) << "it comes in its spawn animation";
    EXPECT_NE(boss->animator()->runtimeAnimatorController(), nullptr) << "its controller comes from its bundle";
  });
  for (int phone : {1, 2})
    m.In(phone, [&] { EXPECT_FALSE(Boss(phone)->hasAuthority()); });

  // The two players stand in the boss's front region, on every peer. They are the dungeon's
  // stand-in bodies (a player motor and a health, match_test::MakeDungeonSoldier), not damage
  // receivers: the boss's regional blows pass them by here. A blow on a real player's soldier,
  // judged by that player's phone, is the game server roads' boss case.
  for (int w : {kServer, 1, 2})
    for (const auto& [name, x] : {std::pair{"Ann", -3.0f}, std::pair{"Bob", 3.0f}})
      if (auto* props = m.Props(w, name)) m.In(w, [&] { props->transform()->SetPosition({x, 0, 12}); });

  // Once it stands idle the stage's roar step makes it roar; the phones replay the roar.
  ASSERT_TRUE(Wait([&] { return State(kServer) == kRoar; }, "the boss roars"));
  ASSERT_TRUE(Wait([&] { return State(1) == kRoar && State(2) == kRoar; }, "both phones replay the roar"));
  // It picks one of the players standing in its front region and attacks them.
  ASSERT_TRUE(Wait(
      [&] {
        return m.In(kServer, [&] { return boss->GetTarget() && boss->animator()->GetCurrentStateSnapshot(0).IsTag("Attack"); });
      },
      "the boss attacks its target"))
      << Situation();
  m.In(kServer, [&] {
    auto* target = dynamic_cast<Korvane::Unit*>(boss->GetTarget());
    ASSERT_TRUE(target);
    auto* props = target->GetComponent<Korvane::PlayerProperties>();
    ASSERT_TRUE(props);
    EXPECT_TRUE(props->playerName() == "Ann" || props->playerName() == "Bob") << props->playerName();
  });
  ASSERT_TRUE(Wait(
      [&] {
        return m.In(1, [&] { return Boss(1)->animator()->GetCurrentStateSnapshot(0).IsTag("Attack"); }) &&
               m.In(2, [&] { return Boss(2)->animator()->GetCurrentStateSnapshot(0).IsTag("Attack"); });
      },
      "both phones replay the attack"));

  // The phones' copies aim where the server's boss aims, within the keyframe's steps.
  const auto aimsAlike = [&](int phone) {
    const auto direction = [&](int world) {
      Korvane::GiantBossController* b = Boss(world);
      return m.In(world, [&] { return (b->aimTarget - b->transform()->position()).normalized(); });
    };
    return engine::Vector3::Angle(direction(kServer), direction(phone)) < 3;
  };
  ASSERT_TRUE(Wait([&] { return aimsAlike(1) && aimsAlike(2); }, "both phones follow the boss's aim"));

  // The players step to its right: it turns toward them by its animation, and the phones'
  // copies take the turned body from the replicated rotation.
  for (int w : {kServer, 1, 2})
    for (const auto& [name, z] : {std::pair{"Ann", -2.0f}, std::pair{"Bob", 2.0f}})
      if (auto* props = m.Props(w, name)) m.In(w, [&] { props->transform()->SetPosition({14, 0, z}); });
  const auto heading = [&](int world) {
    Korvane::GiantBossController* b = Boss(world);
    return m.In(world, [&] {
      const engine::Vector3 f = b->transform()->forward();
      return std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
    });
  };
  ASSERT_TRUE(Wait([&] { return heading(kServer) > 60 && boss->CanAttack(); }, "the boss turns toward the players"));
  ASSERT_TRUE(Wait([&] { return std::abs(heading(1) - heading(kServer)) < 2 && std::abs(heading(2) - heading(kServer)) < 2; },
                   "both phones turn the boss's body"));

  // The players fire at it: each of their bodies on the server lands a hit every few frames.
  // A hit that would kill it lands only in a state that allows dying.
  int frame = 0;
  ASSERT_TRUE(Wait(
      [&] {
        if (++frame % 6 == 0)
          m.In(kServer, [&] {
            if (boss->IsDead()) return;
            for (const char* name : {"Ann", "Bob"}) {
              auto* props = m.Props(kServer, name);
              if (!props) continue;
              auto* dealer = props->GetComponent<PlayerFire>();
              if (!dealer) dealer = props->gameObject()->AddComponent<PlayerFire>();
              boss->TakeDamage(700, dealer);
            }
          });
        return m.In(kServer, [&] { return boss->IsDead(); });
      },
      "the players' fire kills the boss"));
  m.In(kServer, [&] {
    EXPECT_EQ(boss->health()->health(), 0u);
    EXPECT_TRUE(boss->animator()->GetBool("IsDead"));
  });

  // The checkpoint records the death and finishes; the dungeon is won on every peer.
  ASSERT_TRUE(Wait([&] { return m.State(kServer) == GameState::GameEnded; }, "the dungeon ends"));
  ASSERT_TRUE(Wait([&] { return m.State(1) == GameState::GameEnded && m.State(2) == GameState::GameEnded; },
                   "both phones hear the end"));
  ASSERT_TRUE(Wait([&] { return Boss(1)->IsDead() && Boss(2)->IsDead(); }, "both phones see the boss dead"));
  for (int w : {kServer, 1, 2}) EXPECT_EQ(Status(w), Korvane::CheckPointStatus::Finished) << w;
  m.In(kServer, [&] {
    auto* rule = dynamic_cast<Korvane::DungeonRule*>(Korvane::GameManager::instance()->gameRule());
    ASSERT_TRUE(rule);
    EXPECT_FALSE(rule->isFailed());
  });
  ASSERT_TRUE(Wait([&] { return State(1) == kDeath && State(2) == kDeath; }, "both phones play its death"));
}

}  // namespace boss_road_test
