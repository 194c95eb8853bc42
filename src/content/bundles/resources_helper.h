#pragma once
// ResourcesHelper: merges requests to reclaim unused assets into one pass at a time, at
// least 5 seconds apart. Lives on the persistent scene object "ResourcesHelper".

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/routines/routine.h"

namespace AssetBundles {

class ResourcesHelper : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ResourcesHelper, engine::Behaviour, "AssetBundles.ResourcesHelper")

 public:
  static ResourcesHelper* instance();
  static void Initialize() { instance(); }
  static ResourcesHelper* GetInstance() { return instance(); }

  // Reclaims now: clears the bundle asset references when asked, collects garbage when
  // asked, then starts the engine's reclamation.
  static void UnloadUnusedAssets(bool triggerGC, bool clearProxyAssetReferences);
  // Asks for a reclamation in the coming frames.
  static void UnloadUnusedAssetsAsync(bool triggerGC, bool clearProxyAssetReferences);

  bool pendingUnload = false;
  bool pendingTriggerGC = false;
  bool pendingClearProxyAssetReference = false;
  engine::RoutineHandle unloadCoroutine;

 protected:
  void Update() override;

 private:
  static engine::Routine Reclaim(ResourcesHelper* self, bool triggerGC, bool clearProxyAssetReferences);
};

}  // namespace AssetBundles
