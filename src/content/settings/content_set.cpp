/*
 * Loads the game's content from a table of documents and publishes it as the current world's
 * instances. LoadContentSet walks kEntries, has the source fetch each text, parses it and lets
 * Read dispatch it to the matching member of a new ContentSet. Errors collect in one LoadContext
 * across all documents; references are linked after the loop, and the databases are finished only
 * if no error was recorded. Install then points the instances at the set's members, and Uninstall
 * clears those that still point there.
 */
#include "content/settings/content_set.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/fields.h"

namespace Korvane {
namespace {

// The loading order does not matter to references (they resolve after all are read); it
// is the order errors are reported in.
enum class Doc {
  // A new document needs an enumerator here, a row in kEntries and a case in Read. Without the row
  // it is never requested, and its member keeps its default values with no error.
  Items, Effects, Lootboxes, Stages, Missions, Levels, BattleRewards, Language, Game, Character, CharacterPreview,
  Vip, Battle, Rest, MissionLimits, Tutorial, MissionTriggers, Countries, DailyRewards, Transactions, AppVersion,
  PoolObjects, Surfaces, Clans
};

struct Entry {
  Doc doc;
  ContentDocument where;
};

// Rows are loaded from top to bottom, and ContentDocuments lists them in the same order. Several
// documents may share a bundle, as those in setting/general do. The prefixes setting/ and
// settings/ are different names and go to the source exactly as written.
const Entry kEntries[] = {
    {Doc::Items, {"itemdatabase", "ItemDatabase"}},
    {Doc::Effects, {"effectdatabase", "EffectDatabase"}},
    {Doc::Lootboxes, {"lootboxdatabase", "LootboxDatabase"}},
    {Doc::Stages, {"stagedatabase", "StageDatabase"}},
    {Doc::Missions, {"missionitemdatabase", "MissionItemDatabase"}},
    {Doc::Levels, {"gameleveldatabase", "GameLevelDatabase"}},
    {Doc::BattleRewards, {"battlerewarddatabase", "BattleRewardDatabase"}},
    {Doc::Language, {"settings/languagesettings", "I2LanguageSourceSettings"}},
    {Doc::Game, {"settings/networking", "KorvaneGameSettings"}},
    {Doc::Character, {"character/settings", "CharacterSettings"}},
    {Doc::CharacterPreview, {"character/settings", "CharacterPreviewSettings"}},
    {Doc::Vip, {"setting/general", "VIPSettings"}},
    {Doc::Battle, {"setting/gameplay", "BattleSettings"}},
    {Doc::Rest, {"setting/general", "RestSettings"}},
    {Doc::MissionLimits, {"setting/general", "MissionSettings"}},
    {Doc::Tutorial, {"settings/gamesettings", "KorvaneTutorialSettings"}},
    {Doc::MissionTriggers, {"setting/gameplay", "MissionTriggeringConditions"}},
    {Doc::Countries, {"setting/general", "CountrySettings"}},
    {Doc::DailyRewards, {"setting/gameplay", "DailyRewardsSettings"}},
    {Doc::Transactions, {"settings/general", "TransactionSettings"}},
    {Doc::AppVersion, {"setting/appbuildversioncheck", "AppBuildVersion"}},
    {Doc::PoolObjects, {"poolobjectdatabase", "PoolObjectDatabase"}},
    {Doc::Surfaces, {"surfacedatabase", "SurfaceDatabase"}},
    {Doc::Clans, {"setting/general", "ClanSettings"}},
};

// The document's own fields read it (as when a client loads it from its bundle); what that
// reading would pass over silently (a missing or misshapen list, sources without a language,
// texts beyond the languages, a term given twice in one source) is an error of the set.
void ReadLanguageSettings(LoadContext& ctx, const Json& json, AssetBundles::I2LanguageSourceSettings& settings) {
  if (!json.is_object()) return ctx.Error("(document)", "expected an object");
  const auto sources = json.find("languageSources");
  if (sources == json.end() || !sources->is_array())
    return ctx.Error("languageSources", "expected an array of language sources");
  // True for an empty array too; an absent "languages" arrives as null and fails the array test.
  auto strings = [](const Json& list) {
    return list.is_array() && std::all_of(list.begin(), list.end(), [](const Json& v) { return v.is_string(); });
  };
  // Shape errors are gathered over all sources before giving up, so one load reports them
  // together. The content checks further down run only on a document whose shape is right.
  bool shaped = true;
  for (std::size_t i = 0; i < sources->size(); ++i) {
    const std::string at = "languageSources[" + std::to_string(i) + "]";
    const Json& source = (*sources)[i];
    if (!source.is_object() || !strings(source.value("languages", Json()))) {
      ctx.Error(at + ".languages", "expected an array of language names");
      shaped = false;
      continue;
    }
    // A source without "terms" counts as having none, whereas a "terms" that is present but not an
    // array is an error.
    const Json terms = source.value("terms", Json::array());
    if (!terms.is_array()) {
      ctx.Error(at + ".terms", "expected an array");
      shaped = false;
      continue;
    }
    // A missing "term" becomes null and is reported, while missing "texts" becomes an empty array
    // and passes.
    for (std::size_t t = 0; t < terms.size(); ++t)
      if (!terms[t].is_object() || !terms[t].value("term", Json()).is_string() ||
          !strings(terms[t].value("texts", Json::array()))) {
        ctx.Error(at + ".terms[" + std::to_string(t) + "]", "expected a term name and an array of texts");
        shaped = false;
      }
  }
  if (!shaped) return;
  // FromJson takes text, so the checked value is written out again for it.
  engine::FromJson(json.dump(), settings);
  for (std::size_t i = 0; i < settings.languageSources.size(); ++i) {
    const auto& source = settings.languageSources[i];
    const std::string at = "languageSources[" + std::to_string(i) + "]";
    if (source.languages.empty()) ctx.Error(at + ".languages", "a language source needs a language");
    // The set is made anew for each source, so the same term in two sources is not reported here.
    // Its views point into the term strings of settings, which must stay unchanged while the loop
    // runs.
    std::unordered_set<std::string_view> seen;
    for (std::size_t t = 0; t < source.terms.size(); ++t) {
      const std::string term = at + ".terms[" + std::to_string(t) + "]";
      // With two languages, a term may have zero, one or two texts; a third has no language to
      // belong to.
      if (source.terms[t].texts.size() > source.languages.size()) ctx.Error(term + ".texts", "more texts than languages");
      if (!seen.insert(source.terms[t].term).second)
        ctx.Error(term + ".term", "duplicate term \"" + source.terms[t].term + "\"");
    }
  }
}

// Reads a document that is a single record: the empty path makes its fields the top level, and the
// ReadRecord overload for T does the rest. If the reader is not ok, the document keeps its
// defaults.
template <class T>
void ReadDocument(LoadContext& ctx, const Json& json, T& document) {
  ObjectReader r(ctx, json, "");
  if (r.ok()) ReadRecord(r, document);
}

// Databases go through ReadDatabase, single records through ReadDocument, and the languages
// through their own checks. There is no default case, so a compiler that checks enum switches can
// point out a Doc that has no reader.
void Read(ContentSet& set, Doc doc, LoadContext& ctx, const Json& json) {
  switch (doc) {
    case Doc::Items: return ReadDatabase(ctx, json, set.itemDatabase);
    case Doc::Effects: return ReadDatabase(ctx, json, set.effectDatabase);
    case Doc::Lootboxes: return ReadDatabase(ctx, json, set.lootboxDatabase);
    case Doc::Stages: return ReadDatabase(ctx, json, set.stageDatabase);
    case Doc::Missions: return ReadDatabase(ctx, json, set.missionItemDatabase);
    case Doc::Levels: return ReadDatabase(ctx, json, set.gameLevelDatabase);
    case Doc::BattleRewards: return ReadDatabase(ctx, json, set.battleRewardDatabase);
    case Doc::Language: return ReadLanguageSettings(ctx, json, set.languageSettings);
    case Doc::Game: return ReadDocument(ctx, json, set.gameSettings);
    case Doc::Character: return ReadDocument(ctx, json, set.characterSettings);
    case Doc::CharacterPreview: return ReadDocument(ctx, json, set.characterPreviewSettings);
    case Doc::Vip: return ReadDocument(ctx, json, set.vipSettings);
    case Doc::Battle: return ReadDocument(ctx, json, set.battleSettings);
    case Doc::Rest: return ReadDocument(ctx, json, set.restSettings);
    case Doc::MissionLimits: return ReadDocument(ctx, json, set.missionSettings);
    case Doc::Tutorial: return ReadDocument(ctx, json, set.tutorialSettings);
    case Doc::MissionTriggers: return ReadDocument(ctx, json, set.missionTriggeringConditions);
    case Doc::Countries: return ReadDocument(ctx, json, set.countrySettings);
    case Doc::DailyRewards: return ReadDocument(ctx, json, set.dailyRewards);
    case Doc::Transactions: return ReadDocument(ctx, json, set.transactionSettings);
    case Doc::AppVersion: return ReadDocument(ctx, json, set.appBuildVersion);
    case Doc::PoolObjects: return ReadDocument(ctx, json, set.poolObjectDatabase);
    case Doc::Surfaces: return ReadDocument(ctx, json, set.surfaceDatabase);
    case Doc::Clans: return ReadDocument(ctx, json, set.clanSettings);
  }
}

}  // namespace

const std::vector<ContentDocument>& ContentDocuments() {
  // Built once, on the first call. The copied views refer to string literals, so they stay valid
  // for the whole run.
  static const std::vector<ContentDocument> documents = [] {
    std::vector<ContentDocument> list;
    for (const auto& entry : kEntries) list.push_back(entry.where);
    return list;
  }();
  return documents;
}

// The pointers are given by position, so their order has to follow ItemDatabases. They point into
// this set and must not be used after it is gone.
ItemDatabases ContentSet::databases() const {
  return {&itemDatabase,        &effectDatabase,    &lootboxDatabase,     &stageDatabase,
          &missionItemDatabase, &gameLevelDatabase, &battleRewardDatabase, &poolObjectDatabase};
}

// The instances refer to members of this set rather than to copies, so the caller keeps the set
// alive for as long as it is installed. The pool object document gets no instance here and is
// reached through the set itself.
void ContentSet::Install() const {
  ItemDatabase::SetInstance(&itemDatabase);
  EffectDatabase::SetInstance(&effectDatabase);
  LootboxDatabase::SetInstance(&lootboxDatabase);
  StageDatabase::SetInstance(&stageDatabase);
  MissionItemDatabase::SetInstance(&missionItemDatabase);
  GameLevelDatabase::SetInstance(&gameLevelDatabase);
  BattleRewardDatabase::SetInstance(&battleRewardDatabase);
  KorvaneGameSettings::SetInstance(&gameSettings);
  CharacterSettings::SetInstance(&characterSettings);
  CharacterPreviewSettings::SetInstance(&characterPreviewSettings);
  VIPSettings::SetInstance(&vipSettings);
  BattleSettings::SetInstance(&battleSettings);
  RestSettings::SetInstance(&restSettings);
  MissionSettings::SetInstance(&missionSettings);
  KorvaneTutorialSettings::SetInstance(&tutorialSettings);
  MissionTriggeringConditions::SetInstance(&missionTriggeringConditions);
  CountrySettings::SetInstance(&countrySettings);
  ClanSettings::SetInstance(&clanSettings);
  DailyRewardsDocument::SetInstance(&dailyRewards);
  TransactionSettings::SetInstance(&transactionSettings);
  AppBuildVersion::SetInstance(&appBuildVersion);
  SurfaceDatabaseDocument::SetInstance(&surfaceDatabase);
  // The texts go into the localization table, not behind an instance pointer; Uninstall leaves
  // that table as it is.
  languageSettings.Initialize();
}

namespace {
// Clears an instance only while it still points at the given member. If set A is installed, then
// set B, uninstalling A leaves B's instances in place.
template <class T>
void ClearIfOurs(const T* ours) {
  if (T::instance() == ours) T::SetInstance(nullptr);
}
}  // namespace

// Mirrors Install: a type given an instance there needs its line here too, or its instance would
// keep pointing into a destroyed set.
void ContentSet::Uninstall() const {
  ClearIfOurs(&itemDatabase);
  ClearIfOurs(&effectDatabase);
  ClearIfOurs(&lootboxDatabase);
  ClearIfOurs(&stageDatabase);
  ClearIfOurs(&missionItemDatabase);
  ClearIfOurs(&gameLevelDatabase);
  ClearIfOurs(&battleRewardDatabase);
  ClearIfOurs(&gameSettings);
  ClearIfOurs(&characterSettings);
  ClearIfOurs(&characterPreviewSettings);
  ClearIfOurs(&vipSettings);
  ClearIfOurs(&battleSettings);
  ClearIfOurs(&restSettings);
  ClearIfOurs(&missionSettings);
  ClearIfOurs(&tutorialSettings);
  ClearIfOurs(&missionTriggeringConditions);
  ClearIfOurs(&countrySettings);
  ClearIfOurs(&clanSettings);
  ClearIfOurs(&dailyRewards);
  ClearIfOurs(&transactionSettings);
  ClearIfOurs(&appBuildVersion);
  ClearIfOurs(&surfaceDatabase);
}

std::string ContentLoadResult::ErrorText() const {
  std::string text;
  for (const auto& e : errors) text += e.ToString() + "\n";
  return text;
}

ContentLoadResult LoadContentSet(const DocumentSource& source) {
  auto set = std::make_shared<ContentSet>();
  LoadContext ctx;
  for (const auto& entry : kEntries) {
    // Set before the load, so that a failure to fetch or parse is also reported under this
    // document's name.
    ctx.file = DocumentSource::FileName(entry.where.bundle, entry.where.asset);
    std::string text, why;
    if (!source.Load(entry.where.bundle, entry.where.asset, text, why)) {
      ctx.Error("(document)", why);
      // Goes on to the next document, so one run gathers the errors of the whole set instead of
      // stopping at the first.
      continue;
    }
    // With exceptions turned off, bad input gives a discarded value, which the next check turns
    // into an error.
    const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
      ctx.Error("(document)", "not valid JSON");
      continue;
    }
    Read(*set, entry.doc, ctx, json);
  }
  // References can point to records of a document read later, so linking waits until the loop has
  // ended. It comes before the error check because a reference to a missing record must also fail
  // the load.
  ctx.Link(set->databases());
  ContentLoadResult result;
  if (!ctx.errors.empty()) {
    result.errors = std::move(ctx.errors);
    return result;
  }
  // From here on the set is known to be free of errors and its references are linked. This is the
  // last step that changes it: the result holds it through a pointer to const.
  FinishDatabase(set->itemDatabase);
  FinishDatabase(set->effectDatabase);
  FinishDatabase(set->lootboxDatabase);
  FinishDatabase(set->stageDatabase);
  FinishDatabase(set->missionItemDatabase);
  FinishDatabase(set->gameLevelDatabase);
  FinishDatabase(set->battleRewardDatabase);
  result.content = std::move(set);
  return result;
}

ContentLoadResult LoadContentSetFromFolder(const std::string& dataFolder) {
  return LoadContentSet(FolderDocumentSource(dataFolder));
}

}  // namespace Korvane
