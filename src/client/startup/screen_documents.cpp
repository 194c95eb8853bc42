/*
 * Reads the phone screens' documents from a DocumentSource into one ScreenDocuments value and
 * later hands the parts to the classes that use them. LoadScreenDocuments returns at the first
 * group that fails, with errorText set, and Install tests that same text before it touches
 * anything. Reading and installing are separate steps, so a caller can look at the result before
 * the current world's documents change.
 */
#include "client/startup/screen_documents.h"

#include "engine/core/fields.h"

namespace Korvane {

namespace {

// A minimap document the source lacks is none; one that is there must read.
template <class T>
bool ReadMarkerDocument(const DocumentSource& source, const char* asset, std::optional<T>& into,
                        std::string& errorText) {
  std::string text, error;
  // A failed Load leaves `into` unset and still returns true, so its error text goes no further;
  // false is kept for a text that is there and does not parse.
  if (!source.Load(ScreenDocuments::kMapMarkerBundle, asset, text, error)) return true;
  T read;
  if (!engine::FromJson(text, read)) {
    errorText = std::string("The minimap's document does not read: ") + ScreenDocuments::kMapMarkerBundle + "/" + asset;
    return false;
  }
  into = std::move(read);
  return true;
}

}  // namespace

ScreenDocuments LoadScreenDocuments(const DocumentSource& source, const ItemDatabases& databases) {
  ScreenDocuments documents;
  if (!ReadMarkerDocument(source, ScreenDocuments::kMapMarkerPrefabDatabase, documents.markerTemplates,
                          documents.errorText) ||
      !ReadMarkerDocument(source, ScreenDocuments::kMapMarkerLayerData, documents.markerLayers, documents.errorText))
    return documents;
  const auto market = LoadMarketDatabase(source, databases);
  if (!market.ok()) {
    documents.errorText = "The market catalogue does not load:\n" + market.ErrorText();
    return documents;
  }
  const auto notices = UI::LoadNotificationDatabase(source);
  if (!notices.ok()) {
    documents.errorText = "The notice database does not load:\n" + notices.ErrorText();
    return documents;
  }
  // A settings document the source lacks reads as an empty text, which its reader refuses.
  auto text = [&](const char* bundle, const char* name) {
    std::string read, error;
    return source.Load(bundle, name, read, error) ? read : std::string();
  };
  const auto languages = Settings::ReadSettingLanguages(
      text(Settings::SettingLanguages::kBundle, Settings::SettingLanguages::kName), Settings::SettingLanguages::kName);
  const auto options = Settings::ReadSettingOptions(
      text(Settings::SettingOptions::kBundle, Settings::SettingOptions::kName), Settings::SettingOptions::kName);
  // Both settings documents have been read by now, so one message carries the error texts of the
  // two.
  if (!languages.ok() || !options.ok()) {
    documents.errorText = "The settings screens' documents do not load:\n" + languages.ErrorText() + options.ErrorText();
    return documents;
  }
  // The shared documents are handed over only here, so an early return leaves these four pointers
  // null. The marker optionals may already be set by then; Install's ok() test keeps them from
  // being used.
  documents.market = market.database;
  documents.notices = notices.database;
  documents.languages = languages.document;
  documents.options = options.document;
  return documents;
}

void ScreenDocuments::Install() const {
  if (!ok()) return;
  if (markerTemplates) MapMarkerPrefabDatabase::SetLoaded(*markerTemplates);
  if (markerLayers) MapMarkerLayerMask::Load(*markerLayers);
  MarketDatabase::Install(market);
  UI::InstallNotificationDatabase(notices);
  // The languages pick the table's language, which the table has taken up with the content.
  Settings::SettingLanguages::Install(languages);
  Settings::SettingOptions::Install(options);
  // Needs languages and options to be non-null; ok() looks at the error text alone, so a
  // ScreenDocuments filled by hand must set both.
  languages->Initialize();
  options->Initialize();
}

}  // namespace Korvane
