/*
 * Keeps the current world's list of loadable scenes, where a scene's position is its build index.
 * The Register and file functions check their own input, then hand an entry to Add, which refuses
 * empty or duplicate names and appends the rest. Code scenes carry a builder and an empty file;
 * file scenes carry the reverse. Nothing here removes or reorders entries, so an index stays valid
 * once given.
 */
#include "engine/scene/scene_registry.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "engine/scene/scene_internal.h"

namespace engine {
namespace {

constexpr std::string_view kExtension = ".scene";

WorldLocal<std::vector<detail::SceneEntry>> entries;

// The getters return references, so an out-of-range index needs a string that outlives the call.
const std::string& Empty() {
  static const std::string empty;
  return empty;
}

bool Add(detail::SceneEntry entry) {
  if (entry.name.empty()) {
    Debug::LogError("SceneRegistry: a scene needs a name");
    return false;
  }
  auto& list = entries.Get();
  if (std::any_of(list.begin(), list.end(), [&](const detail::SceneEntry& e) { return e.name == entry.name; })) {
    Debug::LogError("SceneRegistry: a scene named \"" + entry.name + "\" is already registered");
    return false;
  }
  list.push_back(std::move(entry));
  detail::AttachSceneManager();
  return true;
}

}  // namespace

const std::vector<detail::SceneEntry>& detail::SceneEntries() { return entries.Get(); }

bool SceneRegistry::Register(std::string name, Builder builder, std::string path) {
  SceneBuilder wrapped;
  // An empty builder must leave the wrapper empty too, so that the other overload reports it. A
  // lambda around it would pass that check and throw when the scene is built.
  if (builder) wrapped = [builder = std::move(builder)](Scene) { builder(); };
  return Register(std::move(name), std::move(wrapped), std::move(path));
}

bool SceneRegistry::Register(std::string name, SceneBuilder builder, std::string path) {
  if (!builder) {
    Debug::LogError("SceneRegistry: the scene \"" + name + "\" has no builder");
    return false;
  }
  return Add({std::move(name), std::move(path), std::move(builder), {}});
}

bool SceneRegistry::RegisterFile(const std::filesystem::path& file) {
  // The comparison is exact, including case. A file called just ".scene" has no extension by the
  // library's rules and is refused.
  if (file.extension() != kExtension) {
    Debug::LogError("SceneRegistry: \"" + file.generic_string() + "\" is not a " + std::string(kExtension) + " file");
    return false;
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    Debug::LogError("SceneRegistry: the scene file \"" + file.generic_string() + "\" does not exist");
    return false;
  }
  return Add({file.stem().string(), file.generic_string(), {}, file});
}

int SceneRegistry::RegisterFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == kExtension && it->is_regular_file(error)) files.push_back(it->path().filename());
  // An error partway through the listing also lands here, before anything is registered, so a
  // folder is never half added by a failed read.
  if (error) {
    Debug::LogError("SceneRegistry: cannot read the scene folder \"" + folder.generic_string() + "\": " +
                    error.message());
    return 0;
  }
  // Directory order is arbitrary; build indices must not be.
  std::sort(files.begin(), files.end());
  // "<folder>/<name>.scene", however the folder was written.
  std::string prefix = folder.generic_string();
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  // A root folder "/" already ends in its slash; "content/Scenes//" was cut to "content/Scenes"
  // and gets one back.
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  int added = 0;
  // A file whose name is taken is logged and skipped: three files with one duplicate return 2.
  for (const auto& name : files)
    if (Add({name.stem().string(), prefix + name.generic_string(), {}, folder / name})) ++added;
  return added;
}

int SceneRegistry::count() { return static_cast<int>(entries.Get().size()); }

// Names are searched before paths: if scene 0 has the path "B" and scene 1 is named "B", "B" gives
// 1. Empty paths are skipped, so an empty query gives -1 and not the first scene without a path.
int SceneRegistry::IndexOf(std::string_view nameOrPath) {
  const auto& list = entries.Get();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].name == nameOrPath) return static_cast<int>(i);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!list[i].path.empty() && list[i].path == nameOrPath) return static_cast<int>(i);
  return -1;
}

const std::string& SceneRegistry::GetNameAt(int buildIndex) {
  const auto& list = entries.Get();
  return buildIndex >= 0 && buildIndex < count() ? list[buildIndex].name : Empty();
}

const std::string& SceneRegistry::GetPathAt(int buildIndex) {
  const auto& list = entries.Get();
  return buildIndex >= 0 && buildIndex < count() ? list[buildIndex].path : Empty();
}

}  // namespace engine
