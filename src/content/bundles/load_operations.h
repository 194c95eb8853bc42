/*
 * Pairs a set of caller-facing interfaces with the classes that do the work. Control enters
 * through LoadOperation::Make, which builds an operation, registers it and calls Begin; from then
 * on Update moves it forward while callers poll isDone, isError and progress. Bundle-based loads
 * share LoadAssetBundleOperation as their first step, and asset, manifest and level loads add
 * their own steps on top. Interfaces inherit virtually so that each object holds one
 * ILoadOperation, whichever path leads to it. SceneLinker's nested operation stands apart and
 * reads its state straight from the engine's scene load.
 */
#pragma once
// The awaitable operations of the bundle subsystem. Each registers with the manager when
// made, is updated once per frame until its Update returns false, and keeps its results
// afterwards. A routine waits on one with `co_await engine::KeepWaiting(*operation)`.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/bundles/asset_bundle_manager.h"
#include "engine/scene/scene_async.h"

namespace AssetBundles {

class ILoadOperation {
 public:
  virtual ~ILoadOperation() = default;
  virtual bool isDone() = 0;
  virtual bool isError() = 0;
  virtual std::string error() = 0;
  virtual float progress() = 0;
  // Waiting ends only through isDone, so an operation that can fail has to report done on failure
  // too, or a routine waiting on it would never resume.
  bool keepWaiting() { return !isDone(); }
};

// Virtual inheritance matters throughout these interfaces: a concrete class reaches ILoadOperation
// through both LoadOperation and its interface, and two separate copies would make the conversion
// to ILoadOperation ambiguous.
class ILoadAssetBundleOperation : public virtual ILoadOperation {
 public:
  virtual const std::string& assetBundleName() const = 0;
};

class ILoadAssetOperationBase : public virtual ILoadAssetBundleOperation {
 public:
  virtual const std::string& assetName() const = 0;
  virtual const engine::AssetType& assetType() const = 0;
  // The void pointer still shares ownership of the asset, but it forgets the type. It must point
  // to an object of exactly the type assetType names, because casting back from void adjusts and
  // checks nothing.
  virtual std::shared_ptr<void> untypedAsset() = 0;
};

template <class T>
class ILoadAssetOperation : public virtual ILoadAssetOperationBase {
 public:
  std::shared_ptr<T> asset() {
    // The comparison is for exact equality, not for inheritance: if assetType names a derived
    // class and T is its base, the result is null even though an asset is loaded. A null asset
    // also comes back as null, so null alone doesn't tell whether the load is unfinished, failed
    // or of another type.
    return assetType().type == std::type_index(typeid(T)) ? std::static_pointer_cast<T>(untypedAsset()) : nullptr;
  }
};

class ILoadAssetBundleManifestOperation : public virtual ILoadAssetOperationBase {
 public:
  std::shared_ptr<AssetBundleManifest> manifest() {
    // Unlike ILoadAssetOperation::asset, this cast compares no types first, so it is valid only
    // while the loaded asset really is an AssetBundleManifest.
    return std::static_pointer_cast<AssetBundleManifest>(untypedAsset());
  }
};

class ILoadLevelOperation : public virtual ILoadAssetBundleOperation {
 public:
  virtual const std::string& levelName() const = 0;
  virtual bool isAdditive() const = 0;
  virtual bool allowSceneActivation() const = 0;
  virtual void SetAllowSceneActivation(bool allow) = 0;
};

class IDownloadAssetBundleOperation : public virtual ILoadOperation {
 public:
  virtual const std::string& downloadingAssetBundleName() const = 0;
  virtual uint64_t bytes() = 0;
};

class IDownloadAssetBundlesOperation : public virtual ILoadOperation {
 public:
  virtual int32_t overallDownloadProgress() const = 0;
  virtual int32_t maxOverallDownloadProgress() const = 0;
  virtual const std::string& downloadingAssetBundleName() const = 0;
  virtual uint64_t bytes() = 0;
};

class IGetAssetBundleDownloadSizeOperation : public virtual ILoadOperation {
 public:
  virtual const std::string& assetBundleName() const = 0;
  virtual uint64_t bytes() const = 0;
};

class IGetDownloadSizeOperation : public virtual ILoadOperation {
 public:
  virtual const std::vector<std::pair<std::string, uint64_t>>& undownloadedAssetBundles() const = 0;
  virtual uint64_t totalBytes() const = 0;
};

class IGetDownloadContentInfoOperation : public virtual ILoadAssetOperationBase {
 public:
  virtual std::shared_ptr<DownloadContentInfo> downloadContentInfo() const = 0;
};

// The awaitable base. Made through Make, which registers it with the manager and then runs
// its start (the work of its constructor).
class LoadOperation : public virtual ILoadOperation, public std::enable_shared_from_this<LoadOperation> {
 public:
  // True while the operation needs further updates.
  virtual bool Update() = 0;

