/*
 * Opens bundle archives in the current world and turns their entries into engine objects on
 * demand. Opening adds a bundle to the world's open list and registers its scenes; LoadAsset()
 * then finds an entry, lets the asset type's make function build the object and caches it in the
 * bundle. The make functions can come back to the open bundles, as a controller does for the
 * clips, templates and sounds it names. Asynchronous calls queue the same synchronous work as
 * steps, which Advance() runs in a later frame's AsyncOperations phase. Unload() closes a bundle
 * for loading and takes it off the list.
 */
#include "engine/content/asset_bundle.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/anim/animator_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/content/content_internal.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/prefs/files.h"
#include "engine/scene/scene_document.h"
#include "engine/scene/scene_registry.h"

namespace engine {
namespace {

WorldLocal<ContentInternal> content;

// Cuts at the last dot, so "door.open.wav" gives "door.open"; a name whose only dot comes first,
// such as ".wav", stays whole. The result is a view into the argument and must not outlive it.
std::string_view Stem(std::string_view fileName) {
  const auto dot = fileName.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// Builds a scene of an open bundle: the most recently opened bundle that holds it.
void BuildBundleScene(const std::string& sceneName, Scene scene) {
  // The bundle is looked up when the scene is built, not when it was registered, because the
  // registration stays after an unload. A bundle whose scene text fails to parse ends the search;
  // older bundles are not tried.
  auto& open = ContentInternal::Get().open;
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if (const std::string* text = (*it)->FindScene(sceneName)) {
      SceneDocument document;
      if (document.Parse(*text, (*it)->name() + "/" + sceneName)) document.Instantiate(scene);
      return;
    }
  Debug::LogError("LoadScene: the bundle that holds the scene \"" + sceneName + "\" is no longer loaded");
}

}  // namespace

// Checks the name one part at a time between slashes. "ui/icons" passes; "/ui", "ui/" and
// "ui//icons" fail on an empty part, and "../ui" fails on its first. Backslash and colon are
// refused because Windows reads them as a separator and a drive or stream mark.
bool IsValidBundleName(std::string_view name) {
  if (!IsValidArchiveName(name)) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find('/', start);
    const std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (part.find_first_of("\\:") != std::string_view::npos) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// ---- manifest --------------------------------------------------------------------------

const AssetBundleManifest::Entry* AssetBundleManifest::Find(std::string_view name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  for (const Entry& e : entries_) names.push_back(e.name);
  return names;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundlesWithVariant() const {
  std::vector<std::string> names;
  for (const Entry& e : entries_)
    if (!e.variant.empty()) names.push_back(e.name);
  return names;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view name) const {
  const Entry* e = Find(name);
  return e ? e->dependencies : std::vector<std::string>{};
}

// The full list is taken as stored in the entry; it is not worked out from the direct
// dependencies. An unknown name gives an empty list, just like a bundle that depends on nothing.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view name) const {
  const Entry* e = Find(name);
  return e ? e->allDependencies : std::vector<std::string>{};
}

Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view name) const {
  const Entry* e = Find(name);
  return e ? e->hash : Hash128{};
}

std::string AssetBundleManifest::ToJson() const {
  // ordered_json keeps the keys in the order they are added here; the plain json type would sort
  // them by name.
  nlohmann::ordered_json root;
  root["bundles"] = nlohmann::ordered_json::array();
  for (const Entry& e : entries_) {
    nlohmann::ordered_json j;
    j["name"] = e.name;
    j["variant"] = e.variant;
    j["hash"] = e.hash.ToString();
    j["dependencies"] = e.dependencies;
    j["allDependencies"] = e.allDependencies;
    root["bundles"].push_back(std::move(j));
  }
  return root.dump(2);
}

// Entries are gathered in a local manifest and moved to out only at the end, so a failure leaves
// out empty, never half filled. What it held before is lost either way.
bool AssetBundleManifest::FromJson(std::string_view text, AssetBundleManifest& out, std::string* error) {
  out = {};
  auto fail = [&](std::string why) {
    if (error) *error = "manifest: " + why;
    return false;
  };
  // With the last argument false a syntax error gives a discarded value instead of an exception.
  const auto root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return fail("not a JSON object");
  const auto bundles = root.find("bundles");
  if (bundles == root.end() || !bundles->is_array()) return fail("no \"bundles\" array");
  if (bundles->size() > kMaxBundles)
    return fail("it names " + std::to_string(bundles->size()) + " bundles, more than the " +
                std::to_string(kMaxBundles) + " a client takes");
  AssetBundleManifest manifest;
  // A missing key counts as an empty list, while a value that is not an array, or one bad name in
  // it, fails the whole manifest. Dependency names pass the same check as bundle names.
  auto names = [](const nlohmann::json& j, const char* key, std::vector<std::string>& into) {
    const auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_array()) return false;
    for (const auto& n : *it) {
      if (!n.is_string() || !IsValidBundleName(n.get<std::string>())) return false;
      into.push_back(n.get<std::string>());
    }
    return true;
  };
  for (const auto& j : *bundles) {
    Entry e;
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) return fail("a bundle has no name");
    e.name = j["name"].get<std::string>();
    if (!IsValidBundleName(e.name)) return fail("the bundle name \"" + e.name + "\" could leave its folder");
    // Variant and hash are optional: when absent or not a string they keep their defaults and the
    // entry is still taken.
    if (j.contains("variant") && j["variant"].is_string()) e.variant = j["variant"].get<std::string>();
    if (j.contains("hash") && j["hash"].is_string()) e.hash = Hash128::Parse(j["hash"].get<std::string>());
    if (!names(j, "dependencies", e.dependencies) || !names(j, "allDependencies", e.allDependencies))
      return fail("the dependencies of " + e.name + " are malformed");
    manifest.entries_.push_back(std::move(e));
  }
  out = std::move(manifest);
  return true;
}

