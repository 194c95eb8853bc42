#pragma once
// The documents the start-up reads beside the content set, for the phone's screens: the
// minimap's marker templates and layer table (each optional), the market's catalogue (read
// against the content's items), the notice board, and the settings screens' languages and
// gameplay options. Either all of them read and are installed, or the first that does not
// read is named and nothing is installed.
//
//   auto documents = Korvane::LoadScreenDocuments(source, content->databases());
//   if (documents.ok()) documents.Install();   // after the content set's Install
//
// Main thread.

#include <memory>
#include <optional>
#include <string>

#include "character/player/map_marker.h"
#include "content/items/content_reader.h"
#include "content/items/databases.h"
#include "ui/market/market_database.h"
#include "ui/menus/gameplay_options.h"
#include "ui/menus/notification_panel.h"

namespace Korvane {

struct ScreenDocuments {
  static constexpr const char* kMapMarkerBundle = "mapmarkerdatabase";
  static constexpr const char* kMapMarkerPrefabDatabase = "MapMarkerPrefabDatabase";
  static constexpr const char* kMapMarkerLayerData = "MapMarkerLayerData";

  std::optional<MapMarkerPrefabDatabase> markerTemplates;
  std::optional<MapMarkerLayerData> markerLayers;
  std::shared_ptr<const MarketDatabase> market;
  std::shared_ptr<const UI::NotificationDatabase> notices;
  std::shared_ptr<Settings::SettingLanguages> languages;
  std::shared_ptr<Settings::SettingOptions> options;
  // Which document did not read and why; empty when all did.
  std::string errorText;
  bool ok() const { return errorText.empty(); }
  // In the current world, once the content set is installed: the languages pick the
  // localization table's language.
  void Install() const;
};

ScreenDocuments LoadScreenDocuments(const DocumentSource& source, const ItemDatabases& databases);

}  // namespace Korvane
