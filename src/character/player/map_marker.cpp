/*
 * Keeps, per world, the marker templates, the layer names, the local user and the registry through
 * which active markers reach their viewers. A marker copies its look from a template on Awake and
 * enters the registry through SetActive, which tells each subscribed viewer; leaving is silent, so
 * viewers have to notice it from the list. Templates have to be loaded before markers wake, since
 * a marker without a database keeps the look it was authored with.
 */
#include "character/player/map_marker.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"

KORVANE_DEFINE_TYPE(Korvane::MapMarker)
KORVANE_DEFINE_TYPE(Korvane::MapUser)

namespace Korvane {
namespace {

// Optional, so that content not loaded yet differs from a loaded but empty document.
struct Content {
  std::optional<MapMarkerPrefabDatabase> database;
  std::optional<MapMarkerLayerMask::Table> layers;
};
engine::WorldLocal<Content> content;
engine::WorldLocal<MapManager> manager;
engine::WorldLocal<engine::Ref<MapUser>> localUser;

}  // namespace

// ---- templates

std::string MapMarkerPrefab::GetAssetName(const MapMarkerPrefabDatabase& database) const {
  std::string name = prefabName;
  for (char& c : name) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t index = database.prefabs.size();
  for (std::size_t i = 0; i < database.prefabs.size(); ++i) {
    const MapMarkerPrefab& other = database.prefabs[i];
    // A copy of a template, at another address, is still found by its id and name together.
    if (&other == this || (other.id == id && other.prefabName == prefabName)) {
      index = i;
      break;
    }
  }
  return "MapMarkerPrefab_" + name + "_#" + std::to_string(index);
}

void MapMarkerPrefabDatabase::FixDatabase() {
  // Erased first, so that id and index agree afterwards: of A, an unnamed one and B, B ends with
  // id 1. Ids stored elsewhere are not adjusted.
  std::erase_if(prefabs, [](const MapMarkerPrefab& p) { return p.prefabName.empty(); });
  for (std::size_t i = 0; i < prefabs.size(); ++i) prefabs[i].id = static_cast<int32_t>(i);
}

const MapMarkerPrefab* MapMarkerPrefabDatabase::Find(int32_t id) const {
  for (const MapMarkerPrefab& p : prefabs)
    if (p.id == id) return &p;
  return nullptr;
}

const MapMarkerPrefabDatabase* MapMarkerPrefabDatabase::loaded() {
  const auto& db = content.Get().database;
  return db ? &*db : nullptr;
}

void MapMarkerPrefabDatabase::SetLoaded(MapMarkerPrefabDatabase database) { content.Get().database = std::move(database); }

// ---- layers

const MapMarkerLayerMask::Table* MapMarkerLayerMask::GetLayers() {
  const auto& layers = content.Get().layers;
  return layers ? &*layers : nullptr;
}

int MapMarkerLayerMask::NameToLayer(const std::string& name) {
  if (const Table* table = GetLayers())
    for (int i = 0; i < 32; ++i)
      if ((*table)[i] == name) return i;
  return -1;
}

std::string MapMarkerLayerMask::LayerToName(int index) {
  const Table* table = GetLayers();
  if (!table || index < 0 || index >= 32) return {};
  return (*table)[index];
}

int32_t MapMarkerLayerMask::GetMask(const std::vector<std::string>& names) {
  const Table* table = GetLayers();
  if (!table) return 0;
  uint32_t mask = 0;
  // Unused slots are skipped, so an empty string in names sets no bit. With Default in slot 0 and
  // Quest in slot 1, asking for Quest gives 2.
  for (int i = 0; i < 32; ++i)
    if (!(*table)[i].empty() && std::ranges::find(names, (*table)[i]) != names.end()) mask |= 1u << i;
  return static_cast<int32_t>(mask);
}

void MapMarkerLayerMask::Load(const MapMarkerLayerData& data) {
  Table table;
  std::size_t slot = 0;
  // Defaults come first, so slot 0 is Default whatever the document holds; names past the 32nd are
  // dropped.
  for (const auto* list : {&MapMarkerLayerData::defaultLayers, &data.customLayers})
    for (const std::string& name : *list)
      if (slot < table.size()) table[slot++] = name;
  content.Get().layers = table;
}

void MapMarkerLayerMask::Unload() { content.Get().layers.reset(); }

// ---- markers

void MapMarker::Awake() { LoadMapMarkerConfigFromPrefab(); }

void MapMarker::Start() {
  if (activateOnStart) SetActive(true);
}

void MapMarker::OnDestroy() { SetActive(false); }

void MapMarker::SetActive(bool value) {
  // Keeps a marker from entering the registry twice, and makes the call in OnDestroy do nothing
  // for an inactive one.
  if (value == isActive_) return;
  // Set before registering, so that viewers told of the marker already find it active.
  isActive_ = value;
  if (value)
    MapManager::instance().RegisterMapMarker(this);
  else
    MapManager::instance().UnregisterMapMarker(this);
}

void MapMarker::LoadMapMarkerConfigFromPrefab() { LoadMapMarkerConfigFromDatabase(mapMarkerPrefab); }

void MapMarker::LoadMapMarkerConfigFromDatabase(int32_t id) {
  if (id < 0) return;
  const MapMarkerPrefabDatabase* database = MapMarkerPrefabDatabase::loaded();
  // A world without the minimap's documents (a server's, a test's) has no looks to give.
  if (!database) return;
  const MapMarkerPrefab* prefab = database->Find(id);
  if (!prefab) {
    if (!warnedMissingPrefab_)
      engine::Debug::LogWarning("Map marker template " + std::to_string(id) + " is not in the database");
    warnedMissingPrefab_ = true;
    return;
  }
  LoadMapMarkerConfigFromPrefab(prefab);
}

void MapMarker::LoadMapMarkerConfigFromPrefab(const MapMarkerPrefab* prefab) {
  if (!prefab) return;
  // The whole look is replaced, including a layer chosen earlier by SetMapMarkerLayer.
  mapMarkerConfig = prefab->mapMarkerConfig;
  loadedPrefab_ = prefab->id;
}

void MapMarker::SetMapMarkerLayer(const std::string& name) {
  const int index = MapMarkerLayerMask::NameToLayer(name);
  // Rejects both -1 for an unknown name and 0, the Default slot.
  if (index > 0) mapMarkerConfig.mapMarkerLayer = index;
}

engine::Vector3 MapMarker::GetCheckForCeilingOrigin() const {
  return GetPosition() + engine::Vector3::up * mapMarkerConfig.checkForCeilingOffset;
}
engine::Vector3 MapMarker::GetPosition() const { return transform()->position(); }
engine::Quaternion MapMarker::GetRotation() const { return transform()->rotation(); }

// ---- user

engine::Vector3 MapUser::GetCheckForCeilingOrigin() const {
  return GetPosition() + engine::Vector3::up * checkForCeilingOffset;
}
engine::Vector3 MapUser::GetPosition() const { return transform()->position(); }
engine::Vector3 MapUser::GetForward() const { return transform()->forward(); }

MapUser* MapUser::local() { return localUser.Get().Get(); }

// A null player leaves the earlier local user in place; a repeated call reuses the component on
// that object.
MapUser* MapUser::MakeLocal(engine::GameObject* player) {
  if (!player) return nullptr;
  MapUser* user = player->GetComponent<MapUser>();
  if (!user) user = player->AddComponent<MapUser>();
  localUser.Get() = engine::Ref<MapUser>(user);
  return user;
}

// ---- registry

MapManager& MapManager::instance() { return manager.Get(); }

void MapManager::RegisterMapMarker(MapMarker* marker) {
  mapMarkers_.push_back(marker);
  // A copy: a subscriber may register or leave while it is told.
  auto viewers = viewers_;
  // The marker is already in the list here. A viewer that unregisters during the loop is still
  // called, as the copy holds its method.
  for (auto& [viewer, method] : viewers) method(marker);
}

void MapManager::UnregisterMapMarker(MapMarker* marker) { std::erase(mapMarkers_, marker); }

// The result is the live list, not a snapshot, and method is not called for the markers already in
// it: the caller goes through them itself.
const std::vector<MapMarker*>& MapManager::RegisterMapViewer(const void* viewer, RegisterDelegate method) {
  viewers_.emplace_back(viewer, std::move(method));
  return mapMarkers_;
}

void MapManager::UnregisterMapViewer(const void* viewer) {
  std::erase_if(viewers_, [viewer](const auto& entry) { return entry.first == viewer; });
}

}  // namespace Korvane