// ---- asset types -------------------------------------------------------------------------

std::shared_ptr<void> detail::MakeText(const AssetSource& source) {
  // Other kinds can be read as text too, which is how MakeController() gets at the bytes of a
  // sound. The bytes are copied, so the asset does not depend on the archive.
  if (source.kind == AssetKind::Manifest) return nullptr;
  auto text = std::make_shared<TextAsset>();
  text->name = std::string(source.name);
  text->text = std::string(source.bytes);
  return text;
}

std::shared_ptr<void> detail::MakeManifest(const AssetSource& source) {
  if (source.kind != AssetKind::Manifest) return nullptr;
  auto manifest = std::make_shared<AssetBundleManifest>();
  std::string error;
  if (!AssetBundleManifest::FromJson(source.bytes, *manifest, &error)) {
    Debug::LogError(error);
    return nullptr;
  }
  return manifest;
}

std::shared_ptr<void> detail::MakeTemplate(const AssetSource& source) {
  if (source.kind != AssetKind::Template || !source.bundle) return nullptr;
  SceneDocument document;
  if (!document.Parse(source.bytes, source.bundle->name() + "/" + std::string(source.name))) return nullptr;
  const Scene scene = source.bundle->templateScene();
  // Instantiate() does not hand back what it made, so the new roots are found by comparing the
  // root list before and after. This relies on new roots being added at the end: with 3 before and
  // 5 after, indexes 3 and 4 are new, and both are destroyed as one too many.
  std::vector<GameObject*> before, after;
  scene.GetRootGameObjects(before);
  document.Instantiate(scene);
  scene.GetRootGameObjects(after);
  if (after.size() != before.size() + 1) {
    Debug::LogError("AssetBundle: the template " + std::string(source.name) + " of " + source.bundle->name() +
                    " must hold exactly one root object");
    for (size_t i = before.size(); i < after.size(); ++i) Object::DestroyImmediate(after[i]);
    return nullptr;
  }
  auto asset = std::make_shared<TemplateAsset>();
  asset->name = std::string(source.name);
  asset->gameObject = Ref<GameObject>(after.back());
  return asset;
}

