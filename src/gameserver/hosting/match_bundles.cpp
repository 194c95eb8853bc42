#include "gameserver/hosting/match_bundles.h"

#include <memory>
#include <vector>

#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/asset_bundle.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/game_rule_asset.h"

namespace Korvane {

bool MatchBundles::Install(const MatchScenes& table, const std::filesystem::path& bundlesFolder, std::string& error) {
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
  std::vector<std::shared_ptr<const GameRule>> rules;
  for (const MatchSceneMode& mode : table.gameModeSettings) {
    if (!mode.gameRule.assigned()) {
      rules.push_back(nullptr);
      continue;
    }
    const std::string source = mode.gameRule.assetName + "@" + mode.gameRule.bundleName;
    std::shared_ptr<engine::TextAsset> text;
    for (std::size_t i = 0; i < table.bundles.size() && !text; ++i) {
      if (table.bundles[i] == mode.gameRule.bundleName) text = opened[i]->LoadAsset<engine::TextAsset>(mode.gameRule.assetName);
    }
    std::shared_ptr<GameRule> rule = text ? LoadGameRuleAsset(text->text, source, &error) : nullptr;
    if (!text) error = source + ": no such document in the table's bundles";
    if (!rule) {
      for (auto& done : opened) done->Unload(true);
      return false;
    }
    rules.push_back(std::move(rule));
  }
  for (std::size_t i = 0; i < opened.size(); ++i) {
    AssetBundles::AssetBundleManager::LoadAssetBundleDirectly(table.bundles[i], opened[i]);
  }
  GameManager::SetRuleProvider([rules = std::move(rules)](std::uint8_t gameModeIndex) {
    return gameModeIndex < rules.size() ? rules[gameModeIndex] : nullptr;
  });
  return true;
}

}  // namespace Korvane
