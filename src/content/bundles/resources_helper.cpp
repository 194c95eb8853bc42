/*
 * Merges requests to reclaim unused assets into passes run by one persistent component. An async
 * request only raises flags on the shared instance; Update turns them into a Reclaim coroutine,
 * and the stored handle keeps a second one from starting until the first has finished its
 * cooldown. The direct call starts a pass at once and neither reads nor changes the flags or the
 * handle.
 */
#include "content/bundles/resources_helper.h"

#include "content/bundles/bundle_asset_reference.h"
#include "engine/content/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"

namespace AssetBundles {
namespace {

engine::WorldLocal<engine::Ref<ResourcesHelper>> helper;

constexpr float kCooldownSeconds = 5;

std::shared_ptr<engine::AsyncOperation> StartPass(bool triggerGC, bool clearProxyAssetReferences) {
  // References go first, then garbage, so that what these steps release can already count as
  // unused when the unload starts.
  if (clearProxyAssetReferences) BundleAssetReferenceProxy::ClearAllAssetReferences();
  if (triggerGC) engine::GC::Collect();
  return engine::Resources::UnloadUnusedAssets();
}

}  // namespace

ResourcesHelper* ResourcesHelper::instance() {
  auto& held = helper.Get();
  if (!held) {
    auto* go = engine::GameObject::Create("ResourcesHelper");
    engine::Object::DontDestroyOnLoad(go);
    held = engine::Ref<ResourcesHelper>(go->AddComponent<ResourcesHelper>());
  }
  return held.Get();
}

void ResourcesHelper::UnloadUnusedAssets(bool triggerGC, bool clearProxyAssetReferences) {
  StartPass(triggerGC, clearProxyAssetReferences);
}

void ResourcesHelper::UnloadUnusedAssetsAsync(bool triggerGC, bool clearProxyAssetReferences) {
  ResourcesHelper* self = instance();
  self->pendingUnload = true;
  // Options add up across requests: (true, false) followed by (false, true) gives one pass that
  // does both.
  self->pendingTriggerGC = self->pendingTriggerGC || triggerGC;
  self->pendingClearProxyAssetReference = self->pendingClearProxyAssetReference || clearProxyAssetReferences;
}

void ResourcesHelper::Update() {
  if (unloadCoroutine || !pendingUnload) return;
  const bool gc = pendingTriggerGC, clear = pendingClearProxyAssetReference;
  // Cleared before the pass starts, so a request made while it runs raises the flags again and is
  // served by the next pass.
  pendingUnload = pendingTriggerGC = pendingClearProxyAssetReference = false;
  unloadCoroutine = StartCoroutine(Reclaim(this, gc, clear));
}

engine::Routine ResourcesHelper::Reclaim(ResourcesHelper* self, bool triggerGC, bool clearProxyAssetReferences) {
  auto pass = StartPass(triggerGC, clearProxyAssetReferences);
  // The local shared pointer keeps the operation alive while the coroutine is suspended on it.
  co_await engine::KeepWaiting<engine::AsyncOperation>(*pass);
  co_await engine::WaitForSeconds(kCooldownSeconds);
  // Update starts nothing until this handle is empty, so the cooldown counts from the end of the
  // unload.
  self->unloadCoroutine = {};
}

}  // namespace AssetBundles

KORVANE_DEFINE_TYPE(AssetBundles::ResourcesHelper)
