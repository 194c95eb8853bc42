// The damage-over-time area of data/monsters/zombies/AcidPool.prefab: its ticks (the first in
// the first frame, at most six for an interval of 0.5 s over 3 s), whom it spares (the dealer's
// non-zero team), one hit per receiver however many colliders it has inside, nothing for a
// receiver that left, for a dead dealer, or on a process without the server role.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/ai_unit_templates.h"
#include "ai/monsters/damage_area.h"
#include "character/player/unit.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/game_object.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_transport.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"

namespace damage_area_test {

using engine::Vector3;

// A function that returns a value cannot use ASSERT, so an unreadable file is recorded as a
// failure and the text is returned as it stands; the caller goes on and meets its own checks.
std::string Read(const std::string& path) {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/" + path, text)) << path;
  return text;
}

// The zombie that dropped the area.
class Dropper final : public Korvane::Unit, public Korvane::IDamageDealer {
  KORVANE_TYPE(Dropper, Korvane::Unit, "DamageAreaTest.Dropper")
 public:
  // Team 3 is shared with the spared victim of the first test, which later sets this to 0 to show
  // that a dealer of team 0 does not spare its own number.
  std::int8_t team = 3;
  bool dead = false;
  engine::NetworkIdentity* networkIdentity() override { return Unit::networkIdentity(); }
  bool IsPlayer() const override { return false; }
  std::int8_t GetTeamID() const override { return team; }
  Korvane::UnitType GetUnitType() const override { return Korvane::UnitType::Trash; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return "Dropper"; }
  bool IsDead() const override { return dead; }
  bool IsInvulnerable() const override { return false; }
  float GetAimablePointOffset(bool) const override { return 1; }
  float GetVisionOffset(bool) const override { return 1; }
};

// Counts the regional hits it takes.
class Victim final : public engine::Behaviour, public Korvane::IDamageReceiver {
  KORVANE_TYPE(Victim, engine::Behaviour, "DamageAreaTest.Victim")
 public:
  std::int8_t team = 1;
  int hits = 0;
  float taken = 0;
  engine::NetworkIdentity* networkIdentity() override { return nullptr; }
  bool IsPlayer() const override { return true; }
  std::int8_t GetTeamID() const override { return team; }
  Korvane::UnitType GetUnitType() const override { return Korvane::UnitType::Player; }
  Vector3 GetPosition() const override { return transform()->position(); }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  std::uint8_t GetLifeId() const override { return 0; }
  // The other kinds of damage are refused without being counted, so an area that dealt its damage
  // through one of them would leave hits at 0 and fail the counts.
  bool TakeDamage(float, Korvane::IDamageDealer*) override { return false; }
  bool TakeDamage(float, Korvane::IDamageDealer*, std::uint8_t) override { return false; }
  bool TakeExplosionDamage(float, Korvane::IDamageDealer*) override { return false; }
  bool TakeMeleeDamage(float, Korvane::DamageLevel, Korvane::IDamageDealer*) override { return false; }
  // Keeping the count beside the sum tells two hits of 7 from a single one of 14, which is what
  // the test with two colliders depends on.
  bool TakeRegionalDamage(float damage, Korvane::IDamageDealer*) override {
    ++hits;
    taken += damage;
    return true;
  }
  bool IsDead() const override { return false; }
};

class AcidPool : public ::testing::Test {
 protected:
  // The template has to be registered before Drop asks for it by name. The callback judges the
  // parsed root: an empty string accepts it, a text is the reason for refusing it.
  void SetUp() override {
    ASSERT_TRUE(Korvane::LoadUnitTemplate("Damage area", "AcidPool", Read("monsters/zombies/AcidPool.prefab"),
                                          "AcidPool.prefab", [](const engine::GameObject* root) {
                                            return root->GetComponent<Korvane::DamageDealerDOT>()
                                                       ? std::string()
                                                       : std::string("no damage area");
                                          }));
    dropper = engine::GameObject::Create("Zombie")->AddComponent<Dropper>();
  }
  // Kept out of SetUp because the last test needs a process without the server role. The in-memory
  // transport must be the active one before the manager starts on it, and no player object is
  // created to stand among the victims.
  void StartServer() {
    engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub()));
    auto* network = engine::GameObject::Create("Network")->AddComponent<engine::NetworkManager>();
    network->autoCreatePlayer = false;
    network->StartServer(0, 4);
  }
  // Setup has to come before the next step, since the first tick already falls in that frame. With
  // the defaults a receiver that stays inside takes 3 / 0.5 = 6 ticks of 7, so 42 in all.
  Korvane::DamageDealerDOT* Drop(Vector3 at, float interval = 0.5f, float life = 3) {
    engine::GameObject* go = engine::Object::Instantiate(
        Korvane::SpawnablePrefabManager::GetSpawnablePrefab("AcidPool"), at, engine::Quaternion::identity);
    auto* area = go->GetComponent<Korvane::DamageDealerDOT>();
    area->Setup(dropper, 7, interval, life);
    return area;
  }
  // All the colliders sit on one object with a single Victim, so a hit per collider would show up
  // as a doubled count.
  Victim* Add(Vector3 at, std::int8_t team, int colliders = 1) {
    auto* go = engine::GameObject::Create("Victim");
    go->transform()->SetPosition(at);
    for (int i = 0; i < colliders; ++i) go->AddComponent<engine::BoxCollider>()->size = {0.5f, 1.8f, 0.5f};
    auto* victim = go->AddComponent<Victim>();
    victim->team = team;
    // Hands the new place and colliders to physics at once, so that the area's first tick finds
    // the victim where the test put it.
    engine::Physics::SyncTransforms();
    return victim;
  }

  engine::testing::Driver d;
  Dropper* dropper = nullptr;
};

