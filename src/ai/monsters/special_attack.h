#pragma once
// Special attacks of zombies beyond their melee swings, each one an animation:
// - SpecialAttackSMB, on an animator state, fires its attack once per entry into the state
//   when the normalized time reaches triggerTime (also in a looping state, and also when the
//   first update already lies beyond it) through the unit's ISpecialAttackBehaviour;
// - AutoDirectSMB lets the body turn toward a target during a window of an attack animation;
// - SpecialAttackHandler, on the zombie's object, executes the attacks by identifier (the
//   string hash of the definition's identifier): a damage-over-time area dropped on the ground
//   under the zombie, a teleport next to the target (cut back at a navigation-mesh edge), a
//   grenade throw, and a unit spawned beside the zombie and counted by the current
//   checkpoint's process.
// Every machine plays the states; each attack decides where it acts: the drop anywhere (areas
// that live on the network only on the server), the teleport and the throw where the zombie
// has authority, the spawn only on the server. Unknown identifiers, missing templates or items
// and failed ground or mesh tests do nothing. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ai/monsters/zombie_motor.h"
#include "combat/damage_interfaces.h"
#include "combat/melee_attack_info.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "foundation/range.h"

namespace Korvane {

class AITargetDetector;
class AIUnitMotor;
class GrenadeItem;

struct DotDropDefinition {
  std::string identifier;
  float dotDamage = 0;
  float dotDamageInterval = 1;
  float dotLifeTime = 1;
  engine::Vector3 dropTestOffsetOffset{};
  float dropTestDistance = 1;
  int dropLayer = 0;
  bool neglectDamageReceiverTeamID = false;  // kept with the content; the areas always spare the team
  std::string dotPrefab;                      // a spawnable template carrying a DamageDealerDOT
  static void DeclareFields(engine::Fields<DotDropDefinition>& f) {
    using T = DotDropDefinition;
    f.Field("identifier", &T::identifier)
        .Field("dotDamage", &T::dotDamage)
        .Field("dotDamageInterval", &T::dotDamageInterval)
        .Field("dotLifeTime", &T::dotLifeTime)
        .Field("dropTestOffsetOffset", &T::dropTestOffsetOffset)
        .Field("dropTestDistance", &T::dropTestDistance)
        .Field("dropLayer", &T::dropLayer)
        .Field("neglectDamageReceiverTeamID", &T::neglectDamageReceiverTeamID)
        .Field("dotPrefab", &T::dotPrefab);
  }
};

struct TeleportDefinition {
  std::string identifier;
  Range distanceOffset{1, 2};
  float angleSpread = 0;
  int areaMask = -1;
  static void DeclareFields(engine::Fields<TeleportDefinition>& f) {
    using T = TeleportDefinition;
    f.Field("identifier", &T::identifier)
        .Field("distanceOffset", &T::distanceOffset)
        .Field("angleSpread", &T::angleSpread)
        .Field("areaMask", &T::areaMask);
  }
};

struct ThrowGrenadeDefinition {
  std::string identifier;
  const GrenadeItem* grenadeItem = nullptr;  // the zombie's own, set after instantiation
  engine::Vector3 throwGrenadeOriginOffset{};
  engine::Vector3 throwPositionWithoutTarget{0, 0, 10};
  float angleOffset = 0;
  static void DeclareFields(engine::Fields<ThrowGrenadeDefinition>& f) {
    using T = ThrowGrenadeDefinition;
    f.Field("identifier", &T::identifier)
        .Field("throwGrenadeOriginOffset", &T::throwGrenadeOriginOffset)
        .Field("throwPositionWithoutTarget", &T::throwPositionWithoutTarget)
        .Field("angleOffset", &T::angleOffset);
  }
};

struct SpawnUnitDefinition {
  std::string identifier;
  std::string prefabId;
  engine::Vector3 spawnPositionOffset{};
  float spawnRotationOffset = 0;
  std::string spawnAnimation;
  static void DeclareFields(engine::Fields<SpawnUnitDefinition>& f) {
    using T = SpawnUnitDefinition;
    f.Field("identifier", &T::identifier)
        .Field("prefabId", &T::prefabId)
        .Field("spawnPositionOffset", &T::spawnPositionOffset)
        .Field("spawnRotationOffset", &T::spawnRotationOffset)
        .Field("spawnAnimation", &T::spawnAnimation);
  }
};

class SpecialAttackHandler : public engine::Behaviour, public ISpecialAttackHandler {
  KORVANE_DECLARE_TYPE(SpecialAttackHandler, engine::Behaviour, "Korvane.SpecialAttackHandler")

 public:
  std::vector<DotDropDefinition> dotDropDefinitions;
  std::vector<TeleportDefinition> teleportDefinitions;
  std::vector<ThrowGrenadeDefinition> throwGrenadeDefinitions;
  std::vector<SpawnUnitDefinition> spawnUnitDefinitions;

