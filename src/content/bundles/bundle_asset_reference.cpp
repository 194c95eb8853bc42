/*
 * Keeps one list per world of the bundle asset references open to global clearing; references join
 * when their asset is set and leave as they are cleared.
 */
#include "content/bundles/bundle_asset_reference.h"

#include <algorithm>

namespace AssetBundles {
namespace {
// Plain addresses, not owners: Release erases a reference's entries while a world is current.
engine::WorldLocal<std::vector<BundleAssetReferenceProxy*>> included;
}

std::vector<BundleAssetReferenceProxy*>& BundleAssetReferenceProxy::includedToClearAllAssetReferences() {
  return included.Get();
}

void BundleAssetReferenceProxy::AddToIncludedToClearAllAssetReferences() {
  includedToClearAllAssetReferences().push_back(this);
  addedToIncludedToClearAllAssetReference = true;
}

void BundleAssetReferenceProxy::RemoveFromIncludedToClearAllAssetReferences() {
  auto& list = includedToClearAllAssetReferences();
  // Removes one entry at most, and an unlisted reference is ignored.
  if (auto it = std::find(list.begin(), list.end(), this); it != list.end()) list.erase(it);
}

void BundleAssetReferenceProxy::ClearAllAssetReferences() {
  auto& list = includedToClearAllAssetReferences();
  // Each clearing removes one entry, so the walk counts down over a shrinking list.
  for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i)
    if (i < static_cast<int>(list.size())) list[i]->ClearAssetReference();
  // Drops entries left by a ClearAssetReference that did not delist itself.
  list.clear();
}

}  // namespace AssetBundles

KORVANE_DEFINE_TYPE(AssetBundles::BundleComponentProxyBase)
