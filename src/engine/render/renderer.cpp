/*
 * Gives a renderer private copies of its materials on demand, works out its world-space box and
 * tests that box against the cameras. isVisible builds on bounds, which gets its mesh from the
 * virtual boundsMesh, so a subclass only has to supply a mesh. Static batching stands apart: each
 * call appends one id list to a per-world table.
 */
#include "engine/render/renderer.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "engine/render/camera.h"

namespace engine {

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  for (auto& slot : sharedMaterials_) {
    // Passes over empty slots and slots already holding a copy, so repeated calls keep the same
    // copies. Two slots sharing one material end up with two separate copies.
    if (!slot || std::find(instanced_.begin(), instanced_.end(), slot.get()) != instanced_.end()) continue;
    auto copy = std::make_shared<Material>(*slot);
    copy->name = slot->name + " (Instance)";
    slot = std::move(copy);
    instanced_.push_back(slot.get());
  }
  return sharedMaterials_;
}

Bounds Renderer::bounds() const {
  if (hasBounds_) return bounds_;
  const Vector3 origin = transform()->position();
  Bounds b{origin, Vector3(0, 0, 0)};
  const Mesh* mesh = boundsMesh();
  if (!mesh || mesh->vertices.empty()) return b;
  const Matrix4x4& toWorld = transform()->localToWorldMatrix();
  // Seeds the box with a real vertex; growing it from the object's origin would wrongly include
  // that point.
  b = Bounds{toWorld.MultiplyPoint3x4(mesh->vertices[0]), Vector3(0, 0, 0)};
  for (const Vector3& v : mesh->vertices) b.Encapsulate(toWorld.MultiplyPoint3x4(v));
  return b;
}

bool Renderer::isVisible() const {
  if (!isActiveAndEnabled()) return false;
  const Bounds b = bounds();
  for (const Camera* camera : Camera::allCameras()) {
    bool inside = true;
    for (const Plane& p : camera->GetFrustumPlanes()) {
      // The corner of the box farthest along the plane's inward normal.
      const Vector3 c = b.center, e = b.extents, n = p.normal;
      // For normal (1, 0, 0) this picks the +x side; if even that corner is behind the plane, the
      // whole box is outside.
      const Vector3 far{c.x + (n.x >= 0 ? e.x : -e.x), c.y + (n.y >= 0 ? e.y : -e.y), c.z + (n.z >= 0 ? e.z : -e.z)};
      if (p.GetDistanceToPoint(far) < 0) {
        inside = false;
        break;
      }
    }
    if (inside) return true;
  }
  return false;
}

const Mesh* MeshRenderer::boundsMesh() const {
  const auto* filter = GetComponent<MeshFilter>();
  return filter ? filter->sharedMesh.get() : nullptr;
}

}  // namespace engine

namespace engine {

namespace {
WorldLocal<std::vector<std::vector<int>>> staticBatches;
}

void StaticBatchingUtility::Combine(const std::vector<GameObject*>& objects, GameObject*) {
  std::vector<int> ids;
  for (GameObject* go : objects)
    if (go) ids.push_back(go->GetInstanceID());
  // A call whose objects are all null still records an empty entry.
  staticBatches.Get().push_back(std::move(ids));
}

const std::vector<std::vector<int>>& StaticBatchingUtility::batches() { return staticBatches.Get(); }

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::Renderer)
KORVANE_DEFINE_TYPE(engine::MeshRenderer)
KORVANE_DEFINE_TYPE(engine::ParticleSystemRenderer)
KORVANE_DEFINE_TYPE(engine::SkinnedMeshRenderer)
KORVANE_DEFINE_TYPE(engine::MeshFilter)