  template <class Op, class... Args>
  static std::shared_ptr<Op> Make(Args&&... args) {
    // The object must be owned by a shared_ptr before Begin runs, since shared_from_this doesn't
    // work inside a constructor. A virtual call from the base constructor wouldn't reach the
    // derived Begin either.
    auto op = std::make_shared<Op>(std::forward<Args>(args)...);
    // Registration comes before Begin, so if Begin makes further operations through Make, they
    // register after this one.
    AssetBundleManagerBase::AddInProgressOperation(op);
    // The cast to the base gets past access control: derived classes declare Begin protected, but
    // it is accessible here as a LoadOperation member, and virtual dispatch still picks the
    // derived version.
    static_cast<LoadOperation&>(*op).Begin();
    return op;
  }

 protected:
  // Does nothing by default, for operations whose work is all in Update, such as
  // DownloadAssetBundleOperation.
  virtual void Begin() {}
};

class LoadAssetBundleOperation : public LoadOperation, public virtual ILoadAssetBundleOperation {
 public:
  // startsLoad is only stored here. TypedLoadAssetOperation and LoadLevelOperation leave it at
  // true; LoadAssetOperation passes on whatever its own caller chose.
  explicit LoadAssetBundleOperation(std::string assetBundleName, bool startsLoad = true)
      : assetBundleName_(std::move(assetBundleName)), startsLoad_(startsLoad) {}
  const std::string& assetBundleName() const override { return assetBundleName_; }
  // Done means either an error text or a bundle. Asset and level loads override this, because for
  // them having the bundle is just the first step.
  bool isDone() override { return !error_.empty() || bundle_ != nullptr; }
  bool isError() override { return !error_.empty(); }
  std::string error() override { return error_; }
  float progress() override;
  // UpdateBundle is kept apart from the virtual Update so that a derived Update can run the bundle
  // step by itself before its own work.
  bool Update() override { return UpdateBundle(); }

 protected:
  void Begin() override;
  // Step 1: looks the bundle up; false once found or failed.
  bool UpdateBundle();

  // An empty error_ means no failure, so every failure has to store a non-empty text; otherwise
  // isError stays false and isDone may never turn true.
  std::string assetBundleName_, error_;
  LoadedAssetBundle bundle_;
  bool startsLoad_;
};

class LoadAssetOperation : public LoadAssetBundleOperation, public virtual ILoadAssetOperationBase {
 public:
  // Only the address of assetType is kept, so the descriptor must outlive the operation and must
  // not be a temporary.
  LoadAssetOperation(std::string assetBundleName, std::string assetName, const engine::AssetType& assetType,
                     bool startsLoad = true)
      : LoadAssetBundleOperation(std::move(assetBundleName), startsLoad),
        assetName_(std::move(assetName)),
        assetType_(&assetType) {}
  const std::string& assetBundleName() const override { return assetBundleName_; }
  const std::string& assetName() const override { return assetName_; }
  const engine::AssetType& assetType() const override { return *assetType_; }
  std::shared_ptr<void> untypedAsset() override;
  bool isDone() override;
  bool isError() override { return LoadAssetBundleOperation::isError(); }
  std::string error() override { return LoadAssetBundleOperation::error(); }
  float progress() override;
  bool Update() override;

