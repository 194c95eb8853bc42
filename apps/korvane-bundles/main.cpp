// korvane-bundles: packs a data folder into bundle archives, their manifest and the
// download-content information (see engine/content/bundle_builder.h for the rules). Animator
// controllers ("*.controller") are packed with their description records baked in; the clip
// assets ("*.anim") they name are read for that and packed as they are.
//
//   korvane-bundles --data data --out build/bundles [--platform Android] [--extension bundle]
//                   [--extra <folder>]...   (files made by earlier steps, laid over data)

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "character/animation/animator_info_bake.h"
#include "engine/anim/animation_clip.h"
#include "engine/content/bundle_builder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The clip assets of the data folder ("*.anim"), as a controller's bake looks them up: the one
// beside the controller first (its bundle's), then any other of that name.
class ClipAssets {
 public:
  bool Load(const fs::path& stage, std::string& error) {
    for (const auto& entry : fs::recursive_directory_iterator(stage)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".anim") continue;
      const std::string name = fs::relative(entry.path(), stage).generic_string();
      auto clip = engine::AnimationClip::Load(ReadFile(entry.path()), name);
      if (!clip) {
        error = clip.error;
        return false;
      }
      byStem_.emplace(entry.path().stem().string(), Entry{entry.path().parent_path(), clip.asset});
    }
    return true;
  }
  Korvane::ClipAssetLookup For(const fs::path& controller) const {
    return [this, folder = controller.parent_path()](std::string_view name) {
      std::shared_ptr<const engine::AnimationClip> any;
      const auto [first, last] = byStem_.equal_range(std::string(name));
      for (auto it = first; it != last; ++it) {
        if (it->second.folder == folder) return it->second.clip;
        if (!any) any = it->second.clip;
      }
      return any;
    };
  }

 private:
  struct Entry {
    fs::path folder;
    std::shared_ptr<const engine::AnimationClip> clip;
  };
  std::multimap<std::string, Entry> byStem_;
};

// Copies the data folder to `stage` with every controller document baked; false with the
// controller's file and field in `error` when one is refused.
bool StageBakedControllers(const fs::path& data, const fs::path& stage, std::string& error) {
  std::error_code ec;
  fs::remove_all(stage, ec);
  fs::copy(data, stage, fs::copy_options::recursive, ec);
  if (ec) {
    error = "cannot copy " + data.string() + " to " + stage.string() + ": " + ec.message();
    return false;
  }
  ClipAssets clips;
  if (!clips.Load(stage, error)) return false;
  for (const auto& entry : fs::recursive_directory_iterator(stage)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".controller") continue;
    const std::string name = fs::relative(entry.path(), stage).generic_string();
    const Korvane::AnimatorInfoBake baked = Korvane::BakeAnimatorInfo(ReadFile(entry.path()), name, clips.For(entry.path()));
    if (!baked) {
      error = baked.error;
      return false;
    }
    std::ofstream out(entry.path(), std::ios::binary | std::ios::trunc);
    out << baked.text;
    if (!out) {
      error = "cannot write " + entry.path().string();
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  engine::BundleBuildOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--data" && hasValue) options.dataFolder = argv[++i];
    else if (arg == "--out" && hasValue) options.outputFolder = argv[++i];
    else if (arg == "--platform" && hasValue) options.platform = argv[++i];
    else if (arg == "--extension" && hasValue) options.extension = argv[++i];
    else if (arg == "--extra" && hasValue) options.extraFolders.emplace_back(argv[++i]);
    else {
      std::fprintf(stderr, "usage: korvane-bundles --data <folder> --out <folder> [--platform <name>] [--extension <ext>] [--extra <folder>]...\n");
      return 2;
    }
  }
  if (options.dataFolder.empty() || options.outputFolder.empty()) {
    std::fprintf(stderr, "korvane-bundles: --data and --out are required\n");
    return 2;
  }
  const fs::path stage = fs::temp_directory_path() / ("korvane-bundles-" + std::to_string(getpid()));
  std::string error;
  if (!StageBakedControllers(options.dataFolder, stage, error)) {
    std::error_code ec;
    fs::remove_all(stage, ec);
    std::fprintf(stderr, "korvane-bundles: %s\n", error.c_str());
    return 1;
  }
  options.dataFolder = stage;
  const engine::BundleBuildResult result = engine::BuildBundles(options);
  std::error_code ec;
  fs::remove_all(stage, ec);
  if (!result.ok) {
    std::fprintf(stderr, "korvane-bundles: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("korvane-bundles: %zu bundles in %s\n", result.bundles.size(),
              (options.outputFolder / options.platform).string().c_str());
  return 0;
}
