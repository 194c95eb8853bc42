#pragma once
// Asset bundles: archives of named assets (see bundle_archive.h), opened into the current
// world (main thread only).
//
//   auto bundle = engine::AssetBundle::LoadFromFile("bundles/Android/itemdatabase");
//   auto items = bundle->LoadAsset<ItemDatabase>("ItemDatabase");  // a JSON document
//   auto text  = bundle->LoadAsset<engine::TextAsset>("Readme");
//   bundle->Unload(true);
//
// Asset names are the file names the build packed, without their extension ("ItemDatabase"
// for ItemDatabase.json); the full file name finds the asset as well.
//
// Asset types: TextAsset (any asset's bytes), AssetBundleManifest (the manifest asset),
// TemplateAsset, the rendering data Material, Sprite, Texture2D, Shader and Mesh (each from an
// asset of its own kind; one without a name takes the asset's), AnimationClip (from a clip
// asset), AnimatorController (from a controller asset, with the clip assets it names taken
// from its own bundle, else from another open bundle, and so are the sounds (WAVE bytes) and
// templates its behaviours' fields name; a loaded Shader becomes known to
// Shader::Find), and
// any default-constructible class that declares its fields (fields.h), read from a JSON
// document by engine::FromJson. A load of an asset that is missing, or that cannot be read
// as the type asked for, gives null. Each (asset, type) is read once per open bundle and then
// shared; Unload(true) drops those objects from the bundle (holders keep theirs).
//
// Scenes inside a bundle become loadable by their asset name through SceneManager while the
// bundle is open (a scene file of an open bundle wins over one opened earlier).
//
// Asynchronous forms finish in a later frame than the one they were asked in, never at once.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/content/bundle_archive.h"
#include "engine/content/hash128.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/scene/async_operation.h"

namespace engine {

class AssetBundle;
class AnimationClip;
class AnimatorController;

// An object template: its root object sleeps in a scene of its bundle that is never loaded,
// ready for Object::Instantiate. Unloading the bundle with its objects destroys it, so the
// template is held by a Ref, which then reads null.
class TemplateAsset {
 public:
  std::string name;
  Ref<GameObject> gameObject;
};

class TextAsset {
 public:
  std::string name;
  std::string text;  // the bytes as they are (also for binary assets)
  const std::string& bytes() const { return text; }
};

// What one build produced: every bundle's full name, variant, dependencies and hash.
class AssetBundleManifest {
 public:
  struct Entry {
    std::string name;     // full bundle name
    std::string variant;  // empty when none
    Hash128 hash;
    std::vector<std::string> dependencies;     // direct ones, in authored order
    std::vector<std::string> allDependencies;  // direct and indirect, depth first
  };

  std::vector<std::string> GetAllAssetBundles() const;
  std::vector<std::string> GetAllAssetBundlesWithVariant() const;
  std::vector<std::string> GetDirectDependencies(std::string_view name) const;
  std::vector<std::string> GetAllDependencies(std::string_view name) const;
  Hash128 GetAssetBundleHash(std::string_view name) const;  // all zero when not listed

  const std::vector<Entry>& entries() const { return entries_; }
  void Add(Entry entry) { entries_.push_back(std::move(entry)); }

  // A client sizes and fetches every bundle a manifest names, one request each: more than
  // this many is refused, so that a manifest cannot keep a start-up busy for hours.
  static constexpr std::size_t kMaxBundles = 1024;

  std::string ToJson() const;
  static bool FromJson(std::string_view text, AssetBundleManifest& out, std::string* error = nullptr);

