#pragma once
// Single-purpose components that level designers place on scene objects, and the markers
// that tag objects for content tooling (they have no behaviour at run time).
//
// The trigger hooks take the other collider, as the physics module reports them.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "foundation/object_pool.h"

namespace Korvane {

// Turns its object about the vertical to face the player camera (else the main camera).
class Billboard : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Billboard, engine::Behaviour, "Korvane.Billboard")

 public:
  bool faceToCamera = true;
  engine::Transform* cameraTransform() const { return cameraTransform_.Get(); }

  static void DeclareFields(engine::Fields<Billboard>& f) { f.Field("faceToCamera", &Billboard::faceToCamera); }

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Ref<engine::Transform> cameraTransform_;
};

// While enabled, the follower sits at the scene root and copies the target's world pose
// each frame; disabled, it goes back under the target (while the target exists).
class DetachAndAutoFollow : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(DetachAndAutoFollow, engine::Behaviour, "Korvane.DetachAndAutoFollow")

 public:
  engine::Ref<engine::Transform> target;
  engine::Ref<engine::Transform> follower;

  static void DeclareFields(engine::Fields<DetachAndAutoFollow>& f) {
    f.Field("target", &DetachAndAutoFollow::target).Field("follower", &DetachAndAutoFollow::follower);
  }

 protected:
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
};

// On each spawn from a pool, exactly one of its objects (chosen uniformly) is active.
class RandomActivation : public engine::Behaviour, public ObjectPooling::IPoolObjectCallback {
  KORVANE_DECLARE_TYPE(RandomActivation, engine::Behaviour, "Korvane.RandomActivation")

 public:
  std::vector<engine::Ref<engine::GameObject>> gameObjectToActivate;

  void OnSpawned(ObjectPooling::SpawnPool* pool) override;
  void OnDespawned() override {}

  static void DeclareFields(engine::Fields<RandomActivation>& f) {
    f.Field("gameObjectToActivate", &RandomActivation::gameObjectToActivate);
  }
};

// Deactivates its target when it starts.
class DisableObject : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(DisableObject, engine::Behaviour, "Korvane.DisableObject")

 public:
  engine::Ref<engine::GameObject> target;

  static void DeclareFields(engine::Fields<DisableObject>& f) { f.Field("target", &DisableObject::target); }

 protected:
  void Start() override;
};

// A trigger volume that switches its own object off once the local player is inside it.
class DisableOnPlayerEnter : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(DisableOnPlayerEnter, engine::Behaviour, "Korvane.DisableOnPlayerEnter")

 public:
  void OnTriggerStay(engine::Collider* other) override;
};

// Only carries its flag: the frame-rate counter it names is not part of the program.
class EnableFpsCounter : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(EnableFpsCounter, engine::Behaviour, "Korvane.EnableFpsCounter")

 public:
  bool enableForDev = true;

  static void DeclareFields(engine::Fields<EnableFpsCounter>& f) {
    f.Field("enableForDev", &EnableFpsCounter::enableForDev);
  }
};

// Markers read by the server build's scene stripping (objects that must be active, objects
// left out of stripping) and annotations of types and fields for the settings inspector.
class MustActivate : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MustActivate, engine::Behaviour, "Korvane.MustActivate")
};

class ExcludeFromServerSceneStripping : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ExcludeFromServerSceneStripping, engine::Behaviour, "Korvane.ExcludeFromServerSceneStripping")
};

struct DisableServerSceneStrippingAttribute : engine::Attribute {};

}  // namespace Korvane

namespace Utilities {
struct ReadOnlyWhenPlayingAttribute : engine::Attribute {};
struct CopyAndPasteAttribute : engine::Attribute {};
}  // namespace Utilities

// Annotations of registered types.
struct TypeExtension {
  // The first annotation of kind T on the type (with inherit, on its nearest base that has
  // one), or null.
  template <class T>
  static const T* GetCustomAttribute(const engine::TypeInfo& type, bool inherit) {
    return type.GetAttribute<T>(inherit);
  }
};
