#pragma once
// What a dungeon level's scene is built from at load:
// - DungeonStage reads the level's checkpoint document and its rule from a bundle, builds the
//   checkpoints into its scene and makes the rule the scene's own (whatever the game mode);
//   a document or rule that does not read is logged and leaves the scene without them;
// - DungeonTemplateSpawner makes its enemies from a spawnable template and, on the game
//   server, spawns them on every peer;
// - DungeonEnemy is the plainest enemy of team 2: it takes the players' shots, blows and
//   blasts through its health (on the body parts below the health's limb root) and is dead
//   once its health died.

#include <cstdint>
#include <string>

#include "character/player/unit.h"
#include "combat/character_health.h"
#include "combat/damage_interfaces.h"
#include "engine/core/behaviour.h"
#include "match/spawn_setups.h"

namespace Korvane {

class DungeonStage : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(DungeonStage, engine::Behaviour, "Korvane.DungeonStage")

 public:
  std::string bundleName;
  std::string checkPointsAsset;
  std::string ruleAsset;
  // The network scene identifier of the checkpoints' root, the same on every peer.
  std::uint32_t checkPointsSceneId = 0;

  static void DeclareFields(engine::Fields<DungeonStage>& f) {
    f.Field("bundleName", &DungeonStage::bundleName)
        .Field("checkPointsAsset", &DungeonStage::checkPointsAsset)
        .Field("ruleAsset", &DungeonStage::ruleAsset)
        .Field("checkPointsSceneId", &DungeonStage::checkPointsSceneId);
  }

 protected:
  void Awake() override;
};

class DungeonTemplateSpawner : public BaseSpawner {
  KORVANE_DECLARE_TYPE(DungeonTemplateSpawner, BaseSpawner, "Korvane.DungeonTemplateSpawner")

 public:
  std::string templateId;

  static void DeclareFields(engine::Fields<DungeonTemplateSpawner>& f) {
    f.Field("templateId", &DungeonTemplateSpawner::templateId);
  }
  std::string* spawnedTemplate() override { return &templateId; }
  // Null without the template or when it holds no DungeonEnemy.
  Unit* Spawn(CheckPoint* checkPoint, engine::Vector3 position, engine::Quaternion rotation,
              engine::Transform* destination, const std::string& spawnAnimatorStateOverride) override;
};

class DungeonEnemyHealth : public CharacterHealth {
  KORVANE_DECLARE_TYPE(DungeonEnemyHealth, CharacterHealth, "Korvane.DungeonEnemyHealth")

 public:
  ITeamIdentity* teamIdentity() const override;
  IDamageReceiver* damageReceiver() const override;

 protected:
  void Die(engine::NetworkIdentity* killer, const KillInfo& info, std::uint32_t deathCount) override;
};

class DungeonEnemy : public Unit, public IDamageReceiver {
  KORVANE_DECLARE_TYPE(DungeonEnemy, Unit, "Korvane.DungeonEnemy")

 public:
  std::int8_t GetTeamID() const override { return 2; }
  Health* GetHealthComp() override;
  bool IsDead() const override { return dead_; }

  // ---- the damage it takes, through its health
  UnitType GetUnitType() const override { return UnitType::Trash; }
  engine::Vector3 GetPosition() const override { return Unit::GetPosition(); }
  std::uint8_t GetLifeId() const override;
  bool TakeDamage(float damage, IDamageDealer* dealer) override;
  bool TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) override;
  bool TakeExplosionDamage(float damage, IDamageDealer* dealer) override;
  bool TakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer) override;
  bool TakeRegionalDamage(float damage, IDamageDealer* dealer) override;

 private:
  friend class DungeonEnemyHealth;
  DungeonEnemyHealth* health() const;
  // Null once dead.
  DungeonEnemyHealth* LivingHealth() const;
  bool dead_ = false;
};


}  // namespace Korvane
