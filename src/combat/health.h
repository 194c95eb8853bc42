#pragma once
// Health: the networked life of every damageable unit. The game server alone changes it:
// it lowers health, decides death (with killer, assistant and kill kind), keeps the
// per-dealer damage history that yields assists, and respawns. Clients follow through the
// replicated state (life identifier, health, the two invulnerability flags) and the remote
// calls of death and respawn.
//
// The life identifier (one byte, wrapping) moves on at every respawn, so that damage aimed
// at an earlier life can be told apart and dropped.

#include <cstdint>
#include <functional>
#include <vector>

#include "combat/damage_interfaces.h"
#include "engine/math/quaternion.h"
#include "engine/net/network_behaviour.h"

namespace Korvane {

class Health : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(Health, engine::NetworkBehaviour, "Korvane.Health")

 public:
  enum class DirtyProperty : std::uint32_t { LifeId = 1, Health = 2, IsInvulnerable = 4, IsInvulnerableInvisible = 8 };

  struct DamageHistory {
    InterfaceRef<IDamageDealer> damageDealer;
    float lastDamageTime = 0;
    float accumulatedDamage = 0;
  };

  // ---- set on the object template
  bool canRespawn = false;
  float assistDamageThreshold = 50;
  float assistTimeThreshold = 5;
  bool provideScore = true;
  float syncInterval = 0.1f;
  std::uint32_t maxHealth = 200;

  Health();

  // Every registered Health of the world, in registration order.
  static const std::vector<Health*>& healths();

  std::uint32_t health() const { return health_; }
  std::uint8_t lifeId() const { return lifeId_; }
  bool isInvulnerable() const { return isInvulnerable_; }
  bool isInvulnerableInvisible() const { return isInvulnerableInvisible_; }
  bool syncInitialized() const { return syncInitialized_; }
  bool requestingRespawn() const { return requestingRespawn_; }
  float lastDamagedTime() const { return lastDamagedTime_; }
  float localLastDamagedTime() const { return localLastDamagedTime_; }
  float invulnerableTimeLeft() const { return invisibleTimer_; }
  const std::vector<DamageHistory>& damageHistoryList() const { return damageHistoryList_; }
  engine::NetworkIdentity* networkIdentity() const { return netIdentity(); }
  std::uint32_t dirtyProperties() const { return dirty_; }

  // Setters mark their property dirty only when the value changes.
  void SetHealth(std::uint32_t value);
  void SetLifeId(std::uint8_t value);
  void SetIsInvulnerable(bool value);
  void SetIsInvulnerableInvisible(bool value);
  void SetDirty(DirtyProperty property);

  // Server only: invulnerable for at least `duration` seconds.
  void SetInvulnerable(float duration, bool invulnerableInvisible);
  // Server: ends it at once; the owner's client asks the server.
  void CancelInvulnerable();
  // On the owner (or on the server for a unit it owns): asks for a respawn once dead.
  void RequestRespawn();
  // Server only: death without killer (a checkpoint clearing its units), or by `killer`.
  void SyncDie();
  void SyncDie(IDamageDealer* killer, KillInfo killInfo);
  // Server only: respawns every registered Health (for which `condition` holds), unpaid and
  // without checks, in registration order.
  static void SyncRespawnAll();
  static void SyncRespawnAll(const std::function<bool(Health&)>& condition);
  // The dealer that earned an assist on this death, if any.
  IDamageDealer* GetAssistant(IDamageDealer* killer);

  // ---- overridable
  float GetNetworkSendInterval() const override { return syncInterval; }
  virtual ITeamIdentity* teamIdentity() const = 0;
  virtual std::uint32_t GetMaxHealth() const { return maxHealth; }
  virtual float GetInvulnerableDurationAfterRespawn() const { return 0; }
  virtual float GetDamageTakingMultiplier(IDamageDealer* /*dealer*/) const { return 1; }
  virtual void RecordLastDamagedTime();
  virtual void RecordLocalLastDamagedTime();
  // Server: called by every intake with the damage after multipliers, before health drops.
  virtual void RecordDamageDealing(float damage, IDamageDealer* dealer);

  bool OnSerialize(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserialize(engine::NetworkReader& reader, bool initialState) override;

  static void DeclareFields(engine::Fields<Health>& f) {
    f.Field("canRespawn", &Health::canRespawn)
        .Field("assistDamageThreshold", &Health::assistDamageThreshold)
        .Field("assistTimeThreshold", &Health::assistTimeThreshold)
        .Field("provideScore", &Health::provideScore)
        .Field("syncInterval", &Health::syncInterval)
        .Field("maxHealth", &Health::maxHealth);
  }

 protected:
  virtual void Initialization() {}
  virtual void Setup() {}
  // The physics step: the invulnerability countdown.
  virtual void FixedStep();
  virtual void Die(engine::NetworkIdentity* /*killer*/, const KillInfo& /*info*/, std::uint32_t /*deathCount*/) {}
  virtual void ResponseRespawn(const engine::Vector3& position, const engine::Quaternion& rotation);
  virtual void GetRespawnPoint(engine::Vector3& position, engine::Quaternion& rotation);
  virtual bool IsAllowedToRespawn(bool& isPaidRespawn);
  virtual void ServerRequestPaidRespawn(std::function<void(bool)> callback);
  virtual std::uint32_t GetDeathCount() const { return 0; }
  virtual void InternalRespawn(const engine::Vector3& position, const engine::Quaternion& rotation, std::uint8_t lifeId,
                               std::uint32_t health);

  void Awake() override;
  void Start() override;
  void FixedUpdate() override { FixedStep(); }
  void OnDestroy() override;

 private:
  void ServerRespawnRequest();
  void SyncRespawn(bool isPaidRespawn);
  void RespawnStep();
  void RefuseRespawn();
  void InternalSyncDie(engine::NetworkIdentity* killer, engine::NetworkIdentity* assistant, std::int32_t killerWeaponID,
                       std::uint8_t encodedKillInfo, std::uint32_t deathCount);

  std::vector<DamageHistory> damageHistoryList_;
  float lastDamagedTime_ = 0;
  float localLastDamagedTime_ = 0;
  bool requestingRespawn_ = false;
  std::uint8_t lifeId_ = 0;
  std::uint32_t health_ = 0;
  bool isInvulnerable_ = false;
  bool isInvulnerableInvisible_ = false;
  bool syncInitialized_ = false;
  float invisibleTimer_ = 0;
  std::uint32_t dirty_ = 0;
};

// Marks an object that takes part in kills; it has no state or behaviour of its own.
class KillHandler final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(KillHandler, engine::Behaviour, "Korvane.KillHandler")
};

// Server: the object a damage command names by netId. Null for none or an unknown one, and
// then the reader fails (bad input), unless it was a damageable object destroyed in the
// last seconds: the command was in flight when it went, and is dropped quietly.
engine::NetworkIdentity* FindDamageCommandObject(std::uint32_t netId, engine::NetworkReader& r, const char* role);

}  // namespace Korvane
