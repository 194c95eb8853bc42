#pragma once
// Reclaiming memory of assets nothing uses any more (main thread only). Loaded assets are
// shared objects that go when their last holder lets go, so a reclamation pass has nothing
// to sweep by hand; it still takes a frame like any asynchronous operation, so that callers
// that wait for it behave as they would with a real sweep. Both calls are counted per world
// so that callers can see how often they ran.

#include <memory>

#include "engine/scene/async_operation.h"

namespace engine {

struct Resources {
  // Finishes in the next frame.
  static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
  static int unloadUnusedAssetsCount();
  // Unloads one asset from memory: the open bundles that loaded it forget it, so it goes
  // when its last holder lets go and a later load reads it anew. Counted per world.
  static void UnloadAsset(const void* asset);
  static int unloadAssetCount();
};

struct GC {
  static void Collect();
  static int collectionCount();
};

}  // namespace engine
