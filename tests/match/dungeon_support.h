#pragma once
// A dungeon's soldier for the match tests: the player templates get a PlayerMotor (the
// player's unit, which dies and comes back with its health), a capsule and a kinematic body
// that the checkpoint areas and triggers see, and a health of 100.

#include <string>

#include "character/player/player_motor.h"
#include "combat/health.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace match_test {

class DungeonPlayerHealth final : public Korvane::Health {
  KORVANE_DECLARE_TYPE(DungeonPlayerHealth, Korvane::Health, "MatchTest.DungeonPlayerHealth")

 public:
  Korvane::ITeamIdentity* teamIdentity() const override { return gameObject()->GetComponent<Korvane::PlayerMotor>(); }

 protected:
  void Die(engine::NetworkIdentity*, const Korvane::KillInfo&, std::uint32_t) override {
    if (auto* motor = gameObject()->GetComponent<Korvane::PlayerMotor>()) motor->isDead = true;
  }
  void InternalRespawn(const engine::Vector3& position, const engine::Quaternion& rotation, std::uint8_t lifeId,
                       std::uint32_t health) override {
    Health::InternalRespawn(position, rotation, lifeId, health);
    if (auto* motor = gameObject()->GetComponent<Korvane::PlayerMotor>()) motor->isDead = false;
  }
};

inline void MakeDungeonSoldier(const std::string& templateId) {
  engine::GameObject* player = Korvane::SpawnablePrefabManager::GetSpawnablePrefab(templateId);
  if (!player) return;
  player->AddComponent<Korvane::PlayerMotor>();
  player->AddComponent<engine::CapsuleCollider>();
  player->AddComponent<engine::Rigidbody>()->isKinematic = true;
  player->AddComponent<DungeonPlayerHealth>()->maxHealth = 100;
}

}  // namespace match_test
