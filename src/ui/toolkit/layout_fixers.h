#pragma once
// Components that fit interface rectangles to the phone's screen.
//
// - SafeAreaHelper keeps a panel inside the screen's safe area: the panel's anchors become
//   the safe area as fractions of the screen; an edge whose flag is off reaches the screen's
//   edge. At its first enable it can move its children into a new fitted "SafeAreaPanel"
//   (with a "SafeAreaBackground" behind it when asked). It re-fits every frame, and only
//   acts when the safe area changed.
// - AutoSize gives `target` the size of `source` plus a margin, on the axes asked, with
//   optional minimums; it acts only when the source's size changed since the last update.
// - AspectRatioPositionFixer (and AspectRatioSizePositionFixer) take the entry whose ratio is
//   nearest the screen's width / height (the first of equals) and set the position (and the
//   size first).
// - PreserveRawImageAspect crops a raw image's texture window to keep the canvas scaler's
//   reference aspect.
// - HorizontalTargetFittler carries its reference, group and offset and does nothing.
// - WorldToCanvas (one per scene, on a canvas) places an element over a world position seen
//   through a camera; on a canvas scaled with the screen the screen point is scaled by the
//   reference width's share of the screen's width.
// Main thread only.

#include <optional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"

namespace engine {
class Transform;
}  // namespace engine

namespace QeHelper {

class SafeAreaHelper : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeAreaHelper, engine::Behaviour, "QeHelper.SafeAreaHelper")

 public:
  bool safeLeft = true;
  bool safeRight = true;
  bool safeUp = true;
  bool safeDown = true;
  engine::Ref<engine::RectTransform> m_panel;
  bool useAutoChildSetup = true;
  bool useBackground = false;
  engine::Color backgroundColor{0, 0, 0, 1};
  engine::Rect lastSafeArea{0, 0, 0, 0};
  engine::Ref<engine::RawImage> m_background;
  bool m_didAutoChildSetup = false;
  bool m_didRuntimeAutoChildSetup = false;

  // The fitted rectangle: m_panel, else the component's own.
  engine::RectTransform* panel() const;
  engine::RawImage* background() const { return m_background.Get(); }
  bool didAutoChildSetup() const { return m_didAutoChildSetup || m_didRuntimeAutoChildSetup; }

  void Refresh();
  void ApplySafeArea(engine::Rect r);
  bool SetupChild();
  static engine::RectTransform* SetupTransform(engine::Transform* transform, engine::Transform* parentTransform);
  static engine::Rect GetSafeArea();

  static void DeclareFields(engine::Fields<SafeAreaHelper>& f) {
    f.Field("safeLeft", &SafeAreaHelper::safeLeft)
        .Field("safeRight", &SafeAreaHelper::safeRight)
        .Field("safeUp", &SafeAreaHelper::safeUp)
        .Field("safeDown", &SafeAreaHelper::safeDown)
        .Field("m_panel", &SafeAreaHelper::m_panel)
        .Field("useAutoChildSetup", &SafeAreaHelper::useAutoChildSetup)
        .Field("useBackground", &SafeAreaHelper::useBackground)
        .Field("backgroundColor", &SafeAreaHelper::backgroundColor)
        .Field("m_background", &SafeAreaHelper::m_background)
        .Field("m_didAutoChildSetup", &SafeAreaHelper::m_didAutoChildSetup);
  }

 protected:
  void OnEnable() override;
  void Update() override { Refresh(); }
};

}  // namespace QeHelper

namespace KorvaneUI {

class AutoSize : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AutoSize, engine::Behaviour, "KorvaneUI.AutoSize")

 public:
  engine::Ref<engine::RectTransform> source;
  engine::Ref<engine::RectTransform> target;
  bool autoHeight = false;
  bool autoWidth = false;
  float heightPadding = 10;
  float widthPadding = 10;
  bool useMinHeight = false;
  float minHeight = 0;
  bool useMinWidth = false;
  float minWidth = 0;
  std::optional<engine::Vector2> lastSourceSize;

  void UpdateAutoSize();

  static void DeclareFields(engine::Fields<AutoSize>& f) {
    f.Field("source", &AutoSize::source)
        .Field("target", &AutoSize::target)
        .Field("autoHeight", &AutoSize::autoHeight)
        .Field("autoWidth", &AutoSize::autoWidth)
        .Field("heightPadding", &AutoSize::heightPadding)
        .Field("widthPadding", &AutoSize::widthPadding)
        .Field("useMinHeight", &AutoSize::useMinHeight)
        .Field("minHeight", &AutoSize::minHeight)
        .Field("useMinWidth", &AutoSize::useMinWidth)
        .Field("minWidth", &AutoSize::minWidth);
  }

 protected:
  void Start() override { UpdateAutoSize(); }
  // Before the canvases are drawn, late in every frame.
  void LateUpdate() override { UpdateAutoSize(); }
  void OnDisable() override { lastSourceSize.reset(); }
};

