#pragma once
// Settings documents and other once-per-world data kept in bundles: each class names its
// bundle and asset in an attribute, loads through one static call that returns an awaitable
// operation, and is then read everywhere through its static instance.
//
//   class TransactionSettings : public AssetBundles::Document<TransactionSettings> {
//     KORVANE_TYPE(TransactionSettings, void, "Korvane.TransactionSettings",
//                  AssetBundles::DocumentAttribute("Settings", "settings/general", "TransactionSettings", ""))
//    public:
//     int price = 0;
//     static void DeclareFields(engine::Fields<TransactionSettings>& f) { f.Field("price", &TransactionSettings::price); }
//   };
//   auto op = TransactionSettings::LoadFromAssetBundle();   // then, once op->isDone():
//   TransactionSettings::instance()->price;
//
// The instance is world-wide (one per world) and lives until the world ends. A class that
// declares an OnEnable() has it called when a load sets its instance.

#include <memory>
#include <string>

#include "content/bundles/load_operations.h"
#include "engine/core/behaviour.h"
#include "engine/core/debug.h"
#include "engine/core/type_registry.h"
#include "engine/core/world_local.h"
#include "engine/routines/routine.h"

namespace AssetBundles {

struct BundleAssetAttribute : engine::Attribute {
  BundleAssetAttribute(std::string bundle, std::string asset)
      : assetBundleName(std::move(bundle)), assetName(std::move(asset)) {}
  std::string assetBundleName, assetName;
};

struct BundleScriptableObjectAssetAttribute : BundleAssetAttribute {
  BundleScriptableObjectAssetAttribute(std::string bundle, std::string asset, std::string path)
      : BundleAssetAttribute(std::move(bundle), std::move(asset)), defaultPath(std::move(path)) {}
  std::string defaultPath;
};

struct DocumentAttribute : BundleScriptableObjectAssetAttribute {
  DocumentAttribute(std::string category, std::string bundle, std::string asset, std::string path)
      : BundleScriptableObjectAssetAttribute(std::move(bundle), std::move(asset), std::move(path)),
        categoryName(std::move(category)) {}
  std::string categoryName;
};

inline constexpr const char* kUseLoadFromAssetBundleFirst = "Use LoadFromAssetBundle() first";

// The persistent routine runner "CoroutineHandler": lets plain objects and documents run
// stepwise routines that survive scene changes.
class CoroutineHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CoroutineHandler, engine::Behaviour, "AssetBundles.CoroutineHandler")

 public:
  static CoroutineHandler* instance();
  static engine::RoutineHandle StartStaticCoroutine(engine::Routine routine);
  static void StopStaticCoroutine(engine::RoutineHandle handle);
};

// The awaitable load of a class's asset: runs as a routine on CoroutineHandler.
class LoadAssetBundleScriptableObjectOperation : public ILoadOperation {
 public:
  bool isDone() override { return _isDone; }
  bool isError() override { return loadAssetOeration && loadAssetOeration->isError(); }
  std::string error() override { return loadAssetOeration ? loadAssetOeration->error() : std::string(); }
  float progress() override { return loadAssetOeration ? loadAssetOeration->progress() : 1.0f; }

  bool _isDone = false;
  std::shared_ptr<ILoadAssetOperationBase> loadAssetOeration;
};

template <class T>
class AssetBundleScriptableObject {
 public:
  static const BundleScriptableObjectAssetAttribute* bundleScriptableObjectAssetAttribute() {
    static const BundleScriptableObjectAssetAttribute* attribute =
        engine::TypeOf<T>().template GetAttribute<BundleScriptableObjectAssetAttribute>(true);
    return attribute;
  }
  static std::string assetBundleName() {
    auto* a = bundleScriptableObjectAssetAttribute();
    return a ? a->assetBundleName : std::string();
  }
  static std::string assetName() {
    auto* a = bundleScriptableObjectAssetAttribute();
    return a ? a->assetName : std::string();
  }
  static std::string defaultPath() {
    auto* a = bundleScriptableObjectAssetAttribute();
    return a ? a->defaultPath : std::string();
  }

  static std::shared_ptr<ILoadOperation> LoadFromAssetBundle() {
    auto op = std::make_shared<LoadAssetBundleScriptableObjectOperation>();
    CoroutineHandler::StartStaticCoroutine(Load(op));
    return op;
  }

  // The loaded asset; null (and the error "Use LoadFromAssetBundle() first") before.
  static std::shared_ptr<T> instance() {
    auto& held = _instance.Get();
    if (!held) engine::Debug::LogError(kUseLoadFromAssetBundleFirst);
    return held;
  }
  static bool hasInstance() { return _instance.Get() != nullptr; }

 private:
  static engine::Routine Load(std::shared_ptr<LoadAssetBundleScriptableObjectOperation> op) {
    op->_isDone = false;
    auto assetOp = AssetBundleManager::LoadAssetAsync<T>(assetBundleName(), assetName());
    op->loadAssetOeration = assetOp;
    co_await engine::KeepWaiting<ILoadOperation>(*assetOp);
    if (!assetOp->isError()) {
      auto asset = assetOp->asset();
      if constexpr (requires(T & t) { t.OnEnable(); }) {
        if (asset) asset->OnEnable();
      }
      _instance.Get() = asset;
    }
    op->_isDone = true;
  }

  static inline engine::WorldLocal<std::shared_ptr<T>> _instance;
};

template <class T>
class Document : public AssetBundleScriptableObject<T> {};

// A component class whose one instance lives in an object template of a bundle: loading the
// template finds the first T on it or its children, which is then read through asset().
template <class T>
class AssetBundleMonoBehaviour {
 public:
  static const BundleAssetAttribute* bundleAssetAttribute() {
    static const BundleAssetAttribute* attribute = engine::TypeOf<T>().template GetAttribute<BundleAssetAttribute>(true);
    return attribute;
  }
  static std::string assetBundleName() {
    auto* a = bundleAssetAttribute();
    return a ? a->assetBundleName : std::string();
  }
  static std::string assetName() {
    auto* a = bundleAssetAttribute();
    return a ? a->assetName : std::string();
  }

  static std::shared_ptr<ILoadOperation> LoadFromAssetBundle() {
    auto op = std::make_shared<LoadAssetBundleScriptableObjectOperation>();
    CoroutineHandler::StartStaticCoroutine(Load(op));
    return op;
  }

  // The component on the loaded template; null (and "Use LoadFromAssetBundle() first") before.
  static T* asset() {
    T* held = _asset.Get().Get();
    if (!held) engine::Debug::LogError(kUseLoadFromAssetBundleFirst);
    return held;
  }

 private:
  static engine::Routine Load(std::shared_ptr<LoadAssetBundleScriptableObjectOperation> op) {
    op->_isDone = false;
    auto assetOp = AssetBundleManager::LoadAssetAsync<engine::TemplateAsset>(assetBundleName(), assetName());
    op->loadAssetOeration = assetOp;
    co_await engine::KeepWaiting<ILoadOperation>(*assetOp);
    if (!assetOp->isError()) {
      auto asset = assetOp->asset();
      T* component = asset && asset->gameObject ? asset->gameObject->template GetComponentInChildren<T>(true) : nullptr;
      _asset.Get() = engine::Ref<T>(component);
    }
    op->_isDone = true;
  }

  static inline engine::WorldLocal<engine::Ref<T>> _asset;
};

}  // namespace AssetBundles
