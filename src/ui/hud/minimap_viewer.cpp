/*
 * Draws a heading-turned map around the user each frame, with marker icons, the user's icon and a
 * compass strip. Start registers the viewer with MapManager, whose callback and current list both
 * feed RegisterMapMarker. LateUpdate then settles the map, pose and heading in that order, because
 * the drawing and compass steps read them. A marker's entry outlives the marker: it is kept, with
 * the last pose and settings, until its icon has faded out. Map changes either happen at once or
 * wait behind a fader, which is the route a MapSwitcher takes when the viewer's user enters it.
 */
#include "ui/hud/minimap_viewer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/physics/collider.h"

KORVANE_DEFINE_TYPE(Korvane::UI::MapIconReplacer)
KORVANE_DEFINE_TYPE(Korvane::UI::MapViewer)
KORVANE_DEFINE_TYPE(Korvane::UI::MapSwitcher)

namespace Korvane::UI {
namespace {

// Holds the viewer that woke last. OnDestroy clears it only while it still names the viewer being
// destroyed, so an older viewer going away does not unseat a newer one.
engine::WorldLocal<engine::Ref<MapViewer>> viewerInstance;

// In panel fractions, where 0 is the centre and 0.5 the edge, so an icon may run a tenth of the
// panel past the edge before it is cut off.
constexpr float kCullLimit = 0.6f;
constexpr float kRadToDeg = 57.29577951308232f;

// The yaw in degrees of a world direction's (x, z); 0 along +z, 90 along +x.
float YawOf(float x, float z) { return std::atan2(x, z) * kRadToDeg; }
// Uses the turned forward axis, so roll has no effect and pitch matters only once forward passes
// the vertical.
float YawOf(const engine::Quaternion& rotation) {
  const engine::Vector3 f = rotation * engine::Vector3::forward;
  return YawOf(f.x, f.z);
}
// Brings an angle into -180 to 180, both ends included. fmod leaves less than one full turn either
// way, so a single correction is enough: 450 becomes 90, and 270 becomes -90.
float WrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a > 180) a -= 360;
  if (a < -180) a += 360;
  return a;
}
// Like the two setters below, writes only on a real difference, so a frame in which nothing moved
// leaves the object untouched.
void SetTurn(engine::Transform* t, float degrees) {
  const engine::Quaternion q = engine::Quaternion::Euler(0, 0, degrees);
  if (!(t->localRotation() == q)) t->SetLocalRotation(q);
}
void SetImage(engine::Image* image, bool on) {
  if (image->enabled() != on) image->SetEnabled(on);
}
// The colour's own alpha is ignored and replaced, so a marker's configured colour contributes only
// its red, green and blue.
void SetAlpha(engine::Image* image, engine::Color color, float alpha) {
  color.a = alpha;
  if (!(image->color == color)) image->color = color;
}

}  // namespace

// ---- icon replacer

void MapIconReplacer::Awake() {
  // When two entries share a "from" name, the later one wins.
  for (const ReplaceInfo& info : replaceInfos) replacements_[info.from] = info.to;
}

// Looks up one step only: with a to b and b to c, a gives b. An unlisted name comes back as the
// very reference passed in, so the argument must outlive the result.
const std::string& MapIconReplacer::GetSprite(const std::string& sprite) const {
  auto it = replacements_.find(sprite);
  return it == replacements_.end() ? sprite : it->second;
}

// ---- viewer

MapViewer* MapViewer::instance() { return viewerInstance.Get().Get(); }

void MapViewer::Awake() {
  viewerInstance.Get() = engine::Ref<MapViewer>(this);
  mapIconReplacer_ = engine::Ref<MapIconReplacer>(GetComponent<MapIconReplacer>());
  // Keeps the texture's side between 1 and 4096 pixels, whatever the field holds.
  const int side = std::clamp(renderTextureSize, 1, 4096);
  mapRenderTexture_ = std::make_shared<engine::RenderTexture>(side, side, 24);
  mapRenderTexture_->name = "MapViewer";
  mapRenderTexture_->Create();
  // The image shares ownership of the texture that DrawMapAndMarkers renders into, so it needs no
  // further hand-over when the picture changes.
  if (engine::RawImage* image = mapRenderImage.Get()) image->renderTexture = mapRenderTexture_;
}

