/*
 * Keeps the built-in video clips and the unload count in one table per world. Clips enter singly
 * through Add or in bulk through AddFromDocument, which checks the whole document before calling
 * Add, and Load finds them by exact path.
 */
#include "engine/render/video_player.h"

#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/world_local.h"

KORVANE_DEFINE_TYPE(engine::VideoPlayer)

namespace engine {
namespace {
struct BuiltInVideoClipTable {
  // The transparent comparator lets Load search by string_view without building a string.
  std::map<std::string, std::shared_ptr<const VideoClip>, std::less<>> clips;
  int unloads = 0;
};
WorldLocal<BuiltInVideoClipTable> builtInVideoClips;
}  // namespace

std::shared_ptr<const VideoClip> BuiltInVideoClips::Load(std::string_view path) {
  const auto& clips = builtInVideoClips.Get().clips;
  const auto it = clips.find(path);
  return it == clips.end() ? nullptr : it->second;
}

void BuiltInVideoClips::Add(const std::string& path, std::shared_ptr<const VideoClip> clip) {
  builtInVideoClips.Get().clips[path] = std::move(clip);
}

bool BuiltInVideoClips::AddFromDocument(std::string_view json) {
  // With exceptions off, malformed JSON gives a discarded value, which the is_object test below
  // rejects.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (!doc.is_object() || !doc.contains("videoClips") || !doc["videoClips"].is_array()) return false;
  // Entries gather here first, so a bad one late in the list leaves the table untouched. A
  // repeated path keeps its last entry.
  std::map<std::string, std::shared_ptr<const VideoClip>> parsed;
  for (const auto& entry : doc["videoClips"]) {
    if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) return false;
    const std::string path = entry["path"].get<std::string>();
    if (path.empty()) return false;
    auto clip = std::make_shared<VideoClip>();
    // "video/intro" gives "intro"; without a slash, npos + 1 wraps to 0 and the whole path is the
    // name.
    clip->name = path.substr(path.find_last_of('/') + 1);
    if (entry.contains("length")) {
      if (!entry["length"].is_number() || entry["length"].get<double>() < 0) return false;
      clip->length = entry["length"].get<double>();
    }
    parsed[path] = std::move(clip);
  }
  for (auto& [path, clip] : parsed) Add(path, std::move(clip));
  return true;
}

void BuiltInVideoClips::Unload(const VideoClip* clip) {
  if (clip) ++builtInVideoClips.Get().unloads;
}

int BuiltInVideoClips::unloadCount() { return builtInVideoClips.Get().unloads; }

}  // namespace engine