 protected:
  std::string assetName_;
  const engine::AssetType* assetType_;
  std::shared_ptr<engine::AssetBundleRequest> request_;
};

// T is used twice, for the descriptor passed to the base and for the ILoadAssetOperation<T>
// interface. Keeping both the same is what lets the type comparison in asset() succeed.
template <class T>
class TypedLoadAssetOperation : public LoadAssetOperation, public ILoadAssetOperation<T> {
 public:
  TypedLoadAssetOperation(std::string assetBundleName, std::string assetName)
      : LoadAssetOperation(std::move(assetBundleName), std::move(assetName), engine::AssetTypeOf<T>()) {}
  const std::string& assetBundleName() const override { return assetBundleName_; }
  const std::string& assetName() const override { return assetName_; }
  const engine::AssetType& assetType() const override { return *assetType_; }
  std::shared_ptr<void> untypedAsset() override { return LoadAssetOperation::untypedAsset(); }
  // The overrides from here on add no behaviour; they name LoadAssetOperation explicitly, so
  // changes to how completion or errors are decided belong there.
  bool isDone() override { return LoadAssetOperation::isDone(); }
  bool isError() override { return LoadAssetOperation::isError(); }
  std::string error() override { return LoadAssetOperation::error(); }
  float progress() override { return LoadAssetOperation::progress(); }
};

// Waits for the raw manifest bundle, then loads its "AssetBundleManifest" and hands it to
// the manager.
class LoadAssetBundleManifestOperation : public LoadAssetOperation, public ILoadAssetBundleManifestOperation {
 public:
  explicit LoadAssetBundleManifestOperation(std::string manifestBundleName);
  const std::string& assetBundleName() const override { return assetBundleName_; }
  const std::string& assetName() const override { return assetName_; }
  const engine::AssetType& assetType() const override { return *assetType_; }
  std::shared_ptr<void> untypedAsset() override { return LoadAssetOperation::untypedAsset(); }
  bool isDone() override { return LoadAssetOperation::isDone(); }
  bool isError() override { return LoadAssetOperation::isError(); }
  std::string error() override { return LoadAssetOperation::error(); }
  float progress() override { return LoadAssetOperation::progress(); }
  bool Update() override;

 protected:
  void Begin() override;
  // Separate from the bundle step in the base: the manifest is what the manager gets from this
  // operation, so its bundle is fetched as a raw one.
  void StartRawDownload();
  // Hands the loaded manifest to the manager.
  virtual void OnAssetLoaded();
  bool manifestSet_ = false;
};

class GetDownloadContentInfoOperation : public LoadAssetBundleManifestOperation, public IGetDownloadContentInfoOperation {
 public:
  GetDownloadContentInfoOperation();
  const std::string& assetBundleName() const override { return assetBundleName_; }
  const std::string& assetName() const override { return assetName_; }
  const engine::AssetType& assetType() const override { return *assetType_; }
  std::shared_ptr<void> untypedAsset() override { return LoadAssetOperation::untypedAsset(); }
  // These calls skip the direct base and go straight to LoadAssetOperation. Logic added to
  // LoadAssetBundleManifestOperation::isDone or its neighbours would not take effect here.
  bool isDone() override { return LoadAssetOperation::isDone(); }
  bool isError() override { return LoadAssetOperation::isError(); }
  std::string error() override { return LoadAssetOperation::error(); }
  float progress() override { return LoadAssetOperation::progress(); }
  std::shared_ptr<DownloadContentInfo> downloadContentInfo() const override { return downloadContentInfo_; }

 protected:
  void Begin() override;
  // Replaces the base hook, so the manifest handover in
  // LoadAssetBundleManifestOperation::OnAssetLoaded runs for this class only if the override calls
  // it.
  void OnAssetLoaded() override;
  // Null until the content info has been set, so callers should wait for completion and still test
  // the pointer.
  std::shared_ptr<DownloadContentInfo> downloadContentInfo_;
};

class LoadLevelOperation : public LoadAssetBundleOperation, public ILoadLevelOperation {
 public:
  LoadLevelOperation(std::string assetBundleName, std::string levelName, bool isAdditive, bool allowSceneActivation)
      : LoadAssetBundleOperation(std::move(assetBundleName)),
        levelName_(std::move(levelName)),
        isAdditive_(isAdditive),
        allowSceneActivation_(allowSceneActivation) {}
  const std::string& assetBundleName() const override { return assetBundleName_; }
  const std::string& levelName() const override { return levelName_; }
  bool isAdditive() const override { return isAdditive_; }
  bool allowSceneActivation() const override;
  void SetAllowSceneActivation(bool allow) override;
  bool isDone() override;
  bool isError() override { return LoadAssetBundleOperation::isError(); }
  std::string error() override { return LoadAssetBundleOperation::error(); }
  float progress() override;
  bool Update() override;

