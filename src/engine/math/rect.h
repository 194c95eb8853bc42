#pragma once
// A 2D rectangle from its minimum corner and its size (screen and UI space, y up).

#include "engine/math/vector2.h"

namespace engine {

struct Rect {
  float x, y, width, height;

  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }

  constexpr float xMin() const { return x; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMin() const { return y; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 position() const { return {x, y}; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vector2 size() const { return {width, height}; }

  // The minimum edges are inside, the maximum edges outside.
  constexpr bool Contains(Vector2 point) const {
    return point.x >= xMin() && point.x < xMax() && point.y >= yMin() && point.y < yMax();
  }
  // Sharing only an edge does not count.
  constexpr bool Overlaps(const Rect& other) const {
    return other.xMax() > xMin() && other.xMin() < xMax() && other.yMax() > yMin() &&
           other.yMin() < yMax();
  }
};

constexpr bool operator==(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
constexpr bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }

}  // namespace engine
