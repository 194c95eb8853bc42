/*
 * Turns screen size, safe area and canvas settings into anchors, sizes, positions and texture
 * windows. The components work independently and differ mainly in when they run: the safe area and
 * size copying are checked every frame but skip unchanged input, the texture window is recomputed
 * every frame, and the aspect tables are applied on enable. World positions are converted only
 * when SetPosition is called, using canvas references cached in Awake.
 */
#include "ui/toolkit/layout_fixers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"

namespace QeHelper {

engine::RectTransform* SafeAreaHelper::panel() const {
  if (auto* p = m_panel.Get()) return p;
  return GetComponent<engine::RectTransform>();
}

void SafeAreaHelper::OnEnable() {
  // The flag is set only on success, so an object without a RectTransform tries again at its next
  // enable, while a finished setup is not nested in a second panel. Refresh comes after, so it
  // already fits the new panel.
  if (useAutoChildSetup && !didAutoChildSetup() && SetupChild()) m_didRuntimeAutoChildSetup = true;
  Refresh();
}

engine::Rect SafeAreaHelper::GetSafeArea() { return engine::Screen::safeArea(); }

engine::RectTransform* SafeAreaHelper::SetupTransform(engine::Transform* transform,
                                                      engine::Transform* parentTransform) {
  if (!transform || !parentTransform) return nullptr;
  transform->SetParent(parentTransform, false);
  auto* rect = transform->gameObject()->GetComponent<engine::RectTransform>();
  if (!rect) rect = transform->gameObject()->AddComponent<engine::RectTransform>();
  transform->SetLocalPosition({0, 0, 0});
  transform->SetLocalRotation(engine::Quaternion::identity);
  transform->SetLocalScale({1, 1, 1});
  // Anchors at opposite corners with a zero sizeDelta make the rectangle fill its parent.
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->sizeDelta = {0, 0};
  return rect;
}

bool SafeAreaHelper::SetupChild() {
  if (!GetComponent<engine::RectTransform>()) return false;
  engine::Transform* own = transform();
  // Counted before the panel exists, so the loop below does not try to move the panel into itself.
  const int earlier = own->childCount();
  auto* panelObject = engine::GameObject::Create("SafeAreaPanel");
  engine::RectTransform* fitted = SetupTransform(panelObject->transform(), own);
  // With the panel last, index 0 is an earlier child on each pass: from A, B, panel the loop takes
  // A, then B.
  panelObject->transform()->SetAsLastSibling();
  // The earlier children, oldest first, keep their order inside the panel.
  for (int i = 0; i < earlier; ++i) own->GetChild(0)->SetParent(panelObject->transform(), false);
  m_panel = engine::Ref<engine::RectTransform>(fitted);
  // Made after the children have moved, so it stays outside the panel and covers the whole parent,
  // beyond the safe area too.
  if (useBackground) {
    auto* backgroundObject = engine::GameObject::Create("SafeAreaBackground");
    SetupTransform(backgroundObject->transform(), own);
    backgroundObject->transform()->SetAsFirstSibling();
    auto* image = backgroundObject->AddComponent<engine::RawImage>();
    image->color = backgroundColor;
    m_background = engine::Ref<engine::RawImage>(image);
  }
  return true;
}

void SafeAreaHelper::Refresh() {
  if (panel()) ApplySafeArea(GetSafeArea());
}

void SafeAreaHelper::ApplySafeArea(engine::Rect r) {
  if (r == lastSafeArea) return;
  // Stores the area as received, before the edge flags change r, so the next frame's comparison is
  // against the same kind of value.
  lastSafeArea = r;
  auto* p = panel();
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  if (!p || w <= 0 || h <= 0) return;
  if (!safeLeft) {
    // Widening by x before zeroing it keeps the right edge in place: x 100 and width 2200 become 0
    // and 2300. On a screen 2400 wide the right anchor is then about 0.958.
    r.width += r.x;
    r.x = 0;
  }
  if (!safeRight) r.width = w - r.x;
  if (!safeDown) {
    r.height += r.y;
    r.y = 0;
  }
  if (!safeUp) r.height = h - r.y;
  p->anchorMin = {r.x / w, r.y / h};
  p->anchorMax = {(r.x + r.width) / w, (r.y + r.height) / h};
}

}  // namespace QeHelper

