#pragma once
// Private to the content module: the current world's open bundles and the operations that
// finish in a later frame.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/asset_bundle.h"

namespace engine {

struct ContentInternal {
  ContentInternal();

  std::vector<std::shared_ptr<AssetBundle>> open;
  std::string streamingAssetsPath;

  // Work that finishes an operation; it runs in the async-operations step of a frame after
  // the one it was queued in (and keeps being offered while it returns false).
  struct Pending {
    long long frame;
    std::function<bool()> step;
  };
  std::vector<Pending> pending;
  void Queue(std::function<bool()> step);
  void Advance();

  static ContentInternal& Get();
  static void Finish(AssetBundleCreateRequest& request, std::shared_ptr<AssetBundle> bundle, std::string error);
  static void Finish(AssetBundleRequest& request, std::shared_ptr<void> asset, std::type_index type);
  static void Opened(const std::shared_ptr<AssetBundle>& bundle);
};

}  // namespace engine