namespace {

// What `find` gives from the bundle `own` first, else from the other open bundles in opening
// order: how a controller finds the assets it names.
template <class Find>
auto FromOwnThenOpen(AssetBundle* own, const Find& find) -> decltype(find(*own)) {
  if (own)
    if (auto asset = find(*own)) return asset;
  for (const auto& bundle : AssetBundle::GetAllLoadedAssetBundles())
    if (bundle.get() != own)
      if (auto asset = find(*bundle)) return asset;
  return nullptr;
}

}  // namespace

std::shared_ptr<void> detail::MakeController(const AssetSource& source) {
  if (source.kind != AssetKind::AnimatorController) return nullptr;
  const std::string file = (source.bundle ? source.bundle->name() + "/" : std::string()) + std::string(source.name);
  AnimatorControllerLoadOptions options;
  // The lookups hold the bundle as a raw pointer, so they may be called only while it lives.
  options.clipAsset = [own = source.bundle](std::string_view name) {
    return FromOwnThenOpen(own, [name](AssetBundle& bundle) -> std::shared_ptr<const AnimationClip> {
      return bundle.LoadAsset<AnimationClip>(name);
    });
  };
  // Sounds are the bytes of a WAVE file.
  options.asset = [own = source.bundle](std::type_index type, std::string_view name) {
    return FromOwnThenOpen(own, [type, name](AssetBundle& bundle) -> std::shared_ptr<void> {
      if (type == typeid(TemplateAsset)) return bundle.LoadAsset<TemplateAsset>(name);
      if (type == typeid(AudioClip)) {
        // The bundle caches the TextAsset, not the sound, so each lookup that gets here decodes a
        // new AudioClip.
        const auto bytes = bundle.LoadAsset<TextAsset>(name);
        return bytes ? AudioClip::FromWav(std::string(name), bytes->bytes()) : nullptr;
      }
      return nullptr;
    });
  };
  auto loaded = AnimatorController::Load(source.bytes, file, {}, options);
  if (!loaded) {
    Debug::LogError("AssetBundle: the controller " + file + " cannot be read: " + loaded.error);
    return nullptr;
  }
  // The loader's pointer is to a const object, which does not convert to shared_ptr<void>; the
  // cast makes it fit the common return type.
  return std::const_pointer_cast<AnimatorController>(loaded.asset);
}

std::shared_ptr<void> detail::MakeClip(const AssetSource& source) {
  if (source.kind != AssetKind::AnimationClip) return nullptr;
  const std::string file = (source.bundle ? source.bundle->name() + "/" : std::string()) + std::string(source.name);
  auto loaded = AnimationClip::Load(source.bytes, file);
  if (!loaded) {
    Debug::LogError("AssetBundle: the clip " + file + " cannot be read: " + loaded.error);
    return nullptr;
  }
  return std::const_pointer_cast<AnimationClip>(loaded.asset);
}

std::shared_ptr<void> detail::MakeShader(const AssetSource& source) {
  auto shader = std::static_pointer_cast<Shader>(MakeNamedData<Shader, AssetKind::Shader>(source));
  Shader::Add(shader);
  return shader;
}

// ---- the world's open bundles --------------------------------------------------------------

ContentInternal::ContentInternal() {
  // The callback goes to the world that is current during construction and holds this, so the
  // object must live as long as that world can call it.
  World::Current().AddPhaseCallback(FramePhase::AsyncOperations, [this] { Advance(); });
}

ContentInternal& ContentInternal::Get() { return content.Get(); }

// A step returns true when it is finished and false to be called again in a later frame. The wake
// request asks the world for a frame now, so the step need not wait for some other cause.
void ContentInternal::Queue(std::function<bool()> step) {
  pending.push_back({Time::frameCount(), std::move(step)});
  World::Current().RequestWakeAt(World::Current().realtimeSinceStartup());
}

