#pragma once
// The zombie roads' worlds: the soldiers' loopback road (a dedicated game server and two
// phones over loopback sockets and the game's own transport) with the "mobs" scheduler in
// every world, a staged level whose trash health factor is 2, a wall on the server, and every
// process opening the monsters/animators bundle of data/ (baked as the content build does)
// before it loads the shipped zombie template, data/monsters/zombies/Zombie.prefab.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_unit_templates.h"
#include "ai/monsters/zombie_controller.h"
#include "ai/soldiers/loopback_road.h"
#include "ai/soldiers/soldier_content.h"
#include "character/player/unit_update_manager.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/items/databases.h"
#include "content/items/progression.h"
#include "engine/physics/collider.h"
#include "engine/prefs/files.h"
#include "match/game_manager.h"

namespace zombie_test {

inline constexpr std::uint32_t kLevelId = 9401;
// The wall's near face lies on z = 6.5 (between x = 7.5 and x = 10).
inline constexpr float kWallZ = 6.5f;

// What hits the zombies in the tests: a player (for the predicted hits) or not.
class Hitter final : public engine::Behaviour, public Korvane::IDamageDealer {
  KORVANE_TYPE(Hitter, engine::Behaviour, "ZombieTest.Hitter")

 public:
  bool player = false;
  engine::NetworkIdentity* networkIdentity() override { return GetComponent<engine::NetworkIdentity>(); }
  bool IsPlayer() const override { return player; }
  std::int8_t GetTeamID() const override { return 1; }
  Korvane::UnitType GetUnitType() const override { return player ? Korvane::UnitType::Player : Korvane::UnitType::Trash; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return name(); }
};

// A hitter in the current world.
inline Hitter* MakeHitter(bool player) {
  Hitter* h = engine::GameObject::Create(player ? "Player" : "Trap")->AddComponent<Hitter>();
  h->player = player;
  return h;
}

inline std::string ReadData(const std::string& path) {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/" + path, text)) << path;
  return text;
}

class ZombieRoad : public soldier_test::LoopbackRoad {
 protected:
  ZombieRoad() : LoopbackRoad([](int world) { Decorate(world); }) {}
  ~ZombieRoad() override {
    std::error_code ignored;
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }

  static void Decorate(int world) {
    auto* mobs = engine::GameObject::Create("Mobs");
    mobs->SetActive(false);
    mobs->AddComponent<Korvane::UnitUpdateManager>()->identifier = "mobs";
    mobs->SetActive(true);
    // The staged level: trash health ×2, whatever the number of players.
    static std::vector<std::unique_ptr<Korvane::GameLevelDatabase>> levels;
    auto database = std::make_unique<Korvane::GameLevelDatabase>();
    auto level = std::make_unique<Korvane::GameLevel>();
    level->Setup("level", kLevelId);
    level->trashHealthFactor = 2;
    level->additionalTrashHealthFactorPerPlayer = 0;
    database->items.push_back(std::move(level));
    Korvane::GameLevelDatabase::SetInstance(database.get());
    levels.push_back(std::move(database));
    Korvane::GameManager::SetServerGameLevelId(kLevelId);
    if (world == kServer) {
      auto* wall = engine::GameObject::Create("Wall");
      wall->AddComponent<engine::BoxCollider>()->size = {2.5f, 3, 1};
      wall->transform()->SetPosition({8.75f, 1.5f, kWallZ + 0.5f});
    }
  }

  void OpenContent() {
    const auto site = soldier_test::PackAnimators("korvane-zombie-road", "monsters/animators");
    ASSERT_FALSE(site.empty());
    site_ = site.parent_path().parent_path();
    const std::string prefab = ReadData("monsters/zombies/Zombie.prefab");
    for (int w = 0; w < m.d.size(); ++w) {
      m.In(w, [&] { soldier_test::PointBundlesAt(site); });
      auto init = m.In(w, [] { return AssetBundles::AssetBundleManager::Initialize(); });
      ASSERT_TRUE(m.d.RunUntil([&] { return init->isDone(); }, 600));
      auto open = m.In(w, [] { return AssetBundles::AssetBundleManager::LoadAssetBundle("monsters/animators"); });
      ASSERT_TRUE(m.d.RunUntil([&] { return open->isDone(); }, 600));
      ASSERT_FALSE(open->isError());
      m.In(w, [&] { EXPECT_TRUE(Korvane::LoadAIUnitTemplate("Zombie", prefab, "Zombie.prefab")); });
    }
  }

  Korvane::ZombieController* Zombie(int world) { return LoopbackRoad::Soldier<Korvane::ZombieController>(world); }
  bool Seen(int world) {
    Korvane::ZombieController* copy = Zombie(world);
    return copy && m.In(world, [&] { return copy->syncInitialized && copy->updatedOnce; });
  }
  // Layer 0's state (or the one it is heading to).
  std::int32_t State(int world) {
    return m.In(world, [&] {
      engine::Animator* a = Zombie(world)->cAnimator();
      return a->IsInTransition(0) ? a->GetNextStateSnapshot(0).fullPathHash : a->GetCurrentStateSnapshot(0).fullPathHash;
    });
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) m.d.Step();
  }

  std::filesystem::path site_;
};

}  // namespace zombie_test
