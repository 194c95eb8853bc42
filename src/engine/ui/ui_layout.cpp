#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_settings.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/ui.h"

namespace engine {

Rect RectTransform::LayOutIn(const Rect& parent) const {
  // Some screens move and scale their elements by the transform (the touch controls' stored
  // layout): that offset and scale apply on top of the anchored rectangle.
  const Vector3 offset = transform()->localPosition(), scale = transform()->localScale();
  const Vector2 stretch{(anchorMax.x - anchorMin.x) * parent.width, (anchorMax.y - anchorMin.y) * parent.height};
  const Vector2 size{std::max(0.0f, (stretch.x + sizeDelta.x) * std::fabs(scale.x)),
                     std::max(0.0f, (stretch.y + sizeDelta.y) * std::fabs(scale.y))};
  const Vector2 centre{parent.x + (anchorMin.x + anchorMax.x) / 2 * parent.width + anchoredPosition.x + offset.x,
                       parent.y + (anchorMin.y + anchorMax.y) / 2 * parent.height + anchoredPosition.y + offset.y};
  return {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

namespace {

bool IsRootCanvas(const GameObject* object) {
  if (!object->GetComponent<Canvas>()) return false;
  for (Transform* up = object->transform()->parent(); up; up = up->parent())
    if (up->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

// The top-most canvas on the object or above it, or null.
const Canvas* RootCanvasAbove(const GameObject* object) {
  const Canvas* root = nullptr;
  for (const Transform* t = object->transform(); t; t = t->parent())
    if (const auto* canvas = t->gameObject()->GetComponent<Canvas>()) root = canvas;
  return root;
}

Rect LaidOutRect(const GameObject* object) {
  if (IsRootCanvas(object)) {
    const Vector2 size = CanvasRasterizer::CanvasSize(*object->GetComponent<Canvas>());
    return {0, 0, size.x, size.y};
  }
  const Transform* parent = object->transform()->parent();
  const Vector2 picture = CanvasRasterizer::PictureSize();
  const Rect outer = parent ? LaidOutRect(parent->gameObject()) : Rect{0, 0, picture.x, picture.y};
  const auto* own = object->GetComponent<RectTransform>();
  return own ? own->LayOutIn(outer) : outer;
}

}  // namespace

Rect RectTransform::laidOutRect() const { return LaidOutRect(gameObject()); }
Rect RectTransform::screenRect() const {
  const Rect r = LaidOutRect(gameObject());
  const Canvas* root = RootCanvasAbove(gameObject());
  const Vector2 units = root ? CanvasRasterizer::CanvasSize(*root) : CanvasRasterizer::PictureSize();
  if (!(units.x > 0 && units.y > 0)) return r;
  const float sx = static_cast<float>(Screen::width()) / units.x, sy = static_cast<float>(Screen::height()) / units.y;
  return {r.x * sx, r.y * sy, r.width * sx, r.height * sy};
}

Vector2 RectTransform::laidOutSize() const {
  const Rect r = LaidOutRect(gameObject());
  return {r.width, r.height};
}

TextGenerationSettings Text::generationSettings() const {
  TextGenerationSettings s;
  s.fontSize = fontSize;
  s.lineSpacing = lineSpacing;
  s.richText = supportRichText;
  s.horizontalOverflow = horizontalOverflow;
  s.verticalOverflow = verticalOverflow;
  s.alignment = alignment;
  s.bestFit = resizeTextForBestFit;
  s.minSize = resizeTextMinSize;
  s.maxSize = resizeTextMaxSize;
  const Rect rect = LaidOutRect(gameObject());
  s.extents = {rect.width, rect.height};
  return s;
}

float Text::preferredWidth() const { return TextGenerator::PreferredWidth(text, generationSettings()); }
float Text::preferredHeight() const { return TextGenerator::PreferredHeight(text, generationSettings()); }

}  // namespace engine