void MapViewer::Start() {
  // A map set beforehand is kept; otherwise the first active one is taken, and with none active
  // the viewer runs without a map.
  if (!map.Get() && !Map::actives().empty()) map = engine::Ref<Map>(Map::actives().front());
  // The callback captures this viewer, so it has to be unregistered before the viewer is gone;
  // registered_ tells OnDestroy whether Start got that far.
  const auto& active = MapManager::instance().RegisterMapViewer(this, [this](MapMarker* m) { RegisterMapMarker(m); });
  registered_ = true;
  // Walks a copy, so the loop does not depend on the manager's list staying unchanged while icons
  // are created.
  for (MapMarker* marker : std::vector<MapMarker*>(active)) RegisterMapMarker(marker);
}

void MapViewer::OnDestroy() {
  if (registered_) MapManager::instance().UnregisterMapViewer(this);
  registered_ = false;
  if (instance() == this) viewerInstance.Get() = {};
}

// Switches at once and drops a pending fade, which would otherwise replace this map later.
void MapViewer::SetMap(Map* value) {
  map = engine::Ref<Map>(value);
  nextMap_ = {};
}

// Only records the wish; UpdateFade makes the switch. Repeating the pending request changes
// nothing, and a different map replaces the pending one without restarting the fader.
void MapViewer::FadeToNextMap(Map* value) {
  if (value == map.Get() || value == nextMap_.Get()) return;
  nextMap_ = engine::Ref<Map>(value);
}

// Does not look for an existing entry, so registering a marker twice gives it two icons. Without a
// markerGroup the entry is still kept, but has no icon.
void MapViewer::RegisterMapMarker(MapMarker* marker) {
  if (!marker) return;
  MapMarkerInfo info;
  info.mapMarker = engine::Ref<MapMarker>(marker);
  info.mapMarkerConfig = marker->mapMarkerConfig;
  info.lastPosition = marker->GetPosition();
  info.lastRotation = marker->GetRotation();
  if (engine::RectTransform* group = markerGroup.Get()) {
    auto* go = engine::GameObject::Create("Marker", group->transform());
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->sizeDelta = {info.mapMarkerConfig.markerSize, info.mapMarkerConfig.markerSize};
    auto* image = go->AddComponent<engine::Image>();
    image->raycastTarget = false;
    // The icon starts transparent and disabled; RefreshIcon fades it in once UpdateMarker has
    // placed it.
    SetAlpha(image, info.mapMarkerConfig.markerColor, 0);
    image->SetEnabled(false);
    info.icon = engine::Ref<engine::GameObject>(go);
    info.markerRectTransform = engine::Ref<engine::RectTransform>(rect);
    info.markerImage = engine::Ref<engine::Image>(image);
  }
  mapMarkerInfos_.push_back(std::move(info));
}

// A user that is set but disabled counts as absent: the pose then comes from the viewer's own
// transform and the user icon is hidden.
bool MapViewer::UsesUser() const {
  MapUser* u = user.Get();
  return u && u->isActiveAndEnabled();
}

void MapViewer::LateUpdate() {
  const float dt = engine::Time::deltaTime();
  if (!user.Get() && MapUser::local()) user = engine::Ref<MapUser>(MapUser::local());
  UpdateFade(dt);
  UpdateUserPose();
  UpdateHeading(dt);
  DrawMapAndMarkers(dt);
  UpdateUserIcon(dt);
  if (engine::RectTransform* north = northDirectionIndicator.Get())
    SetTurn(north->transform(), PanelTurn(YawOf(northDirection.x, northDirection.y)));
  UpdateCompass();
}

void MapViewer::UpdateFade(float dt) {
  engine::Image* fader = mapFader.Get();
  const bool pending = nextMap_.Get() != nullptr;
  if (fader) {
    // The speed is alpha per second, so at 2 the fader takes half a second to cover the map. Once
    // the switch clears nextMap_, the same line brings it back to 0.
    const float alpha = engine::Mathf::MoveTowards(fader->color.a, pending ? 1.0f : 0.0f, mapFadingSpeed * dt);
    SetAlpha(fader, fader->color, alpha);
  }
  // The map changes only under a fully opaque fader, so the swap is not seen. With no fader it
  // happens on the first update after the request.
  if (pending && (!fader || fader->color.a >= 1)) {
    map = nextMap_;
    nextMap_ = {};
  }
}

void MapViewer::UpdateUserPose() {
  if (UsesUser()) {
    userPosition_ = user.Get()->GetPosition();
    userForward_ = user.Get()->GetForward();
  } else {
    userPosition_ = transform()->position();
    userForward_ = transform()->forward();
  }
  // Flattened but not normalised: looking steeply up or down leaves a short vector, which
  // UpdateHeading tests for.
  userForward_.y = 0;
}

