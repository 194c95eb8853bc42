/*
 * Ties a character's bounding spheres to a culling group that the manager creates and also keeps.
 * Initialize sizes the sphere array and hands it to the group, UpdateBoundingSpheres rewrites it
 * in place, and IsCulled asks the group about each sphere. Either side may go first: the manager
 * disposes its groups when destroyed, and a Cullable releases its own in Dispose.
 */
#include "foundation/cullable.h"

#include <algorithm>

#include "engine/math/mathf.h"

namespace QeOptimization {

using engine::Vector3;

// For distances 10 to 30 and radii 1 to 3, a distance of 20 gives k = 0.5 and a radius of 2.
void LocalBoundingSphere::GetPositionRadius(float distance, Vector3& position, float& radius) const {
  if (!isDistanceBased) {
    position = nearPosition;
    radius = nearRadius;
    return;
  }
  const float k = engine::Mathf::InverseLerp(nearDistance, farDistance, distance);
  position = Vector3::Lerp(nearPosition, farPosition, k);
  radius = engine::Mathf::Lerp(nearRadius, farRadius, k);
}

// ---- CullingGroupManager

void CullingGroupManager::Awake() {
  instance_.Get() = engine::Ref<CullingGroupManager>(this);
  cullingGroups_.clear();
}

void CullingGroupManager::OnDestroy() {
  for (const auto& group : cullingGroups_) group->Dispose();
  cullingGroups_.clear();
}

// Reaches the groups already handed out; later ones get the camera in RequestCullingGroup.
void CullingGroupManager::SetTargetCamera(engine::Camera* camera) {
  if (engine::Ref<engine::Camera>(camera) == targetCamera_) return;
  targetCamera_ = camera;
  for (const auto& group : cullingGroups_) group->SetTargetCamera(camera);
}

std::shared_ptr<engine::CullingGroup> CullingGroupManager::RequestCullingGroup() {
  auto group = std::make_shared<engine::CullingGroup>();
  if (engine::Camera* camera = targetCamera_.Get()) group->SetTargetCamera(camera);
  cullingGroups_.push_back(group);
  return group;
}

void CullingGroupManager::ReleaseCullingGroup(const std::shared_ptr<engine::CullingGroup>& group) {
  auto it = std::find(cullingGroups_.begin(), cullingGroups_.end(), group);
  if (it == cullingGroups_.end()) return;
  (*it)->Dispose();
  cullingGroups_.erase(it);
}

// ---- Cullable

void Cullable::Initialize() {
  CullingGroupManager* manager = CullingGroupManager::instance();
  cullingGroupManager_ = manager;
  if (!manager) return;
  boundingSpheres_.assign(localBoundingSpheres.size(), engine::BoundingSphere{});
  cullingGroup_ = manager->RequestCullingGroup();
  // The group receives a raw pointer into boundingSpheres_, so the array must have its final size
  // by now and must not be resized while the group uses it.
  cullingGroup_->SetBoundingSpheres(boundingSpheres_.data());
  cullingGroup_->SetBoundingSphereCount(static_cast<int>(boundingSpheres_.size()));
}

void Cullable::UpdateBoundingSpheres(const engine::Transform* transform) {
  if (!cullingGroup_ || !transform) return;
  const Vector3 position = transform->position();
  const engine::Quaternion rotation = transform->rotation();
  const engine::Camera* camera = cullingGroup_->targetCamera();
  const float distance = camera ? Vector3::Distance(camera->transform()->position(), position) : 0.0f;
  // The local list is public and may have changed length since Initialize; the smaller count keeps
  // both accesses in range.
  const std::size_t n = std::min(localBoundingSpheres.size(), boundingSpheres_.size());
  for (std::size_t i = 0; i < n; ++i) {
    Vector3 p;
    float r;
    localBoundingSpheres[i].GetPositionRadius(distance, p, r);
    // Applies rotation and position but not the transform's scale, so offsets and radii are in
    // world units.
    boundingSpheres_[i] = {position + rotation * p, r};
  }
}

// One visible sphere is enough to return false. A group with no spheres counts as culled.
bool Cullable::IsCulled() const {
  if (!cullingGroup_) return false;
  for (int i = 0; i < cullingGroup_->boundingSphereCount(); ++i)
    if (cullingGroup_->IsVisible(i)) return false;
  return true;
}

// Resetting the pointer makes a second call do nothing, which matters because the destructor calls
// this as well.
void Cullable::Dispose() {
  if (!cullingGroup_) return;
  if (CullingGroupManager* manager = cullingGroupManager_.Get()) manager->ReleaseCullingGroup(cullingGroup_);
  else cullingGroup_->Dispose();
  cullingGroup_.reset();
}

}  // namespace QeOptimization

KORVANE_DEFINE_TYPE(QeOptimization::CullingGroupManager)
