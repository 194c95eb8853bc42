/*
 * Sets up named game objects with one collider in a single call, and counts logged errors. Box and
 * Sphere go through Object, which sets position and layer before the collider is added, and return
 * the collider so a test can keep changing it.
 */
#pragma once
// Small inline scenes for the physics tests.

#include <string>

#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/testing/driver.h"

namespace physics_test {

using engine::Vector3;

inline engine::GameObject* Object(const std::string& name, Vector3 position, int layer = 0) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->SetPosition(position);
  go->SetLayer(layer);
  return go;
}

inline engine::BoxCollider* Box(const std::string& name, Vector3 position, Vector3 size, int layer = 0) {
  auto* box = Object(name, position, layer)->AddComponent<engine::BoxCollider>();
  box->size = size;
  return box;
}

inline engine::SphereCollider* Sphere(const std::string& name, Vector3 position, float radius, int layer = 0) {
  auto* sphere = Object(name, position, layer)->AddComponent<engine::SphereCollider>();
  sphere->radius = radius;
  return sphere;
}

// Counts lines, not occurrences: a line holding the text twice adds one, and other severities add
// nothing.
inline int ErrorsContaining(const engine::testing::Driver& d, const std::string& text) {
  int n = 0;
  for (const auto& line : d.logs())
    if (line.severity == engine::LogSeverity::Error && line.text.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace physics_test