void MapViewer::UpdateHeading(float dt) {
  const engine::Vector3 target =
      setCompassForwardToUserForward ? userForward_ : engine::Vector3{compassForward.x, 0, compassForward.y};
  // A heading of no length (facing straight up or down) leaves north up for the frame.
  if (target.x * target.x + target.z * target.z < 1e-12f) {
    // Also becomes the starting point of the next turn, so the map swings back from 0 at
    // compassRotationSpeed.
    currentYaw_ = 0.0f;
    return;
  }
  const float targetYaw = YawOf(target.x, target.z);
  // The first heading is taken at once, so the map does not swing round when it opens. Later ones
  // move by at most compassRotationSpeed degrees per second, the short way: from 350 to 10 is a
  // turn of 20.
  currentYaw_ = currentYaw_ ? engine::Mathf::MoveTowardsAngle(*currentYaw_, targetYaw, compassRotationSpeed * dt) : targetYaw;
}

// Casts a ray from the origin up to the top of the map's box and reports a hit on ceilingLayer.
// The caller's flag, the viewer's and the map's must all be on. With the map at height 2, a box
// top of 10 and an origin at 5, the ray is 7 long.
bool MapViewer::BlockedByCeiling(bool check, engine::Vector3 origin) const {
  const Map* current = map.Get();
  if (!check || !allowCheckForCeiling || !current || !current->enableCeilingChecking) return false;
  const float top = current->transform()->position().y + current->mapBoundingBox.max().y;
  const float distance = top - origin.y;
  // An origin at or above the box's top has nothing left to test; the negated form also turns away
  // a NaN distance.
  if (!(distance > 0)) return false;
  return engine::Physics::Raycast(origin, engine::Vector3::up, distance, current->ceilingLayer, engine::TriggerMode::Ignore);
}

// A destroyed marker is not visible, which is what sends its remaining icon towards alpha 0.
bool MapViewer::IsVisible(const MapMarkerInfo& info) const {
  return info.mapMarker.Get() && MapMarkerLayerMask::Contains(mapMarkerCullingMask, info.mapMarkerConfig.mapMarkerLayer);
}

void MapViewer::DrawMapAndMarkers(float dt) {
  const engine::RectTransform* root = uiRoot.Get();
  const engine::Vector2 panel = root ? root->sizeDelta : engine::Vector2{100, 100};
  // At least 1, since both sides are divisors below.
  const float w = std::max(panel.x, 1.0f), h = std::max(panel.y, 1.0f);
  // World distances from the centre to the panel's edges. The longer side gets the full range and
  // the other its share: a 200 by 100 panel with range 40 shows 40 to either side and 20 up and
  // down.
  const engine::Vector2 extents = w > h ? engine::Vector2{mapInspectingRange, mapInspectingRange * h / w}
                                        : engine::Vector2{mapInspectingRange * w / h, mapInspectingRange};
  if (Map* current = map.Get()) {
    // The active render texture is shared state, so the previous one is put back after the map has
    // drawn.
    const std::shared_ptr<engine::RenderTexture> previous = engine::RenderTexture::active();
    engine::RenderTexture::SetActive(mapRenderTexture_);
    current->InternalRequestRendering({userPosition_.x, 0, userPosition_.z}, extents);
    engine::RenderTexture::SetActive(previous);
  }
  // The render request carries no heading; the finished picture is turned instead, and
  // UpdateMarker turns marker offsets to match.
  if (engine::RawImage* image = mapRenderImage.Get()) SetTurn(image->transform(), currentYaw_.value_or(0));

  // Border limits in panel fractions: a border of 10 on a 200 by 100 panel gives hx 0.45, hy 0.4
  // and r 0.4.
  const float hx = 0.5f - borderWidth / w, hy = 0.5f - borderWidth / h;
  const float r = 0.5f - borderWidth / std::min(w, h);
  for (std::size_t i = 0; i < mapMarkerInfos_.size();) {
    MapMarkerInfo& info = mapMarkerInfos_[i];
    MapMarker* marker = info.mapMarker.Get();
    // Copied each frame so that changed settings take effect, and so that the last ones remain
    // once the marker is gone.
    if (marker) info.mapMarkerConfig = marker->mapMarkerConfig;
    engine::Image* image = info.markerImage.Get();
    const bool on = image && image->enabled();
    // An entry goes only when its marker is gone or inactive and its icon is already off; until
    // then it stays to fade out.
    if ((!marker || !marker->isActive()) && !on) {
      if (engine::GameObject* icon = info.icon.Get()) engine::Object::Destroy(icon);
      mapMarkerInfos_.erase(mapMarkerInfos_.begin() + static_cast<std::ptrdiff_t>(i));
      // The next entry has moved into this index, so i stays put; info now refers to a different
      // element or none and must not be used.
      continue;
    }
    ++i;
    // A marker masked out by its layer is still updated while its icon shows, so that it can fade.
    if (marker && !IsVisible(info) && !on) continue;
    UpdateMarker(info, dt, {w, h}, extents, hx, hy, r);
  }
}

