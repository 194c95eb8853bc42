#pragma once
// What health and damage ask of the match (kill scoring, respawn permission, spawn points,
// recovery, the kill feed). The match library sits above this one, so it fills the world's
// slot when its game manager wakes and clears it when it goes; without a match every answer
// is the match-less default below.

#include <cstdint>
#include <functional>

#include "combat/damage_types.h"
#include "engine/core/world_local.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace engine {
class NetworkIdentity;
}

namespace Korvane {

class Health;
class GameLevel;

class ICombatMatch {
 public:
  virtual ~ICombatMatch() = default;
  // GameEnded or GameFailed.
  virtual bool IsMatchOver() const { return false; }
  // Playing or earlier: units take damage; not once the match ended, failed or restarts.
  virtual bool AcceptsDamage() const { return !IsMatchOver(); }
  virtual bool isPvp() const { return false; }
  // The staged match's level; none without a match manager or level.
  virtual const GameLevel* GetGameLevel() const { return nullptr; }
  // Server: the rule scores the kill and may set doubleKill or suicide in `info`.
  virtual void HandleKill(engine::NetworkIdentity* /*killed*/, engine::NetworkIdentity* /*killer*/,
                          bool /*provideScore*/, KillInfo& /*info*/) {}
  // Server: whether the assist was counted.
  virtual bool HandleAssist(engine::NetworkIdentity* /*killed*/, engine::NetworkIdentity* /*killer*/,
                            engine::NetworkIdentity* /*assistant*/, bool /*provideScore*/) {
    return false;
  }
  // False: no spawn point known; the unit respawns where it stands.
  virtual bool GetSpawnPoint(std::int8_t /*teamID*/, engine::Vector3& /*position*/,
                             engine::Quaternion& /*rotation*/) {
    return false;
  }
  // The player-facing questions, for the player whose object has this identity.
  virtual float GetInvulnerableDurationAfterRespawn(engine::NetworkIdentity* /*player*/) { return 0; }
  virtual bool IsAllowedToRespawn(engine::NetworkIdentity* /*player*/, bool& isPaidRespawn) {
    isPaidRespawn = false;
    return false;
  }
  virtual void ServerRequestPaidRespawn(engine::NetworkIdentity* /*player*/, std::function<void(bool)> done) {
    done(true);
  }
  virtual std::uint32_t GetDeathCount(engine::NetworkIdentity* /*player*/) { return 0; }
  // Whether the rule lets health recover, with its delay (s) and rate (per s).
  virtual bool GetHealthRecovery(float& /*delay*/, float& /*rate*/) { return false; }
  // Client feedback; the weapon is an item identifier, -1 for none.
  virtual void ShowPlayerKill(std::int32_t /*killerWeaponID*/, const KillInfo& /*info*/) {}
  virtual void IndicateKill(engine::NetworkIdentity* /*killer*/, engine::NetworkIdentity* /*killed*/,
                            std::int32_t /*killerWeaponID*/, const KillInfo& /*info*/) {}
  virtual void ShowPlayerAssist() {}
};

// The world's match, or the match-less default.
ICombatMatch& CombatMatch();
// The match fills it (null to clear).
void SetCombatMatch(ICombatMatch* match);

}  // namespace Korvane
