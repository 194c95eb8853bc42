// korvane-mapbake: bakes the map tiles of every scene under a data folder that keeps a map
// document beside it ("<scene>Map.prefab", see ui/hud/minimap_bake.h). The tiles are
// content: they are written into the data folder, "<scene>Map_<index>.png" beside the
// scene, and the document's snapshots are named after them; commit both. Run it after
// changing a map document or the geometry of a scene that has one.
//
//   korvane-mapbake --data data            bake, writing only what changed
//   korvane-mapbake --data data --check    write nothing; exit 1 naming what is out of date

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/core/world.h"
#include "engine/prefs/files.h"
#include "ui/hud/minimap_bake.h"

namespace fs = std::filesystem;

namespace {

// Whether the tile on disk shows what the bake drew (PNG encoders differ in bytes, not pixels).
bool SameTile(const fs::path& file, const Korvane::UI::MapSnapshot& snapshot) {
  std::string png;
  if (!engine::ReadFile(file, png)) return false;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  return Korvane::UI::DecodePng(png, width, height, pixels) && width == snapshot.texture.width &&
         height == snapshot.texture.height && pixels == snapshot.pixels;
}

// Tiles of an earlier, larger grid.
std::vector<fs::path> StaleTiles(const fs::path& folder, const std::string& sceneName, std::size_t count) {
  std::vector<fs::path> stale;
  const std::string prefix = Korvane::UI::MapSnapshotName(sceneName, 0);
  const std::string stem = prefix.substr(0, prefix.size() - 1);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().stem().string();
    if (it->path().extension() != ".png" || name.rfind(stem, 0) != 0) continue;
    const std::string index = name.substr(stem.size());
    if (index.empty() || !std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    if (index.size() > 6 || std::stoul(index) >= count) stale.push_back(it->path());
  }
  return stale;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path data;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--data" && i + 1 < argc) data = argv[++i];
    else if (arg == "--check") check = true;
    else {
      std::fprintf(stderr, "usage: korvane-mapbake --data <folder> [--check]\n");
      return 2;
    }
  }
  if (data.empty()) {
    std::fprintf(stderr, "korvane-mapbake: --data is required\n");
    return 2;
  }
  std::error_code ec;
  if (!fs::is_directory(data, ec)) {
    std::fprintf(stderr, "korvane-mapbake: no data folder at %s\n", data.string().c_str());
    return 1;
  }
  std::vector<fs::path> scenes;
  for (fs::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".scene") scenes.push_back(it->path());
  if (ec) {
    std::fprintf(stderr, "korvane-mapbake: cannot list %s: %s\n", data.string().c_str(), ec.message().c_str());
    return 1;
  }
  std::sort(scenes.begin(), scenes.end());
  int maps = 0, written = 0;
  std::vector<std::string> outOfDate;
  for (const fs::path& scene : scenes) {
    engine::World world;  // each scene on physics of its own
    engine::World::Scope scope(world);
    const Korvane::UI::SceneMapBake bake = Korvane::UI::BakeSceneMap(data, scene);
    if (!bake.ok) {
      std::fprintf(stderr, "korvane-mapbake: %s\n", bake.error.c_str());
      return 1;
    }
    if (!bake.asked) continue;
    ++maps;
    const fs::path folder = scene.parent_path();
    const std::string name = scene.stem().string();
    std::vector<std::pair<fs::path, std::string>> writes;
    const fs::path document = folder / (Korvane::UI::MapDocumentName(name) + ".prefab");
    std::string current;
    if (!engine::ReadFile(document, current) || current != bake.mapDocument) writes.emplace_back(document, bake.mapDocument);
    for (const Korvane::UI::MapSnapshot& snapshot : bake.snapshots) {
      const fs::path tile = folder / (snapshot.texture.name + ".png");
      if (!SameTile(tile, snapshot)) writes.emplace_back(tile, snapshot.png);
    }
    const std::vector<fs::path> stale = StaleTiles(folder, name, bake.snapshots.size());
    if (check) {
      for (const auto& [file, bytes] : writes) outOfDate.push_back(file.string());
      for (const fs::path& file : stale) outOfDate.push_back(file.string() + " (no longer a tile)");
      continue;
    }
    std::string error;
    for (const auto& [file, bytes] : writes) {
      if (!engine::WriteFileAtomic(file, bytes, &error)) {
        std::fprintf(stderr, "korvane-mapbake: cannot write %s: %s\n", file.string().c_str(), error.c_str());
        return 1;
      }
      ++written;
    }
    for (const fs::path& file : stale) fs::remove(file, ec);
  }
  if (check) {
    for (const std::string& file : outOfDate) std::fprintf(stderr, "korvane-mapbake: out of date: %s\n", file.c_str());
    if (!outOfDate.empty()) return 1;
    std::printf("korvane-mapbake: %d maps up to date in %s\n", maps, data.string().c_str());
    return 0;
  }
  std::printf("korvane-mapbake: %d maps, %d files written in %s\n", maps, written, data.string().c_str());
  return 0;
}
