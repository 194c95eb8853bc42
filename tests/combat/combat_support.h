#pragma once
// Stand-ins for the characters of a match: a soldier that deals and takes damage through
// the combat components, a match that answers as the test tells it, and worlds of a server
// and two clients over the in-process transport or real loopback sockets.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "combat/body_part.h"
#include "combat/character_weapon.h"
#include "combat/player_shooting.h"
#include "combat/match_hook.h"
#include "combat/player_health.h"
#include "engine/core/game_object.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"
#include "engine/testing/free_port.h"

namespace Korvane::combattest {

// Deals and takes damage like a motor would; its team and kind are the server's to set. It
// holds at most one gun and hands that gun's traced hits to its dealing handler as a player.
class TestSoldier : public engine::Behaviour,
                    public IDamageDealer,
                    public IDamageReceiver,
                    public ICharacterWeaponOwner,
                    public IAfterSuccessfulShootingCallbackReceiver {
  KORVANE_TYPE(TestSoldier, engine::Behaviour, "CombatTest.TestSoldier")

 public:
  std::int8_t team = 0;
  bool player = true;
  std::int32_t pveLevel = 0;
  const WeaponItem* weapon = nullptr;
  const MeleeWeaponItem* melee = nullptr;
  const GrenadeItem* grenade = nullptr;
  engine::Ref<CharacterWeapon> gun;
  engine::Vector3 aimTarget{0, 0, 0};
  bool aiming = false;
  int shotsFired = 0;  // told by the gun
  std::vector<std::pair<IDamageReceiver*, int>> traced;  // receiver, body part (−1 for none)
  std::vector<std::pair<IDamageReceiver*, int>> struck;  // receiver, melee window
  bool dealHits = true;  // hand traced hits to the dealing handler

  // What the worn equipment would sum to.
  void SetArmour(std::int32_t armour) {
    GetComponent<CharacterAttributesHandler>()->SetCharacterAttributes({1.0f, armour});
  }
  CharacterWeapon* GetCurrentWeapon() const override { return gun.Get(); }
  void AfterSuccessfulShooting() override { ++shotsFired; }
  engine::Vector3 GetAimTarget() const override { return aimTarget; }
  void Shoot(IDamageReceiver* receiver, engine::Vector3 hitPoint) override {
    traced.emplace_back(receiver, -1);
    if (dealHits) DealPlayerShot(*this, *GetComponent<DamageDealingHandler>(), receiver, hitPoint, aiming);
  }
  void Shoot(IDamageReceiver* receiver, engine::Vector3 hitPoint, std::uint8_t bodyPart) override {
    traced.emplace_back(receiver, bodyPart);
    if (dealHits) DealPlayerShot(*this, *GetComponent<DamageDealingHandler>(), receiver, hitPoint, bodyPart, aiming);
  }

  void MeleeAttack(IDamageReceiver* receiver, std::uint8_t window) override {
    struck.emplace_back(receiver, window);
    if (dealHits) GetComponent<DamageDealingHandler>()->MeleeAttack(receiver, window);
  }

  engine::NetworkIdentity* networkIdentity() override { return GetComponent<engine::NetworkIdentity>(); }
  bool IsPlayer() const override { return player; }
  std::int8_t GetTeamID() const override { return team; }
  UnitType GetUnitType() const override { return player ? UnitType::Player : UnitType::Trash; }
  std::int32_t GetDamageReceivingPveLevel() const override { return pveLevel; }
  Health* GetHealthComp() override { return GetComponent<Health>(); }
  const WeaponItem* GetCurrentWeaponItem() const override { return weapon; }
  const MeleeWeaponItem* GetCurrentMeleeWeaponItem() const override { return melee; }
  const GrenadeItem* GetCurrentGrenadeItem() const override { return grenade; }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return name(); }
  engine::Vector3 GetPosition() const override { return transform()->position(); }
  std::uint8_t GetLifeId() const override { return GetComponent<Health>()->lifeId(); }
  CharacterHealth* health() const { return GetComponent<CharacterHealth>(); }
  bool TakeDamage(float damage, IDamageDealer* dealer) override {
    health()->TakeDamage(damage, dealer);
    return true;
  }
  bool TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) override {
    health()->TakeDamage(damage, dealer, bodyPart);
    return true;
  }
  bool TakeExplosionDamage(float damage, IDamageDealer* dealer) override {
    health()->TakeExplosionDamage(damage, dealer);
    return true;
  }
  bool TakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer) override {
    health()->TakeMeleeDamage(damage, level, dealer);
    return true;
  }
  bool TakeRegionalDamage(float damage, IDamageDealer* dealer) override {
    health()->TakeRegionalDamage(damage, dealer);
    return true;
  }
  bool IsDead() const override { return GetComponent<Health>()->health() == 0; }
};

