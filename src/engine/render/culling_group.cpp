/*
 * Tests bounding spheres against a camera's frustum and sorts them into distance bands once per
 * render phase. Each group registers with the world that was current when it was made, and that
 * world's hook calls Evaluate on its live groups. Evaluate stores its results in two arrays, and
 * the getters only read those, so moving a sphere or the camera shows up after the next
 * evaluation.
 */
#include "engine/render/culling_group.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"

namespace engine {

namespace {

// The live groups of one world and the render-phase hook that evaluates them.
struct Groups {
  Groups() : world(World::Current()) {
    token = world.AddPhaseCallback(FramePhase::Render, [this] {
      for (std::size_t i = 0; i < live.size(); ++i) live[i]->Evaluate();
    });
  }
  ~Groups() { world.RemovePhaseCallback(token); }
  Groups(const Groups&) = delete;
  Groups& operator=(const Groups&) = delete;

  World& world;
  World::PhaseToken token = 0;
  std::vector<CullingGroup*> live;
};

WorldLocal<Groups> groups;

bool Sees(const Camera* camera) {
  return camera && camera->isActiveAndEnabled();
}

}  // namespace

// The world is remembered so that Dispose leaves the same list even if another world is current by
// then.
CullingGroup::CullingGroup() : world_(&World::Current()) { groups.Get(*world_).live.push_back(this); }

CullingGroup::~CullingGroup() { Dispose(); }

// May be called repeatedly, and the destructor relies on that. Visibility is cleared, while the
// last distance bands stay readable.
void CullingGroup::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  std::fill(visible_.begin(), visible_.end(), 0);
  if (!groups.Exists(*world_)) return;
  auto& live = groups.Get(*world_).live;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Keeps both result arrays exactly count_ long, which the index checks in the getters rely on.
// Earlier results are lost, and a negative count becomes 0.
void CullingGroup::SetBoundingSphereCount(int count) {
  count_ = std::max(0, count);
  visible_.assign(static_cast<std::size_t>(count_), 0);
  band_.assign(static_cast<std::size_t>(count_), 0);
}

void CullingGroup::SetDistanceReferencePoint(Vector3 point) {
  referencePoint_ = point;
  referenceTransform_ = nullptr;
  referenceIsTransform_ = false;
  hasReferencePoint_ = true;
}

void CullingGroup::SetDistanceReferencePoint(Transform* transform) {
  referenceTransform_ = transform;
  referenceIsTransform_ = true;
  // Passing null drops the reference, so distances are measured from the target camera again.
  hasReferencePoint_ = transform != nullptr;
}

bool CullingGroup::IsVisible(int index) const {
  return !disposed_ && index >= 0 && index < count_ && visible_[static_cast<std::size_t>(index)] != 0;
}

int CullingGroup::GetDistance(int index) const {
  return index >= 0 && index < count_ ? band_[static_cast<std::size_t>(index)] : 0;
}

void CullingGroup::Evaluate() {
  if (disposed_) return;
  const Camera* camera = targetCamera_.Get();
  // The planes are filled in and used only when this is true.
  const bool sees = Sees(camera) && spheres_;
  std::array<Plane, 6> planes;
  if (sees) planes = camera->GetFrustumPlanes();

  bool hasReference = false;
  Vector3 reference{0, 0, 0};
  if (hasReferencePoint_) {
    if (!referenceIsTransform_) {
      reference = referencePoint_;
      hasReference = true;
    } else if (const Transform* t = referenceTransform_.Get()) {
      reference = t->position();
      hasReference = true;
    }
  } else if (camera) {
    // The camera's position serves for distances even while the camera is disabled and sees
    // nothing.
    reference = camera->transform()->position();
    hasReference = true;
  }

  for (int i = 0; i < count_; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    bool inside = sees;
    if (sees) {
      const BoundingSphere& s = spheres_[i];
      for (const Plane& p : planes)
        if (p.GetDistanceToPoint(s.position) < -s.radius) {
          inside = false;
          break;
        }
    }
    visible_[k] = inside ? 1 : 0;
    // Stops at the first limit not yet reached, so limits must ascend. With {10, 20}, distance 10
    // gives band 1 and 25 gives band 2; without a reference point the band is 0.
    int band = 0;
    if (hasReference && spheres_) {
      const float d = Vector3::Distance(spheres_[i].position, reference);
      while (band < static_cast<int>(bands_.size()) && d >= bands_[static_cast<std::size_t>(band)]) ++band;
    }
    band_[k] = band;
  }
}

}  // namespace engine