// Crops `rawImage`'s texture window so that the texture keeps the reference aspect of the
// canvas scaler above it (only while that scaler scales with the screen size): the top part
// stays visible unless `alignCenter`.
class PreserveRawImageAspect : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PreserveRawImageAspect, engine::Behaviour, "KorvaneUI.PreserveRawImageAspect")

 public:
  engine::Ref<engine::CanvasScaler> canvasScaler;
  engine::Ref<engine::RawImage> rawImage;
  bool alignCenter = false;

  static void DeclareFields(engine::Fields<PreserveRawImageAspect>& f) {
    f.Field("rawImage", &PreserveRawImageAspect::rawImage).Field("alignCenter", &PreserveRawImageAspect::alignCenter);
  }

 protected:
  void Start() override;
  void LateUpdate() override;
};

}  // namespace KorvaneUI

namespace Korvane::UI {

struct AspectRatioData {
  float ratio = 1;
  engine::Vector2 position{0, 0};
  static void DeclareFields(engine::Fields<AspectRatioData>& f) {
    f.Field("ratio", &AspectRatioData::ratio).Field("position", &AspectRatioData::position);
  }
};

struct AspectRatioSizeData : AspectRatioData {
  engine::Vector2 size{0, 0};
  static void DeclareFields(engine::Fields<AspectRatioSizeData>& f) {
    f.Field("ratio", &AspectRatioSizeData::ratio)
        .Field("position", &AspectRatioSizeData::position)
        .Field("size", &AspectRatioSizeData::size);
  }
};

class AspectRatioPositionFixer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AspectRatioPositionFixer, engine::Behaviour, "Korvane.UI.AspectRatioPositionFixer")

 public:
  std::vector<AspectRatioData> data;
  virtual void UpdatePosition();
  static void DeclareFields(engine::Fields<AspectRatioPositionFixer>& f) {
    f.Field("data", &AspectRatioPositionFixer::data);
  }

 protected:
  void OnEnable() override { UpdatePosition(); }
};

class AspectRatioSizePositionFixer : public AspectRatioPositionFixer {
  KORVANE_DECLARE_TYPE(AspectRatioSizePositionFixer, AspectRatioPositionFixer,
                       "Korvane.UI.AspectRatioSizePositionFixer")

 public:
  std::vector<AspectRatioSizeData> sizeData;
  void UpdatePosition() override;
  static void DeclareFields(engine::Fields<AspectRatioSizePositionFixer>& f) {
    f.Field("sizeData", &AspectRatioSizePositionFixer::sizeData);
  }
};

}  // namespace Korvane::UI

class HorizontalTargetFittler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(HorizontalTargetFittler, engine::Behaviour, "HorizontalTargetFittler")

 public:
  engine::Ref<engine::RectTransform> referenceObj;
  std::vector<engine::Ref<engine::Transform>> targetGroup;
  float offset = 0;
  static void DeclareFields(engine::Fields<HorizontalTargetFittler>& f) {
    f.Field("referenceObj", &HorizontalTargetFittler::referenceObj)
        .Field("targetGroup", &HorizontalTargetFittler::targetGroup)
        .Field("offset", &HorizontalTargetFittler::offset);
  }
};

namespace engine {
class Camera;
}

class WorldToCanvas : public Korvane::Singleton<WorldToCanvas> {
  KORVANE_DECLARE_TYPE(WorldToCanvas, engine::Behaviour, "WorldToCanvas")

 public:
  engine::Ref<engine::RectTransform> canvasRectT;
  engine::Ref<engine::CanvasScaler> canvasScaler;
  bool scalable = false;
  engine::Vector2 ScreenScale{1, 1};

  void SetPosition(const engine::Camera* targetCam, engine::RectTransform* uiElement, engine::Vector3 objectpos);

 protected:
  void Awake() override;
};
