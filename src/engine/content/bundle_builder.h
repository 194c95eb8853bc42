#pragma once
// The bundle build: packs a data folder into bundle archives, a manifest and the
// download-content information, in the layout a deployment serves over HTTP and the app
// ships as its packaged data:
//
//   <output>/<platform>/<platform>                          the manifest bundle
//   <output>/<platform>/contentinfo/downloadcontentinfo     sizes of every bundle
//   <output>/<platform>/<full bundle name>                  one archive per bundle
//
// Packing rules:
// - Every folder below the data folder that holds files is one bundle, named after its
//   path relative to the data folder in lower case ("Settings/General" -> "settings/general";
//   a top-level folder is one bundle named after the folder). Its subfolders are bundles of
//   their own.
// - The folder's files are its assets, by file name: "*.json" documents (checked to be
//   JSON), "*.scene" scenes, "*.prefab" object templates (a scene document with one root
//   object), "*.mat" materials, "*.sprite" sprites, "*.texture" textures, "*.shader" shaders,
//   "*.mesh" meshes and "*.controller" animator controllers (all JSON), everything else as
//   text. Two files with the same name before
//   the extension are refused. Files starting with "." are skipped.
// - A template variant ("*.variant") is packed as the template it makes, and the templates a
//   scene or template places are packed inside it (template_sources.h).
// - Two templates whose NetworkIdentity has one asset id are refused, naming both files.
// - An optional "bundle.json" in the folder is not an asset; it may give
//   {"dependencies": ["<bundle name>", ...], "variant": "<variant>"}.
// - The full bundle name is the name, then "." + variant when one is set, then "." +
//   extension when one is set. Names may use a-z, 0-9, '_', '-', '.' and '/' between parts.
//
// - Extra folders (made by earlier build steps, such as the navigation bake) are laid over
//   the data folder: their files join the bundle of the same relative folder, and a file
//   that the data folder has as well is refused.
//
// The output is the same for the same input (sorted order, no time stamps).

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct BundleBuildOptions {
  std::filesystem::path dataFolder;
  std::filesystem::path outputFolder;
  std::string platform = "Android";
  std::string extension;  // without the dot; empty for none
  std::vector<std::filesystem::path> extraFolders = {};
};

struct BundleBuildResult {
  bool ok = false;
  std::string error;                  // the first problem found, naming the file
  std::vector<std::string> bundles;   // full names, in manifest order
};

BundleBuildResult BuildBundles(const BundleBuildOptions& options);

}  // namespace engine
