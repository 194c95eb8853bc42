#pragma once
// The test species of computer-driven unit (data/ai/TestAIUnit.prefab names it): it walks
// after its navigation agent, turns towards its way by GetNextAngle, replicates its dead flag
// in a one-byte keyframe beside the transform's, and on the other peers replays its life.
// A fill-in of this species fights with its record's loadout.
// And an attacker for the players' templates: it deals damage as its player.

#include <cstdint>
#include <optional>
#include <string>

#include "ai/ai_target_detector.h"
#include "ai/ai_unit.h"
#include "ai/ai_unit_health.h"
#include "ai/fake_player.h"
#include "character/player/player_motor.h"
#include "combat/damage_interfaces.h"
#include "content/items/weapons.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/math/quaternion.h"
#include "engine/nav/nav_agent.h"
#include "engine/net/network_identity.h"
#include "foundation/object_pool.h"
#include "gameserver/replication/body_synchronization.h"
#include "gameserver/replication/keyframe.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace ai_test {

class LifeKeyframe final : public QeSynchronization::Keyframe {
 public:
  bool isDead = false;
  void OnRelease() override {
    Keyframe::OnRelease();
    isDead = false;
  }
  void Serialize(engine::NetworkWriter& w) override { w.Write(static_cast<std::uint8_t>(isDead ? 1 : 0)); }
  void Deserialize(engine::NetworkReader& r) override { isDead = r.ReadByte() != 0; }
};

class Walker final : public Korvane::AIUnitMotor, public QeSynchronization::IKeyframeSynchronization {
  KORVANE_DECLARE_TYPE(Walker, Korvane::AIUnitMotor, "AITest.Walker")

 public:
  float rotateSpeed = 4;
  float maxAngleToForward = 30;
  // Off: the unit does not follow its agent (the agent alone must then not move it).
  bool followAgent = true;
  int keyframesApplied = 0;

  static void DeclareFields(engine::Fields<Walker>& f) {
    f.Field("rotateSpeed", &Walker::rotateSpeed).Field("maxAngleToForward", &Walker::maxAngleToForward);
  }

  // A fill-in fights with its loadout.
  const Korvane::WeaponItem* GetCurrentWeaponItem() const override {
    auto* inventory = GetComponent<Korvane::FakePlayerInventory>();
    const Korvane::WeaponWithAttachments* weapon = inventory ? inventory->GetCurrentWeapon() : nullptr;
    return weapon ? weapon->weapon : nullptr;
  }
  const Korvane::GrenadeItem* GetCurrentGrenadeItem() const override {
    auto* inventory = GetComponent<Korvane::FakePlayerInventory>();
    return inventory ? inventory->GetCurrentGrenadeWeapon() : nullptr;
  }
  Korvane::IUnitTarget* GetTarget() const override {
    auto* detector = GetComponent<Korvane::AITargetDetector>();
    return detector ? detector->currentTarget() : nullptr;
  }
  using Korvane::AIUnitMotor::NavigateToPosition;
  using Korvane::AIUnitMotor::UpdateFaceDirection;

  QeSynchronization::Keyframe* CreateEmptyKeyframe() override {
    return QeUtility::AutoObjectPool::Obtain<LifeKeyframe>().release();
  }
  void PopulateSyncKeyframe(QeSynchronization::Keyframe* k) override { static_cast<LifeKeyframe*>(k)->isDead = isDead; }
  void ApplyKeyframePlayback(QeSynchronization::Keyframe* k, QeSynchronization::Keyframe*, float, float) override {
    syncIsDead = static_cast<LifeKeyframe*>(k)->isDead;
    if (!syncInitialized && syncIsDead) healthInvisible = true;
    syncInitialized = true;
    ++keyframesApplied;
  }
  void CorrectKeyframe(QeSynchronization::Keyframe*, QeSynchronization::Keyframe*, float) override {}
  void OnPreCorrectKeyframe() override {}
  void OnPostCorrectKeyframe() override {}

 protected:
  void Update() override {
    Korvane::AIUnitMotor::Update();
    const float dt = engine::Time::deltaTime();
    if (hasAuthority()) {
      HandleRespawn();
      if (!isDead && followAgent && agent()) {
        KeepTransformAgentDeltaPosition();
        engine::Vector3 way = agent()->velocity();
        way.y = 0;
        UpdateFaceDirection(way, dt);
        const float step = GetNextAngle(GetAngleToForward(), rotateSpeed, maxAngleToForward, dt);
        transform()->SetRotation(transform()->rotation() * engine::Quaternion::Euler(0, step, 0));
      }
      UpdateAgentReachingDestination();
    } else {
      if (auto* handler = synchronizationHandler()) handler->UpdatePlayback(dt, false);
      ApplyLifeSynchronization();
      if (auto* t = transformSynchronization(); t && !isDead) {
        t->ApplyPositionSynchronization();
        t->ApplyRotationSynchronization();
      }
    }
    UpdateVisibility();
  }
  void FixedUpdate() override {
    FixedUpdateRagdoll();
    FinalizePhysicsUpdate();
  }
  void LateUpdate() override { LateUpdateRagdoll(); }
};

// The players' dealer of damage: team and health are its player's; it carries a rifle whose
// kill pushes the body, and a knife; no grenade.
class Attacker final : public engine::Behaviour, public Korvane::IDamageDealer {
  KORVANE_DECLARE_TYPE(Attacker, engine::Behaviour, "AITest.Attacker")

 public:
  static inline engine::WorldLocal<Korvane::GenericWeaponItem> rifle;
  static inline engine::WorldLocal<Korvane::MeleeWeaponItem> knife;

  engine::NetworkIdentity* networkIdentity() override { return GetComponent<engine::NetworkIdentity>(); }
  bool IsPlayer() const override { return true; }
  std::int8_t GetTeamID() const override {
    auto* motor = GetComponent<Korvane::PlayerMotor>();
    return motor ? motor->GetTeamID() : 0;
  }
  Korvane::UnitType GetUnitType() const override { return Korvane::UnitType::Player; }
  Korvane::Health* GetHealthComp() override { return GetComponent<Korvane::Health>(); }
  const Korvane::WeaponItem* GetCurrentWeaponItem() const override { return &rifle.Get(); }
  const Korvane::MeleeWeaponItem* GetCurrentMeleeWeaponItem() const override { return &knife.Get(); }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return name(); }
};

}  // namespace ai_test
