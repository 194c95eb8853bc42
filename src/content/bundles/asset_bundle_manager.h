#pragma once
// The asset-bundle manager: the only owner of bundle state in a world. It turns bundle
// names into full names, hashes and addresses, starts download and load requests through
// a request creator, keeps the loaded bundles with dependency reference counts, records
// per-bundle errors, and once per frame advances every request and operation.
//
// All state is class-wide (one set per world, surviving scene changes); the component on
// the persistent scene object "AssetBundleManager" only drives the per-frame update.
// Main thread only. Messages go to the engine log with the prefix "[AssetBundleManager] ".

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/bundles/content_requests.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace AssetBundles {

class AssetBundleInfoOverrider;
class DownloadContentInfo;
class LoadOperation;
class ILoadAssetBundleOperation;
class ILoadAssetBundleManifestOperation;
class ILoadLevelOperation;
class IDownloadAssetBundleOperation;
class IDownloadAssetBundlesOperation;
class IGetAssetBundleDownloadSizeOperation;
class IGetDownloadSizeOperation;
class IGetDownloadContentInfoOperation;
template <class T>
class ILoadAssetOperation;
class ILoadAssetOperationBase;

enum class LogMode { All = 0, JustErrors = 1 };
enum class LogType { Info = 0, Warning = 1, Error = 2 };

inline constexpr const char* kPleaseInitialize =
    "Please initialize AssetBundleManifest by calling AssetBundleManager.Initialize()";

class AssetBundleManager;

// The class-wide state, in declaration order (one per world).
struct AssetBundleManagerState {
  std::string baseDownloadingURL;
  std::vector<std::string> activeVariants;
  std::string assetBundleExtension;
  std::shared_ptr<AssetBundleInfoOverrider> assetBundleInfoOverrider;
  std::shared_ptr<AssetBundleManifest> assetBundleManifest;
  std::shared_ptr<DownloadContentInfo> downloadContentInfo;
  bool allowLoadFromFile = false;
  LogMode logMode = LogMode::All;
  bool displayDebugGUI = false;
  std::vector<std::shared_ptr<LoadOperation>> inProgressOperations;
  std::map<std::string, LoadedAssetBundle> loadedAssetBundles;
  std::map<std::string, int32_t> dependencyCount;
  std::map<std::string, std::shared_ptr<IDownloadRequest>> downloadingAssetBundles;
  std::map<std::string, std::shared_ptr<ILoadingRequest>> loadingAssetBudles;
  std::map<std::string, std::vector<std::string>> assetBundleDependencies;
  std::map<std::string, std::string> downloadingErrors;
  std::map<std::string, std::string> loadingErrors;
  std::map<std::string, bool> isAssetBundleDownloaded;
  std::vector<std::string> downloadingAssetBundleNames;
  std::vector<std::string> loadingAssetBundleNames;
  std::shared_ptr<ContentRequestCreator> contentRequestCreator;
  std::shared_ptr<LoadFromFileRequestCreator> loadFromFileRequestCreator = std::make_shared<LoadFromFileRequestCreator>();

  engine::Ref<AssetBundleManager> _instance;
  // Sizes of bundle files found by header requests, for the life of the world.
  std::map<std::string, uint64_t> bytesCaches;
};

class AssetBundleManagerBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AssetBundleManagerBase, engine::Behaviour, "AssetBundles.AssetBundleManagerBase")

 public:
  static AssetBundleManagerState& state();

  // Setter of baseDownloadingURL: appends "/" when missing.
  static void SetBaseDownloadingURL(std::string url);

  static std::string GetFullAssetBundleName(const std::string& assetBundleName);
  static OptionalHash GetAssetBundleHash(const std::string& fullAssetBundleName);
  static std::string GetBaseDownloadingURL(const std::string& fullAssetBundleName);
  static ContentRequestCreator& GetContentRequestCreator(const std::string& baseDownloadingUrl);

  static bool DownloadAssetBundleInternal(const std::string& assetBundleName, bool isRawBundle, bool downloadAndLoad);
  static void LoadAssetBundleInternal(const std::string& assetBundleName);
  static bool LoadSingleAssetBundleInternal(const std::string& assetBundleName);
  static void LoadDependencies(const std::string& assetBundleName);

  static LoadedAssetBundle GetLoadedAssetBundle(const std::string& assetBundleName, std::string& error);
  static bool IsAssetBundleDownloaded(const std::string& assetBundleName, std::string& error);
  static bool IsAssetBundleDownloaded(const std::string& assetBundleName, bool isRawBundle, std::string& error);

  static void UnloadAssetBundle(const std::string& assetBundleName, bool unloadAllLoadedObjects);
  static void UnloadAllAssetBundle(bool unloadAllLoadedObjects);

  static void AddDependencyCount(const std::string& assetBundleName);
  static void ReduceDependencyCount(const std::string& assetBundleName);
  static int32_t GetDependencyCount(const std::string& assetBundleName);

  static void AddInProgressOperation(std::shared_ptr<LoadOperation> operation);
  static void Log(LogType logType, const std::string& text);

  // Cuts a full name before its last "." unless that dot is the first character.
  static std::string StripExtension(const std::string& name);

 protected:
  void Update() override;
  static void RegisterLoaded(const std::string& assetBundleName, LoadedAssetBundle bundle);

 private:
  static void UnloadDependencies(const std::string& assetBundleName);
  static void UnloadAssetBundleInternal(const std::string& assetBundleName, bool unloadAllLoadedObjects);
};

