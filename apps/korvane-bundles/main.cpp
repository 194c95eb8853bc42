// korvane-bundles: packs a data folder into bundle archives, their manifest and the
// download-content information (see engine/content/bundle_builder.h for the rules).
//
//   korvane-bundles --data data --out build/bundles [--platform Android] [--extension bundle]
//                   [--extra <folder>]...   (files made by earlier steps, laid over data)

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/content/bundle_builder.h"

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
  const engine::BundleBuildResult result = engine::BuildBundles(options);
  if (!result.ok) {
    std::fprintf(stderr, "korvane-bundles: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("korvane-bundles: %zu bundles in %s\n", result.bundles.size(),
              (options.outputFolder / options.platform).string().c_str());
  return 0;
}
