#pragma once
// Bundle asset references: a small authored record (bundle name, asset name) that loads
// its asset on demand, keeps it while it is needed, and lets go of it when a scene is
// unloaded or when memory is reclaimed (ResourcesHelper).
//
// A reference must stay where it is while it holds an asset (it is subscribed by address);
// destroying one lets go of everything it holds.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/bundles/bundle_documents.h"
#include "engine/core/world_local.h"
#include "engine/render/material.h"
#include "engine/routines/routine_waits.h"
#include "engine/scene/scene_manager.h"

namespace AssetBundles {

class BundleAssetReferenceProxy {
 public:
  virtual ~BundleAssetReferenceProxy() = default;
  virtual void AddToIncludedToClearAllAssetReferences();
  virtual void RemoveFromIncludedToClearAllAssetReferences();
  virtual void ClearAssetReference() = 0;

  // Clears every reference listed for the global clearing, from the last to the first.
  static void ClearAllAssetReferences();
  static std::vector<BundleAssetReferenceProxy*>& includedToClearAllAssetReferences();

 protected:
  bool addedToIncludedToClearAllAssetReference = false;
};

// The empty record the authoring tools keep beside a reference.
struct BundleAssetReferenceProxySerializationHelper {
  static void DeclareFields(engine::Fields<BundleAssetReferenceProxySerializationHelper>&) {}
};

template <class T>
class BundleAssetReferenceProxyOf : public BundleAssetReferenceProxy {
 public:
  std::string assetBundleName;
  std::string assetName;
  bool clearAssetReferenceOnSceneUnloaded = true;
  bool excludedFromClearAllAssetReferencesMethod = false;
  BundleAssetReferenceProxySerializationHelper referenceHelper;

  static void DeclareFields(engine::Fields<BundleAssetReferenceProxyOf>& f) {
    f.Field("assetBundleName", &BundleAssetReferenceProxyOf::assetBundleName)
        .Field("assetName", &BundleAssetReferenceProxyOf::assetName)
        .Field("clearAssetReferenceOnSceneUnloaded", &BundleAssetReferenceProxyOf::clearAssetReferenceOnSceneUnloaded)
        .Field("excludedFromClearAllAssetReferencesMethod",
               &BundleAssetReferenceProxyOf::excludedFromClearAllAssetReferencesMethod);
  }

  BundleAssetReferenceProxyOf() = default;
  BundleAssetReferenceProxyOf(std::string bundle, std::string asset)
      : assetBundleName(std::move(bundle)), assetName(std::move(asset)) {}
  BundleAssetReferenceProxyOf(const BundleAssetReferenceProxyOf& other)
      : assetBundleName(other.assetBundleName),
        assetName(other.assetName),
        clearAssetReferenceOnSceneUnloaded(other.clearAssetReferenceOnSceneUnloaded),
        excludedFromClearAllAssetReferencesMethod(other.excludedFromClearAllAssetReferencesMethod) {}
  BundleAssetReferenceProxyOf& operator=(const BundleAssetReferenceProxyOf& other) {
    if (this != &other) {
      Release();
      assetBundleName = other.assetBundleName;
      assetName = other.assetName;
      clearAssetReferenceOnSceneUnloaded = other.clearAssetReferenceOnSceneUnloaded;
      excludedFromClearAllAssetReferencesMethod = other.excludedFromClearAllAssetReferencesMethod;
    }
    return *this;
  }
  ~BundleAssetReferenceProxyOf() override { Release(); }

  bool assigned() const { return !assetBundleName.empty() && !assetName.empty(); }
  bool isLoaded() const { return _asset != nullptr; }
  std::shared_ptr<T> asset() {
    Load();
    return _asset;
  }

  void Load() {
    forceExcludedFromClearAllAssetReferencesMethod = false;
    LoadNow();
  }
  void Load(bool excluded) {
    forceExcludedFromClearAllAssetReferencesMethod = excluded;
    LoadNow();
  }

  // The awaitable load; none (after calling back at once) when nothing needs loading.
  std::shared_ptr<ILoadOperation> LoadAsync(std::function<void()> callback = {}) {
    forceExcludedFromClearAllAssetReferencesMethod = false;
    return StartLoad(std::move(callback));
  }
  std::shared_ptr<ILoadOperation> LoadAsync(bool excluded, std::function<void()> callback) {
    forceExcludedFromClearAllAssetReferencesMethod = excluded;
    return StartLoad(std::move(callback));
  }

  virtual void SetAsset(std::shared_ptr<T> asset) {
    _asset = std::move(asset);
    if (clearAssetReferenceOnSceneUnloaded) {
      engine::SceneManager::sceneUnloaded().Add(this, &BundleAssetReferenceProxyOf::PrepareForUnloadingAsset);
      ++subscriptions_;
    }
    if (!forceExcludedFromClearAllAssetReferencesMethod && !excludedFromClearAllAssetReferencesMethod) {
      AddToIncludedToClearAllAssetReferences();
    }
  }

  void ClearAssetReference() override {
    _asset.reset();
    if (addedToIncludedToClearAllAssetReference) RemoveFromIncludedToClearAllAssetReferences();
  }

  void PrepareForUnloadingAsset(engine::Scene) {
    ClearAssetReference();
    if (clearAssetReferenceOnSceneUnloaded && subscriptions_ > 0) {
      engine::SceneManager::sceneUnloaded().Remove(this, &BundleAssetReferenceProxyOf::PrepareForUnloadingAsset);
      --subscriptions_;
    }
  }

