#pragma once
// Where a networked object is and how it is turned, as a part of its keyframe handler:
// - ActorSynchronization for characters: the pose and grounded flag of the object's body
//   (IActorBody);
// - TransformSynchronization for other moving objects: the object's own transform;
//   InterpolatedTransformSynchronization reads and writes a separate visual transform
//   where it has authority.
//
// The authority side sends pose, velocity and angular velocity (per second, measured over
// the nominal send interval). The other sides play back keyframe pose + velocity × time
// since the keyframe plus a correction offset: when a new keyframe disagrees with what is
// shown, the difference becomes the offset, which then keeps (1 − errorCorrectionSpeed ×
// frame time) of itself per frame, so nothing jumps. A teleport (Teleported on the authority
// side) advances the continuity number, and a keyframe with a new number makes the copy
// jump there without an offset. Playback never moves the object by itself: the unit's motor
// calls ApplyPositionSynchronization / ApplyRotationSynchronization where its update wants
// the replicated pose.
//
// Keyframe (little-endian):
//   flags      byte: bits 5-7 continuity number, bit 0 grounded (body only), bits 1-4 zero
//   position   3 floats          } when synchronizePosition
//   velocity   3 half floats     }
//   rotation   4 floats x y z w  } when synchronizeRotation
//   angular    4 floats x y z w  }
// 1, 19, 33 or 51 bytes. Both ends must agree on the two synchronize settings. A velocity
// goes out within the half's range (±65504 m/s; a faster one at that edge). A received
// keyframe with a non-finite pose or velocity fails the reader (a bad message).

#include <cstdint>
#include <optional>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/net/network_identity.h"
#include "gameserver/replication/actor_body.h"
#include "gameserver/replication/keyframe.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace Korvane {

// The keyframe of both kinds; a transform's never carries the grounded bit.
class PoseSynchronizationKeyframe final : public QeSynchronization::Keyframe {
 public:
  // Copied from the part; never transmitted.
  bool synchronizePosition = true;
  bool synchronizeRotation = true;
  bool carriesGrounded = false;
  std::uint8_t states = 0;  // reserved
  bool isGrounded = false;
  std::uint8_t continuityID = 0;
  engine::Vector3 position{};
  engine::Vector3 velocity{};
  engine::Quaternion rotation = engine::Quaternion::identity;
  engine::Quaternion angularVelocity = engine::Quaternion::identity;
  // Set on the receiving side when the keyframe starts a new continuity.
  bool teleported = false;

  void OnRelease() override;
  void Serialize(engine::NetworkWriter& writer) override;
  void Deserialize(engine::NetworkReader& reader) override;
};

// What the two kinds share; they differ in where the pose is read and written.
class PoseSynchronization : public engine::Behaviour, public QeSynchronization::IKeyframeSynchronization {
  KORVANE_DECLARE_TYPE(PoseSynchronization, engine::Behaviour, "Korvane.PoseSynchronization")

 public:
  static constexpr std::uint8_t kContinuityCount = 8;

  bool synchronizePosition = true;
  bool synchronizeRotation = true;
  float errorCorrectionSpeed = 10;

  engine::Event<engine::Vector3> onPositionSnap;
  engine::Event<engine::Quaternion> onRotationSnap;

  std::optional<engine::Vector3> prevPosition;
  std::optional<engine::Quaternion> prevRotation;
  float currentPlaybackTime = 0;
  PoseSynchronizationKeyframe* currentKeyframe = nullptr;
  engine::Vector3 extrapolationPositionDrift{};
  engine::Quaternion extrapolationRotationDrift = engine::Quaternion::identity;
  std::uint8_t continuityID = 0;
  engine::Vector3 positionBeforeCorrection{};
  engine::Quaternion rotationBeforeCorrection = engine::Quaternion::identity;
  bool resetExtrapolationAfterCorrection = false;

  // The object's handler, looked up at creation (or at first use, for parts added first).
  QeSynchronization::KeyframeSynchronizationHandler* synchronizationHandler() const;

  engine::Vector3 syncPositionWithOutErrorCorrection() const;
  engine::Vector3 syncPosition() const { return syncPositionWithOutErrorCorrection() + extrapolationPositionDrift; }
  engine::Quaternion syncRotationWithOutErrorCorrection() const;
  engine::Quaternion syncRotation() const { return syncRotationWithOutErrorCorrection() * extrapolationRotationDrift; }
  engine::Vector3 syncVelocity() const { return currentKeyframe ? currentKeyframe->velocity : engine::Vector3(); }
  engine::Quaternion syncAngularVelocity() const {
    return currentKeyframe ? currentKeyframe->angularVelocity : engine::Quaternion::identity;
  }
  engine::Vector3 syncInertiaVelocity() const { return {}; }

