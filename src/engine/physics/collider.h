#pragma once
// Colliders: the shapes physics sees. Each collider of an object active in the hierarchy,
// while `enabled`, is a shape in its world's physics at the pose of its transform (scaled by
// the transform's lossy scale, offset by `center` in the object's space).
//
// - Queries and triggers read `enabled`, `isTrigger` and the object's layer at once. A pose
//   reaches physics when its transform or an ancestor moved: before the next query with
//   autoSyncTransforms, else at the next physics step or Physics::SyncTransforms(). Shape
//   fields (size, radius, mesh ...) reach it at each physics step and at SyncTransforms(),
//   and with the pose when the collider's transform moved; nothing else is visited.
// - A destroyed collider leaves the queries at once, and the colliders it touched hear
//   their Exit then, naming it.
// - A shape with bad data (NaN or infinite numbers, a radius or size of 0 or less, a mesh
//   without triangles or with indices out of range) is left out of physics with an error
//   line naming its object, once per change of the bad data.
// - Colliders and bodies load from scene and template files by these field names:
//   {"type": "BoxCollider", "fields": {"center": {"x": 0, "y": 1, "z": 0}, "size": {...}}}

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/bounds.h"
#include "engine/math/vector3.h"
#include "engine/render/material.h"

namespace engine {

class Rigidbody;
namespace detail {
struct PhysicsEntry;
class PhysicsWorld;
}  // namespace detail

class Collider : public Component {
  KORVANE_DECLARE_TYPE(Collider, Component, "Collider")

 public:
  ~Collider() override;

  bool enabled = true;
  bool isTrigger = false;

  // The world-space box around the shape (a zero box at the object while the shape is not
  // in physics).
  Bounds bounds() const;
  // The nearest point of the shape to `position`, the position itself when inside. Exact for
  // boxes, spheres, capsules and controllers; other shapes use their bounds.
  Vector3 ClosestPoint(Vector3 position) const;
  // The rigid body on this object or its nearest ancestor, or null.
  Rigidbody* attachedRigidbody() const;

  static void DeclareFields(Fields<Collider>& f) {
    f.Field("enabled", &Collider::enabled).Field("isTrigger", &Collider::isTrigger);
  }

 protected:
  Collider();

 private:
  friend class detail::PhysicsWorld;
  void BeforeRelease() override;
  detail::PhysicsWorld* physics_ = nullptr;
  detail::PhysicsEntry* entry_ = nullptr;
};

class BoxCollider final : public Collider {
  KORVANE_DECLARE_TYPE(BoxCollider, Collider, "BoxCollider")

 public:
  Vector3 center{0, 0, 0};
  Vector3 size{1, 1, 1};

  static void DeclareFields(Fields<BoxCollider>& f) {
    f.Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
  }
};

class SphereCollider final : public Collider {
  KORVANE_DECLARE_TYPE(SphereCollider, Collider, "SphereCollider")

 public:
  Vector3 center{0, 0, 0};
  float radius = 0.5f;

  static void DeclareFields(Fields<SphereCollider>& f) {
    f.Field("center", &SphereCollider::center).Field("radius", &SphereCollider::radius);
  }
};

// A capsule along the local axis `direction` (0 x, 1 y, 2 z); `height` includes both caps.
class CapsuleCollider final : public Collider {
  KORVANE_DECLARE_TYPE(CapsuleCollider, Collider, "CapsuleCollider")

 public:
  Vector3 center{0, 0, 0};
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;

  static void DeclareFields(Fields<CapsuleCollider>& f) {
    f.Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
  }
};

// A triangle mesh: static (rays see only the side of a triangle that Vector3::Cross(v1 - v0,
// v2 - v0) points to) or, with `convex`,
// the convex hull of its vertices (the only kind a dynamic body can carry). Physics copies
// the mesh when it builds the shape: assign a new mesh to change it.
class MeshCollider final : public Collider {
  KORVANE_DECLARE_TYPE(MeshCollider, Collider, "MeshCollider")

 public:
  std::shared_ptr<Mesh> sharedMesh;
  bool convex = false;

  // The mesh by value, for files and copies.
  Mesh meshValue() const { return sharedMesh ? *sharedMesh : Mesh{}; }
  void SetMeshValue(Mesh mesh) { sharedMesh = std::make_shared<Mesh>(std::move(mesh)); }

  static void DeclareFields(Fields<MeshCollider>& f) {
    f.Property("sharedMesh", &MeshCollider::meshValue, &MeshCollider::SetMeshValue)
        .Field("convex", &MeshCollider::convex);
  }
};

}  // namespace engine
