#pragma once
// Detector: a trigger sensor around a character that lists the colliders inside it, in the
// order they came in. The sensor is this object's trigger collider; trigger reports need a
// (kinematic) rigid body or a character controller on one side of each pair.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/transform.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"

namespace Korvane {

class Detector : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(Detector, engine::Behaviour, "Korvane.Detector")

 public:
  // The colliders inside now; destroyed or disabled ones are left out.
  std::vector<engine::Collider*> colliders() const;
  engine::Vector3 position() const { return transform()->position(); }

  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;

 private:
  std::vector<engine::Ref<engine::Collider>> inside_;
};

}  // namespace Korvane
