#pragma once
// A spatial octree of boxed items (item numbers chosen by the owner), built over a world box
// to a maximum split depth. An item sits in the deepest node whose box holds its box whole;
// items outside the world box sit in the root. A radius query returns the items whose box
// meets the sphere, in no promised order.

#include <array>
#include <memory>
#include <vector>

#include "engine/math/bounds.h"
#include "engine/math/vector3.h"

namespace Korvane {

class CoverPointOctree {
 public:
  CoverPointOctree(engine::Bounds world, int maxDepth);
  void Add(int item, const engine::Bounds& box);
  // Appends to `results` (not cleared).
  void GetNearby(engine::Vector3 centre, float radius, std::vector<int>& results) const;
  int count() const { return count_; }

 private:
  struct Node {
    engine::Bounds box;
    std::vector<std::pair<int, engine::Bounds>> items;
    std::array<std::unique_ptr<Node>, 8> children;
  };
  static engine::Bounds ChildBox(const engine::Bounds& parent, int index);
  static bool Holds(const engine::Bounds& outer, const engine::Bounds& inner);
  Node root_;
  mutable std::vector<const Node*> stack_;  // reused by every query (main thread only)
  int maxDepth_;
  int count_ = 0;
};

}  // namespace Korvane
