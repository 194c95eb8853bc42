/*
 * Runs the on-screen markers from creation to removal. An enabled indicator registers itself with
 * the one IndicatorCanvas, which after the frame's updates asks it for its tracked point, projects
 * that point and hands the result to UpdateIndicator or UpdateClampedIndicator. A registered
 * marker with no point left is returned to the pool or destroyed, so a tracked position is what
 * keeps it alive. The canvas switches each marker's content, while LocationIndicator switches its
 * own visual content by distance, and the two switches are independent. Nothing is placed until
 * PlayerCameraController has supplied a camera.
 */
#include "ui/hud/indicators.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "character/player/player_camera_controller.h"
#include "engine/core/debug.h"
#include "ui/hud/hud_support.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "match/game_manager.h"

namespace Korvane::UI {

using hud::SetShown;

namespace {

// Label texts by whole distance, one map per world. A std::map never moves its elements, so the
// references GetDistanceText returns stay valid while later distances are added. Entries are not
// removed here.
engine::WorldLocal<std::map<int, std::string>> distanceCaches;


}  // namespace

// ---- the base marker

void Indicator::Awake() { rectTransform_ = engine::Ref<engine::RectTransform>(GetComponent<engine::RectTransform>()); }

// With no canvas at this moment the marker stays unregistered, and LateUpdate will not place it
// until it is enabled again.
void Indicator::OnEnable() {
  if (IndicatorCanvas* canvas = IndicatorCanvas::instance()) canvas->RegisterIndicator(this);
}
void Indicator::OnDisable() {
  if (IndicatorCanvas* canvas = IndicatorCanvas::instance()) canvas->UnregisterIndicator(this);
}

bool Indicator::isContentEnabled() const {
  const engine::GameObject* c = content.Get();
  return c && c->activeSelf();
}
bool Indicator::isVisualContentEnabled() const {
  const engine::GameObject* v = visualContent.Get();
  return v && v->activeInHierarchy();
}

// A target and a fixed point exclude each other: setting one clears the other, so a reused marker
// can't fall back to a stale point.
void Indicator::SetTrackedTarget(engine::Transform* target) {
  trackedTarget_ = engine::Ref<engine::Transform>(target);
  trackedPosition.reset();
}
void Indicator::SetTrackedPosition(engine::Vector3 point) {
  trackedTarget_ = nullptr;
  trackedPosition = point;
}
// A live target wins over the fixed point. An empty result makes the canvas's LateUpdate remove
// the marker.
std::optional<engine::Vector3> Indicator::GetTrackedPosition() const {
  if (const engine::Transform* target = trackedTarget_.Get()) return target->position();
  return trackedPosition;
}

// Off screen the content is only hidden; the transform keeps its last position.
void Indicator::UpdateIndicator(engine::Vector2 position, bool isOffscreen) {
  EnableContent(!isOffscreen);
  if (!isOffscreen) transform()->SetPosition({position.x, position.y, 0});
}
void Indicator::UpdateClampedIndicator(engine::Vector2 position, engine::Quaternion) {
  transform()->SetPosition({position.x, position.y, 0});
  EnableContent(true);
}
// Going inactive also runs OnDisable, which takes the marker off the canvas's list, so it isn't
// placed again until it is enabled.
void Indicator::Enable() { gameObject()->SetActive(true); }
void Indicator::Disable() { gameObject()->SetActive(false); }
void Indicator::EnableContent(bool enable) { SetShown(content.Get(), enable); }
void Indicator::EnableVisualContent(bool enable) { SetShown(visualContent.Get(), enable); }

// ---- location markers

const std::string& LocationIndicator::GetDistanceText(int distance) {
  auto& cache = distanceCaches.Get();
  auto it = cache.find(distance);
  if (it == cache.end()) it = cache.emplace(distance, std::to_string(distance) + " m").first;
  return it->second;
}

// A marker from the pool may still show its previous use. Everything starts hidden: a placement
// turns the content on, and LateUpdate turns on the visual content.
void LocationIndicator::OnEnable() {
  Indicator::OnEnable();
  if (auto* a = arrow.Get()) SetShown(a->gameObject(), false);
  EnableContent(false);
  EnableVisualContent(false);
}

void LocationIndicator::UpdateIndicator(engine::Vector2 position, bool isOffscreen) {
  Indicator::UpdateIndicator(position, isOffscreen);
  isOffScreen = isOffscreen;
  if (auto* a = arrow.Get()) SetShown(a->gameObject(), false);
}

// The base ignores the direction; here it turns the arrow, which is shown only while the marker is
// pinned to the edge.
void LocationIndicator::UpdateClampedIndicator(engine::Vector2 position, engine::Quaternion offscreenDirection) {
  Indicator::UpdateClampedIndicator(position, offscreenDirection);
  isOffScreen = true;
  if (auto* a = arrow.Get()) {
    SetShown(a->gameObject(), true);
    a->SetRotation(offscreenDirection);
  }
}

// Needs both a camera and a tracked point, and otherwise hides the visual content. The distance is
// measured in the world from the camera, not on the screen.
void LocationIndicator::LateUpdate() {
  const IndicatorCanvas* canvas = IndicatorCanvas::instance();
  const engine::Camera* camera = canvas ? canvas->mainCamera() : nullptr;
  const std::optional<engine::Vector3> point = GetTrackedPosition();
  if (!camera || !point) {
    EnableVisualContent(false);
    return;
  }
  const float r = engine::Vector3::Distance(camera->transform()->position(), *point);
  // A limit of zero or less turns the near check off.
  if (minDistanceToTracingTarget > 0 && r < minDistanceToTracingTarget) {
    EnableVisualContent(false);
    return;
  }
  EnableVisualContent(true);
  if (isVisualContentEnabled()) {
    // The far distance is passed first, so t is 1 at the near distance and 0 at the far one. With
    // the defaults (5, 20, 0.7) and r = 12.5, t is 0.5 and k is 0.7 + 0.3 * 0.5 = 0.85. The clamp
    // holds k between the far scale and 1.
    const float t = engine::Mathf::InverseLerp(maxDistanceToAchieveFarDistanceContentScale,
                                               minDistanceToAchieveUnityContentScale, r);
    const float k = farDistanceContentScale + (1 - farDistanceContentScale) * std::clamp(t, 0.0f, 1.0f);
    visualContent->transform()->SetLocalScale({k, k, k});
  }
  // Rounds up, so 12.1 reads "13 m".
  if (auto* label = distanceText.Get()) label->text = GetDistanceText(static_cast<int>(std::ceil(r)));
}

// ---- the canvas

void IndicatorCanvas::Awake() {
  Singleton::Awake();
  canvas_ = engine::Ref<engine::Canvas>(gameObject()->GetComponentInParent<engine::Canvas>(true));
  // A second canvas that did not become the instance stops here and never subscribes to the camera
  // event.
  if (instance() != this) return;
  const PlayerCameraController* rig = PlayerCameraController::instance();
  // A rig that has already run is asked directly, since its first run is past; the subscription
  // covers one that runs later.
  if (rig && rig->hasRun()) SetupMainCamera(rig->camera.Get());
  cameraRun_ = PlayerCameraController::OnFirstRun().Subscribe([this](engine::Camera* camera) { SetupMainCamera(camera); });
}

// The subscribed lambda holds this, so it must be removed before the canvas goes. The token is
// empty on a canvas that never subscribed.
void IndicatorCanvas::OnDestroy() {
  if (cameraRun_) PlayerCameraController::OnFirstRun().Unsubscribe(*cameraRun_);
  cameraRun_.reset();
  Singleton::OnDestroy();
}

void IndicatorCanvas::RegisterIndicator(Indicator* indicator) {
  if (!indicator) return;
  // Registering twice is harmless: a second entry would have the marker placed twice a frame.
  for (const auto& known : indicators_)
    if (known.Get() == indicator) return;
  indicators_.emplace_back(indicator);
}

void IndicatorCanvas::UnregisterIndicator(Indicator* indicator) {
  std::erase_if(indicators_, [indicator](const engine::Ref<Indicator>& known) { return known.Get() == indicator; });
}

// Returns an active object under the content, or under the canvas itself when there is no content.
// Activation matters because a marker registers itself in OnEnable.
engine::GameObject* IndicatorCanvas::SpawnTemplate(const engine::GameObject* prefab) {
  if (!prefab) return nullptr;
  engine::Transform* parent = content ? content->transform() : transform();
  ObjectPooling::SpawnPool* pool = spawnPool.Get();
  engine::GameObject* go = nullptr;
  if (pool && pool->IsSpawnable(prefab)) go = pool->Spawn(prefab, engine::Vector3{0, 0, 0}, engine::Quaternion::identity, parent);
  else go = engine::Object::Instantiate(prefab, parent);
  if (go && go->transform()->parent() != parent) go->transform()->SetParent(parent, false);
  if (go && !go->activeSelf()) go->SetActive(true);
  return go;
}

// The marker comes back without a target or point. The caller must set one before the canvas's
// next LateUpdate, which removes registered markers that have no position.
Indicator* IndicatorCanvas::InstantiateIndicator(const std::string& indicatorIdentifier) {
  ObjectPooling::SpawnPool* pool = spawnPool.Get();
  if (!pool || !pool->IsSpawnable(indicatorIdentifier)) {
    engine::Debug::LogWarning("IndicatorCanvas: no indicator \"" + indicatorIdentifier + "\" in the pool");
    return nullptr;
  }
  engine::Transform* parent = content ? content->transform() : transform();
  engine::GameObject* go = pool->Spawn(indicatorIdentifier, engine::Vector3{0, 0, 0}, engine::Quaternion::identity, parent);
  if (!go) return nullptr;
  if (go->transform()->parent() != parent) go->transform()->SetParent(parent, false);
  Indicator* indicator = go->GetComponent<Indicator>();
  if (!indicator) {
    engine::Debug::LogWarning("IndicatorCanvas: \"" + indicatorIdentifier + "\" is not an indicator");
    // The object goes back to the pool, and the null indicator is what the caller receives.
    pool->Despawn(go);
  }
  return indicator;
}

Indicator* IndicatorCanvas::InstantiateIndicator(const std::string& indicatorIdentifier, engine::Transform* trackedTarget) {
  if (!trackedTarget) return nullptr;
  Indicator* indicator = InstantiateIndicator(indicatorIdentifier);
  if (!indicator) return nullptr;
  indicator->SetTrackedTarget(trackedTarget);
  // Places the marker now, so it does not wait for the next LateUpdate.
  ForceUpdateIndicator(indicator);
  return indicator;
}

Indicator* IndicatorCanvas::InstantiateIndicator(const std::string& indicatorIdentifier, engine::Vector3 trackedPosition) {
  Indicator* indicator = InstantiateIndicator(indicatorIdentifier);
  if (!indicator) return nullptr;
  indicator->SetTrackedPosition(trackedPosition);
  ForceUpdateIndicator(indicator);
  return indicator;
}

void IndicatorCanvas::Area(engine::Vector2& centre, engine::Vector2& halfSize) const {
  const engine::RectTransform* area = content.Get();
  const float scale = canvas_ ? canvas_->scaleFactor : 1.0f;
  if (!area) {
    centre = {0, 0};
    halfSize = {0, 0};
    return;
  }
  const engine::Vector3 p = area->transform()->position();
  const engine::Rect r = area->rect();
  centre = {p.x + r.x + r.width / 2, p.y + r.y + r.height / 2};
  // The rect is in canvas units, so the half size is multiplied by the canvas scale: a width of
  // 1000 at scale 1.5 gives 750 pixels.
  halfSize = {0.5f * r.width * scale, 0.5f * r.height * scale};
}

// Needs a camera, which both callers check first. c is the area's centre and e0 its half size; the
// indicator's own factors then stretch or shrink that size.
void IndicatorCanvas::Place(Indicator* indicator, engine::Vector3 point, engine::Vector2 c, engine::Vector2 e0) {
  const engine::Camera* camera = mainCamera_.Get();
  const engine::Vector3 s = camera->WorldToScreenPoint(point);
  const engine::Vector2 d{s.x - c.x, s.y - c.y};
  if (indicator->IsClamped()) {
    const engine::Vector2 factor = indicator->GetExtentFactor();
    const engine::Vector2 e{e0.x * factor.x, e0.y * factor.y};
    // The comparison is strict, so a point exactly on the edge is treated as clamped.
    if (s.z >= 0 && std::fabs(d.x) < e.x && std::fabs(d.y) < e.y) {
      indicator->UpdateIndicator({s.x, s.y}, false);
      return;
    }
    // The projection of a point behind the camera comes out mirrored, so its offset is negated to
    // give the side to turn to.
    engine::Vector2 m = s.z < 0 ? engine::Vector2{-d.x, -d.y} : d;
    // A point exactly behind the centre has no direction: it pins to the bottom edge, the
    // side a player turning round would look at first.
    if (m.x == 0 && m.y == 0) m = {0, -1};
    // Scales the offset until it touches the nearer edge. With e = (800, 400) and m = (1600, 400),
    // rx is 0.5 and ry is 1, so k is 0.5 and the marker lands at (800, 200) from the centre.
    // Infinity takes an axis with no offset out of the choice.
    const float inf = std::numeric_limits<float>::infinity();
    const float rx = m.x != 0 ? e.x / std::fabs(m.x) : inf;
    const float ry = m.y != 0 ? e.y / std::fabs(m.y) : inf;
    const float k = std::min(rx, ry);
    const engine::Vector2 p{m.x * k, m.y * k};
    indicator->UpdateClampedIndicator({c.x + p.x, c.y + p.y},
                                      engine::Quaternion::FromToRotation(engine::Vector3::up, {p.x, p.y, 0}));
    return;
  }
  // An unclamped marker gets its own margin: with the default factor 1.25, a half width of 800
  // keeps it shown up to 1000 pixels from the centre.
  const engine::Vector2 factor = indicator->GetOffscreenExtentFactor();
  const engine::Vector2 o{e0.x * factor.x, e0.y * factor.y};
  const bool off = s.z < 0 || std::fabs(d.x) > o.x || std::fabs(d.y) > o.y;
  indicator->UpdateIndicator({s.x, s.y}, off);
}

void IndicatorCanvas::ForceUpdateIndicator(Indicator* indicator) {
  if (!indicator || !mainCamera_) return;
  const std::optional<engine::Vector3> point = indicator->GetTrackedPosition();
  if (!point) return;
  engine::Vector2 c, e;
  Area(c, e);
  Place(indicator, *point, c, e);
}

void IndicatorCanvas::DestroyIndicator(Indicator* indicator) {
  if (!indicator) return;
  const bool registered = std::any_of(indicators_.begin(), indicators_.end(),
                                      [indicator](const engine::Ref<Indicator>& known) { return known.Get() == indicator; });
  if (!registered) return;
  // The entry is removed here and not left to OnDisable, because LateUpdate's walk stays at the
  // same index and must not meet it again.
  UnregisterIndicator(indicator);
  engine::GameObject* go = indicator->gameObject();
  ObjectPooling::SpawnPool* pool = spawnPool.Get();
  if (pool && pool->IsSpawned(go)) pool->Despawn(go);
  else engine::Object::Destroy(go);
}

void IndicatorCanvas::LateUpdate() {
  engine::GameObject* area = content ? content->gameObject() : nullptr;
  if (!mainCamera_) {
    // Without a camera the whole area is hidden. The message is logged once, and again only if a
    // camera came and went in between.
    SetShown(area, false);
    if (!toldNoCamera_) engine::Debug::Log("IndicatorCanvas: no camera yet; the indicators wait hidden");
    toldNoCamera_ = true;
    return;
  }
  toldNoCamera_ = false;
  SetShown(area, true);
  engine::Vector2 c, e;
  Area(c, e);
  // Walks by index because entries are erased on the way; i advances only past a marker that was
  // placed.
  for (std::size_t i = 0; i < indicators_.size();) {
    Indicator* indicator = indicators_[i].Get();
    if (!indicator) {
      indicators_.erase(indicators_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const std::optional<engine::Vector3> point = indicator->GetTrackedPosition();
    if (!point) {
      DestroyIndicator(indicator);  // its entry leaves the list; the walk stays at i
      continue;
    }
    Place(indicator, *point, c, e);
    ++i;
  }
}

// ---- components that give their object a marker

void Location::Start() {
  // A spawned game server draws no markers, and a marker that still exists is not made twice.
  if (GameManager::IsSpawnedGameServer() || locationIndicator_ || !locationIndicatorPrefab) return;
  IndicatorCanvas* canvas = IndicatorCanvas::instance();
  if (!canvas) return;
  locationIndicator_ =
      engine::Ref<LocationIndicator>(canvas->InstantiateIndicator<LocationIndicator>(locationIndicatorPrefab.Get(), transform()));
}

void IndicatorTracingTarget::OnEnable() {
  if (instantiated || !indicatorPrefab) return;
  if (IndicatorCanvas* canvas = IndicatorCanvas::instance())
    instantiated = engine::Ref<Indicator>(canvas->InstantiateIndicator<Indicator>(indicatorPrefab.Get(), transform()));
}

void IndicatorTracingTarget::OnDisable() {
  if (!instantiated) return;
  if (IndicatorCanvas* canvas = IndicatorCanvas::instance()) canvas->DestroyIndicator(instantiated.Get());
  // Cleared even when no canvas was there to remove the marker, so the next enable makes a new
  // one.
  instantiated = nullptr;
}

}  // namespace Korvane::UI

// Each component declared with KORVANE_DECLARE_TYPE in the header has its matching definition
// here.
KORVANE_DEFINE_TYPE(Korvane::UI::Indicator)
KORVANE_DEFINE_TYPE(Korvane::UI::LocationIndicator)
KORVANE_DEFINE_TYPE(Korvane::UI::IndicatorCanvas)
KORVANE_DEFINE_TYPE(Korvane::UI::Location)
KORVANE_DEFINE_TYPE(Korvane::UI::IndicatorTracingTarget)