 private:
  const Entry* Find(std::string_view name) const;
  std::vector<Entry> entries_;
};

// How an asset becomes an object of a requested type.
struct AssetSource {
  std::string_view name;
  AssetKind kind;
  std::string_view bytes;
  AssetBundle* bundle;
};

struct AssetType {
  std::type_index type;
  std::string name;
  std::shared_ptr<void> (*make)(const AssetSource&);  // null when the asset is not of this type
};

namespace detail {
std::shared_ptr<void> MakeText(const AssetSource& source);
std::shared_ptr<void> MakeManifest(const AssetSource& source);
std::shared_ptr<void> MakeTemplate(const AssetSource& source);
std::shared_ptr<void> MakeController(const AssetSource& source);
std::shared_ptr<void> MakeClip(const AssetSource& source);
std::shared_ptr<void> MakeShader(const AssetSource& source);
template <class T, AssetKind Kind>
std::shared_ptr<void> MakeNamedData(const AssetSource& source) {
  if (source.kind != Kind) return nullptr;
  auto value = std::make_shared<T>();
  if (!engine::FromJsonOverwrite(source.bytes, *value)) return nullptr;
  if (value->name.empty()) value->name = std::string(source.name);
  return value;
}
template <class T>
std::shared_ptr<void> MakeDocument(const AssetSource& source) {
  if (source.kind != AssetKind::Document) return nullptr;
  auto value = std::make_shared<T>();
  if (!engine::FromJsonOverwrite(source.bytes, *value)) return nullptr;
  return value;
}
}  // namespace detail

template <class T>
const AssetType& AssetTypeOf() {
  static const AssetType type = [] {
    if constexpr (std::is_same_v<T, TextAsset>) return AssetType{typeid(T), "TextAsset", &detail::MakeText};
    else if constexpr (std::is_same_v<T, TemplateAsset>)
      return AssetType{typeid(T), "TemplateAsset", &detail::MakeTemplate};
    else if constexpr (std::is_same_v<T, AssetBundleManifest>)
      return AssetType{typeid(T), "AssetBundleManifest", &detail::MakeManifest};
    else if constexpr (std::is_same_v<T, Material>)
      return AssetType{typeid(T), "Material", &detail::MakeNamedData<Material, AssetKind::Material>};
    else if constexpr (std::is_same_v<T, Sprite>)
      return AssetType{typeid(T), "Sprite", &detail::MakeNamedData<Sprite, AssetKind::Sprite>};
    else if constexpr (std::is_same_v<T, Texture2D>)
      return AssetType{typeid(T), "Texture2D", &detail::MakeNamedData<Texture2D, AssetKind::Texture>};
    else if constexpr (std::is_same_v<T, Mesh>)
      return AssetType{typeid(T), "Mesh", &detail::MakeNamedData<Mesh, AssetKind::Mesh>};
    else if constexpr (std::is_same_v<T, Shader>) return AssetType{typeid(T), "Shader", &detail::MakeShader};
    else if constexpr (std::is_same_v<T, AnimatorController>)
      return AssetType{typeid(T), "AnimatorController", &detail::MakeController};
    else if constexpr (std::is_same_v<T, AnimationClip>)
      return AssetType{typeid(T), "AnimationClip", &detail::MakeClip};
    else return AssetType{typeid(T), typeid(T).name(), &detail::MakeDocument<T>};
  }();
  return type;
}

class AssetBundleCreateRequest : public AsyncOperation {
 public:
  const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }  // null on failure
  const std::string& error() const { return error_; }

 private:
  friend struct ContentInternal;
  std::shared_ptr<AssetBundle> bundle_;
  std::string error_;
};

class AssetBundleRequest : public AsyncOperation {
 public:
  const std::shared_ptr<void>& asset() const { return asset_; }
  template <class T>
  std::shared_ptr<T> asset() const {
    return type_ == std::type_index(typeid(T)) ? std::static_pointer_cast<T>(asset_) : nullptr;
  }
  std::type_index assetType() const { return type_; }

 private:
  friend struct ContentInternal;
  std::shared_ptr<void> asset_;
  std::type_index type_ = typeid(void);
};

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
 public:
  // Null, with the reason in `error` and in the log, when the file cannot be read or is not
  // a whole archive.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path, std::string* error = nullptr);
  static std::shared_ptr<AssetBundle> LoadFromMemory(std::string_view bytes, std::string* error = nullptr);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::filesystem::path& path);
  // The bundles open in the current world, in opening order.
  static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
  static void UnloadAllAssetBundles(bool unloadAllObjects);

  const std::string& name() const { return archive_.name; }
  bool isLoaded() const { return loaded_; }
  bool Contains(std::string_view assetName) const;
  std::vector<std::string> GetAllAssetNames() const;
  std::vector<std::string> GetAllScenePaths() const;
  bool isStreamedSceneAssetBundle() const;
  // How many (asset, type) objects the bundle holds now.
  std::size_t loadedObjectCount() const { return loadedObjects_.size(); }

  std::shared_ptr<void> LoadAsset(std::string_view assetName, const AssetType& type);
  template <class T>
  std::shared_ptr<T> LoadAsset(std::string_view assetName) {
    return std::static_pointer_cast<T>(LoadAsset(assetName, AssetTypeOf<T>()));
  }
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view assetName, const AssetType& type);
  template <class T>
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view assetName) {
    return LoadAssetAsync(assetName, AssetTypeOf<T>());
  }

  // Closes the bundle; with unloadAllLoadedObjects the objects it loaded are dropped too.
  void Unload(bool unloadAllLoadedObjects);

  // Forgets a loaded object (Resources::UnloadAsset): a later load reads the asset anew.
  // False when this bundle did not hold it.
  bool UnloadLoadedObject(const void* object);

  // The text of a scene asset; null when the bundle holds no scene of that name.
  const std::string* FindScene(std::string_view sceneName) const;

  explicit AssetBundle(BundleArchive archive);
  ~AssetBundle();

  // The sleeping scene that holds this bundle's templates (made on first use).
  Scene templateScene();

 private:
  const ArchiveEntry* Find(std::string_view assetName) const;

  BundleArchive archive_;
  bool loaded_ = true;
  std::map<std::pair<std::string, std::type_index>, std::shared_ptr<void>> loadedObjects_;
  Scene templates_;
};

// A bundle name from a manifest, a server or a caller: a relative path of lower-level parts
// joined by "/", none of them empty, "." or "..", without backslashes, colons or control
// characters, so that it can never leave the folder it is looked up in.
bool IsValidBundleName(std::string_view name);

// The folder the app ships its bundles in (the packaged data folder). Set by the start-up
// code of each world; empty by default.
struct StreamingAssets {
  static const std::string& path();
  static void SetPath(std::string path);
};

}  // namespace engine