// A receiver without health or network, for hit tests and target choices: its team and
// whether it is dead are the test's to set; it accepts every take.
class PlainReceiver : public engine::Behaviour, public virtual IDamageReceiver {
  KORVANE_TYPE(PlainReceiver, engine::Behaviour, "CombatTest.PlainReceiver")

 public:
  std::int8_t team = 0;
  bool dead = false;
  engine::NetworkIdentity* networkIdentity() override { return nullptr; }
  bool IsPlayer() const override { return true; }
  std::int8_t GetTeamID() const override { return team; }
  UnitType GetUnitType() const override { return UnitType::Player; }
  Health* GetHealthComp() override { return nullptr; }
  engine::Vector3 GetPosition() const override { return transform()->position(); }
  std::uint8_t GetLifeId() const override { return 0; }
  bool TakeDamage(float, IDamageDealer*) override { return true; }
  bool TakeDamage(float, IDamageDealer*, std::uint8_t) override { return true; }
  bool TakeExplosionDamage(float, IDamageDealer*) override { return true; }
  bool TakeMeleeDamage(float, DamageLevel, IDamageDealer*) override { return true; }
  bool TakeRegionalDamage(float, IDamageDealer*) override { return true; }
  bool IsDead() const override { return dead; }
};

// What a death looked like on one peer.
struct Death {
  IDamageDealer* killer = nullptr;
  KillInfo info;
  std::uint32_t deathCount = 0;
};

// A unit's regional attacks, as the server sees them on a boss: every impact at its base price.
class RegionStriker : public engine::Behaviour, public IRegionalAttackPricing {
  KORVANE_TYPE(RegionStriker, engine::Behaviour, "CombatTest.RegionStriker")

 public:
  std::optional<float> GetRegionalAttackDamageMultiplier(std::uint8_t) const override { return 1.0f; }
};

class TestPlayerHealth : public PlayerHealth {
  KORVANE_TYPE(TestPlayerHealth, PlayerHealth, "CombatTest.TestPlayerHealth")

 public:
  std::vector<Death> deaths;
  std::vector<std::string> heard;  // "shot", "melee <level>", "explosion"
  bool bossLike = false;           // cannot die

  TestPlayerHealth() {
    sendOnTakeDamageMsg = true;
    canRespawn = true;
    onPlayerDie.Subscribe([this](IDamageDealer* killer, const KillInfo& info, std::uint32_t count) {
      deaths.push_back({killer, info, count});
    });
    onTakeDamage.Subscribe([this](IDamageDealer*) { heard.push_back("shot"); });
    onTakeMeleeDamage.Subscribe(
        [this](IDamageDealer*, DamageLevel l) { heard.push_back("melee " + std::to_string(static_cast<int>(l))); });
    onTakeExplosionDamage.Subscribe([this](IDamageDealer*) { heard.push_back("explosion"); });
  }

 protected:
  bool CanDie(IDamageDealer*) const override { return !bossLike; }
};

// Shot damage: a base amount times the gun's body-part factor.
class TestDealingHandler : public PlayerDamageDealingHandler {
  KORVANE_TYPE(TestDealingHandler, PlayerDamageDealingHandler, "CombatTest.TestDealingHandler")

 public:
  float baseDamage = 100;
  BodyPartDamageMultiplier multiplier;
  float regionalDamage = 0;
  bool useWeapon = false;  // the gun in hand computes the damage, as for a real player

 protected:
  float CalculateShootDamage(IDamageReceiver* receiver, std::uint8_t bodyPart, bool aiming, bool& isCritical) override {
    if (useWeapon) return PlayerDamageDealingHandler::CalculateShootDamage(receiver, bodyPart, aiming, isCritical);
    isCritical = false;
    return baseDamage * GetDamageMultiplier(multiplier, bodyPart, aiming);
  }
  float GetRegionalAttackDamage(IDamageReceiver*, std::uint8_t) override { return regionalDamage; }
};

// A match whose answers the test sets; it records what it was told.
class TestMatch : public ICombatMatch {
 public:
  bool over = false;
  bool pvp = false;
  float invulnerableAfterRespawn = 0;
  bool allowRespawn = true;
  bool paidRespawn = false;
  bool countAssists = true;
  bool recovery = false;
  float recoveryDelay = 0;
  float recoveryRate = 0;
  std::uint32_t deathCount = 0;
  bool deferPaid = false;
  std::vector<std::function<void(bool)>> pendingPaid;

