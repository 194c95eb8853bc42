#pragma once
// The whole content set of the game: every content database and settings document, loaded
// together and read-only afterwards. The client, the game server and the master's game
// operations all load it the same way: from a data folder, from bundles or from memory,
// through a DocumentSource.
//
//   auto result = Korvane::LoadContentSetFromFolder("data");
//   if (!result.ok()) { for (auto& e : result.errors) log(e.ToString()); return; }
//   const Korvane::ContentSet& content = *result.content;
//   content.Install();  // instance() of every database and document, and the texts, for this world
//
// Nothing is half-loaded: any error (a missing document, a field of the wrong kind, an
// unknown field, a reference to a missing record, an identifier used twice) leaves the
// result without a content set, and every error names its file and field.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/bundles/bundle_settings.h"
#include "content/items/content_reader.h"
#include "content/items/databases.h"
#include "content/items/pool_objects.h"
#include "content/items/surfaces.h"
#include "content/settings/settings_documents.h"

namespace Korvane {

class ContentSet {
 public:
  ContentSet() = default;
  ContentSet(const ContentSet&) = delete;
  ContentSet& operator=(const ContentSet&) = delete;

  ItemDatabase itemDatabase;
  EffectDatabase effectDatabase;
  LootboxDatabase lootboxDatabase;
  StageDatabase stageDatabase;
  MissionItemDatabase missionItemDatabase;
  GameLevelDatabase gameLevelDatabase;
  BattleRewardDatabase battleRewardDatabase;

  // Read as the bundle document reads it, so both take the same file.
  AssetBundles::I2LanguageSourceSettings languageSettings;
  KorvaneGameSettings gameSettings;
  CharacterSettings characterSettings;
  CharacterPreviewSettings characterPreviewSettings;
  VIPSettings vipSettings;
  BattleSettings battleSettings;
  RestSettings restSettings;
  MissionSettings missionSettings;
  KorvaneTutorialSettings tutorialSettings;
  MissionTriggeringConditions missionTriggeringConditions;
  CountrySettings countrySettings;
  ClanSettings clanSettings;
  DailyRewardsDocument dailyRewards;
  TransactionSettings transactionSettings;
  AppBuildVersion appBuildVersion;
  // The pools' templates are scene objects: LoadPoolObjectDatabase builds the world's pools from this.
  PoolObjectDatabaseDocument poolObjectDatabase;
  // Bullet impacts per surface; the shot code builds its surface database from it.
  SurfaceDatabaseDocument surfaceDatabase;

  ItemDatabases databases() const;
  // Makes this set the current world's content: every instance() and the localization
  // table's languages and terms (the current language becomes the first).
  void Install() const;
  // Clears every instance() of the current world that names this set.
  void Uninstall() const;
};

struct ContentLoadResult {
  std::shared_ptr<const ContentSet> content;  // null when anything failed
  std::vector<LoadError> errors;
  bool ok() const { return content != nullptr; }
  // Every error on its own line.
  std::string ErrorText() const;
};

// Where each document of the set is stored (bundle and asset name).
struct ContentDocument {
  std::string_view bundle;
  std::string_view asset;
};
const std::vector<ContentDocument>& ContentDocuments();

ContentLoadResult LoadContentSet(const DocumentSource& source);
// data/<bundle>/<asset>.json under the folder.
ContentLoadResult LoadContentSetFromFolder(const std::string& dataFolder);

}  // namespace Korvane