  virtual void ApplyPositionSynchronization();
  void ApplyRotationSynchronization();
  // Authority side, right after a discontinuous move: the next velocity is zero and the
  // copies jump.
  void Teleported();

  QeSynchronization::Keyframe* CreateEmptyKeyframe() override;
  void PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) override;
  void ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe, QeSynchronization::Keyframe* nextKeyframe,
                             float playbackTime, float deltaTime) override;
  void CorrectKeyframe(QeSynchronization::Keyframe* lastKeyframe, QeSynchronization::Keyframe* nextKeyframe,
                       float interpolationTime) override;
  void OnPreCorrectKeyframe() override;
  void OnPostCorrectKeyframe() override;

  virtual engine::Vector3 position() const = 0;
  virtual void SetPosition(engine::Vector3 position) = 0;
  virtual engine::Quaternion rotation() const = 0;
  virtual void SetRotation(engine::Quaternion rotation) = 0;

  static void DeclareFields(engine::Fields<PoseSynchronization>& f);

 protected:
  PoseSynchronization() = default;
  void Awake() override;
  void OnDestroy() override;
  // The body's grounded state (a transform has none).
  virtual bool CarriesGrounded() const { return false; }
  virtual bool ReadGrounded() const { return false; }

 private:
  float SendInterval() const;
  mutable engine::Ref<QeSynchronization::KeyframeSynchronizationHandler> handler_;
};

class ActorSynchronization final : public PoseSynchronization {
  KORVANE_DECLARE_TYPE(ActorSynchronization, PoseSynchronization, "Korvane.ActorSynchronization")

 public:
  using ActorSynchronizationKeyframe = PoseSynchronizationKeyframe;

  bool synchronizeIsGrounded = true;

  IActorBody* actor() const { return actor_; }
  // The current keyframe's grounded flag; true with none.
  bool syncIsGrounded() const { return currentKeyframe ? currentKeyframe->isGrounded : true; }
  void ApplyPositionSynchronization() override;

  engine::Vector3 position() const override;
  void SetPosition(engine::Vector3 position) override;
  engine::Quaternion rotation() const override;
  void SetRotation(engine::Quaternion rotation) override;

  static void DeclareFields(engine::Fields<ActorSynchronization>& f) {
    f.Field("synchronizeIsGrounded", &ActorSynchronization::synchronizeIsGrounded);
  }

 protected:
  void Awake() override;
  bool CarriesGrounded() const override { return true; }
  bool ReadGrounded() const override { return actor_ && actor_->isGrounded(); }

 private:
  IActorBody* actor_ = nullptr;  // a component of the same object
};

class TransformSynchronization : public PoseSynchronization {
  KORVANE_DECLARE_TYPE(TransformSynchronization, PoseSynchronization, "Korvane.TransformSynchronization")

 public:
  using TransformSynchronizationKeyframe = PoseSynchronizationKeyframe;

  engine::Event<> onTeleported;

  engine::Vector3 position() const override { return transform()->position(); }
  void SetPosition(engine::Vector3 position) override { transform()->SetPosition(position); }
  engine::Quaternion rotation() const override { return transform()->rotation(); }
  void SetRotation(engine::Quaternion rotation) override { transform()->SetRotation(rotation); }
};

class InterpolatedTransformSynchronization final : public TransformSynchronization {
  KORVANE_DECLARE_TYPE(InterpolatedTransformSynchronization, TransformSynchronization,
               "Korvane.InterpolatedTransformSynchronization")

 public:
  engine::Ref<engine::NetworkIdentity> networkIdentity;
  engine::Ref<engine::Transform> interpolatedTransform;

  engine::Vector3 position() const override { return Target()->position(); }
  void SetPosition(engine::Vector3 position) override { Target()->SetPosition(position); }
  engine::Quaternion rotation() const override { return Target()->rotation(); }
  void SetRotation(engine::Quaternion rotation) override { Target()->SetRotation(rotation); }

  static void DeclareFields(engine::Fields<InterpolatedTransformSynchronization>& f) {
    f.Field("networkIdentity", &InterpolatedTransformSynchronization::networkIdentity)
        .Field("interpolatedTransform", &InterpolatedTransformSynchronization::interpolatedTransform);
  }

 private:
  engine::Transform* Target() const;
};

// Batches the physics engine's transform synchronization to once per frame: while enabled,
// automatic synchronization is off and the first physics step after each frame's late
// update synchronizes once.
class PhysicsSyncTransforms final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PhysicsSyncTransforms, engine::Behaviour, "Korvane.PhysicsSyncTransforms")

 public:
  bool syncTransformsPended = false;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override { syncTransformsPended = true; }
  void FixedUpdate() override;
};

}  // namespace Korvane
