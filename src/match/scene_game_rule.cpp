/*
 * Loads a rule asset from a bundle when the scene object wakes and installs it on the current
 * GameManager, leaving the manager untouched if any step fails.
 */
#include "match/scene_game_rule.h"

#include <memory>

#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/game_rule_asset.h"

namespace Korvane {

bool ApplySceneGameRule(const std::string& bundleName, const std::string& ruleAsset, const std::string& where) {
  if (ruleAsset.empty()) return false;
  // An empty bundle name skips the load and ends in the same logged error as a missing asset.
  const auto text =
      bundleName.empty() ? nullptr : AssetBundles::AssetBundleManager::LoadAsset<engine::TextAsset>(bundleName, ruleAsset);
  if (!text) {
    engine::Debug::LogError(where + "no rule " + ruleAsset + " in bundle " + bundleName);
    return false;
  }
  std::string error;
  std::shared_ptr<GameRule> rule = LoadGameRuleAsset(text->text, ruleAsset + "@" + bundleName, &error);
  GameManager* manager = GameManager::instance();
  // Checked before the manager, so an unreadable rule is reported even in a scene that lacks one.
  if (!rule) {
    engine::Debug::LogError(where + error);
    return false;
  }
  if (!manager) {
    engine::Debug::LogError(where + "the scene has no game manager for its rule");
    return false;
  }
  // Ownership passes to the manager.
  manager->constrainedGameRule = std::move(rule);
  return true;
}

void SceneGameRule::Awake() { ApplySceneGameRule(bundleName, ruleAsset, "scene rule " + gameObject()->name() + ": "); }

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SceneGameRule)
