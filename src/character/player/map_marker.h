#pragma once
// The unit's side of a marker on the in-match map: which configuration it shows (allied or
// enemy) and whether it is shown. The map itself draws what the markers hold.

#include <string>

#include "engine/core/behaviour.h"

namespace Korvane {

// One look of a marker (icon and colour belong to the map that draws it); an empty
// identifier is none.
struct MapMarkerPrefab {
  std::string identifier;
  bool empty() const { return identifier.empty(); }
  static void DeclareFields(engine::Fields<MapMarkerPrefab>& f) { f.Field("identifier", &MapMarkerPrefab::identifier); }
};

class MapMarker : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MapMarker, engine::Behaviour, "Korvane.MapMarker")

 public:
  // Whether the marker shows itself when it starts; a unit clears it to decide itself.
  bool activateOnStart = true;

  // Takes that configuration.
  void Load(const MapMarkerPrefab& prefab) { prefab_ = prefab; }
  const MapMarkerPrefab& prefab() const { return prefab_; }
  void SetShown(bool shown) { shown_ = shown; }
  bool shown() const { return shown_; }

  static void DeclareFields(engine::Fields<MapMarker>& f) { f.Field("activateOnStart", &MapMarker::activateOnStart); }

 protected:
  void Start() override {
    if (activateOnStart) shown_ = true;
  }

 private:
  MapMarkerPrefab prefab_;
  bool shown_ = false;
};

}  // namespace Korvane
