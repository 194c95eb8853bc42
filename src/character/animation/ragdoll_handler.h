#pragma once
// RagdollHandler: a physics ragdoll that mirrors the character's animated rig while it lives
// and takes the rig over when it dies. The ragdoll is a hierarchy of rigid bodies (with
// colliders and cone-twist joints) whose objects carry the names of the rig's bones; at
// creation it is taken out of the character to the top of the scene and goes with this
// component only (destroyed in OnDestroy). Its colliders then ignore the character's own
// triggers and the colliders above this component (see Awake).
//
// Animated (the start): every body kinematic, its collider a trigger, UpdateRagdoll moves
// the bodies onto the rig. Ragdolled: bodies dynamic, colliders solid, UpdateRagdoll moves
// the rig onto the bodies.
//
// What the motors call:
// - death:   SwitchToRagdolledState(impact): every body takes the impulse
//            impact x overallImpactFactor (the same for head and limbs);
// - respawn: SwitchToAnimatedState();
// - each frame: UpdateRagdoll() — in the late update while ragdolled (after the animator
//   and the pose step), in the physics step while animated.
// Main thread only.

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace Korvane {

class RagdollHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RagdollHandler, engine::Behaviour, "Korvane.RagdollHandler")

 public:
  struct Mapping {
    engine::Ref<engine::Transform> rigTransform;
    engine::Ref<engine::Rigidbody> ragdollRigidbody;
    engine::Ref<engine::Collider> collider;
    float impactFactor = 0;
    Mapping() = default;
    Mapping(engine::Transform* rig, engine::Rigidbody* body, engine::Collider* c, float factor)
        : rigTransform(rig), ragdollRigidbody(body), collider(c), impactFactor(factor) {}
    static void DeclareFields(engine::Fields<Mapping>& f) {
      f.Field("rigTransform", &Mapping::rigTransform)
          .Field("ragdollRigidbody", &Mapping::ragdollRigidbody)
          .Field("collider", &Mapping::collider)
          .Field("impactFactor", &Mapping::impactFactor);
    }
  };

  // The components of type T in a subtree (inactive objects included, pre-order) by their
  // object's name; the first of a name wins.
  template <class T>
  struct Map {
    std::unordered_map<std::string, T*> byName;
    explicit Map(engine::Transform* root);
  };

  engine::Ref<engine::Transform> rigRoot;
  engine::Ref<engine::Transform> ragdollRoot;
  float overallImpactFactor = 1;
  std::vector<Mapping> mappings;

  bool ragdolled() const { return ragdolled_; }

  void SwitchToRagdolledState(engine::Vector3 impact);
  void SwitchToRagdolledState();
  void SwitchToAnimatedState();
  void UpdateRagdoll();
  void MapRigToRagdoll();
  void MapRagdollToRig();
  void SetRagdollKinematic(bool value);
  void ImpactRagdoll(engine::Vector3 impact);

  // Set-up operations.
  void ConstructMapping();
  void FindCollidersAndSetAsTrigger();
  void FixImpactFactors();

  static void DeclareFields(engine::Fields<RagdollHandler>& f) {
    f.Field("rigRoot", &RagdollHandler::rigRoot)
        .Field("ragdollRoot", &RagdollHandler::ragdollRoot)
        .Field("overallImpactFactor", &RagdollHandler::overallImpactFactor)
        .Field("mappings", &RagdollHandler::mappings);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void IgnoreOwnColliders();

  // Per mapping, the bone pose last written and the pose the body took from it. A body whose
  // bone and own pose are both still those is left alone: writing it again would change
  // nothing but would tell physics it moved. A standing soldier's hit boxes mostly hold still.
  struct Written {
    engine::Vector3 bonePosition, bodyPosition;
    engine::Quaternion boneRotation, bodyRotation;
    bool valid = false;
  };
  std::vector<Written> written_;
  bool ragdolled_ = false;
};

template <class T>
RagdollHandler::Map<T>::Map(engine::Transform* root) {
  if (!root) return;
  auto add = [this](engine::Transform* t) {
    if (T* c = t->GetComponent<T>()) byName.emplace(t->name(), c);
    return false;
  };
  add(root);
  root->VisitDescendants(add);
}

}  // namespace Korvane
