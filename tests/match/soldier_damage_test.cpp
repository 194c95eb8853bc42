// What a shot of the armed test soldier does to the other: the target's worn vest lowers the
// damage the game server takes from its health, the shooter's process, and only it, shows
// each hit's floating number, rounded up, and the bullet's impact effect comes from the
// surfaces of the installed content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "character/equipment/character_attributes.h"
#include "combat/player_health.h"
#include "combat/player_shooting.h"
#include "combat/surface_database.h"
#include "combat/weapon_motor.h"
#include "foundation/object_pool.h"
#include "match/soldier_fight.h"
#include "match/soldier_wiring.h"

namespace {

constexpr std::uint32_t kHeavyVest = 401;  // armour 25 at its first level, in data/
constexpr std::int32_t kHeavyVestArmour = 25;

struct ShownNumber {
  engine::Vector3 point;
  int damage;
  bool isCritical;
};

class NumberRecorder final : public Korvane::IDamageDigitIndicator {
 public:
  void IndicateDamageDigit(engine::Vector3 point, int damage, bool isCritical) override {
    shown.push_back({point, damage, isCritical});
  }
  std::vector<ShownNumber> shown;
};

class SoldierDamage : public match_test::SoldierFight {
 protected:
  void Outfit(int client, Korvane::PlayerInventoryData& loadout) override {
    if (client == kTarget) loadout.vest = {equipment_test::DataItem<Korvane::VestItem>(kHeavyVest), 0};
  }
  void Wire(int world) override {
    Korvane::InstallSoldierHooks(/*showsEffects=*/world != kServer);
    Korvane::SetDamageDigitIndicator(&numbers_[world]);
  }

  std::uint32_t ServerHealth(const std::string& name) {
    return m_->In(kServer, [&] { return Soldier(kServer, name)->playerHealth()->health(); });
  }
  // Fires until the target's health drops on the server, then lets the shots in flight land.
  void ShootUntilHit() {
    const std::uint32_t full = ServerHealth("bravo");
    ASSERT_TRUE(HoldFire([&] { return ServerHealth("bravo") < full; }));
    for (int i = 0; i < 60; ++i) m_->d.Step();
  }

  NumberRecorder numbers_[3];
};

TEST_F(SoldierDamage, TheTargetsVestLowersWhatEachShotTakesFromItsHealth) {
  // The vest of the loadout reached the server's copy of the target as armour; the shooter
  // wears none.
  m_->In(kServer, [&] {
    auto armour = [&](const char* name) {
      return Soldier(kServer, name)->GetComponent<Korvane::CharacterAttributesHandler>()->characterAttributes().armor;
    };
    EXPECT_EQ(armour("bravo"), kHeavyVestArmour);
    EXPECT_EQ(armour("alpha"), 0);
  });
  const std::uint32_t full = ServerHealth("bravo");
  ShootUntilHit();
  const std::vector<ShownNumber>& hits = numbers_[kShooter].shown;
  ASSERT_FALSE(hits.empty());

  // At 12 m every body part's damage is whole, so the shown number is the shot's damage;
  // the server takes it times the armour's factor against a player, truncated.
  auto taken = [&](std::int32_t armour) {
    std::uint32_t sum = 0;
    for (const ShownNumber& hit : hits)
      sum += static_cast<std::uint32_t>(Korvane::CalculateDamageMultiplier(armour, true) * static_cast<float>(hit.damage));
    return sum;
  };
  const std::uint32_t lost = full - ServerHealth("bravo");
  EXPECT_EQ(lost, taken(kHeavyVestArmour)) << hits.size() << " hits";
  EXPECT_LT(lost, taken(0)) << "less than the same hits on a soldier without armour";
}

TEST_F(SoldierDamage, EachHitsNumberShowsOnTheShootersProcessOnlyRoundedUp) {
  // 22 m into the rifle's fall-off: 29.4 a shot before the body part's factor, so no body
  // part's damage is whole. Chest 26.46, head 44.1, hips 23.52 show as 27, 45 and 24.
  range_ = 22;
  ShootUntilHit();
  const std::vector<ShownNumber>& hits = numbers_[kShooter].shown;
  ASSERT_FALSE(hits.empty());
  for (const ShownNumber& hit : hits) {
    EXPECT_TRUE(hit.damage == 27 || hit.damage == 45 || hit.damage == 24) << hit.damage;
    EXPECT_EQ(hit.isCritical, hit.damage == 45) << "a head shot is critical";
    EXPECT_NEAR(hit.point.z, range_, 0.5f) << "at the hit, on the target";
    EXPECT_GT(hit.point.y, 0);
  }
  EXPECT_TRUE(numbers_[kServer].shown.empty()) << "a game server shows no numbers";
  EXPECT_TRUE(numbers_[kTarget].shown.empty()) << "nor does the target's phone";
}

TEST_F(SoldierDamage, ABulletsImpactOnTheShootersProcessIsTheEffectTheContentGivesItsSurface) {
  // The content's surfaces give the rifle's ammunition one effect on untagged geometry.
  m_->In(kShooter, [&] {
    Korvane::SurfaceDatabase* surfaces = Korvane::SurfaceDatabase::instance();
    ASSERT_NE(surfaces, nullptr) << "built from the installed content";
    Korvane::WeaponMotor* motor = Gun(kShooter, "alpha")->weaponMotor();
    ASSERT_NE(motor, nullptr);
    const Korvane::AmmoItem* ammo = motor->ammo();  // what the rifle fires
    ASSERT_NE(ammo, nullptr);
    const Korvane::PoolObjectList* effects = surfaces->GetBulletImpactsForCollider("Untagged", ammo);
    ASSERT_NE(effects, nullptr);
    ASSERT_EQ(effects->size(), 1u);
    EXPECT_EQ((*effects)[0].prefabID, "BulletImpact");
  });
  // The shooter's process holds that effect's pool, as its start-up builds it.
  ObjectPooling::SpawnPool* pool = m_->In(kShooter, [&] {
    auto* effect = engine::GameObject::Create("BulletImpact template");
    effect->SetActive(false);
    effect->AddComponent<ObjectPooling::ChildOf>();
    ObjectPooling::PoolObjectPrefabData prefab;
    prefab.prefab = effect;
    ObjectPooling::PoolManager::Initialize({{"Impacts", {ObjectPooling::PoolObjectPrefab("BulletImpact", prefab)}}});
    return ObjectPooling::PoolManager::GetPool("Impacts");
  });
  ASSERT_NE(pool, nullptr);

  ShootUntilHit();
  m_->In(kShooter, [&] {
    std::vector<engine::GameObject*> shown;
    for (const auto& prefabs : pool->prefabPools())
      for (const auto& o : prefabs->spawnedObjects) shown.push_back(o.Get());
    ASSERT_FALSE(shown.empty());
    // The hits on the target follow it: the impact hangs on the hit box it struck.
    const bool onTheTarget = std::any_of(shown.begin(), shown.end(), [&](engine::GameObject* effect) {
      engine::Transform* parent = effect->GetComponent<ObjectPooling::ChildOf>()->parent();
      return parent && parent->IsChildOf(Soldier(kShooter, "bravo")->transform());
    });
    EXPECT_TRUE(onTheTarget);
  });
}

}  // namespace