 private:
  std::string levelName_;
  // allowSceneActivation_ holds the caller's choice from construction on, while request_ is still
  // null and there is no scene load to carry it.
  bool isAdditive_, allowSceneActivation_;
  std::shared_ptr<engine::SceneLoadOperation> request_;
};

class DownloadAssetBundleOperation : public LoadOperation, public IDownloadAssetBundleOperation {
 public:
  explicit DownloadAssetBundleOperation(std::string assetBundleName) : assetBundleName_(std::move(assetBundleName)) {}
  const std::string& downloadingAssetBundleName() const override { return assetBundleName_; }
  uint64_t bytes() override;
  // A finished download leaves no object here to test for, unlike a bundle load, so success needs
  // its own flag.
  bool isDone() override { return !error_.empty() || done_; }
  bool isError() override { return !error_.empty(); }
  std::string error() override { return error_; }
  float progress() override;
  bool Update() override;

 private:
  std::string assetBundleName_, error_;
  bool done_ = false;
};

class DownloadAssetBundlesOperation : public LoadOperation, public IDownloadAssetBundlesOperation {
 public:
  explicit DownloadAssetBundlesOperation(std::vector<std::string> assetBundles) : assetBundles_(std::move(assetBundles)) {}
  int32_t overallDownloadProgress() const override { return overallDownloadProgress_; }
  int32_t maxOverallDownloadProgress() const override { return maxOverallDownloadProgress_; }
  const std::string& downloadingAssetBundleName() const override { return downloadingAssetBundleName_; }
  // Covers only the bundle being downloaded now, not the whole batch: it starts over with each
  // request and is 0 when there is none.
  uint64_t bytes() override { return currentRequest_ ? currentRequest_->bytes() : 0; }
  // An error ends the batch at once, even with a request still held. Without an error both
  // conditions must hold: a null currentRequest_ alone may just be the state before the first
  // request, and finialized_ alone doesn't count while a request remains.
  bool isDone() override { return !error_.empty() || (!currentRequest_ && finialized_); }
  bool isError() override { return !error_.empty(); }
  std::string error() override { return error_; }
  float progress() override;
  bool Update() override;

 protected:
  void Begin() override;

 private:
  void Advance();
  std::string downloadingAssetBundleName_, error_;
  int32_t overallDownloadProgress_ = 0, maxOverallDownloadProgress_ = 0, currentIndex_ = 0;
  std::shared_ptr<DownloadAssetBundleOperation> currentRequest_;
  bool finialized_ = false;
  std::vector<std::string> assetBundles_;
};

class GetAssetBundleDownloadSizeOperation : public LoadOperation, public IGetAssetBundleDownloadSizeOperation {
 public:
  GetAssetBundleDownloadSizeOperation(std::string fullAssetBundleName, int timeoutInSecond)
      : assetBundleName_(std::move(fullAssetBundleName)), timeout_(timeoutInSecond) {}
  const std::string& assetBundleName() const override { return assetBundleName_; }
  uint64_t bytes() const override { return bytes_; }
  bool isDone() override { return finialized_; }
  // This operation has no failure state, so a false isError doesn't prove that a size was
  // obtained; bytes() is 0 until something sets it.
  bool isError() override { return false; }
  std::string error() override { return {}; }
  // Just two values are possible, 0.5 while running and 1 at the end, so a progress bar fed from
  // this jumps instead of moving smoothly.
  float progress() override { return finialized_ ? 1.0f : 0.5f; }
  bool Update() override;

 protected:
  void Begin() override;

