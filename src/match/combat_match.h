#pragma once
// The match as health and damage see it: the game manager fills the world's combat slot with
// this while it lives, so kills are scored, respawns asked and spawn points found through its
// rule.

#include "combat/match_hook.h"

namespace Korvane {

class GameManager;

class CombatMatchOfGameManager final : public ICombatMatch {
 public:
  explicit CombatMatchOfGameManager(GameManager& manager) : manager_(manager) {}

  bool IsMatchOver() const override;
  bool AcceptsDamage() const override;
  bool isPvp() const override;
  void HandleKill(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer, bool provideScore,
                  KillInfo& info) override;
  bool HandleAssist(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer,
                    engine::NetworkIdentity* assistant, bool provideScore) override;
  bool GetSpawnPoint(std::int8_t teamID, engine::Vector3& position, engine::Quaternion& rotation) override;
  float GetInvulnerableDurationAfterRespawn(engine::NetworkIdentity* player) override;
  bool IsAllowedToRespawn(engine::NetworkIdentity* player, bool& isPaidRespawn) override;
  void ServerRequestPaidRespawn(engine::NetworkIdentity* player, std::function<void(bool)> done) override;
  std::uint32_t GetDeathCount(engine::NetworkIdentity* player) override;
  bool GetHealthRecovery(float& delay, float& rate) override;
  void ShowPlayerKill(std::int32_t killerWeaponID, const KillInfo& info) override;
  void IndicateKill(engine::NetworkIdentity* killer, engine::NetworkIdentity* killed, std::int32_t killerWeaponID,
                    const KillInfo& info) override;
  void ShowPlayerAssist() override;

 private:
  GameManager& manager_;
};

}  // namespace Korvane