  // Sprite references: a routine for the caller to run that shows the sprite in an image (a
  // behaviour with a `std::shared_ptr<engine::Sprite> sprite`). With disableWhenLoading the
  // image is hidden while the sprite loads and then given back the enabled state it had.
  template <class Image>
    requires std::is_same_v<T, engine::Sprite>
  engine::Routine LoadSpriteCoroutine(Image* image, bool disableWhenLoading, std::function<void()> callback = {}) {
    return ShowSprite(this, alive_, engine::Ref<Image>(image), disableWhenLoading, std::move(callback));
  }

  class LoadOperation : public ILoadOperation {
   public:
    bool isDone() override { return _isDone; }
    bool isError() override { return loadAssetOeration && loadAssetOeration->isError(); }
    std::string error() override { return loadAssetOeration ? loadAssetOeration->error() : std::string(); }
    float progress() override { return loadAssetOeration ? loadAssetOeration->progress() : 1.0f; }
    bool _isDone = false;
    std::shared_ptr<ILoadAssetOperation<T>> loadAssetOeration;
  };

 protected:
  bool forceExcludedFromClearAllAssetReferencesMethod = false;
  std::shared_ptr<T> _asset;

 private:
  void LoadNow() {
    if (_asset || !assigned()) return;
    if (auto loaded = AssetBundleManager::LoadAsset<T>(assetBundleName, assetName)) SetAsset(std::move(loaded));
  }

  std::shared_ptr<ILoadOperation> StartLoad(std::function<void()> callback) {
    if (_asset || !assigned()) {
      if (callback) callback();
      return nullptr;
    }
    auto op = std::make_shared<LoadOperation>();
    CoroutineHandler::StartStaticCoroutine(Run(this, op, std::move(callback), alive_));
    return op;
  }

  template <class Image>
  static engine::Routine ShowSprite(BundleAssetReferenceProxyOf* self, std::shared_ptr<bool> alive,
                                    engine::Ref<Image> image, bool disableWhenLoading, std::function<void()> callback) {
    const bool wasEnabled = image && image->enabled();
    if (image && disableWhenLoading) image->SetEnabled(false);
    if (auto op = self->LoadAsync()) co_await engine::KeepWaiting<ILoadOperation>(*op);
    else co_await engine::NextFrame{};
    if (image) {
      if (*alive) image->sprite = self->asset();
      if (disableWhenLoading) image->SetEnabled(wasEnabled);
    }
    if (callback) callback();
  }

  static engine::Routine Run(BundleAssetReferenceProxyOf* self, std::shared_ptr<LoadOperation> op,
                             std::function<void()> callback, std::shared_ptr<bool> alive) {
    op->_isDone = false;
    auto inner = AssetBundleManager::LoadAssetAsync<T>(self->assetBundleName, self->assetName);
    op->loadAssetOeration = inner;
    co_await engine::KeepWaiting<ILoadOperation>(*inner);
    // The reference may have gone while the load ran: then only the operation finishes.
    if (*alive && !inner->isError()) self->SetAsset(inner->asset());
    op->_isDone = true;
    if (callback) callback();
  }

  void Release() {
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    _asset.reset();
    if (!engine::World::CurrentOrNull()) return;
    for (; subscriptions_ > 0; --subscriptions_)
      engine::SceneManager::sceneUnloaded().Remove(this, &BundleAssetReferenceProxyOf::PrepareForUnloadingAsset);
    std::erase(includedToClearAllAssetReferences(), static_cast<BundleAssetReferenceProxy*>(this));
  }

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int subscriptions_ = 0;
};

using BundleGameObjectAssetReferenceProxy = BundleAssetReferenceProxyOf<engine::TemplateAsset>;
using BundleMaterialAssetReferenceProxy = BundleAssetReferenceProxyOf<engine::Material>;
using BundleSpriteAssetReferenceProxy = BundleAssetReferenceProxyOf<engine::Sprite>;

// A scene component that puts one object template from a bundle into the scene on demand.
class BundleComponentProxyBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(BundleComponentProxyBase, engine::Behaviour, "AssetBundles.BundleComponentProxyBase")

 public:
  BundleGameObjectAssetReferenceProxy assetInBundle;
  static void DeclareFields(engine::Fields<BundleComponentProxyBase>& f) {
    f.Field("assetInBundle", &BundleComponentProxyBase::assetInBundle);
  }
};

// T is the component type found on the template.
template <class T>
class BundleComponentProxy : public BundleComponentProxyBase {
 public:
  bool isAssetLoaded() const { return assetInBundle.isLoaded(); }

  T* asset() {
    if (!_asset && assetInBundle.assigned()) {
      auto loaded = assetInBundle.asset();
      if (loaded && loaded->gameObject) _asset = engine::Ref<T>(loaded->gameObject->template GetComponent<T>());
    }
    return _asset.Get();
  }
  engine::GameObject* instantiatedAsset() const { return instantiatedAsset_.Get(); }

  // Puts a copy of the template under this object (local position zero, no rotation).
  bool InstantiateAsset() {
    if (instantiatedAsset_) return false;
    T* component = asset();
    if (!component) return false;
    PreInstantiateAsset(component);
    auto* copy = engine::Object::Instantiate(component->gameObject(), transform(), false);
    copy->transform()->SetLocalPosition(engine::Vector3(0, 0, 0));
    copy->transform()->SetLocalRotation(engine::Quaternion::identity);
    instantiatedAsset_ = engine::Ref<engine::GameObject>(copy);
    PostInstantiateAsset(component);
    return true;
  }

 protected:
  virtual void PreInstantiateAsset(T*) {}
  virtual void PostInstantiateAsset(T*) {}

 private:
  engine::Ref<T> _asset;
  engine::Ref<engine::GameObject> instantiatedAsset_;
};

}  // namespace AssetBundles
