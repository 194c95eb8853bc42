#pragma once
// Melee attacks. A melee state of a character's animator carries a MeleeAttackSMB that
// follows the state's normalized time: on entry it lets the character choose a target, then
// it opens the auto-direction window, the combo window and each hit window (a
// MeleeAttackInfo). During a hit window the character's MeleeAttackHandler tests the units
// its detector lists against the window's cone and reports each unit it hits, once per
// window, to the attacker's damage dealer with the window's byte identifier; the server
// finds the same window again by that identifier (the identifier is the window's place in
// the animator's behaviours, so both sides must hold the same animator setup).

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "combat/damage_interfaces.h"
#include "combat/detector.h"
#include "combat/melee_attack_info.h"
#include "content/items/weapons.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace Korvane {

// What the melee state tells the character (its motor or animator implements it).
class IMeleeAttackBehaviour {
 public:
  virtual ~IMeleeAttackBehaviour() = default;
  virtual void StartAutoMeleeTargeting() = 0;
  virtual void StopAutoMeleeTargeting() = 0;
  virtual void SetMeleeComboAvailable(bool available) = 0;
  virtual void SelectMeleeAttackTarget(float radius, float angleLimit) = 0;
};

class MeleeAttackSMB;

class MeleeAttackHandler : public engine::Behaviour, public IMeleeAttackInfoManager {
  KORVANE_DECLARE_TYPE(MeleeAttackHandler, engine::Behaviour, "Korvane.MeleeAttackHandler")

 public:
  // ---- set on the template
  bool damageReceiverAuthoritative = false;
  float damageMultiplier = 1;  // not read by the hit test
  float attackRadiusMultiplier = 1;
  engine::Ref<Detector> detector;

  IDamageDealer* damageDealer() const { return damageDealer_.Get(); }
  engine::Animator* animator() const { return animator_.Get(); }

  std::uint8_t GetMeleeAttackInfoID(const MeleeAttackInfo* info) const override;
  const MeleeAttackInfo* GetMeleeAttackInfoByID(std::uint8_t identifier) const override;
  float GetMeleeAttackReach(const MeleeAttackInfo& info) const override {
    return info.meleeAttackDetection.radius * attackRadiusMultiplier;
  }

  void Initialize();
  // Numbers the hit windows of the animator's melee states (bound to their receiver by the
  // animator's owner first), in the animator's order and each state's order, from 0.
  virtual void InitializeSMBs();
  void InitializeSMBs(const std::vector<MeleeAttackSMB*>& behaviours);
  // The hit test of one open window.
  virtual void MeleeAttack(MeleeAttackInfo& info);
  // False when the target is missing or dead; else the dealer carries the hit.
  virtual bool HitTheTarget(IDamageReceiver* target, const MeleeAttackInfo& info);
  virtual void OnAttack(float /*damageMultiplier*/, DamageLevel /*damageLevel*/) {}

  static void DeclareFields(engine::Fields<MeleeAttackHandler>& f) {
    f.Field("damageReceiverAuthoritative", &MeleeAttackHandler::damageReceiverAuthoritative)
        .Field("damageMultiplier", &MeleeAttackHandler::damageMultiplier)
        .Field("attackRadiusMultiplier", &MeleeAttackHandler::attackRadiusMultiplier)
        .Field("detector", &MeleeAttackHandler::detector);
  }

 protected:
  void Awake() override { Initialize(); }

 private:
  InterfaceRef<IDamageDealer> damageDealer_;
  engine::Ref<engine::Animator> animator_;
  std::unordered_map<std::uint8_t, MeleeAttackInfo*> meleeAttackInfoDictionary_;
  std::unordered_map<const MeleeAttackInfo*, std::uint8_t> inversedMeleeAttackInfoDictionary_;
  // Keeps the numbered behaviours alive while the table points into them.
  std::vector<std::shared_ptr<engine::StateMachineBehaviour>> numbered_;
  bool initialized_ = false;
};

// The player's handler also shakes the local player's camera for its own hits.
class CharacterMeleeAttackHandler : public MeleeAttackHandler {
  KORVANE_DECLARE_TYPE(CharacterMeleeAttackHandler, MeleeAttackHandler, "Korvane.CharacterMeleeAttackHandler")

 public:
  ShakeOptions lowShake{1, {1, 1, 1}, {1, 1, 1}, 0.01f, 50, 0.2f, true};
  ShakeOptions mediumShake{1, {1, 1, 1}, {1, 1, 1}, 0.015f, 50, 0.2f, true};
  ShakeOptions highShake{2, {1, 1, 1}, {1, 1, 1}, 0.015f, 50, 0.2f, true};

  void OnAttack(float damageMultiplier, DamageLevel damageLevel) override;
};

class MeleeAttackSMB : public engine::StateMachineBehaviour {
  KORVANE_DECLARE_TYPE(MeleeAttackSMB, engine::StateMachineBehaviour, "Korvane.MeleeAttackSMB")

 public:
  bool canCombo = false;
  TimingInfo comboAvabilableTime{};
  bool selectMeleeAttackTargetOnStart = true;
  float detectionRadius = 3;
  float meleeAttackAutoDirectAngleLimit = 90;
  TimingInfo autoDirect{};
  std::vector<MeleeAttackInfo> meleeAttackInfos;

  IMeleeAttackBehaviour* meleeAttackBehaviour() const { return behaviour_.Get(); }
  MeleeAttackHandler* meleeAttackHandler() const { return handler_.Get(); }
  float lastNormalizedTime() const { return lastNormalizedTime_; }

  void SetupMeleeAttackBehaviour(IMeleeAttackBehaviour* behaviour) { behaviour_ = behaviour; }
  void SetupMeleeAttackHandler(MeleeAttackHandler* handler) { handler_ = engine::Ref<MeleeAttackHandler>(handler); }
  void Initialize();

  // The state's steps with what they read of the animator: its normalized time, and whether
  // the character is this process's own ("HasAuthority").
  void Enter();
  void Update(float normalizedTime, bool hasAuthority);
  void Exit(bool hasAuthority);

  void OnStateEnter(engine::Animator& animator, const engine::StateSnapshot& state, int layerIndex) override;
  void OnStateUpdate(engine::Animator& animator, const engine::StateSnapshot& state, int layerIndex) override;
  void OnStateExit(engine::Animator& animator, const engine::StateSnapshot& state, int layerIndex) override;

  static void DeclareFields(engine::Fields<MeleeAttackSMB>& f) {
    f.Field("canCombo", &MeleeAttackSMB::canCombo)
        .Field("comboAvabilableTime", &MeleeAttackSMB::comboAvabilableTime)
        .Field("selectMeleeAttackTargetOnStart", &MeleeAttackSMB::selectMeleeAttackTargetOnStart)
        .Field("detectionRadius", &MeleeAttackSMB::detectionRadius)
        .Field("meleeAttackAutoDirectAngleLimit", &MeleeAttackSMB::meleeAttackAutoDirectAngleLimit)
        .Field("autoDirect", &MeleeAttackSMB::autoDirect)
        .Field("meleeAttackInfos", &MeleeAttackSMB::meleeAttackInfos);
  }

 private:
  InterfaceRef<IMeleeAttackBehaviour> behaviour_;
  engine::Ref<MeleeAttackHandler> handler_;
  float lastNormalizedTime_ = -1;
};

}  // namespace Korvane
