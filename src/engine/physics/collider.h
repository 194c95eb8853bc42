#pragma once
// Collider: the base of the shapes physics queries see. This slice carries what game code
// reads of any collider (its exact type, enabled, trigger flag); the shapes add their data.

#include "engine/core/component.h"

namespace engine {

class Collider : public Component {
  KORVANE_TYPE(Collider, Component, "Collider")

 public:
  bool enabled = true;
  bool isTrigger = false;

  static void DeclareFields(Fields<Collider>& f) {
    f.Field("enabled", &Collider::enabled).Field("isTrigger", &Collider::isTrigger);
  }

 protected:
  Collider() = default;
};

}  // namespace engine
