/*
 * Opens a match's bundles, loads the rule of each game mode and gives the game manager a lookup
 * from mode index to rule. The work runs in stages, so a failure can be undone before the rule
 * provider is replaced.
 */
#include "gameserver/hosting/match_bundles.h"

#include <memory>
#include <vector>

#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/asset_bundle.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/game_rule_asset.h"

namespace Korvane {

bool MatchBundles::Install(const MatchScenes& table, const KorvaneGameSettings& settings,
                           const std::filesystem::path& bundlesFolder, std::string& error) {
  // Bundles are held here until the whole list has opened, so a failure has just these to unload
  // and the bundle manager is untouched.
  std::vector<std::shared_ptr<engine::AssetBundle>> opened;
  for (const std::string& name : table.bundles) {
    std::string why;
    auto bundle = engine::AssetBundle::LoadFromFile(bundlesFolder / name, &why);
    if (!bundle) {
      error = "bundle " + name + " in " + bundlesFolder.string() + ": " + why;
      for (auto& done : opened) done->Unload(true);
      return false;
    }
    opened.push_back(std::move(bundle));
  }
  // The bundles must be registered before the rules are loaded, as the rules are read from them.
  for (std::size_t i = 0; i < opened.size(); ++i) {
    AssetBundles::AssetBundleManager::LoadAssetBundleDirectly(table.bundles[i], opened[i]);
  }
  std::vector<std::shared_ptr<const GameRule>> rules;
  for (std::size_t i = 0; i < settings.gameModeSettings.size(); ++i) {
    const GameModeSetting& mode = settings.gameModeSettings[i];
    std::shared_ptr<GameRule> rule = LoadGameModeRule(mode, error);
    // Success is judged by the text and not by the pointer, so `error` must be empty when Install
    // is called.
    if (!error.empty()) {
      error = "settings/networking/KorvaneGameSettings: gameModeSettings[" + std::to_string(i) + "] (" +
              mode.displayName + ") gameRule: " + error;
      for (const std::string& name : table.bundles) AssetBundles::AssetBundleManager::UnloadAssetBundle(name, true);
      return false;
    }
    rules.push_back(std::move(rule));
  }
  // The provider owns the rules through its capture; an index past the table gives null.
  GameManager::SetRuleProvider([rules = std::move(rules)](std::uint8_t gameModeIndex) {
    return gameModeIndex < rules.size() ? rules[gameModeIndex] : nullptr;
  });
  return true;
}

}  // namespace Korvane
