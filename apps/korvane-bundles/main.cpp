// korvane-bundles: packs a data folder into bundle archives, their manifest and the
// download-content information (see engine/content/bundle_builder.h for the rules). Animator
// controllers ("*.controller") are packed with their description records baked in; the clip
// assets ("*.anim") they name are read for that and packed as they are, and a controller
// whose behaviours name a sound or a template the data folder lacks is refused.
//
//   korvane-bundles --data data --out build/bundles [--platform Android] [--extension bundle]
//                   [--extra <folder>]...   (files made by earlier steps, laid over data)

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <typeindex>

#include "character/animation/animator_events.h"
#include "character/animation/animator_info_bake.h"
#include "engine/anim/animation_clip.h"
#include "engine/audio/audio_clip.h"
#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_builder.h"
#include "character/animation/install.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The assets of the data folder that controllers name, as a controller's bake looks them up:
// clip assets ("*.anim", the one beside the controller first, as its bundle's), and the
// sounds ("*.wav") and templates ("*.prefab") its behaviours' fields name, by file name
// without the extension, as the game finds them in its open bundles.
class StagedAssets {
 public:
  bool Load(const fs::path& stage, std::string& error) {
    for (const auto& entry : fs::recursive_directory_iterator(stage)) {
      if (!entry.is_regular_file()) continue;
      const fs::path& path = entry.path();
      const std::string stem = path.stem().string();
      if (path.extension() == ".wav") sounds_.emplace(stem, path);
      if (path.extension() == ".prefab") templates_.insert(stem);
      if (path.extension() != ".anim") continue;
      const std::string name = fs::relative(path, stage).generic_string();
      auto clip = engine::AnimationClip::Load(ReadFile(path), name);
      if (!clip) {
        error = clip.error;
        return false;
      }
      clips_.emplace(stem, Entry{path.parent_path(), clip.asset});
    }
    return true;
  }
  Korvane::ClipAssetLookup ClipsFor(const fs::path& controller) const {
    return [this, folder = controller.parent_path()](std::string_view name) {
      std::shared_ptr<const engine::AnimationClip> any;
      const auto [first, last] = clips_.equal_range(std::string(name));
      for (auto it = first; it != last; ++it) {
        if (it->second.folder == folder) return it->second.clip;
        if (!any) any = it->second.clip;
      }
      return any;
    };
  }
  // A sound must be a readable WAVE file; a template is only looked for (the build does not
  // instantiate it).
  Korvane::AssetLookup Assets() const {
    return [this](std::type_index type, std::string_view name) -> std::shared_ptr<void> {
      if (type == typeid(engine::AudioClip)) {
        const auto it = sounds_.find(std::string(name));
        return it == sounds_.end() ? nullptr : engine::AudioClip::FromWav(std::string(name), ReadFile(it->second));
      }
      if (type == typeid(engine::TemplateAsset) && templates_.count(std::string(name))) {
        auto found = std::make_shared<engine::TemplateAsset>();
        found->name = std::string(name);
        return found;
      }
      return nullptr;
    };
  }

 private:
  struct Entry {
    fs::path folder;
    std::shared_ptr<const engine::AnimationClip> clip;
  };
  std::multimap<std::string, Entry> clips_;
  std::map<std::string, fs::path> sounds_;
  std::set<std::string> templates_;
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
  StagedAssets assets;
  if (!assets.Load(stage, error)) return false;
  for (const auto& entry : fs::recursive_directory_iterator(stage)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".controller") continue;
    const std::string name = fs::relative(entry.path(), stage).generic_string();
    const Korvane::AnimatorInfoBake baked = Korvane::BakeAnimatorInfo(ReadFile(entry.path()), name, assets.ClipsFor(entry.path()), assets.Assets());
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
  // The game's behaviour types, so that the assets their fields name are checked.
  Korvane::character::animation::RegisterTypes();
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
