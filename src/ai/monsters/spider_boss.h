#pragma once
// The spider boss: a giant boss with a laser. SpiderBossSkillHelper aims the beam at the
// target, sweeps it after the target (closing min(1, laserBeamMoveSpeed × dt) of the angular
// gap each frame), keeps it on the boss's forward side, and while the beam is on deals
// laserBeamDamagePerHit to every receiver in a capsule along it once per
// laserBeamDamageInterval (each receiver once a tick however many colliders it has there);
// the capsule ends laserBeamRadius before the first wall. Its keyframe (1 or 13 bytes) carries
// the two flags and, while aiming, the target point. SpiderBossLaserBeamAttackSMB times the
// preparation, sweep, start and stop within the laser attack state; the spider's animator
// turns the upper body to follow the beam during that state. Decisions and damage happen only
// where the boss has authority. Main thread only.

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "ai/ai_damage_dealing_handler.h"
#include "ai/monsters/giant_boss_controller.h"
#include "ai/monsters/laser_beam_controller.h"
#include "ai/monsters/regional_attack_handler.h"
#include "character/animation/animator_state_sets.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "engine/physics/collider.h"
#include "gameserver/replication/keyframe.h"

namespace Korvane {

class SpiderBossController;

class SpiderBossSkillHelperKeyframe final : public QeSynchronization::Keyframe {
 public:
  bool aimingForLaserBeam = false;
  bool emittingLaserBeam = false;
  engine::Vector3 laserBeamTargetPoint{};

  static std::uint8_t EncodeStates(bool aiming, bool using_) {
    return static_cast<std::uint8_t>((aiming ? 1 : 0) | (using_ ? 2 : 0));
  }
  static void DecodeStates(std::uint8_t states, bool& aiming, bool& using_) {
    aiming = (states & 1) != 0;
    using_ = (states & 2) != 0;
  }

  void OnRelease() override;
  void Serialize(engine::NetworkWriter& writer) override;
  // Other flag bits, a point that is not finite or a keyframe cut short fail the reader.
  void Deserialize(engine::NetworkReader& reader) override;
};

class SpiderBossSkillHelper : public engine::Behaviour, public QeSynchronization::IKeyframeSynchronization {
  KORVANE_DECLARE_TYPE(SpiderBossSkillHelper, engine::Behaviour, "Korvane.SpiderBossSkillHelper")

 public:
  static constexpr int kMaxColliders = 16;

  // ---- set on the object template
  float laserBeamTargetClampWeight = 0.5f;
  engine::Ref<engine::Transform> defaultLaserBeamTarget;
  engine::Vector3 laserBeamOrignOffset{};
  float laserBeamMoveSpeed = 2;
  float laserBeamRadius = 0.5f;
  float laserBeamDamagePerHit = 10;
  float laserBeamDamageInterval = 0.25f;
  float laserBeamAimPointOffset = -1;
  int laserBeamEnvLayer = 0;
  int laserBeamTargetLayer = 0;
  engine::Ref<LaserBeamController> laserBeamController;

  // ---- run-time state
  engine::Vector3 laserBeamTargetPoint{};
  bool aimingForLaserBeam = false;
  bool emittingLaserBeam = false;
  float lastLaserBeamTime = 0;
  std::uint64_t currentLocalKeyframeID = 0;
  bool syncAimingForLaserBeam = false;
  bool syncUsingLaserBeam = false;
  engine::Vector3 syncLaserBeamTargetPoint{};
  bool syncInitialized = false;

  AIDamageDealingHandler* damageDealingHandler() const { return dealing_.Get(); }
  GiantBossMotor* controller() const { return boss_.Get(); }
  const std::vector<IDamageReceiver*>& hittedTargets() const { return hittedTargets_; }

