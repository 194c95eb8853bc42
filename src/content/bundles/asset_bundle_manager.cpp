/*
 * Downloads, opens, counts and closes asset bundles over many frames, with all bookkeeping in one
 * state per world. Calls start requests or operations; each Update then advances them, moves
 * finished bundles into the loaded table and records failures as texts under the bundle's name. A
 * running request stands both in a map and in a list of names that sets the order of the pass, and
 * the two must change together. Loading by name and downloading through the facade need the
 * manifest first, while a bundle handed over directly does not. Dependencies are counted per
 * dependent bundle and close only when their count is back at zero.
 */
#include "content/bundles/asset_bundle_manager.h"

#include <exception>

#include "content/bundles/content_info.h"
#include "content/bundles/load_operations.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"

namespace AssetBundles {
namespace {

engine::WorldLocal<AssetBundleManagerState> managerState;

// One below the largest int, so a variant that is not active still beats the starting value of the
// search but loses to every active one.
constexpr int kUnlistedRank = 2147483646;
const char* kPrefix = "[AssetBundleManager] ";

// Replaces {0}, {1} and so on with the arguments. The search resumes behind the inserted text;
// otherwise an argument that contains its own token would be replaced forever.
std::string Format(std::string text, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string token = "{" + std::to_string(i) + "}";
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + args[i].size()))
      text.replace(at, token.size(), args[i]);
  }
  return text;
}

// Splits at the first two dots: "maps.hd.bundle" gives "maps" and "hd", and the rest is dropped. A
// name without a dot has an empty variant.
std::pair<std::string, std::string> SplitVariant(const std::string& name) {
  const auto dot = name.find('.');
  if (dot == std::string::npos) return {name, {}};
  const auto next = name.find('.', dot + 1);
  return {name.substr(0, dot), name.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1)};
}

// Disposes the request and drops it from both the map and the list of names. The next name slides
// into the same index, so a caller walking the list must not advance after a removal.
template <class Map>
void RemoveEntry(Map& map, std::vector<std::string>& names, size_t index) {
  const std::string name = names[index];
  if (auto it = map.find(name); it != map.end()) {
    it->second->Dispose();
    map.erase(it);
  }
  names.erase(names.begin() + static_cast<long>(index));
}

// Runs one entry of a per-frame pass; an exception is logged and the entry stays.
template <class F>
bool Guarded(F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    AssetBundleManagerBase::Log(LogType::Error, e.what());
  } catch (...) {
    AssetBundleManagerBase::Log(LogType::Error, "an unknown exception");
  }
  // False makes the request passes step over the entry, so it is tried again in the next Update
  // and does not hold up those behind it.
  return false;
}

}  // namespace

AssetBundleManagerState& AssetBundleManagerBase::state() { return managerState.Get(); }

// The stored URL ends in a slash in every case; an empty one becomes a single slash.
void AssetBundleManagerBase::SetBaseDownloadingURL(std::string url) {
  if (url.empty() || url.back() != '/') url += "/";
  state().baseDownloadingURL = std::move(url);
}

// Errors are written in every log mode, warnings and plain messages only when the mode is All.
void AssetBundleManagerBase::Log(LogType logType, const std::string& text) {
  if (logType == LogType::Error) {
    engine::Debug::LogError(kPrefix + text);
    return;
  }
  if (state().logMode != LogMode::All) return;
  if (logType == LogType::Warning) engine::Debug::LogWarning(kPrefix + text);
  else engine::Debug::Log(kPrefix + text);
}

