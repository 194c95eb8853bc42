// korvane-navbake: bakes the navigation mesh of every scene under a data folder that holds a
// NavSurface (see engine/nav/nav_bake.h), into the same relative folder under --out, named
// "<scene>_NavMesh.bytes". The bundle build packs them with their scenes.
//
//   korvane-navbake --data data --out build/navmesh

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/nav/nav_bake.h"
#include "engine/content/template_sources.h"
#include "engine/prefs/files.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  fs::path data, out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--data" && hasValue) data = argv[++i];
    else if (arg == "--out" && hasValue) out = argv[++i];
    else {
      std::fprintf(stderr, "usage: korvane-navbake --data <folder> --out <folder>\n");
      return 2;
    }
  }
  if (data.empty() || out.empty()) {
    std::fprintf(stderr, "korvane-navbake: --data and --out are required\n");
    return 2;
  }
  std::error_code ec;
  if (!fs::is_directory(data, ec)) {
    std::fprintf(stderr, "korvane-navbake: no data folder at %s\n", data.string().c_str());
    return 1;
  }
  std::vector<fs::path> scenes;
  for (fs::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".scene") scenes.push_back(it->path());
  if (ec) {
    std::fprintf(stderr, "korvane-navbake: cannot list %s: %s\n", data.string().c_str(), ec.message().c_str());
    return 1;
  }
  std::sort(scenes.begin(), scenes.end());
  fs::remove_all(out, ec);
  fs::create_directories(out, ec);  // the bundle build lays it over the data even when empty
  int baked = 0;
  for (const fs::path& scene : scenes) {
    // The scene as it is packed, with the templates it places.
    const engine::ContentDocument document = engine::ReadContentDocument(data, scene);
    if (!document.ok) {
      std::fprintf(stderr, "korvane-navbake: %s\n", document.error.c_str());
      return 1;
    }
    const std::string& text = document.text;
    std::string error;
    const engine::NavBakeResult result = engine::BakeSceneNavigation(text, scene.string());
    if (!result.ok) {
      std::fprintf(stderr, "korvane-navbake: %s\n", result.error.c_str());
      return 1;
    }
    if (!result.asked) continue;
    const fs::path target =
        out / fs::relative(scene.parent_path(), data) / engine::NavMeshFileName(scene.stem().string());
    if (!engine::WriteFileAtomic(target, result.bytes, &error)) {
      std::fprintf(stderr, "korvane-navbake: cannot write %s: %s\n", target.string().c_str(), error.c_str());
      return 1;
    }
    ++baked;
  }
  std::printf("korvane-navbake: %d navigation meshes in %s\n", baked, out.string().c_str());
  return 0;
}
