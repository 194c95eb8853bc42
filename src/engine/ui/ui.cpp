#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"

namespace engine {

void Slider::SetValue(float v) { value_ = std::clamp(v, minValue, maxValue); }

void CanvasGroup::SetAlpha(float alpha) {
  if (std::isfinite(alpha)) alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

bool Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::Text)
KORVANE_DEFINE_TYPE(engine::Image)
KORVANE_DEFINE_TYPE(engine::RectTransform)
KORVANE_DEFINE_TYPE(engine::RawImage)
KORVANE_DEFINE_TYPE(engine::CanvasScaler)
KORVANE_DEFINE_TYPE(engine::Slider)
KORVANE_DEFINE_TYPE(engine::CanvasGroup)
KORVANE_DEFINE_TYPE(engine::Button)