// Takes off the last extension only: "maps.hd.bundle" becomes "maps.hd". A name whose last dot is
// its first character stays whole, since nothing would be left of it.
std::string AssetBundleManagerBase::StripExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Turns a plain name into the one to request: the best variant first, then the extension. With hd
// and sd active in that order and both maps.sd and maps.hd in the manifest, "maps" becomes
// "maps.hd", as rank 0 beats rank 1; an extension "bundle" then makes it "maps.hd.bundle". Without
// active variants or a manifest only the extension is added.
std::string AssetBundleManagerBase::GetFullAssetBundleName(const std::string& assetBundleName) {
  AssetBundleManagerState& s = state();
  std::string name = assetBundleName;
  if (!s.activeVariants.empty() && s.assetBundleManifest) {
    const std::string base = SplitVariant(name).first;
    int best = std::numeric_limits<int>::max();
    std::string chosen;
    for (const std::string& candidate : s.assetBundleManifest->GetAllAssetBundles()) {
      const auto [first, variant] = SplitVariant(candidate);
      if (first != base) continue;
      const auto it = std::find(s.activeVariants.begin(), s.activeVariants.end(), variant);
      const int rank = it == s.activeVariants.end() ? kUnlistedRank : static_cast<int>(it - s.activeVariants.begin());
      // The strict comparison keeps the first candidate of equal rank, so among variants that are
      // all inactive the manifest's order decides.
      if (rank < best) {
        best = rank;
        chosen = candidate;
      }
    }
    if (!chosen.empty()) {
      if (best == kUnlistedRank)
        Log(LogType::Warning, "Ambigious asset bundle variant chosen because there was no matching active variant: " + chosen);
      name = chosen;
    }
  }
  if (!s.assetBundleExtension.empty()) name += "." + s.assetBundleExtension;
  return name;
}

// The overrider is asked before the manifest, and its answer is final. With no answer from it and
// no manifest the hash is absent, which callers pass on as it is.
OptionalHash AssetBundleManagerBase::GetAssetBundleHash(const std::string& fullAssetBundleName) {
  AssetBundleManagerState& s = state();
  Hash128 hash;
  if (s.assetBundleInfoOverrider && s.assetBundleInfoOverrider->GetHashOverride(fullAssetBundleName, hash)) return hash;
  if (s.assetBundleManifest) return s.assetBundleManifest->GetAssetBundleHash(fullAssetBundleName);
  return std::nullopt;
}

std::string AssetBundleManagerBase::GetBaseDownloadingURL(const std::string& fullAssetBundleName) {
  AssetBundleManagerState& s = state();
  std::string url;
  if (s.assetBundleInfoOverrider && s.assetBundleInfoOverrider->GetBaseDownloadingUrlOverride(fullAssetBundleName, url))
    return url;
  return s.baseDownloadingURL;
}

// Reads from files only when that is allowed and the URL begins with the streaming assets folder.
// The check for an empty folder is needed because every string begins with an empty one. Any other
// URL goes to the configured creator, or to a web creator made here at first use.
ContentRequestCreator& AssetBundleManagerBase::GetContentRequestCreator(const std::string& baseDownloadingUrl) {
  AssetBundleManagerState& s = state();
  const std::string& folder = Utility::GetStreamingAssetsPath();
  if (s.allowLoadFromFile && !folder.empty() && baseDownloadingUrl.rfind(folder, 0) == 0)
    return *s.loadFromFileRequestCreator;
  if (!s.contentRequestCreator) s.contentRequestCreator = std::make_shared<WebRequestCreator>();
  return *s.contentRequestCreator;
}

// The result is true when this call started nothing: a download of that name is already running,
// the name was refused, or the creator made no request. False means that a new request is now in
// the tables and Update will advance it.
bool AssetBundleManagerBase::DownloadAssetBundleInternal(const std::string& assetBundleName, bool isRawBundle,
                                                         bool downloadAndLoad) {
  AssetBundleManagerState& s = state();
  if (s.downloadingAssetBundles.count(assetBundleName)) return true;
  if (!engine::IsValidBundleName(assetBundleName)) {
    // The recorded error makes IsAssetBundleDownloaded report the name as finished, so whoever
    // polls for it does not wait for a request that was never made.
    s.downloadingErrors[assetBundleName] = "Invalid asset bundle name: " + assetBundleName;
    Log(LogType::Error, s.downloadingErrors[assetBundleName]);
    return true;
  }
  // A raw bundle is requested under exactly the given name, without variant, extension or hash.
  std::string fullName = assetBundleName;
  OptionalHash hash;
  if (!isRawBundle) {
    fullName = GetFullAssetBundleName(assetBundleName);
    hash = GetAssetBundleHash(fullName);
  }
  auto request = GetContentRequestCreator(GetBaseDownloadingURL(fullName))
                     .CreateDownloadRequest(assetBundleName, fullName, hash, downloadAndLoad);
  if (!request) return true;
  // The tables are keyed by the name as it was asked for; the full name goes only to the request
  // creator. Lookups must therefore use the short name too.
  s.downloadingAssetBundles[assetBundleName] = std::move(request);
  s.downloadingAssetBundleNames.push_back(assetBundleName);
  Log(LogType::Info, assetBundleName + " downloading process is started");
  return false;
}

