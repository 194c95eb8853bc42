#pragma once
// Transform: the position, rotation and scale of a GameObject and its place in the
// hierarchy. Every GameObject has exactly one, made with it.
//
// The world pose is cached and recomputed on first read after a change of this transform
// or an ancestor, so reading positions in hot loops costs a flag test.
// Euler angles are degrees (see Quaternion::Euler for the order).

#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace engine {

enum class Space { World, Self };

namespace detail {
// A module that mirrors world poses (physics) hangs one of these on each transform it
// mirrors: the first change of that transform's world pose (its own or an ancestor's), or of
// whether its object is active in the hierarchy, after the module last read it queues the
// watch once on the world (World::TakeMovedWatches).
struct PoseWatch {
  Transform* transform = nullptr;  // null once the transform is gone
  bool queued = false;
};

// A transform's children, or a scene's roots, in sibling order. Taking out the first or the
// last one costs a constant time: a pool hands out its oldest idle object and a list is
// emptied from its first row, and neither may move every sibling behind it.
class ChildList {
 public:
  using iterator = std::vector<Transform*>::iterator;
  using const_iterator = std::vector<Transform*>::const_iterator;

  iterator begin() { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  const_iterator end() const { return items_.end(); }
  std::size_t size() const { return items_.size() - head_; }
  bool empty() const { return size() == 0; }
  Transform* operator[](std::size_t i) const { return items_[head_ + i]; }

  void push_back(Transform* t) { items_.push_back(t); }
  void Insert(std::size_t index, Transform* t) {
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(head_ + index), t);
  }
  void EraseAt(std::size_t index);
  // Takes `t` out if it is there.
  void Erase(Transform* t);
  // A copy, for walks whose hooks may change the list.
  std::vector<Transform*> ToVector() const { return {begin(), end()}; }

 private:
  std::vector<Transform*> items_;
  std::size_t head_ = 0;  // the slots before it are taken out
};
}  // namespace detail

class Transform final : public Component {
  KORVANE_DECLARE_TYPE(Transform, Component, "Transform")

 public:
  ~Transform() override;

  // ---- local pose (relative to the parent)
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 position);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion rotation);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 euler) { SetLocalRotation(Quaternion::Euler(euler)); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 scale);
  void SetLocalPositionAndRotation(Vector3 position, Quaternion rotation);

  // ---- world pose
  Vector3 position() const { return World().GetPosition(); }
  void SetPosition(Vector3 position);
  Quaternion rotation() const {
    World();
    return worldRotation_;
  }
  void SetRotation(Quaternion rotation);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 euler) { SetRotation(Quaternion::Euler(euler)); }
  void SetPositionAndRotation(Vector3 position, Quaternion rotation);
  // The world scale as a vector: exact without skew (rotated children of non-uniformly
  // scaled parents are skewed; this then gives the scale along the object's own axes).
  Vector3 lossyScale() const;
  const Matrix4x4& localToWorldMatrix() const { return World(); }
  Matrix4x4 worldToLocalMatrix() const { return World().inverse(); }

  Vector3 forward() const { return rotation() * Vector3::forward; }
  Vector3 right() const { return rotation() * Vector3::right; }
  Vector3 up() const { return rotation() * Vector3::up; }

  // ---- space conversions
  Vector3 TransformPoint(Vector3 point) const { return World().MultiplyPoint3x4(point); }
  Vector3 InverseTransformPoint(Vector3 point) const;
  Vector3 TransformDirection(Vector3 direction) const { return rotation() * direction; }
  Vector3 InverseTransformDirection(Vector3 direction) const;
  Vector3 TransformVector(Vector3 vector) const { return World().MultiplyVector(vector); }
  Vector3 InverseTransformVector(Vector3 vector) const;

  // ---- moving
  void Translate(Vector3 translation, Space relativeTo = Space::Self);
  void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
  void Rotate(Vector3 axis, float angle, Space relativeTo = Space::Self);
  // Turns forward toward the target, with up as close to worldUp as possible; nothing
  // happens when the target is at this position.
  void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up);
  void LookAt(const Transform* target, Vector3 worldUp = Vector3::up);

  // ---- hierarchy
  Transform* parent() const { return parent_; }
  // Null makes it a root of its scene. A parent in another scene moves the subtree to that
  // scene. Parenting under itself or a descendant logs an error and changes nothing.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;  // null out of range
  // Position among the parent's children (or among the scene's roots).
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);  // clamped to the valid range
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // True for itself and for any ancestor.
  bool IsChildOf(const Transform* ancestor) const;
  // A descendant by a path of child names ("Arm/Hand"), inactive ones included; every
  // child with a matching name is tried, in sibling order. "" gives this transform.
  Transform* Find(std::string_view path) const;
  // Visits this transform's descendants depth-first, pre-order, in sibling order; returning
  // true from `visit` stops the walk (and returns true).
  bool VisitDescendants(detail::FunctionRef<bool(Transform*)> visit) const;

  // The watch hung on this transform (see detail::PoseWatch); one per transform.
  detail::PoseWatch* poseWatch() const { return poseWatch_; }
  void SetPoseWatch(detail::PoseWatch* watch) { poseWatch_ = watch; }

  static void DeclareFields(Fields<Transform>& f) {
    f.Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale);
  }

 private:
  friend class GameObject;
  friend struct detail::Lifecycle;
  Transform() = default;

  const Matrix4x4& World() const {
    if (dirty_) UpdateWorld();
    return localToWorld_;
  }
  void UpdateWorld() const;
  void MarkDirty();
  detail::ChildList& Siblings() const;

  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_{0, 0, 0, 1};
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  detail::ChildList children_;
  mutable bool dirty_ = true;
  detail::PoseWatch* poseWatch_ = nullptr;
  mutable Matrix4x4 localToWorld_ = Matrix4x4::identity;
  mutable Quaternion worldRotation_{0, 0, 0, 1};
};

}  // namespace engine
