#pragma once
// Culling for characters: a Cullable keeps a few bounding spheres on a character, placed and
// sized by the camera distance, in one culling group handed out by the scene's
// CullingGroupManager, so that the character's controller can ask whether any part of it is
// visible (and lower its update level when not). The engine evaluates the groups in each
// frame's render phase, so a query answers for the last rendered frame.
// Main thread only.

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/math/vector3.h"
#include "engine/render/camera.h"
#include "engine/render/culling_group.h"

namespace QeOptimization {

struct LocalBoundingSphere {
  engine::Vector3 nearPosition{0, 0, 0};  // local to the character
  engine::Vector3 farPosition{0, 0, 0};
  float nearRadius = 0.0f;
  float farRadius = 0.0f;
  float nearDistance = 0.0f;
  float farDistance = 0.0f;
  bool isDistanceBased = false;

  // Distance-based: blended from the near to the far values as the distance goes from
  // nearDistance to farDistance (clamped); otherwise the near values.
  void GetPositionRadius(float distance, engine::Vector3& position, float& radius) const;

  static void DeclareFields(engine::Fields<LocalBoundingSphere>& f) {
    f.Field("nearPosition", &LocalBoundingSphere::nearPosition)
        .Field("farPosition", &LocalBoundingSphere::farPosition)
        .Field("nearRadius", &LocalBoundingSphere::nearRadius)
        .Field("farRadius", &LocalBoundingSphere::farRadius)
        .Field("nearDistance", &LocalBoundingSphere::nearDistance)
        .Field("farDistance", &LocalBoundingSphere::farDistance)
        .Field("isDistanceBased", &LocalBoundingSphere::isDistanceBased);
  }
};

class CullingGroupManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CullingGroupManager, engine::Behaviour, "QeOptimization.CullingGroupManager")

 public:
  // The most recently created manager of the current world (null once destroyed).
  static CullingGroupManager* instance() { return instance_.Get().Get(); }

  engine::Camera* targetCamera() const { return targetCamera_.Get(); }
  void SetTargetCamera(engine::Camera* camera);

  // A new group, given the target camera when one is set.
  std::shared_ptr<engine::CullingGroup> RequestCullingGroup();
  // Removes and disposes the group when it was handed out by this manager.
  void ReleaseCullingGroup(const std::shared_ptr<engine::CullingGroup>& group);
  const std::vector<std::shared_ptr<engine::CullingGroup>>& cullingGroups() const { return cullingGroups_; }

 protected:
  void Awake() override;
  // Disposes every group handed out.
  void OnDestroy() override;

 private:
  engine::Ref<engine::Camera> targetCamera_;
  std::vector<std::shared_ptr<engine::CullingGroup>> cullingGroups_;
  static inline engine::WorldLocal<engine::Ref<CullingGroupManager>> instance_;
};

// Owned by a character controller: set up at spawn, spheres placed each update, queried,
// disposed when the character goes. A group released or disposed with its manager sees
// nothing, so the character then reads as culled.
class Cullable {
 public:
  Cullable() = default;
  // A copy (an instantiated character) takes the scene-set spheres only; it initialises
  // its own group.
  Cullable(const Cullable& other) : localBoundingSpheres(other.localBoundingSpheres) {}
  Cullable& operator=(const Cullable& other) {
    localBoundingSpheres = other.localBoundingSpheres;
    return *this;
  }
  virtual ~Cullable() { Dispose(); }

  std::vector<LocalBoundingSphere> localBoundingSpheres;  // set in the scene

  // Takes the current manager and a group for one sphere per local sphere; without a
  // manager the cullable stays uninitialised.
  void Initialize();
  // Places the spheres around the character at its current pose.
  void UpdateBoundingSpheres(const engine::Transform* transform);
  // False before Initialize; otherwise whether the engine saw none of the spheres.
  bool IsCulled() const;
  virtual void Dispose();

  const std::vector<engine::BoundingSphere>& boundingSpheres() const { return boundingSpheres_; }
  const std::shared_ptr<engine::CullingGroup>& cullingGroup() const { return cullingGroup_; }

  static void DeclareFields(engine::Fields<Cullable>& f) {
    f.Field("localBoundingSpheres", &Cullable::localBoundingSpheres);
  }

 private:
  engine::Ref<CullingGroupManager> cullingGroupManager_;
  std::vector<engine::BoundingSphere> boundingSpheres_;
  std::shared_ptr<engine::CullingGroup> cullingGroup_;
};

}  // namespace QeOptimization