class AssetBundleManager : public AssetBundleManagerBase {
  KORVANE_DECLARE_TYPE(AssetBundleManager, AssetBundleManagerBase, "AssetBundles.AssetBundleManager")

 public:
  static AssetBundleManager* instance();
  static void SetupAssetBundleManager();

  // Initialize() uses a new WebRequestCreator; Initialize(creator) the platform's manifest.
  static std::shared_ptr<ILoadAssetBundleManifestOperation> Initialize();
  static std::shared_ptr<ILoadAssetBundleManifestOperation> Initialize(std::shared_ptr<ContentRequestCreator> creator);
  static std::shared_ptr<ILoadAssetBundleManifestOperation> Initialize(const std::string& manifestAssetBundleName);

  static void LoadAssetBundleDirectly(const std::string& assetBundleName, LoadedAssetBundle bundle);
  // Unloads every bundle and forgets the run: the manifest, running requests and
  // operations, recorded errors, download flags, dependency records and counts, sizes.
  static void Finialize();

  static std::shared_ptr<ILoadAssetBundleOperation> LoadAssetBundle(const std::string& assetBundleName);
  static std::shared_ptr<ILoadAssetOperationBase> LoadAssetAsync(const std::string& assetBundleName,
                                                                 const std::string& assetName,
                                                                 const engine::AssetType& assetType);
  template <class T>
  static std::shared_ptr<ILoadAssetOperation<T>> LoadAssetAsync(const std::string& assetBundleName,
                                                                const std::string& assetName);
  static std::shared_ptr<void> LoadAsset(const std::string& assetBundleName, const std::string& assetName,
                                         const engine::AssetType& assetType);
  template <class T>
  static std::shared_ptr<T> LoadAsset(const std::string& assetBundleName, const std::string& assetName) {
    return std::static_pointer_cast<T>(LoadAsset(assetBundleName, assetName, engine::AssetTypeOf<T>()));
  }
  static std::shared_ptr<ILoadLevelOperation> LoadLevelAsync(const std::string& assetBundleName,
                                                             const std::string& levelName, bool isAdditive,
                                                             bool allowSceneActivation = true);
  static std::shared_ptr<IDownloadAssetBundleOperation> DownloadAssetBundle(const std::string& assetBundleName);
  static std::shared_ptr<IDownloadAssetBundlesOperation> DownloadAssetBundles(std::vector<std::string> assetBundles);
  static std::shared_ptr<IDownloadAssetBundlesOperation> DownloadAllAssetBundles();
  static std::shared_ptr<IGetAssetBundleDownloadSizeOperation> GetAssetBundleDownloadSize(
      const std::string& fullAssetBundleName, int timeoutInSecond);
  static std::shared_ptr<IGetDownloadSizeOperation> GetDownloadSize(int timeoutInSecond);
  static std::shared_ptr<IGetDownloadContentInfoOperation> GetDownloadContentInfo();

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace AssetBundles