void ContentInternal::Advance() {
  if (pending.empty()) return;
  const long long frame = Time::frameCount();
  // Steps may queue more work: take the list first.
  std::vector<Pending> now;
  now.swap(pending);
  for (Pending& p : now)
    if (p.frame >= frame || !p.step()) pending.push_back(std::move(p));
  if (!pending.empty()) World::Current().RequestWakeAt(World::Current().realtimeSinceStartup());
}

// The results are stored before Complete(), so whoever reacts to the completion finds them in
// place. A failed load completes too, with a null bundle and the error text.
void ContentInternal::Finish(AssetBundleCreateRequest& request, std::shared_ptr<AssetBundle> bundle, std::string error) {
  request.bundle_ = std::move(bundle);
  request.error_ = std::move(error);
  request.Complete();
}

void ContentInternal::Finish(AssetBundleRequest& request, std::shared_ptr<void> asset, std::type_index type) {
  request.asset_ = std::move(asset);
  request.type_ = type;
  request.Complete();
}

void ContentInternal::Opened(const std::shared_ptr<AssetBundle>& bundle) {
  Get().open.push_back(bundle);
  // A scene name already in the registry is left as it is. If bundles A and B, opened in that
  // order, both hold "Arena", only A registers it, yet loading builds it from B, and from A again
  // once B is unloaded.
  for (const std::string& sceneName : bundle->GetAllScenePaths())
    if (SceneRegistry::IndexOf(sceneName) < 0)
      SceneRegistry::Register(sceneName, [sceneName](Scene scene) { BuildBundleScene(sceneName, scene); },
                              bundle->name() + "/" + sceneName);
}

const std::string& StreamingAssets::path() { return ContentInternal::Get().streamingAssetsPath; }
void StreamingAssets::SetPath(std::string path) { ContentInternal::Get().streamingAssetsPath = std::move(path); }

// ---- bundles ---------------------------------------------------------------------------------

AssetBundle::AssetBundle(BundleArchive archive) : archive_(std::move(archive)) {}

AssetBundle::~AssetBundle() = default;

// Made at the first template and shared by the templates of this bundle. Unload(true) resets the
// handle.
Scene AssetBundle::templateScene() {
  if (!templates_.IsValid()) templates_ = World::Current().CreateScene("Templates of " + name(), {}, -1, false);
  return templates_;
}

// There is no check for a bundle already open: reading the same bytes twice gives two bundles,
// each with its own cache.
std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string_view bytes, std::string* error) {
  BundleArchive archive;
  std::string why;
  if (!BundleArchive::Read(bytes, archive, &why)) {
    Debug::LogError("AssetBundle: cannot open the bundle: " + why);
    if (error) *error = why;
    return nullptr;
  }
  auto bundle = std::make_shared<AssetBundle>(std::move(archive));
  ContentInternal::Opened(bundle);
  return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path, std::string* error) {
  std::string bytes, why;
  if (!ReadFile(path, bytes, &why)) {
    Debug::LogError("AssetBundle: cannot read " + path.generic_string() + ": " + why);
    if (error) *error = why.empty() ? "cannot read " + path.generic_string() : why;
    return nullptr;
  }
  std::string reason;
  auto bundle = LoadFromMemory(bytes, &reason);
  // LoadFromMemory() has already logged the failure; here the path is only put in front of the
  // reason for the caller.
  if (!bundle && error) *error = path.generic_string() + ": " + reason;
  return bundle;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::filesystem::path& path) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  // The file is read and opened in one go inside the step, so a large bundle holds up that frame.
  // The step shares the request, which therefore survives a caller that drops it.
  ContentInternal::Get().Queue([request, path] {
    std::string error;
    auto bundle = LoadFromFile(path, &error);
    ContentInternal::Finish(*request, std::move(bundle), std::move(error));
    return true;
  });
  return request;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() { return ContentInternal::Get().open; }

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  // Unload() erases from the open list, so the loop needs the copy that GetAllLoadedAssetBundles()
  // returns; it also keeps each bundle alive during its own Unload().
  for (auto& bundle : GetAllLoadedAssetBundles()) bundle->Unload(unloadAllObjects);
}