// Places one icon: world offset, turned by the heading, scaled to panel fractions, then culled or
// pinned to the border. Without a marker, the last known pose is used.
void MapViewer::UpdateMarker(MapMarkerInfo& info, float dt, engine::Vector2 panel, engine::Vector2 extents, float hx,
                             float hy, float r) {
  if (MapMarker* marker = info.mapMarker.Get()) {
    info.lastPosition = marker->GetPosition();
    info.lastRotation = marker->GetRotation();
  }
  const engine::Vector3 d = info.lastPosition - engine::Vector3{userPosition_.x, 0, userPosition_.z};
  // The inverse of the heading's turn, about the vertical.
  const float yaw = currentYaw_.value_or(0) / kRadToDeg;
  // With a heading of 90, a marker 10 units along +x gives qx 0 and qz 10, so what lies ahead is
  // drawn upwards. With extents.y 20 that becomes p.y 0.25, halfway to the top edge.
  const float qx = d.x * std::cos(yaw) - d.z * std::sin(yaw);
  const float qz = d.x * std::sin(yaw) + d.z * std::cos(yaw);
  engine::Vector2 p{qx / extents.x * 0.5f, qz / extents.y * 0.5f};

  const int layer = info.mapMarkerConfig.mapMarkerLayer;
  const bool pinnable = MapMarkerLayerMask::Contains(allowOffscreenDisplayLayerMask, layer) && info.mapMarkerConfig.offscreenDisplay;
  engine::Image* image = info.markerImage.Get();
  // Far outside, an icon that may not be pinned is switched off without a fade, and its cleared
  // alpha makes it fade in from nothing on return.
  if (!pinnable && (std::abs(p.x) > kCullLimit || std::abs(p.y) > kCullLimit)) {
    info.alpha = 0;
    info.delayedEnabling = false;
    if (image) {
      SetAlpha(image, info.mapMarkerConfig.markerColor, 0);
      SetImage(image, false);
    }
    return;
  }
  const bool offscreen = mapType == MapType::Rectangular ? (std::abs(p.x) > hx || std::abs(p.y) > hy)
                                                         : p.x * p.x + p.y * p.y > r * r;
  // Must run before delayedEnabling is set: it reads last frame's value, so a hidden icon is
  // enabled only after an earlier frame has given it a position.
  RefreshIcon(info, pinnable, offscreen, dt);
  info.delayedEnabling = true;
  if (offscreen) {
    if (!pinnable) {
      // Between the border and the cull limit the icon keeps its true position, and the cleared
      // flag makes RefreshIcon fade it out from the next frame.
      info.delayedEnabling = false;
    } else if (mapType == MapType::Rectangular) {
      // Slides the icon along its line from the centre, keeping its direction, until the larger
      // coordinate meets its limit: (0.9, 0.3) with hx 0.45 becomes (0.45, 0.15).
      if (std::abs(p.x) > std::abs(p.y))
        p = {hx * (p.x < 0 ? -1.0f : 1.0f), hx * p.y / std::abs(p.x)};
      else
        p = {hy * p.x / std::abs(p.y), hy * (p.y < 0 ? -1.0f : 1.0f)};
    } else {
      // Cannot be zero here, as the point lies outside the circle. With r 0.4, (0.6, 0.8) has
      // length 1 and becomes (0.24, 0.32).
      const float length = std::sqrt(p.x * p.x + p.y * p.y);
      p = {p.x / length * r, p.y / length * r};
    }
  }
  engine::RectTransform* rect = info.markerRectTransform.Get();
  if (!rect) return;
  const engine::Vector2 at{p.x * panel.x, p.y * panel.y};
  if (!(rect->anchoredPosition == at)) rect->anchoredPosition = at;
  const bool turns = info.mapMarkerConfig.rotate && MapMarkerLayerMask::Contains(allowRotatingLayerMask, layer);
  SetTurn(rect->transform(), turns ? PanelTurn(YawOf(info.lastRotation)) : 0.0f);
}

