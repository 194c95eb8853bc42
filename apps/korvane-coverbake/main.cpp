// korvane-coverbake: bakes the cover points of every scene under a data folder whose
// navigation mesh korvane-navbake baked into --navmesh and that holds an
// EnvironmentQuerySystem (see ai/cover_point_bake.h), into the same relative folder under
// --out, named "<scene>_CoverPoints.bytes". The bundle build packs them with their scenes.
//
//   korvane-coverbake --data data --navmesh build/navmesh --out build/coverpoints

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ai/cover_point_bake.h"
#include "ai/environment_query_system.h"
#include "engine/content/template_sources.h"
#include "engine/core/world.h"
#include "engine/nav/nav_bake.h"
#include "engine/prefs/files.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  fs::path data, navmesh, out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--data" && hasValue) data = argv[++i];
    else if (arg == "--navmesh" && hasValue) navmesh = argv[++i];
    else if (arg == "--out" && hasValue) out = argv[++i];
    else {
      std::fprintf(stderr, "usage: korvane-coverbake --data <folder> --navmesh <folder> --out <folder>\n");
      return 2;
    }
  }
  if (data.empty() || navmesh.empty() || out.empty()) {
    std::fprintf(stderr, "korvane-coverbake: --data, --navmesh and --out are required\n");
    return 2;
  }
  std::error_code ec;
  if (!fs::is_directory(data, ec)) {
    std::fprintf(stderr, "korvane-coverbake: no data folder at %s\n", data.string().c_str());
    return 1;
  }
  std::vector<fs::path> scenes;
  for (fs::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".scene") scenes.push_back(it->path());
  if (ec) {
    std::fprintf(stderr, "korvane-coverbake: cannot list %s: %s\n", data.string().c_str(), ec.message().c_str());
    return 1;
  }
  std::sort(scenes.begin(), scenes.end());
  fs::remove_all(out, ec);
  fs::create_directories(out, ec);  // the bundle build lays it over the data even when empty
  int baked = 0, points = 0;
  for (const fs::path& scene : scenes) {
    const fs::path folder = fs::relative(scene.parent_path(), data);
    const std::string name = scene.stem().string();
    // Only the scenes the navigation bake baked have a mesh to scan.
    if (!fs::exists(navmesh / folder / engine::NavMeshFileName(name), ec)) continue;
    // The scene as it is packed, with the templates it places.
    const engine::ContentDocument document = engine::ReadContentDocument(data, scene);
    if (!document.ok) {
      std::fprintf(stderr, "korvane-coverbake: %s\n", document.error.c_str());
      return 1;
    }
    const std::string& text = document.text;
    std::string error;
    engine::World world;  // each scene on physics of its own
    engine::World::Scope scope(world);
    const Korvane::CoverBakeResult result =
        Korvane::BakeSceneCoverPoints(text, name, (navmesh / folder).string(), scene.string());
    if (!result.ok) {
      std::fprintf(stderr, "korvane-coverbake: %s\n", result.error.c_str());
      return 1;
    }
    if (!result.asked) continue;
    const fs::path target = out / folder / Korvane::CoverPointsFileName(name);
    if (!engine::WriteFileAtomic(target, result.bytes, &error)) {
      std::fprintf(stderr, "korvane-coverbake: cannot write %s: %s\n", target.string().c_str(), error.c_str());
      return 1;
    }
    ++baked;
    points += result.points;
  }
  std::printf("korvane-coverbake: %d cover point files (%d points) in %s\n", baked, points, out.string().c_str());
  return 0;
}
