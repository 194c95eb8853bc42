#pragma once
// The HUD's minimap: each frame it draws the part of the current Map around the map user
// into its own square render texture, turned so that the user's heading points up, and puts
// an icon over it for every active MapMarker. Icons near the edge are pinned to it (their
// layer and look allowing) or faded out; icons under a roof are dimmed. A MapSwitcher in the
// level moves the viewer to another map behind a short fade. The last viewer made is
// MapViewer::instance(). Main thread, after the frame's updates.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "character/player/map.h"
#include "character/player/map_marker.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics.h"
#include "engine/render/render_texture.h"
#include "engine/ui/ui.h"

namespace Korvane::UI {

// Per-viewer replacement of marker sprites (by name); a later entry with the same `from` wins.
class MapIconReplacer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MapIconReplacer, engine::Behaviour, "Korvane.UI.MapIconReplacer")

 public:
  struct ReplaceInfo {
    std::string from;
    std::string to;
    static void DeclareFields(engine::Fields<ReplaceInfo>& f) { f.Field("from", &ReplaceInfo::from).Field("to", &ReplaceInfo::to); }
  };
  std::vector<ReplaceInfo> replaceInfos;

  const std::string& GetSprite(const std::string& sprite) const;

  static void DeclareFields(engine::Fields<MapIconReplacer>& f) { f.Field("replaceInfos", &MapIconReplacer::replaceInfos); }

 protected:
  void Awake() override;

 private:
  std::unordered_map<std::string, std::string> replacements_;
};

class MapViewer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MapViewer, engine::Behaviour, "Korvane.UI.MapViewer")

 public:
  // The panel's shape, for the edge test.
  enum class MapType : int32_t { Circular = 0, Rectangular = 1 };

  struct HorizontalCompass {
    bool useHorizontalCompass = false;
    float scale = 1;
    engine::Ref<engine::RectTransform> north, east, south, west;
    static void DeclareFields(engine::Fields<HorizontalCompass>& f) {
      f.Field("useHorizontalCompass", &HorizontalCompass::useHorizontalCompass)
          .Field("scale", &HorizontalCompass::scale)
          .Field("north", &HorizontalCompass::north)
          .Field("east", &HorizontalCompass::east)
          .Field("south", &HorizontalCompass::south)
          .Field("west", &HorizontalCompass::west);
    }
  };

  // One marker the viewer knows, from its registration until it is gone or inactive and its
  // icon has faded out.
  struct MapMarkerInfo {
    engine::Ref<MapMarker> mapMarker;
    engine::Ref<engine::GameObject> icon;  // "Marker"
    engine::Ref<engine::RectTransform> markerRectTransform;
    engine::Ref<engine::Image> markerImage;
    bool delayedEnabling = false;
    MapMarkerConfig mapMarkerConfig;
    engine::Vector3 lastPosition;
    engine::Quaternion lastRotation = engine::Quaternion::identity;
    float currentMarkerSizeScale = 1;
    float alpha = 0;
  };

  // ---- authored
  engine::Ref<MapUser> user;
  engine::Ref<Map> map;
  MapType mapType = MapType::Circular;
  engine::Color mapBackground = engine::Color::black;
  bool displayUserIcon = true;
  float borderWidth = 5;
  float compassRotationSpeed = 1800;
  float mapFadingSpeed = 8;
  float markerSizeScale = 1;
  float markerOffscreenSizeScale = 0.7f;
  float markerSizeScaleChangingSpeed = 10;
  float markerAlphaWhenBlockedByCeiling = 0.3f;
  float markerOffscreenAlpha = 1;
  float markerAlphaChangingSpeed = 10;
  engine::Ref<engine::RectTransform> uiRoot;
  engine::Ref<engine::RawImage> mapRenderImage;
  engine::Ref<engine::RectTransform> markerGroup, offscreenMarkerGroup;
  engine::Ref<engine::Image> mapFader;
  engine::Ref<engine::Image> userIcon;
  engine::Ref<engine::RectTransform> northDirectionIndicator;
  bool allowCheckForCeiling = true;
  float mapInspectingRange = 10;
  engine::Vector2 northDirection{0, 1};
  engine::Vector2 compassForward{0, 1};
  bool setCompassForwardToUserForward = true;
  HorizontalCompass horizontalCompass;
  int32_t mapMarkerCullingMask = -1;
  int32_t allowOffscreenDisplayLayerMask = -1;
  int32_t allowRotatingLayerMask = -1;
  int32_t renderTextureSize = 512;

  static MapViewer* instance();
  void SetMapUser(MapUser* value) { user = engine::Ref<MapUser>(value); }
  Map* GetCurrentMap() const { return map.Get(); }
  Map* pendingMap() const { return nextMap_.Get(); }
  void SetMap(Map* value);
  void FadeToNextMap(Map* value);
  void RegisterMapMarker(MapMarker* marker);

  const std::vector<MapMarkerInfo>& mapMarkerInfos() const { return mapMarkerInfos_; }
  const std::shared_ptr<engine::RenderTexture>& mapRenderTexture() const { return mapRenderTexture_; }
  MapIconReplacer* mapIconReplacer() const { return mapIconReplacer_.Get(); }
  // The heading's yaw in degrees (0: north along +z), once the first frame has taken one.
  std::optional<float> currentCompassYaw() const { return currentYaw_; }
  engine::Vector3 userPosition() const { return userPosition_; }

  static void DeclareFields(engine::Fields<MapViewer>& f);

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void UpdateFade(float dt);
  void UpdateUserPose();
  void UpdateHeading(float dt);
  void DrawMapAndMarkers(float dt);
  void UpdateMarker(MapMarkerInfo& info, float dt, engine::Vector2 panel, engine::Vector2 extents, float hx, float hy,
                    float r);
  void RefreshIcon(MapMarkerInfo& info, bool pinnable, bool offscreen, float dt);
  void UpdateUserIcon(float dt);
  void UpdateCompass();
  bool BlockedByCeiling(bool check, engine::Vector3 origin) const;
  bool IsVisible(const MapMarkerInfo& info) const;
  bool UsesUser() const;
  // Turns a world direction's yaw into the panel's frame: − (yaw − heading).
  float PanelTurn(float worldYaw) const { return currentYaw_.value_or(0) - worldYaw; }

  engine::Ref<Map> nextMap_;
  engine::Ref<MapIconReplacer> mapIconReplacer_;
  std::shared_ptr<engine::RenderTexture> mapRenderTexture_;
  std::vector<MapMarkerInfo> mapMarkerInfos_;
  engine::Vector3 userPosition_, userForward_;
  std::optional<float> currentYaw_;
  float userIconAlpha_ = 0;
  bool registered_ = false;
};

// A trigger volume of the level that moves the viewer to its map when the user walks in.
class MapSwitcher : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(MapSwitcher, engine::Behaviour, "Korvane.UI.MapSwitcher")

 public:
  engine::Ref<MapViewer> mapViewer;  // none: MapViewer::instance()
  engine::Ref<Map> targetMap;

  // What the trigger calls with the collider's object.
  void OnUserEntered(engine::GameObject* other);
  void OnTriggerEnter(engine::Collider* other) override;

  static void DeclareFields(engine::Fields<MapSwitcher>& f) {
    f.Field("mapViewer", &MapSwitcher::mapViewer).Field("targetMap", &MapSwitcher::targetMap);
  }
};


}  // namespace Korvane::UI
