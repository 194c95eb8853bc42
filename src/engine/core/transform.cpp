/*
 * Keeps each transform's local pose as the source and its world matrix and rotation as a cache.
 * The pose setters write local values and call MarkDirty, which spreads down the tree; world-space
 * setters first convert through the parent. ChildList holds the ordered children, and Lifecycle
 * does the linking when SetParent moves a transform.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world_internal.h"

namespace engine {

using detail::Lifecycle;

namespace {
Vector3 SafeDivide(Vector3 a, Vector3 b) {
  auto div = [](float x, float y) { return y != 0.0f ? x / y : 0.0f; };
  return {div(a.x, b.x), div(a.y, b.y), div(a.z, b.z)};
}
}  // namespace

Transform::~Transform() {
  // The watch can outlive the transform, so it is told that its target is gone.
  if (poseWatch_) poseWatch_->transform = nullptr;
}

void Transform::MarkDirty() {
  if (dirty_) return;  // a dirty transform's descendants are all dirty already (and queued)
  dirty_ = true;
  if (poseWatch_ && !poseWatch_->queued)
    if (engine::World* world = engine::World::CurrentOrNull()) {
      // Set until the watch is handled, so that further changes do not queue it twice.
      poseWatch_->queued = true;
      world->QueueMovedWatch(poseWatch_);
    }
  for (Transform* child : children_) child->MarkDirty();
}

void Transform::UpdateWorld() const {
  const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    // World() goes first: it brings the parent up to date, and with it the worldRotation_ read on
    // the next line.
    localToWorld_ = parent_->World() * local;
    worldRotation_ = parent_->worldRotation_ * localRotation_;
  } else {
    localToWorld_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
}

void Transform::SetLocalPosition(Vector3 position) {
  localPosition_ = position;
  MarkDirty();
}

void Transform::SetLocalRotation(Quaternion rotation) {
  // Normalizing keeps repeated products of rotations from drifting away from unit length.
  localRotation_ = rotation.normalized();
  MarkDirty();
}

void Transform::SetLocalScale(Vector3 scale) {
  localScale_ = scale;
  MarkDirty();
}

void Transform::SetLocalPositionAndRotation(Vector3 position, Quaternion rotation) {
  localPosition_ = position;
  localRotation_ = rotation.normalized();
  MarkDirty();
}

void Transform::SetPosition(Vector3 position) {
  // With an unrotated, unscaled parent at x = 10, world x = 12 is stored as local x = 2.
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(Quaternion rotation) {
  SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotation(Vector3 position, Quaternion rotation) {
  if (parent_) {
    SetLocalPositionAndRotation(parent_->InverseTransformPoint(position),
                                Quaternion::Inverse(parent_->rotation()) * rotation);
  } else {
    SetLocalPositionAndRotation(position, rotation);
  }
}

Vector3 Transform::lossyScale() const {
  // Diagonal of R^-1 * M: each matrix column measured along the matching rotated axis.
  const Matrix4x4& m = World();
  const Quaternion r = worldRotation_;
  const Vector3 c0{m.m[0], m.m[1], m.m[2]}, c1{m.m[4], m.m[5], m.m[6]}, c2{m.m[8], m.m[9], m.m[10]};
  // The dot product keeps the sign, so a mirrored axis reads as a negative scale. Skew, as from a
  // rotated child under an uneven scale, is not captured.
  return {Vector3::Dot(r * Vector3::right, c0), Vector3::Dot(r * Vector3::up, c1),
          Vector3::Dot(r * Vector3::forward, c2)};
}

Vector3 Transform::InverseTransformPoint(Vector3 point) const { return World().inverse().MultiplyPoint3x4(point); }

// Undoes only the rotation, so the length is kept; InverseTransformVector also undoes scale and
// turns length 4 into 2 under a scale of 2.
Vector3 Transform::InverseTransformDirection(Vector3 direction) const {
  return Quaternion::Inverse(rotation()) * direction;
}

Vector3 Transform::InverseTransformVector(Vector3 vector) const { return World().inverse().MultiplyVector(vector); }

void Transform::Translate(Vector3 translation, Space relativeTo) {
  SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

void Transform::Rotate(Vector3 eulers, Space relativeTo) {
  const Quaternion q = Quaternion::Euler(eulers);
  // Multiplying on the right turns about the transform's own axes, on the left about the world's.
  if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * q);
  else SetRotation(q * rotation());
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo) {
  if (relativeTo == Space::Self) {
    SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
  } else {
    SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
  }
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
  const Vector3 direction = worldPosition - position();
  // Closer than 0.000001 units there is no usable direction, and the rotation is left alone.
  if (direction.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(direction, worldUp));
}

void Transform::LookAt(const Transform* target, Vector3 worldUp) {
  if (target) LookAt(target->position(), worldUp);
}

// ---- hierarchy ---------------------------------------------------------------------------

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // IsChildOf counts the transform itself, so one test covers both cases and keeps the tree free
  // of cycles, which would make the upward walks endless.
  if (parent && parent->IsChildOf(this)) {
    Debug::LogError("SetParent: '" + name() + "' cannot be parented under itself or its own descendant");
    return;
  }
  // World pose and scene are read while the old parent is still linked, since they may depend on
  // it.
  const Vector3 worldPosition = position();
  const Quaternion worldRotation = rotation();
  const Vector3 worldScale = lossyScale();

  const int scene = gameObject()->scene().handle();
  Lifecycle::Detach(this);
  Lifecycle::AttachTo(this, parent, scene);

  if (worldPositionStays) {
    if (parent) {
      // World x = 5 under an unrotated, unscaled parent at x = 2 becomes local x = 3. Without
      // worldPositionStays the local values stay and the world pose follows the new parent.
      localPosition_ = parent->InverseTransformPoint(worldPosition);
      localRotation_ = (Quaternion::Inverse(parent->rotation()) * worldRotation).normalized();
      localScale_ = SafeDivide(worldScale, parent->lossyScale());
    } else {
      localPosition_ = worldPosition;
      localRotation_ = worldRotation;
      localScale_ = worldScale;
    }
  }
  // The active state follows the new parent.
  Lifecycle::PropagateActive(gameObject());
}

namespace detail {

// index counts from head_, the first live child, and must name an existing one. Removing the first
// mostly just advances head_, so emptying a list from the front stays cheap.
void ChildList::EraseAt(std::size_t index) {
  if (index == 0) {
    // The slot stays until half the storage is such slots: each is moved once at most.
    items_[head_++] = nullptr;
    if (head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    } else if (head_ >= 16 && head_ * 2 >= items_.size()) {
      // With 32 slots, the 16th removal from the front drops 16 empty slots and moves the 16
      // children left. The floor of 16 spares short lists.
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    return;
  }
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(head_ + index));
}

// Tries the two cheap ends before searching, keeps the order of the rest, and does nothing when t
// is absent.
void ChildList::Erase(Transform* t) {
  const std::size_t n = size();
  if (n == 0) return;
  if (items_.back() == t) {
    items_.pop_back();
    if (head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    }
    return;
  }
  if (items_[head_] == t) {
    EraseAt(0);
    return;
  }
  const auto it = std::find(begin(), end(), t);
  if (it != end()) EraseAt(static_cast<std::size_t>(it - begin()));
}

}  // namespace detail

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  return index >= 0 && index < childCount() ? children_[index] : nullptr;
}

detail::ChildList& Transform::Siblings() const { return Lifecycle::SiblingsOf(const_cast<Transform*>(this)); }

int Transform::GetSiblingIndex() const {
  const auto& siblings = Siblings();
  // Gives the list's size when this transform is not in it, a case SetSiblingIndex tests for.
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  auto& siblings = Siblings();
  const int count = static_cast<int>(siblings.size());
  index = std::clamp(index, 0, count - 1);
  const int current = GetSiblingIndex();
  if (current == index || current >= count) return;
  // index is the final place: moving A to 2 in A B C D leaves B C D, then gives B C A D.
  siblings.EraseAt(static_cast<std::size_t>(current));
  siblings.Insert(static_cast<std::size_t>(index), const_cast<Transform*>(this));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(Siblings().size()) - 1); }

bool Transform::IsChildOf(const Transform* ancestor) const {
  if (!ancestor) return false;
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

// Matches one name per level among direct children. For A/B, if the first child named A has no B,
// the next A is tried. A trailing slash is ignored, and an empty path gives this transform.
Transform* Transform::Find(std::string_view path) const {
  if (path.empty()) return const_cast<Transform*>(this);
  const std::size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (Transform* child : children_) {
    if (child->name() != head) continue;
    if (rest.empty()) return child;
    if (Transform* found = child->Find(rest)) return found;
  }
  return nullptr;
}

// Goes depth first, each child before its own children, and leaves out this transform. The first
// true from visit ends the whole walk; visit must not change the child lists being walked.
bool Transform::VisitDescendants(detail::FunctionRef<bool(Transform*)> visit) const {
  for (Transform* child : children_) {
    if (visit(child)) return true;
    if (child->VisitDescendants(visit)) return true;
  }
  return false;
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::Transform)
