/*
 * Moves a fade level t between 0 and 1 a frame at a time and writes it, scaled by the level first
 * read from the material, into one property for each setup.
 */
#include "match/check_point_blocker.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace Korvane {

bool CheckPointBlocker::Step(bool enabled) {
  const float target = enabled ? 1.0f : 0.0f;
  // With a duration of 0.5 s and a frame of 0.1 s the step is 0.2, so t goes from 0.9 to 1.0,
  // clamped at the target. A duration of zero or less jumps there in one call.
  const float step = transitionDuration > 0 ? engine::Time::deltaTime() / transitionDuration : 1.0f;
  t = t < target ? std::min(target, t + step) : std::max(target, t - step);
  for (TransparentBlockerSetup& setup : setups) setup.Apply(t);
  return IsBlockerVisible();
}

void CheckPointBlocker::TransparentBlockerSetup::Apply(float value) {
  engine::Renderer* target = renderer.Get();
  if (!target) return;
  // The full level is read once, before the first write; a later read would return an already
  // scaled value. A stored alpha of 0.6 at t 0.5 is written as 0.3.
  if (!initialized_) {
    initialized_ = true;
    const auto& own = target->materials();
    material_ = own.empty() ? nullptr : own[0];
    if (material_ && material_->HasProperty(propertyName))
      displayAlpha_ = trasparentControlType == TrasparentControlType::Float ? material_->GetFloat(propertyName)
                                                                            : material_->GetColor(propertyName).a;
  }
  if (lastT_ && *lastT_ == value) return;
  if (material_ && material_->HasProperty(propertyName)) {
    if (trasparentControlType == TrasparentControlType::Float) {
      material_->SetFloat(propertyName, displayAlpha_ * value);
    } else {
      engine::Color colour = material_->GetColor(propertyName);
      colour.a = displayAlpha_ * value;
      material_->SetColor(propertyName, colour);
    }
  }
  lastT_ = value;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CheckPointBlocker)
