// The computer-driven units' damage on a host that owns every object: the stage level's
// damage factor (trash or boss), the defence adjustment against players by the stage's PvE
// level, melee windows known and unknown, team-mates, and direct damage that a receiver's
// respawn since makes stale.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "ai/ai_damage_dealing_handler.h"
#include "combat/damage_interfaces.h"
#include "combat/match_hook.h"
#include "combat/melee_attack_info.h"
#include "content/items/progression.h"
#include "engine/anim/string_hash.h"
#include "engine/core/game_object.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"

namespace ai_damage_test {

using namespace Korvane;

// A computer-driven dealer with two melee windows (0: ×2, team ×0.25; 1: ×1).
class Dealer final : public engine::Behaviour, public virtual IDamageDealer, public IMeleeAttackInfoManager {
  KORVANE_TYPE(Dealer, engine::Behaviour, "AIDamageTest.Dealer")

 public:
  UnitType type = UnitType::Trash;
  // 255 in a signed byte is -1. It differs from the receivers' default team 1, so the pair are
  // opponents until a test changes one of them.
  std::int8_t team = static_cast<std::int8_t>(255);
  std::vector<MeleeAttackInfo> windows = std::vector<MeleeAttackInfo>(2);
  Dealer() {
    windows[0].damageMultiplier = 2;
    windows[0].teamDamageMultiplier = 0.25f;
  }
  engine::NetworkIdentity* networkIdentity() override { return GetComponent<engine::NetworkIdentity>(); }
  bool IsPlayer() const override { return type == UnitType::Player; }
  std::int8_t GetTeamID() const override { return team; }
  UnitType GetUnitType() const override { return type; }
  Health* GetHealthComp() override { return nullptr; }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return "dealer"; }
  // The identifier is the entry's offset from the start of `windows`, so `info` must point into
  // that vector and not at a copy.
  std::uint8_t GetMeleeAttackInfoID(const MeleeAttackInfo* info) const override {
    return static_cast<std::uint8_t>(info - windows.data());
  }
  // An identifier past the end yields null. That makes window 7 in the melee table unknown, as 7
  // is not below the size of 2.
  const MeleeAttackInfo* GetMeleeAttackInfoByID(std::uint8_t id) const override {
    return id < windows.size() ? &windows[id] : nullptr;
  }
};

// Records the amounts of direct and melee damage instead of lowering any health, so a test can
// check both how often it was hit and by how much.
class Receiver final : public engine::Behaviour, public virtual IDamageReceiver {
  KORVANE_TYPE(Receiver, engine::Behaviour, "AIDamageTest.Receiver")

 public:
  UnitType type = UnitType::Player;
  std::int8_t team = 1;
  std::int32_t pveLevel = 0;
  std::uint8_t life = 0;
  std::vector<float> taken;
  engine::NetworkIdentity* networkIdentity() override { return GetComponent<engine::NetworkIdentity>(); }
  bool IsPlayer() const override { return type == UnitType::Player; }
  std::int8_t GetTeamID() const override { return team; }
  std::int32_t GetDamageReceivingPveLevel() const override { return pveLevel; }
  UnitType GetUnitType() const override { return type; }
  engine::Vector3 GetPosition() const override { return transform()->position(); }
  Health* GetHealthComp() override { return nullptr; }
  std::uint8_t GetLifeId() const override { return life; }
  bool TakeDamage(float d, IDamageDealer*) override { return taken.push_back(d), true; }
  bool TakeDamage(float d, IDamageDealer*, std::uint8_t) override { return taken.push_back(d), true; }
  // Explosion and regional damage are accepted without being recorded, so `taken` shows nothing of
  // them.
  bool TakeExplosionDamage(float, IDamageDealer*) override { return true; }
  bool TakeMeleeDamage(float d, DamageLevel, IDamageDealer*) override { return taken.push_back(d), true; }
  bool TakeRegionalDamage(float, IDamageDealer*) override { return true; }
  bool IsDead() const override { return false; }
};

class Match final : public ICombatMatch {
 public:
  const GameLevel* level = nullptr;
  const GameLevel* GetGameLevel() const override { return level; }
};

class AIDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub()));
    manager = engine::GameObject::Create("manager")->AddComponent<engine::NetworkManager>();
    ASSERT_NE(manager->StartHost(4), nullptr);
    level.trashPveLevel = 10;
    // The boss and trash levels lie apart so that a mix-up shows: a receiver at PvE 20 is level
    // with a boss, but measured against 10 it would be far above and take half.
    level.bossPveLevel = 20;
    level.maxDefenceAdvantageLevel = 4;
    level.damageReceivingAdvantageMultiplier = 0.5f;
    level.maxDefenceDisadvantageLevel = 4;
    level.damageReceivingDisadvantageMultiplier = 2;
    level.trashDamageFactor = 1.5f;
    level.bossDamageFactor = 3;
    match.level = &level;
    // The match is handed over as a pointer to a fixture member, so TearDown must clear it before
    // the fixture goes.
    SetCombatMatch(&match);
  }
  void TearDown() override {
    SetCombatMatch(nullptr);
    manager->StopHost();
    d.Step();
  }
  AIDamageDealingHandler* MakeDealer(UnitType type = UnitType::Trash) {
    auto* go = engine::GameObject::Create("dealer");
    go->AddComponent<engine::NetworkIdentity>();
    go->AddComponent<Dealer>()->type = type;
    auto* handler = go->AddComponent<AIDamageDealingHandler>();
    handler->isBoss = type == UnitType::Boss;
    engine::NetworkServer::Spawn(go);
    d.Step();
    return handler;
  }
  // The default PvE level equals the stage's trash level of 10, so the defence adjustment is
  // neutral unless a test passes another.
  Receiver* MakeReceiver(UnitType type = UnitType::Player, std::int32_t pve = 10) {
    auto* go = engine::GameObject::Create("receiver");
    go->AddComponent<engine::NetworkIdentity>();
    auto* r = go->AddComponent<Receiver>();
    r->type = type;
    r->pveLevel = pve;
    engine::NetworkServer::Spawn(go);
    d.Step();
    return r;
  }

  engine::testing::Driver d;
  engine::NetworkManager* manager = nullptr;
  GameLevel level;
  Match match;
};

// The first row is 80 × 2 × 1.5 = 240. Two levels above gives 240 × 0.75 = 180, and 8 above is
// capped at 4 levels, giving 240 × 0.5 = 120. The player dealer still gets the trash factor 1.5,
// but keeps its 240 at 20 levels' difference, where the adjustment would have halved it.
TEST_F(AIDamage, MeleeIsBaseTimesWindowTimesLevelFactorThenDefenceAdjustedAgainstPlayers) {
  struct Case {
    UnitType dealer;
    UnitType receiver;
    std::int32_t receiverPve;
    std::uint8_t window;
    float expected;
  };
  // Base 80, window 0 ×2; trash factor 1.5, boss 3; stage PvE 10 (boss 20), max 4 levels.
  const Case cases[] = {
      {UnitType::Trash, UnitType::Player, 10, 0, 240},       // equal levels: unscaled
      {UnitType::Trash, UnitType::Player, 12, 0, 180},       // 2 above: lerp(1, 0.5, 0.5) = 0.75
      {UnitType::Trash, UnitType::Player, 18, 0, 120},       // 8 above: the full 0.5
      {UnitType::Trash, UnitType::Player, 8, 0, 360},        // 2 below: lerp(1, 2, 0.5) = 1.5
      {UnitType::Trash, UnitType::Trash, 18, 0, 240},        // on another unit: not adjusted
      {UnitType::Boss, UnitType::Player, 20, 1, 240},        // boss factor 3, window 1 ×1
      {UnitType::Boss, UnitType::Player, 24, 1, 120},        // boss stage level 20, 4 above
      {UnitType::Player, UnitType::Player, 30, 0, 160 * 1.5f},  // a player dealer: not adjusted
      {UnitType::Trash, UnitType::Player, 10, 7, 0},         // unknown window
  };
  for (const Case& c : cases) {
    // Each row gets a new dealer, because a handler keeps the level factor from its first use and
    // a boss row would otherwise inherit the trash one.
    AIDamageDealingHandler* handler = MakeDealer(c.dealer);
    if (c.dealer == UnitType::Player) handler->isBoss = false;
    Receiver* receiver = MakeReceiver(c.receiver, c.receiverPve);
    EXPECT_FLOAT_EQ(handler->GetMeleeAttackDamage(receiver, c.window), c.expected)
        << static_cast<int>(c.dealer) << " on pve " << c.receiverPve << " window " << int(c.window);
  }
}

