#pragma once
// World-space markers over the match view. IndicatorCanvas, one per scene, creates
// indicators (from its pool or as copies of a template) under its content, and once a frame
// after the frame's updates projects each shown indicator's tracked point through the match
// camera: on its point when inside the projection area, pinned to the area's edge with a
// direction when it is clamped and outside (a point behind the camera is mirrored through
// the centre), or hidden when it is not clamped and off screen. Indicator is the base of
// every marker; LocationIndicator adds a size that shrinks with distance, a distance label,
// an edge arrow and a near limit. Location and IndicatorTracingTarget give their own object
// an indicator. World positions on the canvas are screen pixels. Main thread only.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "foundation/object_pool.h"
#include "foundation/singleton.h"

namespace Korvane::UI {

class Indicator : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Indicator, engine::Behaviour, "Korvane.UI.Indicator")

 public:
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::GameObject> visualContent;
  bool clampedInsideExtent = true;
  engine::Vector2 extentFactor{1, 1};
  engine::Vector2 offscreenFactor{1.25f, 1.25f};

  engine::Transform* trackedTarget() const { return trackedTarget_.Get(); }
  void SetTrackedTargetField(engine::Transform* target) { trackedTarget_ = engine::Ref<engine::Transform>(target); }
  std::optional<engine::Vector3> trackedPosition;
  engine::RectTransform* rectTransform() const { return rectTransform_.Get(); }

  bool isContentEnabled() const;
  bool isVisualContentEnabled() const;

  virtual void SetTrackedTarget(engine::Transform* target);
  virtual void SetTrackedPosition(engine::Vector3 point);
  virtual std::optional<engine::Vector3> GetTrackedPosition() const;
  virtual void UpdateIndicator(engine::Vector2 position, bool isOffscreen);
  virtual void UpdateClampedIndicator(engine::Vector2 position, engine::Quaternion offscreenDirection);
  virtual void Enable();
  virtual void Disable();
  virtual bool IsClamped() const { return clampedInsideExtent; }
  virtual engine::Vector2 GetExtentFactor() const { return extentFactor; }
  virtual engine::Vector2 GetOffscreenExtentFactor() const { return offscreenFactor; }

  void EnableContent(bool enable);
  void EnableVisualContent(bool enable);

  static void DeclareFields(engine::Fields<Indicator>& f) {
    f.Field("content", &Indicator::content)
        .Field("visualContent", &Indicator::visualContent)
        .Field("clampedInsideExtent", &Indicator::clampedInsideExtent)
        .Field("extentFactor", &Indicator::extentFactor)
        .Field("offscreenFactor", &Indicator::offscreenFactor);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::Transform> trackedTarget_;
  engine::Ref<engine::RectTransform> rectTransform_;
};

class LocationIndicator : public Indicator {
  KORVANE_DECLARE_TYPE(LocationIndicator, Indicator, "Korvane.UI.LocationIndicator")

 public:
  float minDistanceToTracingTarget = 2;
  float farDistanceContentScale = 0.7f;
  float minDistanceToAchieveUnityContentScale = 5;
  float maxDistanceToAchieveFarDistanceContentScale = 20;
  engine::Ref<engine::Transform> arrow;
  engine::Ref<engine::Text> distanceText;
  // Kept by the placements: whether the indicator was last placed off its point.
  bool isOffScreen = false;

  static const std::string& GetDistanceText(int distance);

  void UpdateIndicator(engine::Vector2 position, bool isOffscreen) override;
  void UpdateClampedIndicator(engine::Vector2 position, engine::Quaternion offscreenDirection) override;

  static void DeclareFields(engine::Fields<LocationIndicator>& f) {
    f.Field("minDistanceToTracingTarget", &LocationIndicator::minDistanceToTracingTarget)
        .Field("farDistanceContentScale", &LocationIndicator::farDistanceContentScale)
        .Field("minDistanceToAchieveUnityContentScale", &LocationIndicator::minDistanceToAchieveUnityContentScale)
        .Field("maxDistanceToAchieveFarDistanceContentScale", &LocationIndicator::maxDistanceToAchieveFarDistanceContentScale)
        .Field("arrow", &LocationIndicator::arrow)
        .Field("distanceText", &LocationIndicator::distanceText);
  }