  void PrepareLaserBeam();
  void UpdateLaserBeam(float deltaTime);
  void StartLaserBeam();
  void StopLaserBeam();
  void ConstrainLaserBeamTarget();
  engine::Vector3 GetClampedAimTarget(engine::Vector3 aimTarget, float clampWeight) const;
  void UpdateLaserBeamAttak();
  // The beam's end: the target point, or laserBeamRadius before the first wall on the way.
  engine::Vector3 LaserBeamEnd() const;
  // The receivers one tick damages (also filling hittedTargets).
  std::vector<IDamageReceiver*> CollectLaserBeamReceivers();
  void DealLaserBeamDamage(float damage);
  void ApplySynchronization(float deltaTime);
  // The late-update step: turn the beam, tick its damage.
  void Step();

  QeSynchronization::Keyframe* CreateEmptyKeyframe() override;
  void PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) override;
  void ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe, QeSynchronization::Keyframe* nextKeyframe,
                             float playbackTime, float deltaTime) override;
  void CorrectKeyframe(QeSynchronization::Keyframe*, QeSynchronization::Keyframe*, float) override {}
  void OnPreCorrectKeyframe() override {}
  void OnPostCorrectKeyframe() override {}

  static void DeclareFields(engine::Fields<SpiderBossSkillHelper>& f);

 protected:
  void Awake() override;
  void LateUpdate() override { Step(); }

 private:
  bool HasAuthority() const;
  engine::Vector3 Origin() const;
  engine::Vector3 GoalPoint(const IUnitTarget& target) const;

  engine::Ref<AIDamageDealingHandler> dealing_;
  engine::Ref<GiantBossMotor> boss_;
  std::array<engine::Collider*, kMaxColliders> hittedColliders_{};
  std::vector<IDamageReceiver*> hittedTargets_;
};

class SpiderBossAnimator : public GiantBossAnimator {
  KORVANE_DECLARE_TYPE(SpiderBossAnimator, GiantBossAnimator, "Korvane.SpiderBossAnimator")

 public:
  AnimatorStates laserBeamState;
  SpiderBossSkillHelper* skillHelper() const { return helper_.Get(); }

  void UpdatePose(float deltaTime) override;
  void UpdateAnimator(float deltaTime) override;
  void ApplyAnimatorSynchronization(float deltaTime) override;

  static void DeclareFields(engine::Fields<SpiderBossAnimator>& f) {
    f.Field("laserBeamState", &SpiderBossAnimator::laserBeamState);
  }

 protected:
  SpiderBossAnimator() = default;
  void Initialize() override;

 private:
  engine::Ref<SpiderBossSkillHelper> helper_;
};

class SpiderBossController : public SpiderBossAnimator {
  KORVANE_DECLARE_TYPE(SpiderBossController, SpiderBossAnimator, "Korvane.SpiderBossController")

 public:
  SpiderBossController() = default;

 protected:
  void Update() override { HandleUpdate(engine::Time::deltaTime()); }
  void LateUpdate() override { HandleLateUpdate(engine::Time::deltaTime()); }
};

class SpiderBossLaserBeamAttackSMB : public engine::StateMachineBehaviour {
  KORVANE_DECLARE_TYPE(SpiderBossLaserBeamAttackSMB, engine::StateMachineBehaviour, "Korvane.SpiderBossLaserBeamAttackSMB")

 public:
  float startLaserBeamNormalizedTime = 0;
  float endLaserBeamNormalizedTime = 0;
  ArenaCameraShake shake;
  float lastNormalizedTime = 0;

  void OnStateEnter(engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layerIndex) override;
  void OnStateUpdate(engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layerIndex) override;
  void OnStateExit(engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layerIndex) override;

  static void DeclareFields(engine::Fields<SpiderBossLaserBeamAttackSMB>& f) {
    f.Field("startLaserBeamNormalizedTime", &SpiderBossLaserBeamAttackSMB::startLaserBeamNormalizedTime)
        .Field("endLaserBeamNormalizedTime", &SpiderBossLaserBeamAttackSMB::endLaserBeamNormalizedTime);
  }

 private:
  SpiderBossSkillHelper* Find(engine::Animator& animator);
  void Step(engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layerIndex);
  engine::Ref<SpiderBossSkillHelper> handler_;
  bool searched_ = false;
};

}  // namespace Korvane
