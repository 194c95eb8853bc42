/*
 * Serves document texts out of bundle archives, opening an archive on the first request for its
 * name and reusing it from open_ afterwards. Load is const yet fills that map without a lock, so
 * calls on one source must not overlap.
 */
#include "content/settings/bundle_document_source.h"

#include "content/settings/content_set.h"
#include "engine/content/asset_bundle.h"

namespace Korvane {

BundleFolderDocumentSource::BundleFolderDocumentSource(std::filesystem::path platformFolder)
    : folder_(std::move(platformFolder)) {}

BundleFolderDocumentSource::~BundleFolderDocumentSource() {
  for (auto& [name, bundle] : open_)
    if (bundle) bundle->Unload(true);
}

bool BundleFolderDocumentSource::Load(std::string_view bundle, std::string_view asset, std::string& text,
                                      std::string& error) const {
  auto it = open_.find(bundle);
  if (it == open_.end()) {
    // The content set's bundle names are fixed and safe; nothing from outside reaches here.
    std::string why;
    auto opened = engine::AssetBundle::LoadFromFile(folder_ / std::string(bundle), &why);
    if (!opened) {
      error = "bundle not loaded: " + why;
      return false;
    }
    // Only an opened bundle is stored, so after a failed open the next request for that name tries
    // again.
    it = open_.emplace(std::string(bundle), std::move(opened)).first;
  }
  auto document = it->second->LoadAsset<engine::TextAsset>(asset);
  if (!document) {
    error = "document not found";
    return false;
  }
  text = document->text;
  return true;
}

ContentLoadResult LoadContentSetFromBundles(const std::filesystem::path& platformFolder) {
  // The temporary source lasts until the load returns; its destructor then unloads the bundles.
  return LoadContentSet(BundleFolderDocumentSource(platformFolder));
}

}  // namespace Korvane