 private:
  std::string assetBundleName_;
  int timeout_;
  uint64_t bytes_ = 0;
  std::shared_ptr<engine::WebRequest> request_;
  bool finialized_ = false;
};

class GetDownloadSizeOperation : public LoadOperation, public IGetDownloadSizeOperation {
 public:
  explicit GetDownloadSizeOperation(int timeoutInSecond) : timeout_(timeoutInSecond) {}
  // Returns a reference into the operation, so the caller must keep the operation alive, or copy
  // the list, while reading it.
  const std::vector<std::pair<std::string, uint64_t>>& undownloadedAssetBundles() const override {
    return undownloadedAssetBundles_;
  }
  uint64_t totalBytes() const override { return totalBytes_; }
  bool isDone() override { return finialized_; }
  bool isError() override { return false; }
  std::string error() override { return {}; }
  float progress() override;
  bool Update() override;

 protected:
  void Begin() override;

 private:
  void Advance();
  std::vector<std::pair<std::string, uint64_t>> undownloadedAssetBundles_, list_;
  uint64_t totalBytes_ = 0;
  std::shared_ptr<AssetBundleManifest> manifest_;
  size_t currentIndex_ = 0;
  std::string currentAssetBundleName_;
  // Holds a single size query at a time, so bundles are queried one after another rather than in
  // parallel.
  std::shared_ptr<GetAssetBundleDownloadSizeOperation> currentOperation_;
  bool finialized_ = false;
  std::vector<std::string> allAssetBundles_;
  int timeout_;
};

// A scene reference: a scene name and the bundle that holds it (empty for a built-in scene).
struct SceneLinker {
  // The order of these two members matters: FromScenePath fills them by position, so swapping them
  // would put the scene path into the bundle name.
  std::string sceneName;
  std::string assetBundleName;

  // An awaitable scene load without a bundle; not registered with the manager.
  class LoadLevelOperation : public ILoadLevelOperation {
   public:
    // Inside SceneLinker the plain name LoadLevelOperation means this nested class and hides the
    // bundle-based one in the namespace.
    LoadLevelOperation(std::string levelName, bool isAdditive, bool allowSceneActivation);
    const std::string& assetBundleName() const override { return empty_; }
    const std::string& levelName() const override { return levelName_; }
    bool isAdditive() const override { return isAdditive_; }
    bool allowSceneActivation() const override { return loadSceneOperation && loadSceneOperation->allowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override {
      // Without a scene load the choice is dropped, not remembered, and allowSceneActivation()
      // goes on returning false even after a call with true.
      if (loadSceneOperation) loadSceneOperation->allowSceneActivation = allow;
    }
    // A missing scene load counts as done, with progress 1, so a routine waiting on it resumes
    // instead of hanging. isError is false in that case as well.
    bool isDone() override { return !loadSceneOperation || loadSceneOperation->isDone(); }
    bool isError() override { return false; }
    std::string error() override { return {}; }
    float progress() override { return loadSceneOperation ? loadSceneOperation->progress() : 1.0f; }

    std::shared_ptr<engine::SceneLoadOperation> loadSceneOperation;

   private:
    // empty_ backs assetBundleName(), which returns a reference and so needs a string that lives
    // as long as the object.
    std::string levelName_, empty_;
    bool isAdditive_;
  };

  static SceneLinker FromScenePath(const std::string& scenePath) { return {scenePath, {}}; }
  const std::string& ToSceneName() const { return sceneName; }
  // Only the scene name decides: a linker with a bundle name but no scene name is still null.
  bool IsNull() const { return sceneName.empty(); }
  // Returns the interface because the bundle-based and the nested operation share no other
  // level-loading type.
  std::shared_ptr<ILoadLevelOperation> LoadSceneAsync(bool isAdditive = false, bool allowSceneActivation = true) const;
};

// Defined here because it needs TypedLoadAssetOperation, which in turn depends on the manager's
// header. Code that calls LoadAssetAsync has to include this header.
template <class T>
std::shared_ptr<ILoadAssetOperation<T>> AssetBundleManager::LoadAssetAsync(const std::string& assetBundleName,
                                                                          const std::string& assetName) {
  // The manager's object runs the operation's updates; a world that only opened bundles
  // directly has none yet.
  instance();
  return LoadOperation::Make<TypedLoadAssetOperation<T>>(assetBundleName, assetName);
}

}  // namespace AssetBundles
