#pragma once
// CharacterHealth: the Health of every character. It takes in the four kinds of damage
// (shots, melee blows, explosions, regional attacks) and applies them on the game server
// only: a call made on the server runs there at once; a call made on the peer that owns the
// victim goes to the server as the victim's command. The server checks the hit, tracks
// headshots, applies the victim's multiplier, records the dealer, lowers health and at 0
// runs the death with the matching kill flag; then it tells the victim (its own events, or
// the damage notices 16000 to 16002 to its owning client).
//
// A victim's command is the one road by which a client names damage: it only ever reaches
// that client's own unit, and an amount that is not a finite non-negative number, a body
// part that does not exist, a dealer that is unknown or a player of another client is
// refused as bad input.

#include <cstdint>
#include <unordered_map>

#include "combat/health.h"
#include "engine/core/event.h"
#include "engine/core/transform.h"

namespace engine {
class NetworkClient;
}

namespace Korvane {

class CharacterHealth : public Health {
  KORVANE_DECLARE_TYPE(CharacterHealth, Health, "Korvane.CharacterHealth")

 public:
  static constexpr std::int16_t onTakeDamageMsgType = 16000;
  static constexpr std::int16_t onTakeMeleeDamageMsgType = 16001;
  static constexpr std::int16_t onTakeExplosionDamageMsgType = 16002;

  struct LastHeadshotInfo {
    float lastHeadshotTime = 0;
    float lastAccumulatedHeadshotDamage = 0;
  };

  // ---- set on the object template
  engine::Ref<engine::Transform> characterLimbRoot;
  float headshotTimeThreshold = 0.2f;
  float headshotDamageThreshold = 50;
  bool sendOnTakeDamageMsg = false;
  float leastSendOnTakeDamageMsgInterval = 0.2f;
  int onTakeDamageMsgChannel = 1;

  engine::Event<IDamageDealer*> onTakeDamage;
  engine::Event<IDamageDealer*, DamageLevel> onTakeMeleeDamage;
  engine::Event<IDamageDealer*> onTakeExplosionDamage;

  CharacterHealth();

  static void DeclareFields(engine::Fields<CharacterHealth>& f) {
    f.Field("characterLimbRoot", &CharacterHealth::characterLimbRoot)
        .Field("headshotTimeThreshold", &CharacterHealth::headshotTimeThreshold)
        .Field("headshotDamageThreshold", &CharacterHealth::headshotDamageThreshold)
        .Field("sendOnTakeDamageMsg", &CharacterHealth::sendOnTakeDamageMsg)
        .Field("leastSendOnTakeDamageMsgInterval", &CharacterHealth::leastSendOnTakeDamageMsgInterval);
  }

  float totalDamageReceived() const { return totalDamageReceived_; }

  // Entry points, called by the unit's receiver on any peer.
  void TakeDamage(float damage, IDamageDealer* dealer) { TakeDamage(damage, dealer, BodyPart::Hips); }
  void TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart);
  void TakeMeleeDamage(float meleeDamage, DamageLevel damageLevel, IDamageDealer* dealer);
  void TakeExplosionDamage(float explosionDamage, IDamageDealer* dealer);
  void TakeRegionalDamage(float regionalDamage, IDamageDealer* dealer);

  // The client's handlers of the three notices (the game's network manager calls it when
  // its client starts).
  static void RegisterHandlers(engine::NetworkClient* client);

  virtual IDamageReceiver* damageReceiver() const = 0;

 protected:
  void Setup() override;
  virtual void OnServerTakeDamage(IDamageDealer* /*dealer*/, std::uint32_t /*damage*/) {}
  virtual void OnTakeDamage(IDamageDealer* dealer) { onTakeDamage.Invoke(dealer); }
  virtual void OnTakeMeleeDamage(IDamageDealer* dealer, DamageLevel level) { onTakeMeleeDamage.Invoke(dealer, level); }
  virtual void OnTakeExplosionDamage(IDamageDealer* dealer) { onTakeExplosionDamage.Invoke(dealer); }
  virtual bool CanDie(IDamageDealer* /*dealer*/) const { return true; }

 private:
  friend struct CharacterHealthNotices;
  enum class Kind { Shot, Melee, Explosion, Regional };
  void SyncTakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart);
  void SyncTakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer);
  void SyncTakeExplosionDamage(float damage, IDamageDealer* dealer);
  void SyncTakeRegionalDamage(float damage, IDamageDealer* dealer);
  bool ShotOrMeleeDropped(float damage, IDamageDealer* dealer) const;
  void Intake(std::uint32_t damage, IDamageDealer* dealer, Kind kind, bool headshot);
  void UpdateHeadshot(float damage, IDamageDealer* dealer);
  // The owning client's connection while it is connected, else null.
  engine::NetworkConnection* VictimConnection() const;
  void SendNotice(std::int16_t type, IDamageDealer* dealer, const DamageLevel* level);
  engine::NetworkWriter& WriteDamageAndDealer(float damage, IDamageDealer* dealer);
  // A victim's command: the amount must be a finite non-negative number; the dealer an
  // object that deals damage and, when it is a player, one of the sender's own. Null (the
  // reader failed when the input was bad) when the command must go no further.
  static bool AmountReads(float damage, engine::NetworkReader& r);
  IDamageDealer* ResolveCommandDealer(std::uint32_t netId, engine::NetworkReader& r) const;

  float totalDamageReceived_ = 0;
  std::unordered_map<InterfaceRef<IDamageDealer>, LastHeadshotInfo> lastHeadshotInfoDict_;
  float nextSendOnTakeDamageMsgTime_ = 0;
};

}  // namespace Korvane
