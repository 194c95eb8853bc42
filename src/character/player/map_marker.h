#pragma once
// The map's model of what it shows: markers on world objects, the user the map follows,
// the named marker layers viewers filter by, the marker templates and the scene's registry
// of active markers and viewers. The tiles themselves are Map (map.h); the HUD's viewer
// draws both.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/render/material.h"

namespace Korvane {

// One marker's look, copied as a whole from its template.
struct MapMarkerConfig {
  int32_t mapMarkerLayer = 0;
  engine::Sprite markerSprite;  // an empty name: none
  engine::Color markerColor{1, 1, 1, 1};
  float markerSize = 10;
  bool rotate = false;
  bool offscreenDisplay = true;
  bool checkForCeiling = true;
  float checkForCeilingOffset = 0.5f;

  static void DeclareFields(engine::Fields<MapMarkerConfig>& f) {
    f.Field("mapMarkerLayer", &MapMarkerConfig::mapMarkerLayer)
        .Field("markerSprite", &MapMarkerConfig::markerSprite)
        .Field("markerColor", &MapMarkerConfig::markerColor)
        .Field("markerSize", &MapMarkerConfig::markerSize)
        .Field("rotate", &MapMarkerConfig::rotate)
        .Field("offscreenDisplay", &MapMarkerConfig::offscreenDisplay)
        .Field("checkForCeiling", &MapMarkerConfig::checkForCeiling)
        .Field("checkForCeilingOffset", &MapMarkerConfig::checkForCeilingOffset);
  }
};

struct MapMarkerPrefabDatabase;

// A marker template. Units name theirs by `id` in the template database; a template whose
// id is negative is none.
struct MapMarkerPrefab {
  int32_t id = -1;
  std::string prefabName;
  MapMarkerConfig mapMarkerConfig;

  bool empty() const { return id < 0; }
  // "MapMarkerPrefab_" + the lower-case name with blanks as "_" + "_#" + its index in the
  // database (the list's length when it is not there).
  std::string GetAssetName(const MapMarkerPrefabDatabase& database) const;

  static void DeclareFields(engine::Fields<MapMarkerPrefab>& f) {
    f.Field("id", &MapMarkerPrefab::id)
        .Field("prefabName", &MapMarkerPrefab::prefabName)
        .Field("mapMarkerConfig", &MapMarkerPrefab::mapMarkerConfig);
  }
};

// The list of marker templates ("MapMarkerPrefabDatabase" in the content bundles).
struct MapMarkerPrefabDatabase {
  std::vector<MapMarkerPrefab> prefabs;

  // Drops unnamed leftovers and numbers the rest by their index.
  void FixDatabase();
  // The template with that id, or null.
  const MapMarkerPrefab* Find(int32_t id) const;

  // The database loaded for the current world (null before content is loaded).
  static const MapMarkerPrefabDatabase* loaded();
  static void SetLoaded(MapMarkerPrefabDatabase database);

  static void DeclareFields(engine::Fields<MapMarkerPrefabDatabase>& f) {
    f.Field("prefabs", &MapMarkerPrefabDatabase::prefabs);
  }
};

// The layer table's document ("MapMarkerLayerData"): the default layers first, then the
// custom ones, in 32 slots.
struct MapMarkerLayerData {
  static inline const std::vector<std::string> defaultLayers{"Default"};
  std::vector<std::string> customLayers;

  static void DeclareFields(engine::Fields<MapMarkerLayerData>& f) {
    f.Field("customLayers", &MapMarkerLayerData::customLayers);
  }
};

struct MapMarkerLayerMask {
  using Table = std::array<std::string, 32>;
  // The table of the loaded document, or null without one.
  static const Table* GetLayers();
  static int NameToLayer(const std::string& name);
  static std::string LayerToName(int index);
  static int32_t GetMask(const std::vector<std::string>& names);
  static bool Contains(int32_t mask, int layer) { return layer >= 0 && layer < 32 && (mask >> layer & 1) != 0; }

  static void Load(const MapMarkerLayerData& data);
  static void Unload();
};

class MapMarker : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MapMarker, engine::Behaviour, "Korvane.MapMarker")

 public:
  bool activateOnStart = false;
  // The template's id in the database; -1: none.
  int32_t mapMarkerPrefab = -1;
  MapMarkerConfig mapMarkerConfig;

  bool isActive() const { return isActive_; }
  // Registers with the scene's MapManager on becoming active, unregisters on the way back.
  void SetActive(bool value);

  void LoadMapMarkerConfigFromPrefab();
  void LoadMapMarkerConfigFromPrefab(const MapMarkerPrefab* prefab);
  // Copies the configuration of the database's template with that id (a unit loading its
  // ally or enemy look); an id the database does not have leaves it and logs once.
  void LoadMapMarkerConfigFromDatabase(int32_t id);
  // The id of the template whose configuration was copied last (-1: none yet).
  int32_t loadedPrefab() const { return loadedPrefab_; }
  void SetMapMarkerLayer(int index) { mapMarkerConfig.mapMarkerLayer = index; }
  // Only a known layer past the first slot is taken.
  void SetMapMarkerLayer(const std::string& name);

  virtual engine::Vector3 GetCheckForCeilingOrigin() const;
  engine::Vector3 GetPosition() const;
  engine::Quaternion GetRotation() const;

  static void DeclareFields(engine::Fields<MapMarker>& f) {
    f.Field("activateOnStart", &MapMarker::activateOnStart)
        .Field("mapMarkerPrefab", &MapMarker::mapMarkerPrefab)
        .Field("mapMarkerConfig", &MapMarker::mapMarkerConfig);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool isActive_ = false;
  bool warnedMissingPrefab_ = false;
  int32_t loadedPrefab_ = -1;
};

// What the map follows (the local player).
class MapUser : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MapUser, engine::Behaviour, "Korvane.MapUser")

 public:
  bool checkForCeiling = true;
  float checkForCeilingOffset = 0.5f;

  virtual engine::Vector3 GetCheckForCeilingOrigin() const;
  virtual engine::Vector3 GetPosition() const;
  virtual engine::Vector3 GetForward() const;

  // The local player's user, which a viewer without one of its own follows (null: none).
  // The local player's motor (in matches and in the hub) makes it on its object.
  static MapUser* local();
  static MapUser* MakeLocal(engine::GameObject* player);

  static void DeclareFields(engine::Fields<MapUser>& f) {
    f.Field("checkForCeiling", &MapUser::checkForCeiling).Field("checkForCeilingOffset", &MapUser::checkForCeilingOffset);
  }
};

// The scene's registry of active markers and of the viewers that show them. One per world,
// there from the start, so that a marker can never be activated before it exists.
class MapManager {
 public:
  using RegisterDelegate = std::function<void(MapMarker*)>;

  static MapManager& instance();

  const std::vector<MapMarker*>& mapMarkers() const { return mapMarkers_; }
  std::size_t viewerCount() const { return viewers_.size(); }

  void RegisterMapMarker(MapMarker* marker);
  void UnregisterMapMarker(MapMarker* marker);
  // Subscribes method to new registrations and returns the markers active so far.
  const std::vector<MapMarker*>& RegisterMapViewer(const void* viewer, RegisterDelegate method);
  void UnregisterMapViewer(const void* viewer);

 private:
  std::vector<MapMarker*> mapMarkers_;
  std::vector<std::pair<const void*, RegisterDelegate>> viewers_;
};

}  // namespace Korvane
