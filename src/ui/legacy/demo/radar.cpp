/*
 * Draws a radar around the player: a marker for each registered object, an overhead map camera and
 * compass objects that turn with the player. Tracked objects enter and leave a shared registry
 * through static calls, so they need no reference to the radar itself. Start sets the default
 * marker image and begins a wait for the player and its camera; until that wait ends, Update does
 * nothing. After that each frame places everything anew from the player's position and yaw.
 */
#include "ui/legacy/demo/radar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"

KORVANE_DEFINE_TYPE(Korvane::Demo::BinnacleScript)
KORVANE_DEFINE_TYPE(Korvane::Demo::BinnacleTrackedObjectScript)

namespace Korvane::Demo {
namespace {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

struct RadarRegistry {
  std::vector<RadarObject> markers;
  engine::Ref<engine::Image> fallback;
};
engine::WorldLocal<RadarRegistry> registry;

}  // namespace

std::vector<RadarObject>& BinnacleScript::radarMarkers() { return registry.Get().markers; }
engine::Ref<engine::Image>& BinnacleScript::fallbackMarkerImage() { return registry.Get().fallback; }

void BinnacleScript::RegisterRadarObject(engine::GameObject* owner, engine::Image* image) {
  // The object's own image wins. Without one it depends on the default that Start stores, so
  // registering before then only logs a warning and tracks nothing.
  engine::Image* original = image ? image : fallbackMarkerImage().Get();
  if (!owner || !original) {
    engine::Debug::LogWarning("RADAR: an object without a marker image and no default image is not tracked");
    return;
  }
  // The marker is a copy, so removing it later leaves the original image alone. Registering the
  // same owner twice makes two markers, and one removal takes both.
  auto* copy = engine::Object::Instantiate(original->gameObject());
  radarMarkers().push_back({copy->GetComponent<engine::Image>(), owner});
}

void BinnacleScript::RemoveRadarObject(engine::GameObject* owner) {
  auto& markers = radarMarkers();
  // The icons are destroyed while the entries still refer to them; erasing first would leave them
  // on the radar with no owner.
  for (const auto& marker : markers)
    if (marker.owner.Get() == owner && marker.icon) engine::Object::Destroy(marker.icon->gameObject());
  std::erase_if(markers, [&](const RadarObject& marker) { return marker.owner.Get() == owner; });
}

void BinnacleScript::Start() {
  if (defaulMarkerImage) {
    fallbackMarkerImage() = defaulMarkerImage;
  } else {
    engine::Debug::LogError(
        "RADAR: You need to an image to the \"Default Marker Image\" public variable, it can be an image file or a rect "
        "prefab.\n You must do this or any tracked object without a custom marker will not display");
  }
  // A wait from an earlier Start is stopped, so that two never run side by side.
  if (initalCor_) StopCoroutine(initalCor_);
  initalCor_ = StartCoroutine(WaitForPlayer());
  radarLayer = transform()->Find("__RadarLayer");
}

engine::Routine BinnacleScript::WaitForPlayer() {
  // The wait says so at most once a second: a scene that never registers its player would
  // otherwise fill the log every frame.
  while (!player || !playerCamera) {
    const float now = engine::Time::unscaledTime();
    // A negative time means nothing was logged yet, so the first pass reports at once.
    if (lastWaitingLog_ < 0 || now - lastWaitingLog_ >= 1.0f) {
      engine::Debug::Log(kWaitingText);
      lastWaitingLog_ = now;
    }
    co_await engine::NextFrame();
  }
  initialized = true;
}

void BinnacleScript::Update() {
  if (!initialized || !player) return;
  DrawRadarMarkers();
  MiniMapPositioning();
  for (const auto& object : compassingObjects) Compassing(object.Get(), false);
  for (const auto& object : reverseCompassingObjects) Compassing(object.Get(), true);
}

void BinnacleScript::DrawRadarMarkers() {
  // Written as a negated test so that NaN is refused too; the radius divides each distance below.
  if (!(radarRadius > 0) || !std::isfinite(radarRadius)) {
    if (!radiusLogged_) engine::Debug::LogWarning("RADAR: the radar radius must be above 0; no markers are drawn");
    radiusLogged_ = true;
    return;
  }
  if (!radarLayer) {
    if (!layerLogged_) engine::Debug::LogWarning("RADAR: no \"__RadarLayer\" child to put the markers on");
    layerLogged_ = true;
    return;
  }
  auto* rect = gameObject()->GetComponent<engine::RectTransform>();
  const engine::Vector2 size = rect ? engine::Vector2(rect->rect().width, rect->rect().height) : engine::Vector2(0, 0);
  const Vector3 centre = player->position();
  const float yaw = player->eulerAngles().y;
  for (const auto& marker : radarMarkers()) {
    if (!marker.icon || !marker.owner) continue;
    const Vector3 d = marker.owner->transform()->position() - centre;
    // Height is ignored: only the distance on the ground counts.
    const float distance = std::sqrt(d.x * d.x + d.z * d.z);
    // The offset of -270 puts forward at the top. An object 10 ahead with a radius of 20 gives an
    // angle of -270, a sine of 1 and a k of 0.5, so on a rect 200 high the icon sits 50 above the
    // centre. One 10 to the right gives -180 and a cosine of -1, which the -0.5 turns into a shift
    // to the right.
    float angle = Mathf::Atan2(d.x, d.z) * Mathf::Rad2Deg - 270;
    // Subtracting the yaw keeps what the player faces at the top: facing 90 with the object also
    // at 90 gives -270 again.
    angle = markerCompassing ? angle - yaw + northModifier : angle + northModifier;
    const float k = distance / radarRadius;
    const float radians = angle * Mathf::Deg2Rad;
    engine::Transform* icon = marker.icon->transform();
    if (icon->parent() != radarLayer.Get()) icon->SetParent(radarLayer.Get(), false);
    icon->SetPosition(radarLayer->position() + Vector3(k * std::cos(radians) * size.x * -0.5f,
                                                       k * std::sin(radians) * size.y * 0.5f, 0));
  }
}

void BinnacleScript::MiniMapPositioning() {
  if (!miniMapCamera) return;
  engine::Transform* camera = miniMapCamera->transform();
  const Vector3 at = player->position();
  if (camera->parent() != player.Get()) camera->SetParent(player.Get());
  // The height is a fixed world value and does not follow the player up or down.
  camera->SetPosition({at.x, 10, at.z});
  // Orthographic size is half the view's height, so the map's upper edge shows the same distance
  // at which a marker reaches the rect's edge.
  miniMapCamera->orthographicSize = radarRadius;
  const float yaw = player->eulerAngles().y;
  // A pitch of 90 looks straight down. With markerCompassing the map turns with the player;
  // without it the map keeps a fixed north.
  camera->SetRotation(Quaternion::Euler(90, markerCompassing ? yaw - northModifier : -northModifier, 0));
}

void BinnacleScript::Compassing(engine::GameObject* object, bool reverse) {
  if (!object) return;
  const float turn = player->eulerAngles().y - northModifier;
  // Turning about back instead of forward flips the sign: a turn of 90 becomes -90.
  object->transform()->SetRotation(Quaternion::AngleAxis(turn, reverse ? Vector3::back : Vector3::forward));
}

void BinnacleTrackedObjectScript::SetBinnacleTrackedObject(const std::string& sprite) {
  // The sprite is set first because registering copies the image; a change made afterwards would
  // not reach the marker.
  if (radarMarkerImage) radarMarkerImage->sprite = sprite;
  BinnacleScript::RegisterRadarObject(gameObject(), radarMarkerImage.Get());
}

void BinnacleTrackedObjectScript::OnDestroy() { BinnacleScript::RemoveRadarObject(gameObject()); }

}  // namespace Korvane::Demo