void AssetBundleManagerBase::LoadAssetBundleInternal(const std::string& assetBundleName) {
  // A bundle opened directly (a game server's match bundles) is there without a manifest.
  if (state().loadedAssetBundles.count(assetBundleName)) return;
  if (!state().assetBundleManifest) {
    Log(LogType::Error, kPleaseInitialize);
    return;
  }
  // Dependencies are taken up only when this call started the request. Asking again for a bundle
  // that is still loading therefore does not raise their counts a second time.
  if (!LoadSingleAssetBundleInternal(assetBundleName)) LoadDependencies(assetBundleName);
}

// As with downloads, true means that nothing new was started, whether the bundle is already there,
// is on its way or was refused.
bool AssetBundleManagerBase::LoadSingleAssetBundleInternal(const std::string& assetBundleName) {
  AssetBundleManagerState& s = state();
  if (s.loadedAssetBundles.count(assetBundleName) || s.loadingAssetBudles.count(assetBundleName)) return true;
  if (!engine::IsValidBundleName(assetBundleName)) {
    s.loadingErrors[assetBundleName] = "Invalid asset bundle name: " + assetBundleName;
    Log(LogType::Error, s.loadingErrors[assetBundleName]);
    return true;
  }
  const std::string fullName = GetFullAssetBundleName(assetBundleName);
  const OptionalHash hash = GetAssetBundleHash(fullName);
  auto request = GetContentRequestCreator(GetBaseDownloadingURL(fullName))
                     .CreateLoadingRequest(assetBundleName, fullName, hash);
  if (!request) return true;
  s.loadingAssetBudles[assetBundleName] = std::move(request);
  s.loadingAssetBundleNames.push_back(assetBundleName);
  Log(LogType::Info, assetBundleName + " loading process is started");
  return false;
}

void AssetBundleManagerBase::LoadDependencies(const std::string& assetBundleName) {
  AssetBundleManagerState& s = state();
  if (!s.assetBundleManifest) return;
  std::vector<std::string> dependencies;
  // The manifest is asked by full name, and its answers lose one extension to become the keys that
  // the tables use.
  for (const std::string& dep : s.assetBundleManifest->GetAllDependencies(GetFullAssetBundleName(assetBundleName)))
    dependencies.push_back(StripExtension(dep));
  if (dependencies.empty()) return;
  // Kept so that UnloadDependencies can later lower the counts raised below, and so that
  // GetLoadedAssetBundle knows what to wait for.
  s.assetBundleDependencies[assetBundleName] = dependencies;
  for (const std::string& dep : dependencies) {
    LoadSingleAssetBundleInternal(dep);
    // The count rises even if the dependency was already open or loading, since each dependent
    // bundle holds it open on its own.
    AddDependencyCount(dep);
  }
}

// Null without an error means not ready yet; null with an error means that the bundle itself
// failed. When a dependency failed, the bundle is returned together with that dependency's error,
// so a caller has to look at both. The error is written only on failure and never cleared, so it
// should be empty on entry.
LoadedAssetBundle AssetBundleManagerBase::GetLoadedAssetBundle(const std::string& assetBundleName, std::string& error) {
  AssetBundleManagerState& s = state();
  if (auto it = s.loadingErrors.find(assetBundleName); it != s.loadingErrors.end()) {
    error = it->second;
    return nullptr;
  }
  const auto loaded = s.loadedAssetBundles.find(assetBundleName);
  if (loaded == s.loadedAssetBundles.end()) return nullptr;
  const auto deps = s.assetBundleDependencies.find(assetBundleName);
  if (deps == s.assetBundleDependencies.end()) return loaded->second;
  for (const std::string& dep : deps->second) {
    if (auto it = s.loadingErrors.find(dep); it != s.loadingErrors.end()) {
      error = it->second;
      return loaded->second;
    }
    // An open bundle is held back until its dependencies are open too, as its assets may refer to
    // theirs.
    if (!s.loadedAssetBundles.count(dep)) return nullptr;
  }
  return loaded->second;
}