namespace KorvaneUI {

void AutoSize::UpdateAutoSize() {
  auto* s = source.Get();
  auto* t = target.Get();
  // A target that is its own source would grow by the padding again and again, so that pair is
  // refused.
  if (!s || !t || s == t || (!autoHeight && !autoWidth)) return;
  const engine::Vector2 size{s->rect().width, s->rect().height};
  if (lastSourceSize && lastSourceSize->x == size.x && lastSourceSize->y == size.y) return;
  // sizeDelta is written as a pair, so an axis that is not asked for keeps its current size.
  float height = t->rect().height;
  if (autoHeight) {
    height = size.y + heightPadding;
    // The minimum applies after the padding: height 40 plus 10 gives 50, which a minimum of 80
    // raises to 80.
    if (useMinHeight) height = std::max(height, minHeight);
  }
  float width = t->rect().width;
  if (autoWidth) {
    width = size.x + widthPadding;
    if (useMinWidth) width = std::max(width, minWidth);
  }
  t->sizeDelta = {width, height};
  lastSourceSize = size;
}

void PreserveRawImageAspect::Start() {
  canvasScaler = engine::Ref<engine::CanvasScaler>(GetComponentInParent<engine::CanvasScaler>());
}

void PreserveRawImageAspect::LateUpdate() {
  auto* image = rawImage.Get();
  auto* scaler = canvasScaler.Get();
  if (!image || !scaler || scaler->uiScaleMode != engine::CanvasScaleMode::ScaleWithScreenSize) return;
  const auto* rect = image->gameObject()->GetComponent<engine::RectTransform>();
  const engine::Vector2 reference = scaler->referenceResolution;
  if (!rect || reference.y <= 0 || rect->rect().height <= 0) return;
  const float r = reference.x / reference.y;
  const float a = rect->rect().width / rect->rect().height;
  // Written as negated comparisons so that NaN is rejected along with zero and negative aspects.
  if (!(r > 0) || !(a > 0)) return;
  engine::Rect uv{0, 0, 1, 1};
  // A rectangle wider than the reference shows the full texture width and cuts the height. With
  // reference 1920x1080 and a 2000x1000 rectangle, the height is 0.889 and y is 0.111, or 0.056
  // when centred. Since v grows upwards, the larger y keeps the top.
  if (r <= a) {
    uv.height = r / a;
    uv.y = alignCenter ? (1 - uv.height) * 0.5f : 1 - uv.height;
  } else {
    // A narrower rectangle cuts the width instead: 1000x1000 gives 0.5625, taken from the left
    // edge or from 0.219 when centred.
    uv.width = a / r;
    uv.x = alignCenter ? (1 - uv.width) * 0.5f : 0;
  }
  image->uvRect = uv;
}

}  // namespace KorvaneUI

namespace Korvane::UI {

namespace {
// The entry whose ratio is nearest `current`, the first of equals; -1 for an empty list.
template <class Entry>
int NearestAspectRatio(const std::vector<Entry>& entries, float current) {
  int best = -1;
  float bestDistance = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const float distance = std::fabs(entries[i].ratio - current);
    // The first entry is taken whatever its distance, and the strict comparison lets an earlier
    // entry win a tie. At 2400x1080 (2.22), ratios 1.78 and 2.17 give index 1.
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

float ScreenAspect() {
  const int h = engine::Screen::height();
  // Cast before dividing, as integers would turn 2400 / 1080 into 2.
  return h > 0 ? static_cast<float>(engine::Screen::width()) / static_cast<float>(h) : 0.0f;
}
}  // namespace

void AspectRatioPositionFixer::UpdatePosition() {
  auto* rect = GetComponent<engine::RectTransform>();
  const int index = NearestAspectRatio(data, ScreenAspect());
  if (!rect || index < 0) return;
  rect->anchoredPosition = data[static_cast<std::size_t>(index)].position;
}

// Reached through the base class's OnEnable; it reads sizeData and leaves the inherited data list
// unused.
void AspectRatioSizePositionFixer::UpdatePosition() {
  auto* rect = GetComponent<engine::RectTransform>();
  const int index = NearestAspectRatio(sizeData, ScreenAspect());
  if (!rect || index < 0) return;
  rect->sizeDelta = sizeData[static_cast<std::size_t>(index)].size;
  rect->anchoredPosition = sizeData[static_cast<std::size_t>(index)].position;
}

}  // namespace Korvane::UI

void WorldToCanvas::Awake() {
  Singleton::Awake();
  // An instance that is not the registered one stops here with its references unset.
  if (instance() != this) return;
  canvasRectT = engine::Ref<engine::RectTransform>(gameObject()->GetComponent<engine::RectTransform>());
  canvasScaler = engine::Ref<engine::CanvasScaler>(gameObject()->GetComponent<engine::CanvasScaler>());
  scalable = canvasScaler.Get() && canvasScaler.Get()->uiScaleMode == engine::CanvasScaleMode::ScaleWithScreenSize;
}

void WorldToCanvas::SetPosition(const engine::Camera* targetCam, engine::RectTransform* uiElement, engine::Vector3 objectpos) {
  if (!targetCam || !uiElement) return;
  const engine::Vector3 screen = targetCam->WorldToScreenPoint(objectpos);
  engine::Vector2 p{screen.x, screen.y};
  if (scalable && canvasScaler.Get() && engine::Screen::width() > 0 && engine::Screen::height() > 0) {
    const engine::Vector2 reference = canvasScaler.Get()->referenceResolution;
    ScreenScale = {reference.x / static_cast<float>(engine::Screen::width()),
                   reference.y / static_cast<float>(engine::Screen::height())};
    // Both axes use the width's factor. With reference 1920x1080 on a 2400x1080 screen it is 0.8,
    // so the screen's centre (1200, 540) becomes (960, 432).
    p = {p.x * ScreenScale.x, p.y * ScreenScale.x};
  }
  // Screen points start at the bottom left; taking off half the canvas measures them from its
  // centre. On a 1920x864 canvas, (960, 432) becomes (0, 0).
  const engine::Vector2 half = canvasRectT.Get() ? canvasRectT.Get()->sizeDelta * 0.5f : engine::Vector2{0, 0};
  uiElement->anchoredPosition = {p.x - half.x, p.y - half.y};
}

KORVANE_DEFINE_TYPE(QeHelper::SafeAreaHelper)
KORVANE_DEFINE_TYPE(KorvaneUI::AutoSize)
KORVANE_DEFINE_TYPE(KorvaneUI::PreserveRawImageAspect)
KORVANE_DEFINE_TYPE(Korvane::UI::AspectRatioPositionFixer)
KORVANE_DEFINE_TYPE(Korvane::UI::AspectRatioSizePositionFixer)
KORVANE_DEFINE_TYPE(HorizontalTargetFittler)
KORVANE_DEFINE_TYPE(WorldToCanvas)
