#pragma once
// GrenadeManager: the match's registry of grenades, one networked scene object per match.
//
// The side that controls a thrower (the owning client of a player, the game server for a
// computer-driven unit) launches its grenade at once under a local identifier of its own
// (one byte, wrapping) and asks the server (message 5001) to make the throw official. The
// server hands out a match-wide global identifier, tells every client (they bind it to the
// thrower's own launched copy, or make a copy of their own), burns the fuse of its copy and
// tells every client where it exploded, before the blast's damage is dealt.
//
// A 5001 from a connection that does not control the thrower, naming an item that is not the
// grenade of the thrower's loadout, with numbers that are not finite, an origin farther from
// the thrower's position on the server than a hand reaches, a speed or spin above the
// grenade's throw, or past the thrower's grenades in flight is refused as bad input; one
// that raced the thrower's death or departure is dropped quietly. The carried count is the
// thrower's own check before it throws.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "combat/damage_interfaces.h"
#include "engine/core/ref.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/net/network_behaviour.h"

namespace engine {
struct NetworkMessage;
}

namespace Korvane {

class Grenade;
class GrenadeItem;

class GrenadeManager : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(GrenadeManager, engine::NetworkBehaviour, "Korvane.GrenadeManager")

 public:
  static constexpr std::int16_t throwGrenadeRequestMsgType = 5001;
  // A thrower's grenades in flight on the server at once; no honest client comes near it
  // (a fuse lasts at most a few seconds and the carried count is small).
  static constexpr std::size_t kMaxGrenadesInFlightPerThrower = 16;
  // How far from the thrower's server position a throw may start (the hand's reach plus the
  // way the thrower moves while the request travels), and how much faster than the grenade's
  // throw it may fly or spin.
  static constexpr float kMaxThrowOriginDistance = 3;
  static constexpr float kThrowTolerance = 1.1f;
  static constexpr float kThrowSlack = 0.5f;

  GrenadeManager();
  static GrenadeManager* instance();

  std::uint32_t nextGlobalGrenadeID() const { return nextGlobalGrenadeID_; }
  std::uint8_t nextLocalGrenadeID() const { return nextLocalGrenadeID_; }
  // This process's grenades by identifier (null when none or when it is gone).
  Grenade* GetLocalGrenade(std::uint32_t localID) const;
  Grenade* GetGlobalGrenade(std::uint32_t globalID) const;
  std::optional<std::uint32_t> GetGlobalGrenadeID(const Grenade* grenade) const;
  std::size_t globalGrenadeCount() const { return globalGrenades_.size(); }

  // The one entry of throwers, on the process that controls the thrower; the caller has
  // already spent the grenade.
  void RequestThrowGrenade(IDamageDealer* damageDealer, const GrenadeItem* grenadeItem, engine::Vector3 throwOrigin,
                           engine::Quaternion throwRotation, engine::Vector3 throwVelocity,
                           engine::Vector3 throwTorque);
  // A local grenade object from the item's template, launched.
  Grenade* ThrowGrenade(IDamageDealer* damageDealer, const GrenadeItem* grenadeItem, engine::Vector3 throwOrigin,
                        engine::Quaternion throwRotation, engine::Vector3 throwVelocity, engine::Vector3 throwTorque);
  // Server: the fuse of `grenade` burnt down at `position`.
  void Explode(Grenade* grenade, engine::Vector3 position);
  // Where the thrower's latest grenade exploded (the death ragdolls push away from it).
  std::optional<engine::Vector3> GetLastExplodedGrenadePosition(IDamageDealer* damageDealer) const;

  // Replicates nothing.
  bool OnSerialize(engine::NetworkWriter&, bool) override { return false; }
  void OnDeserialize(engine::NetworkReader&, bool) override {}
  float GetNetworkSendInterval() const override { return 0; }

 protected:
  void Awake() override;
  void OnDestroy() override;
  void OnStartServer() override;

 private:
  struct Throw {
    engine::Vector3 origin;
    engine::Quaternion rotation;
    engine::Vector3 velocity;
    engine::Vector3 torque;
  };
  void HandleThrowingGrenadeRequest(engine::NetworkMessage& message);
  // Why a client's throw could not have happened; null when it could.
  static const char* ImplausibleThrow(const GrenadeItem& item, IDamageDealer* dealer, const Throw& t);
  void InternalHandleThrowingGrenadeRequest(const GrenadeItem* item, IDamageDealer* dealer, std::uint32_t localID,
                                            const Throw& t);
  void SyncThrowGrenade(IDamageDealer* dealer, std::uint32_t localID, std::uint32_t globalID, const GrenadeItem* item,
                        const Throw& t);
  void InternalSyncThrowGrenade(IDamageDealer* dealer, std::uint32_t localID, std::uint32_t globalID,
                                const GrenadeItem* item, const Throw& t);
  void SyncExplode(IDamageDealer* dealer, Grenade* grenade, engine::Vector3 position);
  void InternalSyncExplode(engine::NetworkIdentity* dealerIdentity, std::uint32_t globalID, engine::Vector3 position);
  void InternalDoSyncExplode(IDamageDealer* dealer, Grenade* grenade, engine::Vector3 position);
  std::size_t GrenadesInFlight(IDamageDealer* dealer);
  void StoreLocal(std::uint32_t localID, Grenade* grenade);
  void BindGlobal(std::uint32_t globalID, Grenade* grenade);

  std::uint32_t nextGlobalGrenadeID_ = 0;
  std::uint8_t nextLocalGrenadeID_ = 0;
  engine::NetworkWriter localWriter_;
  std::unordered_map<std::uint32_t, engine::Ref<Grenade>> localGrenades_;
  std::unordered_map<std::uint32_t, engine::Ref<Grenade>> globalGrenades_;
  std::unordered_map<const Grenade*, std::uint32_t> inversedLocalGrenades_;
  std::unordered_map<const Grenade*, std::uint32_t> inversedGlobalGrenades_;
  std::unordered_map<InterfaceRef<IDamageDealer>, engine::Vector3> lastExplodedGrenadePosition_;
  // Server: the thrower of every global identifier handed out and not yet exploded.
  std::unordered_map<std::uint32_t, InterfaceRef<IDamageDealer>> throwsInFlight_;
};

}  // namespace Korvane
