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
};

struct GC {
  static void Collect();
  static int collectionCount();
};

}  // namespace engine
