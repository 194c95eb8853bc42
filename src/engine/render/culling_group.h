#pragma once
// CullingGroup: a set of bounding spheres whose visibility from a target camera the engine
// works out in every frame's render phase (headless: from the camera's frustum, nothing is
// drawn), plus the distance band each sphere falls in.
//
// - The spheres are read in place from the array the owner hands over, so moving them is
//   just writing the array; only the first `count` are used.
// - A sphere is visible when it touches the frustum of the target camera and the camera is
//   enabled on an object active in the hierarchy. Without such a camera nothing is visible.
//   Results are those of the last render phase (nothing is visible before the first).
// - Distance bands: with limits {d0, d1, ...} ascending, a sphere whose centre lies closer
//   than d0 to the reference point is in band 0, closer than d1 in band 1, and so on; past
//   the last limit it is in band = number of limits. The reference point is the one set,
//   else the target camera's position.
// - Dispose (also on destruction) stops the evaluation; a disposed group sees nothing.
// A group belongs to the world current when it was made and must not outlive it. Main
// thread only.

#include <vector>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "engine/render/camera.h"

namespace engine {

class World;

struct BoundingSphere {
  Vector3 position{0, 0, 0};
  float radius = 0.0f;
};

class CullingGroup {
 public:
  CullingGroup();
  ~CullingGroup();
  CullingGroup(const CullingGroup&) = delete;
  CullingGroup& operator=(const CullingGroup&) = delete;

  Camera* targetCamera() const { return targetCamera_.Get(); }
  void SetTargetCamera(Camera* camera) { targetCamera_ = camera; }

  // The array stays the owner's and must outlive its use here.
  void SetBoundingSpheres(const BoundingSphere* spheres) { spheres_ = spheres; }
  void SetBoundingSphereCount(int count);
  int boundingSphereCount() const { return count_; }

  void SetBoundingDistances(std::vector<float> distances) { bands_ = std::move(distances); }
  void SetDistanceReferencePoint(Vector3 point);
  void SetDistanceReferencePoint(Transform* transform);

  bool IsVisible(int index) const;
  int GetDistance(int index) const;  // the band; 0 out of range

  void Dispose();
  bool disposed() const { return disposed_; }

  // The render phase's work (the engine calls it; public for the world's evaluation list).
  void Evaluate();

 private:
  World* world_;
  Ref<Camera> targetCamera_;
  const BoundingSphere* spheres_ = nullptr;
  int count_ = 0;
  std::vector<float> bands_;
  Vector3 referencePoint_{0, 0, 0};
  Ref<Transform> referenceTransform_;
  bool referenceIsTransform_ = false;
  bool hasReferencePoint_ = false;
  std::vector<unsigned char> visible_;
  std::vector<int> band_;
  bool disposed_ = false;
};

}  // namespace engine