bool AssetBundleManagerBase::IsAssetBundleDownloaded(const std::string& assetBundleName, std::string& error) {
  return IsAssetBundleDownloaded(assetBundleName, false, error);
}

// True means that there is nothing left to wait for, not that the bundle is there: a failed
// download also gives true, with the error set. The records of this run are asked first and the
// request creator last.
bool AssetBundleManagerBase::IsAssetBundleDownloaded(const std::string& assetBundleName, bool isRawBundle,
                                                     std::string& error) {
  AssetBundleManagerState& s = state();
  if (auto it = s.downloadingErrors.find(assetBundleName); it != s.downloadingErrors.end()) {
    error = it->second;
    return true;
  }
  if (auto it = s.isAssetBundleDownloaded.find(assetBundleName); it != s.isAssetBundleDownloaded.end() && it->second)
    return true;
  if (s.loadedAssetBundles.count(assetBundleName)) return true;
  // For a raw bundle the request creator is not asked; only a download or an open bundle recorded
  // in the state counts.
  if (isRawBundle) return false;
  const std::string fullName = GetFullAssetBundleName(assetBundleName);
  return GetContentRequestCreator(GetBaseDownloadingURL(fullName))
      .IsAssetBundleDownloaded(assetBundleName, fullName, GetAssetBundleHash(fullName));
}

void AssetBundleManagerBase::UnloadAssetBundle(const std::string& assetBundleName, bool unloadAllLoadedObjects) {
  // This also erases the bundle's dependency list. The lookup in the next call would otherwise
  // find dependencies that have just been closed and report the bundle as not ready, leaving it
  // open.
  UnloadDependencies(assetBundleName);
  UnloadAssetBundleInternal(assetBundleName, unloadAllLoadedObjects);
  Log(LogType::Info, "Unload Asset Bundle Requested: " + assetBundleName);
}

void AssetBundleManagerBase::UnloadDependencies(const std::string& assetBundleName) {
  AssetBundleManagerState& s = state();
  const auto it = s.assetBundleDependencies.find(assetBundleName);
  if (it == s.assetBundleDependencies.end()) return;
  const std::vector<std::string> dependencies = it->second;
  for (const std::string& dep : dependencies) {
    // The count must fall before the attempt to unload, which refuses while it is not zero. A
    // dependency shared by two bundles goes from 2 to 1 and stays open, then from 1 to 0 and
    // closes.
    ReduceDependencyCount(dep);
    UnloadAssetBundleInternal(dep, false);
  }
  s.assetBundleDependencies.erase(assetBundleName);
}

// Does nothing when the bundle is not ready or when others still count on it, so it may be called
// for a shared dependency without checking first.
void AssetBundleManagerBase::UnloadAssetBundleInternal(const std::string& assetBundleName, bool unloadAllLoadedObjects) {
  std::string error;
  LoadedAssetBundle bundle = GetLoadedAssetBundle(assetBundleName, error);
  if (!bundle || GetDependencyCount(assetBundleName) != 0) return;
  bundle->Unload(unloadAllLoadedObjects);
  state().loadedAssetBundles.erase(assetBundleName);
  Log(LogType::Info, assetBundleName + " has been unloaded successfully");
}

void AssetBundleManagerBase::UnloadAllAssetBundle(bool unloadAllLoadedObjects) {
  // The names are copied because unloading erases from the map being walked. A dependency that
  // comes up before its dependents survives its own turn and is closed when the last of them
  // releases it.
  std::vector<std::string> names;
  for (const auto& [name, bundle] : state().loadedAssetBundles) names.push_back(name);
  for (const std::string& name : names) UnloadAssetBundle(name, unloadAllLoadedObjects);
}

void AssetBundleManagerBase::AddDependencyCount(const std::string& assetBundleName) {
  state().dependencyCount[assetBundleName] += 1;
}

