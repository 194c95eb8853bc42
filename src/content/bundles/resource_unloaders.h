#pragma once
// Resource unloaders: scene components that count how many live objects use a shared
// material, mesh or animation controller, and unload it from memory when the last of them
// goes. Each class keeps one count per asset for its whole world; an instance counts each
// asset once, when it is created (Awake), and gives its counts back when destroyed. The
// authored lists come from the object templates.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/render/renderer.h"

namespace AssetBundles {

// Counts by the asset's identity; an asset that went meanwhile is never mistaken for a new
// one at the same address.
template <class Asset>
using AssetRefCountDictionary = std::map<std::weak_ptr<Asset>, uint32_t, std::owner_less<>>;

class MaterialResourcesUnloader : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MaterialResourcesUnloader, engine::Behaviour, "AssetBundles.MaterialResourcesUnloader")

 public:
  std::vector<engine::Ref<engine::Renderer>> renderers;
  static void DeclareFields(engine::Fields<MaterialResourcesUnloader>& f) {
    f.Field("renderers", &MaterialResourcesUnloader::renderers);
  }

  static AssetRefCountDictionary<engine::Material>& materialRefCountDictionary();
  const std::vector<std::weak_ptr<engine::Material>>& addedMaterials() const { return addedMaterials_; }

  void TryAddMeshRefCount();  // counts the shared materials of every renderer
  void AddMaterialRefCount(const std::shared_ptr<engine::Material>& material);
  void ReduceMaterialRefCount();

 protected:
  void Awake() override { TryAddMeshRefCount(); }
  void OnDestroy() override;

 private:
  std::vector<std::weak_ptr<engine::Material>> addedMaterials_;
};

class MeshResourcesUnloader : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MeshResourcesUnloader, engine::Behaviour, "AssetBundles.MeshResourcesUnloader")

 public:
  std::vector<engine::Ref<engine::MeshFilter>> meshFilters;
  std::vector<engine::Ref<engine::SkinnedMeshRenderer>> skinnedMeshRenderers;
  static void DeclareFields(engine::Fields<MeshResourcesUnloader>& f) {
    f.Field("meshFilters", &MeshResourcesUnloader::meshFilters)
        .Field("skinnedMeshRenderers", &MeshResourcesUnloader::skinnedMeshRenderers);
  }

  static AssetRefCountDictionary<engine::Mesh>& meshRefCountDictionary();
  const std::vector<std::weak_ptr<engine::Mesh>>& addedMeshs() const { return addedMeshs_; }

  void TryAddMeshRefCount();
  void AddMeshRefCount(const std::shared_ptr<engine::Mesh>& mesh);
  void ReduceMeshRefCount();

 protected:
  void Awake() override { TryAddMeshRefCount(); }
  void OnDestroy() override;

 private:
  std::vector<std::weak_ptr<engine::Mesh>> addedMeshs_;
};

class AnimatorControllerResourcesUnloader : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AnimatorControllerResourcesUnloader, engine::Behaviour,
               "AssetBundles.AnimatorControllerResourcesUnloader")

 public:
  using Controller = const engine::AnimatorController;
  std::vector<engine::Ref<engine::Animator>> animators;
  static void DeclareFields(engine::Fields<AnimatorControllerResourcesUnloader>& f) {
    f.Field("animators", &AnimatorControllerResourcesUnloader::animators);
  }

  static AssetRefCountDictionary<Controller>& animatorControllerRefCountDictionary();
  const std::vector<std::weak_ptr<Controller>>& addedAnimatorControllers() const { return addedAnimatorControllers_; }

  void TryAddAnimatorControllerRefCount();
  void AddAnimatorControllerRefCount(const std::shared_ptr<Controller>& controller);
  void ReduceAnimatorControllerRefCount();

 protected:
  void Awake() override { TryAddAnimatorControllerRefCount(); }
  void OnDestroy() override;

 private:
  std::vector<std::weak_ptr<Controller>> addedAnimatorControllers_;
};

}  // namespace AssetBundles