TEST_F(AcidPool, TicksFromTheFirstFrameAtMostSixTimesAndSparesTheDroppersTeamOnly) {
  StartServer();
  Victim* enemy = Add({0.5f, 0, 0}, 1, 2);  // two colliders inside: one hit a tick
  Victim* nobody = Add({-0.5f, 0, 0}, 0);
  Victim* mate = Add({0, 0, 0.5f}, 3);
  Korvane::DamageDealerDOT* area = Drop({0, 0, 0});
  // The area destroys its own object, so the raw pointer may not be used after the long run; the
  // reference reads as null once the object is gone.
  engine::Ref<engine::GameObject> object(area->gameObject());
  d.Step(1.0 / 30);
  EXPECT_EQ(enemy->hits, 1) << "the first tick falls in the first frame";
  EXPECT_EQ(nobody->hits, 1) << "team 0 is hit by any dealer";
  EXPECT_EQ(mate->hits, 0);
  // Four seconds outlast the area's life of three by a full second, so a seventh tick would be
  // counted here and the expired object has had time to go.
  d.Steps(4 * 30, 1.0 / 30);
  EXPECT_EQ(enemy->hits, 6);
  EXPECT_FLOAT_EQ(enemy->taken, 42);
  EXPECT_EQ(nobody->hits, 6);
  EXPECT_EQ(mate->hits, 0);
  EXPECT_FALSE(object.Get()) << "expired and destroyed locally";

  // A dealer of team 0 hits team 0 as well.
  dropper->team = 0;
  // The first area is gone by now, and ten units keep this one clear of the earlier victims at the
  // origin.
  Victim* other = Add({10, 0, 0}, 0);
  Drop({10, 0, 0});
  d.Step(1.0 / 30);
  EXPECT_EQ(other->hits, 1);
}

TEST_F(AcidPool, AReceiverThatLeftADeadDealerAndAGoneDealerGetNoHit) {
  StartServer();
  Victim* victim = Add({0, 0, 0}, 1);
  Drop({0, 0, 0});
  d.Step(1.0 / 30);
  ASSERT_EQ(victim->hits, 1);
  victim->transform()->SetPosition({5, 0, 0});
  engine::Physics::SyncTransforms();
  // Thirty steps make one second, twice the interval, so a tick falls due within the wait and the
  // unchanged count is not just a matter of timing.
  d.Steps(30, 1.0 / 30);
  EXPECT_EQ(victim->hits, 1) << "gone from the volume before the tick";
  victim->transform()->SetPosition({0, 0, 0});
  dropper->dead = true;
  d.Steps(30, 1.0 / 30);
  EXPECT_EQ(victim->hits, 1) << "the dropper is dead";
  // Brought back to life first, so that the missing dealer alone explains the next unchanged
  // count. The dropper pointer must not be used after the destruction.
  dropper->dead = false;
  engine::Object::DestroyImmediate(dropper->gameObject());
  d.Steps(30, 1.0 / 30);
  EXPECT_EQ(victim->hits, 1) << "the dropper is gone";
}

TEST_F(AcidPool, OnAProcessWithoutTheServerRoleOnlyAnAuthoritativeAreaHandsOutDamage) {
  Victim* victim = Add({0, 0, 0}, 1);
  Drop({0, 0, 0});
  // The area is in place and its receiver inside for a whole second; the missing server role is
  // what keeps the count at 0.
  d.Steps(30, 1.0 / 30);
  EXPECT_EQ(victim->hits, 0);
  Korvane::DamageDealerDOT* authoritative = Drop({0, 0, 0});
  // Set before the first step, so the first tick already sees it. One second then holds two ticks,
  // in the first frame and half a second later; the earlier area is still within its life and adds
  // nothing to them.
  authoritative->damageReceiverAuthoritative = true;
  d.Steps(30, 1.0 / 30);
  EXPECT_EQ(victim->hits, 2) << "the receivers decide what to do with it";
}

}  // namespace damage_area_test
