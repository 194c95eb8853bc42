#pragma once
// Renderers and mesh filters: the components that hold the rendering data of an object.
// Headless: they draw nothing, they only hold what the content code swaps and counts.

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/bounds.h"
#include "engine/render/material.h"

namespace engine {

class Renderer : public Behaviour {
  KORVANE_DECLARE_TYPE(Renderer, Behaviour, "Renderer")

 public:
  // The materials of the slots, in order (copied on set, as the caller's list stays its own).
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return sharedMaterials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    sharedMaterials_ = std::move(materials);
    instanced_.clear();
  }
  // The first slot's material (null when there are no slots); setting it keeps one slot.
  std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials_.empty() ? nullptr : sharedMaterials_[0]; }
  void SetSharedMaterial(std::shared_ptr<Material> material) { SetSharedMaterials({std::move(material)}); }
  // The renderer's own copies of its materials, made on first access after the shared
  // materials were set (each slot copied once) and kept as its materials from then on; they
  // go with the renderer. Setting them is setting the shared materials.
  const std::vector<std::shared_ptr<Material>>& materials();
  void SetMaterials(std::vector<std::shared_ptr<Material>> materials) { SetSharedMaterials(std::move(materials)); }

  // The transform light probes are sampled at (null: the renderer's own).
  Transform* probeAnchor() const { return probeAnchor_.Get(); }
  void SetProbeAnchor(Transform* anchor) { probeAnchor_ = anchor; }
  // World-space bounds: the mesh's vertices through the object's transform (set ones win).
  Bounds bounds() const;
  void SetBounds(Bounds bounds) { bounds_ = bounds; hasBounds_ = true; }
  // Whether a camera sees it (headless: nothing is drawn): enabled on an active object, with
  // its bounds touching the frustum of an enabled camera on an active object.
  bool isVisible() const;

 protected:
  virtual const Mesh* boundsMesh() const { return nullptr; }

 private:
  std::vector<std::shared_ptr<Material>> sharedMaterials_;
  std::vector<const Material*> instanced_;  // the copies handed out by materials()
  Ref<Transform> probeAnchor_;
  Bounds bounds_;
  bool hasBounds_ = false;
};

class MeshRenderer : public Renderer {
  KORVANE_DECLARE_TYPE(MeshRenderer, Renderer, "MeshRenderer")

 protected:
  const Mesh* boundsMesh() const override;
};

class ParticleSystemRenderer : public Renderer {
  KORVANE_DECLARE_TYPE(ParticleSystemRenderer, Renderer, "ParticleSystemRenderer")
};

class SkinnedMeshRenderer : public Renderer {
  KORVANE_DECLARE_TYPE(SkinnedMeshRenderer, Renderer, "SkinnedMeshRenderer")

 public:
  std::shared_ptr<Mesh> sharedMesh;
  // The transforms the mesh's bone indices name, in that order.
  std::vector<Ref<Transform>> bones;

  static void DeclareFields(Fields<SkinnedMeshRenderer>& f) { f.Field("bones", &SkinnedMeshRenderer::bones); }

 protected:
  const Mesh* boundsMesh() const override { return sharedMesh.get(); }
};

class MeshFilter : public Component {
  KORVANE_DECLARE_TYPE(MeshFilter, Component, "MeshFilter")

 public:
  std::shared_ptr<Mesh> sharedMesh;
};

}  // namespace engine

namespace engine {

class GameObject;

// The platform's static batching: headless it records each call's objects (their instance
// ids, in the order given) for the code that asked.
struct StaticBatchingUtility {
  static void Combine(const std::vector<GameObject*>& objects, GameObject* staticBatchRoot = nullptr);
  static const std::vector<std::vector<int>>& batches();
};

}  // namespace engine
