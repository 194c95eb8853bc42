#pragma once
// Empty scene nodes made from code: anchors, containers and pivots.

#include <string>

namespace engine {
class Transform;
}

namespace Korvane {

class TransformUtility {
 public:
  TransformUtility() = delete;

  // A new empty, active GameObject at the root of the active scene, at the origin with no
  // rotation; returns its Transform.
  static engine::Transform* CreateTransform(std::string name);
  // The same node, then placed under `parent` (null: stays at the root) keeping its world
  // pose: it stays at the world origin with no rotation (and unit world scale unless the
  // parent's scale is skewed), whatever the parent's pose.
  static engine::Transform* CreateTransform(std::string name, engine::Transform* parent);
};

}  // namespace Korvane
