#pragma once
// Renderers and mesh filters: the components that hold the rendering data of an object.
// Headless: they draw nothing, they only hold what the content code swaps and counts.

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/component.h"
#include "engine/render/material.h"

namespace engine {

class Renderer : public Behaviour {
  KORVANE_TYPE(Renderer, Behaviour, "Renderer")

 public:
  // The materials of the slots, in order (copied on set, as the caller's list stays its own).
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return sharedMaterials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) { sharedMaterials_ = std::move(materials); }
  // The first slot's material (null when there are no slots); setting it keeps one slot.
  std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials_.empty() ? nullptr : sharedMaterials_[0]; }
  void SetSharedMaterial(std::shared_ptr<Material> material) { sharedMaterials_ = {std::move(material)}; }

 private:
  std::vector<std::shared_ptr<Material>> sharedMaterials_;
};

class MeshRenderer : public Renderer {
  KORVANE_TYPE(MeshRenderer, Renderer, "MeshRenderer")
};

class SkinnedMeshRenderer : public Renderer {
  KORVANE_TYPE(SkinnedMeshRenderer, Renderer, "SkinnedMeshRenderer")

 public:
  std::shared_ptr<Mesh> sharedMesh;
};

class MeshFilter : public Component {
  KORVANE_TYPE(MeshFilter, Component, "MeshFilter")

 public:
  std::shared_ptr<Mesh> sharedMesh;
};

}  // namespace engine