  struct Kill {
    engine::NetworkIdentity* killed;
    engine::NetworkIdentity* killer;
    KillInfo info;
  };
  std::vector<Kill> kills;
  std::vector<engine::NetworkIdentity*> assists;
  struct Indicated {
    engine::NetworkIdentity* killer;
    engine::NetworkIdentity* killed;
    std::int32_t weapon;
    KillInfo info;
  };
  std::vector<Indicated> indicated;
  int shownKills = 0;
  int shownAssists = 0;

  const GameLevel* level = nullptr;

  const GameLevel* GetGameLevel() const override { return level; }
  bool IsMatchOver() const override { return over; }
  bool isPvp() const override { return pvp; }
  void HandleKill(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer, bool, KillInfo& info) override {
    kills.push_back({killed, killer, info});
  }
  bool HandleAssist(engine::NetworkIdentity*, engine::NetworkIdentity*, engine::NetworkIdentity* assistant,
                    bool) override {
    assists.push_back(assistant);
    return countAssists;
  }
  float GetInvulnerableDurationAfterRespawn(engine::NetworkIdentity*) override { return invulnerableAfterRespawn; }
  bool IsAllowedToRespawn(engine::NetworkIdentity*, bool& isPaid) override {
    isPaid = paidRespawn;
    return allowRespawn;
  }
  void ServerRequestPaidRespawn(engine::NetworkIdentity*, std::function<void(bool)> done) override {
    if (deferPaid) pendingPaid.push_back(std::move(done));
    else done(true);
  }
  std::uint32_t GetDeathCount(engine::NetworkIdentity*) override { return deathCount; }
  bool GetHealthRecovery(float& delay, float& rate) override {
    delay = recoveryDelay;
    rate = recoveryRate;
    return recovery;
  }
  void ShowPlayerKill(std::int32_t, const KillInfo&) override { ++shownKills; }
  void IndicateKill(engine::NetworkIdentity* killer, engine::NetworkIdentity* killed, std::int32_t weapon,
                    const KillInfo& info) override {
    indicated.push_back({killer, killed, weapon, info});
  }
  void ShowPlayerAssist() override { ++shownAssists; }
};

class TestFeedback : public IPlayerHitFeedback {
 public:
  int directions = 0;
  int cleared = 0;
  std::vector<std::int64_t> sounds;
  std::vector<int> shakes;  // numberOfShakes of each
  void ShowDamageDirection(engine::Transform*) override { ++directions; }
  void RemoveDamageDirections() override { ++cleared; }
  void PlaySound2D(std::int64_t id) override { sounds.push_back(id); }
  void ShakeCamera(float, const ShakeOptions& options) override { shakes.push_back(options.numberOfShakes); }
};

// Melee hit windows 0, 1 and 2 of strength Low, Medium and High.
class TestMeleeInfos : public engine::Behaviour, public IMeleeAttackInfoManager {
  KORVANE_TYPE(TestMeleeInfos, engine::Behaviour, "CombatTest.TestMeleeInfos")

 public:
  MeleeAttackInfo infos[3] = {{1, false, 0.5f, DamageLevel::Low},
                              {1, false, 0.5f, DamageLevel::Medium},
                              {1, false, 0.5f, DamageLevel::High}};
  std::uint8_t GetMeleeAttackInfoID(const MeleeAttackInfo* info) const override {
    return static_cast<std::uint8_t>(info - infos);
  }
  const MeleeAttackInfo* GetMeleeAttackInfoByID(std::uint8_t id) const override { return id < 3 ? &infos[id] : nullptr; }
};

// Runs f with that world current, then makes the caller's world current again.
template <class F>
auto InWorld(engine::testing::MultiDriver& d, int world, F&& f) {
  struct Restore {
    engine::testing::MultiDriver& d;
    int previous;
    ~Restore() { d.MakeCurrent(previous); }
  } restore{d, d.current()};
  d.MakeCurrent(world);
  return f();
}

// A soldier object as the templates build it.
inline engine::GameObject* MakeSoldier(const std::string& name, engine::Scene* scene = nullptr) {
  auto* go = scene ? engine::GameObject::Create(name, *scene) : engine::GameObject::Create(name);
  go->AddComponent<engine::NetworkIdentity>();
  go->AddComponent<TestSoldier>();
  go->AddComponent<CharacterAttributesHandler>();
  go->AddComponent<TestPlayerHealth>();
  go->AddComponent<TestMeleeInfos>();
  go->AddComponent<TestDealingHandler>();
  return go;
}

}  // namespace Korvane::combattest
