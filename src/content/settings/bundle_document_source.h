#pragma once
// Content documents read from built bundles: <folder>/<full bundle name> archives, as the
// bundle build writes them for one platform. Headless and synchronous (the master and game
// servers load their content this way, with no download); each bundle is opened once and
// kept open while the source exists.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "content/items/content_reader.h"

namespace engine {
class AssetBundle;
}

namespace Korvane {

class BundleFolderDocumentSource final : public DocumentSource {
 public:
  explicit BundleFolderDocumentSource(std::filesystem::path platformFolder);
  ~BundleFolderDocumentSource() override;
  bool Load(std::string_view bundle, std::string_view asset, std::string& text, std::string& error) const override;

 private:
  std::filesystem::path folder_;
  mutable std::map<std::string, std::shared_ptr<engine::AssetBundle>, std::less<>> open_;
};

// The content set from a platform folder of built bundles.
struct ContentLoadResult;
ContentLoadResult LoadContentSetFromBundles(const std::filesystem::path& platformFolder);

}  // namespace Korvane