TEST_F(AIDamage, ATeammateTakesTheWindowsTeamMultiplierAndTeamZeroIsNoTeam) {
  AIDamageDealingHandler* handler = MakeDealer();
  // A trash receiver keeps the defence adjustment out of the sum, leaving 80 × 0.25 × 1.5 = 30.
  // The team multiplier replaces the window's ×2; applying both would give 60.
  Receiver* mate = MakeReceiver(UnitType::Trash);
  mate->team = static_cast<std::int8_t>(255);
  EXPECT_FLOAT_EQ(handler->GetMeleeAttackDamage(mate, 0), 80 * 0.25f * 1.5f);
  // Equal teams are not enough: with both at 0 the pair count as opponents, and the full ×2 gives
  // 240.
  handler->GetComponent<Dealer>()->team = 0;
  mate->team = 0;
  EXPECT_FLOAT_EQ(handler->GetMeleeAttackDamage(mate, 0), 80 * 2 * 1.5f);
}

TEST_F(AIDamage, TheLevelFactorIsTakenOnceAndIsOneWithoutALevel) {
  match.level = nullptr;
  AIDamageDealingHandler* handler = MakeDealer();
  EXPECT_FLOAT_EQ(handler->damageFactor(), 1);
  match.level = &level;
  EXPECT_FLOAT_EQ(handler->damageFactor(), 1);  // kept from its first use
  EXPECT_FLOAT_EQ(MakeDealer()->damageFactor(), 1.5f);
  EXPECT_FLOAT_EQ(MakeDealer(UnitType::Boss)->damageFactor(), 3);
}

TEST_F(AIDamage, DirectDamageIsScaledAndDamageForAnEarlierLifeIsDropped) {
  AIDamageDealingHandler* handler = MakeDealer();
  Receiver* receiver = MakeReceiver(UnitType::Player, 12);
  // The host owns the dealer, so the damage arrives within the call and no step is needed before
  // the check.
  handler->DealDamage(receiver, 100);
  ASSERT_EQ(receiver->taken.size(), 1u);
  // PvE 12 is 2 of the 4 levels above 10, halfway from 1 to 0.5, so the result is 100 × 0.75 × 1.5
  // = 112.5.
  EXPECT_FLOAT_EQ(receiver->taken[0], 100 * 0.75f * 1.5f);

  // A command sent for life 0 arrives after the receiver respawned into life 1.
  engine::NetworkWriter w;
  // The order and encoding must match what the command reads: the receiver's net id, its life,
  // then the amount.
  w.WritePackedUInt32(receiver->networkIdentity()->netId());
  w.WritePackedUInt32(0);
  w.Write(100.0f);
  receiver->life = 1;
  engine::NetworkReader stale(w.AsSpan());
  // A late command is dropped, not treated as malformed: the invocation succeeds and the reader
  // stays unfailed, unlike with the bad amounts below.
  EXPECT_TRUE(handler->InvokeCommand(engine::StringHash("AIDamageDealingHandler.CmdDealDamage"), stale));
  EXPECT_EQ(receiver->taken.size(), 1u);
  EXPECT_FALSE(stale.Failed());

  // An amount no honest dealer sends is refused as bad input.
  for (const float bad : {-1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    engine::NetworkWriter b;
    b.WritePackedUInt32(receiver->networkIdentity()->netId());
    // Life 1 is the receiver's current one, so the refusal comes from the amount and not from a
    // stale life.
    b.WritePackedUInt32(1);
    // NaN needs its own case: ordering comparisons with it are false, so a plain test for below
    // zero would let it through.
    b.Write(bad);
    engine::NetworkReader r(b.AsSpan());
    handler->InvokeCommand(engine::StringHash("AIDamageDealingHandler.CmdDealDamage"), r);
    EXPECT_TRUE(r.Failed()) << bad;
  }
  EXPECT_EQ(receiver->taken.size(), 1u);
}

}  // namespace ai_damage_test