void AssetBundleManagerBase::ReduceDependencyCount(const std::string& assetBundleName) {
  auto& counts = state().dependencyCount;
  if (auto it = counts.find(assetBundleName); it != counts.end()) it->second -= 1;
}

// Looks the name up without creating an entry; one that was never counted has a count of 0 and may
// be unloaded.
int32_t AssetBundleManagerBase::GetDependencyCount(const std::string& assetBundleName) {
  const auto& counts = state().dependencyCount;
  const auto it = counts.find(assetBundleName);
  return it == counts.end() ? 0 : it->second;
}

void AssetBundleManagerBase::AddInProgressOperation(std::shared_ptr<LoadOperation> operation) {
  state().inProgressOperations.push_back(std::move(operation));
}

// A different bundle under the same name is closed before it is replaced, while the objects
// already loaded from it stay. The comparison matters when the same bundle is registered twice:
// without it, the bundle would be closed and then kept as loaded.
void AssetBundleManagerBase::RegisterLoaded(const std::string& assetBundleName, LoadedAssetBundle bundle) {
  auto& loaded = state().loadedAssetBundles;
  if (auto it = loaded.find(assetBundleName); it != loaded.end() && it->second && it->second != bundle)
    it->second->Unload(false);
  loaded[assetBundleName] = std::move(bundle);
}

// Runs downloads, then loads, then operations. In this order an operation already sees a bundle
// that finished earlier in the same call, instead of one frame later.
void AssetBundleManagerBase::Update() {
  AssetBundleManagerState& s = state();
  const std::string frame = std::to_string(engine::Time::frameCount());
  for (size_t i = 0; i < s.downloadingAssetBundleNames.size();) {
    const std::string name = s.downloadingAssetBundleNames[i];
    const bool removed = Guarded([&] {
      auto request = s.downloadingAssetBundles.at(name);
      request->Update();
      if (request->isError()) {
        s.downloadingErrors[name] =
            Format("Failed downloading bundle {0} from {1}: {2}", {name, request->url(), request->error()});
        RemoveEntry(s.downloadingAssetBundles, s.downloadingAssetBundleNames, i);
        return true;
      }
      if (!request->isDone()) return false;
      Log(LogType::Info, "Downloading " + name + " is done at frame " + frame);
      // The manifest may be null here, since a raw download can be started without one.
      request->OnDownloadFinished(s.assetBundleManifest.get());
      // Set before the bundle is looked at. If it then proves invalid, the recorded error still
      // prevails, because IsAssetBundleDownloaded checks errors first.
      s.isAssetBundleDownloaded[name] = true;
      if (request->downloadAndLoad()) {
        if (LoadedAssetBundle bundle = request->assetBundle()) RegisterLoaded(name, std::move(bundle));
        else s.downloadingErrors[name] = Format("{0} is not a valid asset bundle.", {name});
      }
      RemoveEntry(s.downloadingAssetBundles, s.downloadingAssetBundleNames, i);
      return true;
    });
    if (!removed) ++i;
  }
  for (size_t i = 0; i < s.loadingAssetBundleNames.size();) {
    const std::string name = s.loadingAssetBundleNames[i];
    const bool removed = Guarded([&] {
      auto request = s.loadingAssetBudles.at(name);
      request->Update();
      if (request->isError()) {
        s.loadingErrors[name] = Format("Failed loading bundle {0}: from {1}: {2}", {name, request->path(), request->error()});
        RemoveEntry(s.loadingAssetBudles, s.loadingAssetBundleNames, i);
        return true;
      }
      if (!request->isDone()) return false;
      Log(LogType::Info, "Loading " + name + " is done at frame " + frame);
      if (LoadedAssetBundle bundle = request->assetBundle()) RegisterLoaded(name, std::move(bundle));
      else s.loadingErrors[name] = Format("{0} is not a valid asset bundle.", {name});
      RemoveEntry(s.loadingAssetBudles, s.loadingAssetBundleNames, i);
      return true;
    });
    if (!removed) ++i;
  }
  for (size_t i = 0; i < s.inProgressOperations.size();) {
    // The copied pointer and the index stay valid if the operation adds another one while it runs,
    // which can reallocate the vector. An operation added that way is reached in this same pass.
    auto operation = s.inProgressOperations[i];
    // Starts as true so that an operation that throws stays in the list and is updated again next
    // time.
    bool keep = true;
    Guarded([&] {
      keep = operation->Update();
      return true;
    });
    if (!keep) s.inProgressOperations.erase(s.inProgressOperations.begin() + static_cast<long>(i));
    else ++i;
  }
}

