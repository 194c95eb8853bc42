/*
 * Sorts boxed items into a tree of eightfold splits so that a radius query can skip far regions.
 * Add walks down from the root, making children on demand; GetNearby walks the same nodes with an
 * explicit stack.
 */
#include "ai/cover_point_octree.h"

#include <algorithm>

namespace Korvane {

CoverPointOctree::CoverPointOctree(engine::Bounds world, int maxDepth) : maxDepth_(std::max(0, maxDepth)) {
  root_.box = world;
}

// Bits 0, 1 and 2 of the index pick the upper half in x, y and z. For a parent at the origin with
// extents 8, index 5 gives centre (4, -4, 4) and extents 4.
engine::Bounds CoverPointOctree::ChildBox(const engine::Bounds& parent, int index) {
  const engine::Vector3 half = parent.extents * 0.5f;
  const engine::Vector3 offset{(index & 1) ? half.x : -half.x, (index & 2) ? half.y : -half.y,
                               (index & 4) ? half.z : -half.z};
  return {parent.center + offset, half};
}

bool CoverPointOctree::Holds(const engine::Bounds& outer, const engine::Bounds& inner) {
  return outer.Contains(inner.min()) && outer.Contains(inner.max());
}

void CoverPointOctree::Add(int item, const engine::Bounds& box) {
  ++count_;
  Node* node = &root_;
  for (int depth = 0; depth < maxDepth_; ++depth) {
    int chosen = -1;
    for (int i = 0; i < 8 && chosen < 0; ++i)
      if (Holds(ChildBox(node->box, i), box)) chosen = i;
    // A box that straddles a split plane fits no child and stays here.
    if (chosen < 0) break;
    if (!node->children[chosen]) {
      node->children[chosen] = std::make_unique<Node>();
      node->children[chosen]->box = ChildBox(node->box, chosen);
    }
    node = node->children[chosen].get();
  }
  node->items.emplace_back(item, box);
}

void CoverPointOctree::GetNearby(engine::Vector3 centre, float radius, std::vector<int>& results) const {
  const float r2 = radius * radius;
  std::vector<const Node*>& stack = stack_;
  // The root is not tested against the sphere, so items outside the world box are still found.
  stack.assign(1, &root_);
  while (!stack.empty()) {
    const Node* node = stack.back();
    stack.pop_back();
    for (const auto& [item, box] : node->items)
      if (box.SqrDistance(centre) <= r2) results.push_back(item);
    for (const auto& child : node->children)
      if (child && child->box.SqrDistance(centre) <= r2) stack.push_back(child.get());
  }
}

}  // namespace Korvane