  // The identifiers are the string hashes of the definitions' identifiers.
  void DropDOT(int identifier) override;
  void TeleportToTarget(int identifier) override;
  void ThrowGrenade(int identifier) override;
  void SpawnUnit(int identifier) override;

  // Rebuilds the dictionaries from the lists (a later duplicate replaces an earlier one).
  void BuildDictionaries();

  static void DeclareFields(engine::Fields<SpecialAttackHandler>& f) {
    using T = SpecialAttackHandler;
    f.Field("dotDropDefinitions", &T::dotDropDefinitions)
        .Field("teleportDefinitions", &T::teleportDefinitions)
        .Field("throwGrenadeDefinitions", &T::throwGrenadeDefinitions)
        .Field("spawnUnitDefinitions", &T::spawnUnitDefinitions);
  }

 protected:
  void Awake() override;

 private:
  IUnitTarget* currentTarget() const;
  // Where a teleport lands: the snapped arrival point, cut back where the mesh ray from the
  // snapped target stops; false when a snap fails.
  bool ArrivalPoint(const TeleportDefinition& definition, engine::Vector3& at, engine::Vector3& offset) const;

  engine::Ref<AITargetDetector> targetDetector_;
  InterfaceRef<IDamageDealer> damageDealer_;
  engine::Ref<AIUnitMotor> teleportable_;
  std::unordered_map<int, DotDropDefinition> dotDrops_;
  std::unordered_map<int, TeleportDefinition> teleports_;
  std::unordered_map<int, ThrowGrenadeDefinition> throws_;
  std::unordered_map<int, SpawnUnitDefinition> spawns_;
};

enum class SpecialAttackType { SpawnDOT = 0, TeleportToTarget = 1, ThrowGrenade = 2, Dead = 3, SpawnUnit = 4 };

class SpecialAttackSMB : public engine::StateMachineBehaviour {
  KORVANE_DECLARE_TYPE(SpecialAttackSMB, engine::StateMachineBehaviour, "Korvane.SpecialAttackSMB")

 public:
  SpecialAttackType type = SpecialAttackType::SpawnDOT;
  float triggerTime = 0;
  std::string identifier;

  void Setup(ISpecialAttackBehaviour* behaviour) { behaviour_ = behaviour; }
  ISpecialAttackBehaviour* specialAttackBehaviour() const { return behaviour_.Get(); }
  float lastNormalizedTime() const { return lastNormalizedTime_; }

  void Enter() { lastNormalizedTime_ = -1; }
  void Update(float normalizedTime);

  void OnStateEnter(engine::Animator&, const engine::StateSnapshot&, int) override { Enter(); }
  void OnStateUpdate(engine::Animator&, const engine::StateSnapshot& state, int) override {
    Update(state.normalizedTime);
  }

  static void DeclareFields(engine::Fields<SpecialAttackSMB>& f) {
    f.Field("type", &SpecialAttackSMB::type)
        .Field("triggerTime", &SpecialAttackSMB::triggerTime)
        .Field("identifier", &SpecialAttackSMB::identifier);
  }

 private:
  InterfaceRef<ISpecialAttackBehaviour> behaviour_;
  float lastNormalizedTime_ = -1;
};

class AutoDirectSMB : public engine::StateMachineBehaviour {
  KORVANE_DECLARE_TYPE(AutoDirectSMB, engine::StateMachineBehaviour, "Korvane.AutoDirectSMB")

 public:
  bool selectTargetOnStart = true;
  float detectionRadius = 5;
  float autoDirectAngleLimit = 90;
  TimingInfo autoDirect{};

  void Setup(IAutoDirectBehaviour* behaviour) { behaviour_ = behaviour; }
  IAutoDirectBehaviour* autoDirectBehaviour() const { return behaviour_.Get(); }

  void Enter();
  void Update(float normalizedTime, bool hasAuthority);
  void Exit(bool hasAuthority);

  void OnStateEnter(engine::Animator&, const engine::StateSnapshot&, int) override { Enter(); }
  void OnStateUpdate(engine::Animator& animator, const engine::StateSnapshot& state, int) override {
    Update(state.normalizedTime, animator.GetBool("HasAuthority"));
  }
  void OnStateExit(engine::Animator& animator, const engine::StateSnapshot&, int) override {
    Exit(animator.GetBool("HasAuthority"));
  }

  static void DeclareFields(engine::Fields<AutoDirectSMB>& f) {
    f.Field("selectTargetOnStart", &AutoDirectSMB::selectTargetOnStart)
        .Field("detectionRadius", &AutoDirectSMB::detectionRadius)
        .Field("autoDirectAngleLimit", &AutoDirectSMB::autoDirectAngleLimit)
        .Field("autoDirect", &AutoDirectSMB::autoDirect);
  }

 private:
  InterfaceRef<IAutoDirectBehaviour> behaviour_;
  float lastNormalizedTime_ = -1;
};

}  // namespace Korvane