// ---- the facade -----------------------------------------------------------------------------

AssetBundleManager* AssetBundleManager::instance() {
  // Creates the manager at first use. The second read relies on Awake having run while the
  // component was added, since that is what fills the slot.
  if (!state()._instance) SetupAssetBundleManager();
  return state()._instance.Get();
}

void AssetBundleManager::SetupAssetBundleManager() {
  if (state()._instance) return;
  auto* go = engine::GameObject::Create("AssetBundleManager");
  // Loading another scene would otherwise destroy the manager while requests are still running.
  engine::Object::DontDestroyOnLoad(go);
  go->AddComponent<AssetBundleManager>();
}

// The first manager keeps the slot; a later one destroys itself and leaves the slot alone.
void AssetBundleManager::Awake() {
  auto& held = state()._instance;
  if (held && held.Get() != this) {
    Destroy(this);
    return;
  }
  held = engine::Ref<AssetBundleManager>(this);
}

void AssetBundleManager::OnDestroy() {
  auto& held = state()._instance;
  // Only the manager in the slot clears it, so the end of a duplicate does not unset the one in
  // use.
  if (held.Get() == this) held = {};
}

std::shared_ptr<ILoadAssetBundleManifestOperation> AssetBundleManager::Initialize() {
  return Initialize(std::make_shared<WebRequestCreator>());
}

std::shared_ptr<ILoadAssetBundleManifestOperation> AssetBundleManager::Initialize(
    std::shared_ptr<ContentRequestCreator> creator) {
  // The creator is set before the manifest operation is made, so it is in place for the first
  // request. The manifest bundle carries the platform's name.
  state().contentRequestCreator = std::move(creator);
  return Initialize(Utility::GetPlatformName());
}

std::shared_ptr<ILoadAssetBundleManifestOperation> AssetBundleManager::Initialize(const std::string& manifestAssetBundleName) {
  instance();
  return LoadOperation::Make<LoadAssetBundleManifestOperation>(manifestAssetBundleName);
}

// Puts an already open bundle under the given name, with no manifest, variant or dependency
// involved. LoadAssetBundleInternal then finds it and starts no request.
void AssetBundleManager::LoadAssetBundleDirectly(const std::string& assetBundleName, LoadedAssetBundle bundle) {
  if (!bundle) {
    Log(LogType::Error, "Asset Bundle cannot be null");
    return;
  }
  RegisterLoaded(assetBundleName, std::move(bundle));
}

// Returns the manager to a state in which only a new manifest makes it usable again. The base URL,
// active variants, extension, overrider and request creator are not touched and carry over into
// the next run.
void AssetBundleManager::Finialize() {
  engine::AssetBundle::UnloadAllAssetBundles(true);
  AssetBundleManagerState& s = state();
  // A restart asks for the same bundles again: nothing of this run may answer for them, or
  // one failure during an outage would fail every later try.
  for (auto& [name, request] : s.downloadingAssetBundles) request->Dispose();
  for (auto& [name, request] : s.loadingAssetBudles) request->Dispose();
  s.downloadingAssetBundles.clear();
  s.downloadingAssetBundleNames.clear();
  s.loadingAssetBudles.clear();
  s.loadingAssetBundleNames.clear();
  // The operations are dropped without notice: whoever still holds one sees it get no further
  // Update from here.
  s.inProgressOperations.clear();
  // No Unload is needed per entry, as the first call above has closed the bundles already.
  s.loadedAssetBundles.clear();
  s.dependencyCount.clear();
  s.assetBundleDependencies.clear();
  s.downloadingErrors.clear();
  s.loadingErrors.clear();
  s.isAssetBundleDownloaded.clear();
  s.bytesCaches.clear();
  s.downloadContentInfo.reset();
  s.assetBundleManifest.reset();
}