// Moves sprite, parent, size and alpha towards what the marker now calls for. An icon still
// enabled is processed even when it should be hidden, since the fade out happens here.
void MapViewer::RefreshIcon(MapMarkerInfo& info, bool pinnable, bool offscreen, float dt) {
  engine::Image* image = info.markerImage.Get();
  engine::RectTransform* rect = info.markerRectTransform.Get();
  if (!image || !rect) return;
  const bool visible = IsVisible(info);
  if (!(image->enabled() || (visible && info.delayedEnabling))) return;
  const MapMarkerConfig& config = info.mapMarkerConfig;
  const std::string& sprite = mapIconReplacer_.Get() ? mapIconReplacer_.Get()->GetSprite(config.markerSprite.name)
                                                      : config.markerSprite.name;
  if (image->sprite != sprite) image->sprite = sprite;
  engine::RectTransform* parent =
      config.offscreenDisplay && MapMarkerLayerMask::Contains(allowOffscreenDisplayLayerMask, config.mapMarkerLayer)
          ? offscreenMarkerGroup.Get()
          : markerGroup.Get();
  // If the wanted group is not set, the icon stays under its present parent.
  if (parent && rect->transform()->parent() != parent->transform()) rect->transform()->SetParent(parent->transform(), false);
  info.currentMarkerSizeScale = engine::Mathf::MoveTowards(
      info.currentMarkerSizeScale, pinnable && offscreen ? markerOffscreenSizeScale : markerSizeScale,
      markerSizeScaleChangingSpeed * dt);
  const float side = config.markerSize * info.currentMarkerSizeScale;
  if (!(rect->sizeDelta == engine::Vector2{side, side})) rect->sizeDelta = {side, side};
  MapMarker* marker = info.mapMarker.Get();
  // Stays 0 for a marker that is gone, inactive, masked out or not yet placed; the ceiling ray is
  // cast only for the others.
  float target = 0;
  if (marker && marker->isActive() && visible && info.delayedEnabling)
    target = BlockedByCeiling(config.checkForCeiling, marker->GetCheckForCeilingOrigin()) ? markerAlphaWhenBlockedByCeiling : 1.0f;
  // A cap, not a replacement: a blocked marker at 0.3 stays at 0.3 when the offscreen alpha is
  // 0.5.
  if (pinnable && offscreen) target = std::min(target, markerOffscreenAlpha);
  info.alpha = engine::Mathf::MoveTowards(info.alpha, target, markerAlphaChangingSpeed * dt);
  SetAlpha(image, config.markerColor, info.alpha);
  // Turning the image off at alpha 0 is also the signal by which DrawMapAndMarkers discards the
  // entry of a lost marker.
  SetImage(image, info.alpha > 0);
}

void MapViewer::UpdateUserIcon(float dt) {
  engine::Image* icon = userIcon.Get();
  if (!icon) return;
  if (!UsesUser() || !displayUserIcon) {
    SetImage(icon, false);
    return;
  }
  MapUser* u = user.Get();
  const float target = BlockedByCeiling(u->checkForCeiling, u->GetCheckForCeilingOrigin()) ? markerAlphaWhenBlockedByCeiling : 1.0f;
  // Kept apart from the icon's colour and untouched while the icon is hidden, so the fade resumes
  // where it stopped.
  userIconAlpha_ = engine::Mathf::MoveTowards(userIconAlpha_, target, markerAlphaChangingSpeed * dt);
  SetAlpha(icon, icon->color, userIconAlpha_);
  SetImage(icon, true);
  // When the map turns with the user, the user always faces up the panel and the icon needs no
  // turn of its own.
  SetTurn(icon->transform(), setCompassForwardToUserForward ? 0.0f : PanelTurn(YawOf(userForward_.x, userForward_.z)));
}