// Full names win over names without extension: with entries "door.wav" and "door" in that order,
// "door" finds the second. If only "door.wav" and "door.json" exist, "door" finds the earlier one.
const ArchiveEntry* AssetBundle::Find(std::string_view assetName) const {
  for (const ArchiveEntry& e : archive_.entries)
    if (e.name == assetName) return &e;
  for (const ArchiveEntry& e : archive_.entries)
    if (Stem(e.name) == assetName) return &e;
  return nullptr;
}

// Scenes count as contained, although LoadAsset() returns null for them.
bool AssetBundle::Contains(std::string_view assetName) const { return loaded_ && Find(assetName); }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  for (const ArchiveEntry& e : archive_.entries)
    if (e.kind != AssetKind::Scene) names.emplace_back(Stem(e.name));
  return names;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> names;
  for (const ArchiveEntry& e : archive_.entries)
    if (e.kind == AssetKind::Scene) names.emplace_back(Stem(e.name));
  return names;
}

bool AssetBundle::isStreamedSceneAssetBundle() const { return !GetAllScenePaths().empty(); }

// The pointer leads into the archive's own entry, so it is good only while the bundle lives.
const std::string* AssetBundle::FindScene(std::string_view sceneName) const {
  if (!loaded_) return nullptr;
  for (const ArchiveEntry& e : archive_.entries)
    if (e.kind == AssetKind::Scene && (Stem(e.name) == sceneName || e.name == sceneName)) return &e.bytes;
  return nullptr;
}

std::shared_ptr<void> AssetBundle::LoadAsset(std::string_view assetName, const AssetType& type) {
  if (!loaded_) {
    Debug::LogError("AssetBundle: " + name() + " is unloaded; cannot load " + std::string(assetName));
    return nullptr;
  }
  const ArchiveEntry* entry = Find(assetName);
  if (!entry || entry->kind == AssetKind::Scene) return nullptr;
  // The key uses the entry's full name, so asking for "door" and "door.wav" gives the same object
  // when both find that entry. The type is part of it because one entry can be loaded as several
  // types.
  const auto key = std::make_pair(entry->name, type.type);
  if (auto it = loadedObjects_.find(key); it != loadedObjects_.end()) return it->second;
  auto object = type.make(AssetSource{Stem(entry->name), entry->kind, entry->bytes, this});
  // A failed make is not cached, so the next call tries again.
  if (object) loadedObjects_.emplace(key, object);
  return object;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view assetName, const AssetType& type) {
  auto request = std::make_shared<AssetBundleRequest>();
  // The bundle stays alive while its request waits.
  ContentInternal::Get().Queue([request, self = shared_from_this(), name = std::string(assetName), &type] {
    // If the bundle was unloaded in the meantime, LoadAsset() logs an error and the request
    // completes with a null asset. The type is captured by reference and must still exist when the
    // step runs.
    ContentInternal::Finish(*request, self->LoadAsset(name, type), type.type);
    return true;
  });
  return request;
}

// Only the cache lets go: the object lives on while others share it, and the next LoadAsset()
// builds a new one.
bool AssetBundle::UnloadLoadedObject(const void* object) {
  return std::erase_if(loadedObjects_, [object](const auto& entry) { return entry.second.get() == object; }) > 0;
}

// With false the cached objects and the template scene stay. Later calls return at once, so
// Unload(true) after Unload(false) does not remove them.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (!loaded_) return;
  loaded_ = false;
  if (unloadAllLoadedObjects) {
    loadedObjects_.clear();
    if (templates_.IsValid()) World::Current().RemoveScene(templates_);
    templates_ = Scene();
  }
  auto& open = ContentInternal::Get().open;
  // The list may hold the last reference to this bundle, so the erase has to stay the final step;
  // no member may be touched after it.
  std::erase_if(open, [this](const std::shared_ptr<AssetBundle>& b) { return b.get() == this; });
}

}  // namespace engine