std::shared_ptr<ILoadAssetBundleOperation> AssetBundleManager::LoadAssetBundle(const std::string& assetBundleName) {
  // Ensures that a manager exists before the operation is made; the other calls that return
  // operations do the same.
  instance();
  return LoadOperation::Make<LoadAssetBundleOperation>(assetBundleName);
}

std::shared_ptr<ILoadAssetOperationBase> AssetBundleManager::LoadAssetAsync(const std::string& assetBundleName,
                                                                           const std::string& assetName,
                                                                           const engine::AssetType& assetType) {
  instance();
  return LoadOperation::Make<LoadAssetOperation>(assetBundleName, assetName, assetType);
}

// Answers at once and starts no load, so the bundle and its dependencies must be open already;
// otherwise the result is null and an error is logged. A bundle with a failed dependency still
// counts as open here.
std::shared_ptr<void> AssetBundleManager::LoadAsset(const std::string& assetBundleName, const std::string& assetName,
                                                    const engine::AssetType& assetType) {
  std::string error;
  LoadedAssetBundle bundle = GetLoadedAssetBundle(assetBundleName, error);
  if (!bundle) {
    Log(LogType::Error, Format("Asset Bundle {0} is not loaded yet", {assetBundleName}));
    return nullptr;
  }
  return bundle->LoadAsset(assetName, assetType);
}

std::shared_ptr<ILoadLevelOperation> AssetBundleManager::LoadLevelAsync(const std::string& assetBundleName,
                                                                       const std::string& levelName, bool isAdditive,
                                                                       bool allowSceneActivation) {
  instance();
  return LoadOperation::Make<LoadLevelOperation>(assetBundleName, levelName, isAdditive, allowSceneActivation);
}

std::shared_ptr<IDownloadAssetBundleOperation> AssetBundleManager::DownloadAssetBundle(const std::string& assetBundleName) {
  if (!state().assetBundleManifest) {
    Log(LogType::Error, kPleaseInitialize);
    return nullptr;
  }
  instance();
  // Null tells the caller that this call started nothing, which includes a download of the same
  // name that is still running. An operation is returned only for a new request.
  if (DownloadAssetBundleInternal(assetBundleName, false, false)) return nullptr;
  return LoadOperation::Make<DownloadAssetBundleOperation>(assetBundleName);
}

std::shared_ptr<IDownloadAssetBundlesOperation> AssetBundleManager::DownloadAssetBundles(std::vector<std::string> assetBundles) {
  instance();
  return LoadOperation::Make<DownloadAssetBundlesOperation>(std::move(assetBundles));
}

std::shared_ptr<IDownloadAssetBundlesOperation> AssetBundleManager::DownloadAllAssetBundles() {
  if (!state().assetBundleManifest) {
    Log(LogType::Error, kPleaseInitialize);
    return nullptr;
  }
  return DownloadAssetBundles(state().assetBundleManifest->GetAllAssetBundles());
}

std::shared_ptr<IGetAssetBundleDownloadSizeOperation> AssetBundleManager::GetAssetBundleDownloadSize(
    const std::string& fullAssetBundleName, int timeoutInSecond) {
  instance();
  return LoadOperation::Make<GetAssetBundleDownloadSizeOperation>(fullAssetBundleName, timeoutInSecond);
}

// The total is taken over the manifest's content, so without a manifest the result is null; the
// size of a single bundle above can be asked for without one.
std::shared_ptr<IGetDownloadSizeOperation> AssetBundleManager::GetDownloadSize(int timeoutInSecond) {
  if (!state().assetBundleManifest) {
    Log(LogType::Error, kPleaseInitialize);
    return nullptr;
  }
  instance();
  return LoadOperation::Make<GetDownloadSizeOperation>(timeoutInSecond);
}

std::shared_ptr<IGetDownloadContentInfoOperation> AssetBundleManager::GetDownloadContentInfo() {
  instance();
  return LoadOperation::Make<GetDownloadContentInfoOperation>();
}

}  // namespace AssetBundles

KORVANE_DEFINE_TYPE(AssetBundles::AssetBundleManagerBase)
KORVANE_DEFINE_TYPE(AssetBundles::AssetBundleManager)