void MapViewer::UpdateCompass() {
  if (!horizontalCompass.useHorizontalCompass) return;
  const engine::Vector3 heading = currentYaw_ ? engine::Quaternion::Euler(0, *currentYaw_, 0) * engine::Vector3::forward
                                              : engine::Vector3::forward;
  const float northYaw = YawOf(northDirection.x, northDirection.y);
  const float headingYaw = YawOf(heading.x, heading.z);
  // The heading's angle from north, negative when north lies to its left.
  float a = std::abs(engine::Mathf::DeltaAngle(northYaw, headingYaw));
  // northDirection is a ground direction whose y holds the world z. Heading along +x with north
  // along +z gives -1, so a becomes -90.
  const float crossUp = heading.z * northDirection.x - heading.x * northDirection.y;
  if (crossUp < 0) a = -a;
  const engine::Ref<engine::RectTransform>* letters[] = {&horizontalCompass.north, &horizontalCompass.east,
                                                         &horizontalCompass.south, &horizontalCompass.west};
  for (int i = 0; i < 4; ++i) {
    engine::RectTransform* letter = letters[i]->Get();
    if (!letter) continue;
    // Letters sit 90 degrees apart and wrap round the strip. With a at -90, north is at -90, east
    // at 0 in the middle, south at 90 and west at 180, each times scale.
    const engine::Vector2 at{WrapDegrees(a + 90.0f * i) * horizontalCompass.scale, 0};
    if (!(letter->anchoredPosition == at)) letter->anchoredPosition = at;
  }
}

// Run-time state, such as the pending map, the heading and the marker entries, is not declared
// here.
void MapViewer::DeclareFields(engine::Fields<MapViewer>& f) {
  f.Field("user", &MapViewer::user)
      .Field("map", &MapViewer::map)
      .Field("mapType", &MapViewer::mapType)
      .Field("mapBackground", &MapViewer::mapBackground)
      .Field("displayUserIcon", &MapViewer::displayUserIcon)
      .Field("borderWidth", &MapViewer::borderWidth)
      .Field("compassRotationSpeed", &MapViewer::compassRotationSpeed)
      .Field("mapFadingSpeed", &MapViewer::mapFadingSpeed)
      .Field("markerSizeScale", &MapViewer::markerSizeScale)
      .Field("markerOffscreenSizeScale", &MapViewer::markerOffscreenSizeScale)
      .Field("markerSizeScaleChangingSpeed", &MapViewer::markerSizeScaleChangingSpeed)
      .Field("markerAlphaWhenBlockedByCeiling", &MapViewer::markerAlphaWhenBlockedByCeiling)
      .Field("markerOffscreenAlpha", &MapViewer::markerOffscreenAlpha)
      .Field("markerAlphaChangingSpeed", &MapViewer::markerAlphaChangingSpeed)
      .Field("uiRoot", &MapViewer::uiRoot)
      .Field("mapRenderImage", &MapViewer::mapRenderImage)
      .Field("markerGroup", &MapViewer::markerGroup)
      .Field("offscreenMarkerGroup", &MapViewer::offscreenMarkerGroup)
      .Field("mapFader", &MapViewer::mapFader)
      .Field("userIcon", &MapViewer::userIcon)
      .Field("northDirectionIndicator", &MapViewer::northDirectionIndicator)
      .Field("allowCheckForCeiling", &MapViewer::allowCheckForCeiling)
      .Field("mapInspectingRange", &MapViewer::mapInspectingRange)
      .Field("northDirection", &MapViewer::northDirection)
      .Field("compassForward", &MapViewer::compassForward)
      .Field("setCompassForwardToUserForward", &MapViewer::setCompassForwardToUserForward)
      .Field("horizontalCompass", &MapViewer::horizontalCompass)
      .Field("mapMarkerCullingMask", &MapViewer::mapMarkerCullingMask)
      .Field("allowOffscreenDisplayLayerMask", &MapViewer::allowOffscreenDisplayLayerMask)
      .Field("allowRotatingLayerMask", &MapViewer::allowRotatingLayerMask)
      .Field("renderTextureSize", &MapViewer::renderTextureSize);
}

// ---- switcher

void MapSwitcher::OnUserEntered(engine::GameObject* other) {
  // A viewer assigned to the switcher takes precedence over the current instance.
  MapViewer* viewer = mapViewer.Get() ? mapViewer.Get() : MapViewer::instance();
  if (!viewer || !other) return;
  MapUser* user = viewer->user.Get();
  // Only the very object that carries the viewer's MapUser counts, not a child or parent of it.
  // Until the viewer has a user, entering does nothing.
  if (!user || user->gameObject() != other) return;
  viewer->FadeToNextMap(targetMap.Get());
}

void MapSwitcher::OnTriggerEnter(engine::Collider* other) {
  if (other) OnUserEntered(other->gameObject());
}

}  // namespace Korvane::UI