 protected:
  void OnEnable() override;
  // The per-frame step after the frame's updates (derived markers call it first).
  void LateUpdate() override;
};

class IndicatorCanvas final : public Singleton<IndicatorCanvas> {
  KORVANE_DECLARE_TYPE(IndicatorCanvas, engine::Behaviour, "Korvane.UI.IndicatorCanvas")

 public:
  engine::Ref<engine::RectTransform> content;
  engine::Ref<ObjectPooling::SpawnPool> spawnPool;

  engine::Camera* mainCamera() const { return mainCamera_.Get(); }
  void SetupMainCamera(engine::Camera* camera) { mainCamera_ = engine::Ref<engine::Camera>(camera); }
  const std::vector<engine::Ref<Indicator>>& indicators() const { return indicators_; }
  engine::Canvas* canvas() const { return canvas_.Get(); }

  void RegisterIndicator(Indicator* indicator);
  void UnregisterIndicator(Indicator* indicator);
  // By pool identifier: none without a pool that knows it (one log line).
  Indicator* InstantiateIndicator(const std::string& indicatorIdentifier);
  Indicator* InstantiateIndicator(const std::string& indicatorIdentifier, engine::Transform* trackedTarget);
  Indicator* InstantiateIndicator(const std::string& indicatorIdentifier, engine::Vector3 trackedPosition);
  // From a template: pooled when the pool has it, else a copy; placed from the next frame.
  template <class T>
  T* InstantiateIndicator(const T* indicatorPrefab) {
    engine::GameObject* go = SpawnTemplate(indicatorPrefab ? indicatorPrefab->gameObject() : nullptr);
    return go ? go->GetComponent<T>() : nullptr;
  }
  template <class T>
  T* InstantiateIndicator(const T* indicatorPrefab, engine::Transform* trackedTarget) {
    if (!trackedTarget) return nullptr;
    T* made = InstantiateIndicator(indicatorPrefab);
    if (made) made->SetTrackedTarget(trackedTarget);
    return made;
  }
  template <class T>
  T* InstantiateIndicator(const T* indicatorPrefab, engine::Vector3 trackedPosition) {
    T* made = InstantiateIndicator(indicatorPrefab);
    if (made) made->SetTrackedPosition(trackedPosition);
    return made;
  }
  void ForceUpdateIndicator(Indicator* indicator);
  void DestroyIndicator(Indicator* indicator);

  static void DeclareFields(engine::Fields<IndicatorCanvas>& f) {
    f.Field("content", &IndicatorCanvas::content).Field("spawnPool", &IndicatorCanvas::spawnPool);
  }

 protected:
  // Takes the player camera's camera: at once when the rig has already run, else when it does.
  void Awake() override;
  void OnDestroy() override;
  void LateUpdate() override;

 private:
  engine::GameObject* SpawnTemplate(const engine::GameObject* prefab);
  // The projection area's centre and half size in pixels.
  void Area(engine::Vector2& centre, engine::Vector2& halfSize) const;
  void Place(Indicator* indicator, engine::Vector3 point, engine::Vector2 centre, engine::Vector2 halfSize);

  engine::Ref<engine::Camera> mainCamera_;
  engine::Ref<engine::Canvas> canvas_;
  bool toldNoCamera_ = false;
  std::vector<engine::Ref<Indicator>> indicators_;
  std::optional<engine::EventToken> cameraRun_;
};

class Location final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Location, engine::Behaviour, "Korvane.UI.Location")

 public:
  engine::Ref<LocationIndicator> locationIndicatorPrefab;
  LocationIndicator* locationIndicator() const { return locationIndicator_.Get(); }
  static void DeclareFields(engine::Fields<Location>& f) { f.Field("locationIndicatorPrefab", &Location::locationIndicatorPrefab); }

 protected:
  void Start() override;

 private:
  engine::Ref<LocationIndicator> locationIndicator_;
};

class IndicatorTracingTarget final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(IndicatorTracingTarget, engine::Behaviour, "Korvane.UI.IndicatorTracingTarget")

 public:
  engine::Ref<Indicator> indicatorPrefab;
  engine::Ref<Indicator> instantiated;
  static void DeclareFields(engine::Fields<IndicatorTracingTarget>& f) {
    f.Field("indicatorPrefab", &IndicatorTracingTarget::indicatorPrefab);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Korvane::UI
