/*
 * Start collects the beam's parts once, and each late update then pushes the controller's values
 * into them. Step works in a fixed order: sound and materials, point effects, progress counters,
 * then lines and lights. Both counters run from 0 towards 1, where 1 is the idle state, and
 * emission sets them back to 0. The previous frame's emission flag is kept to detect the moment
 * emission begins.
 */
#include "ai/monsters/laser_beam_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/material.h"

namespace Korvane {

void LaserBeamController::DeclareFields(engine::Fields<LaserBeamController>& f) {
  using T = LaserBeamController;
  f.Field("changeAllMaxLength", &T::changeAllMaxLength)
      .Field("maxLength", &T::maxLength)
      .Field("globalProgressSpeed", &T::globalProgressSpeed)
      .Field("globalImpactProgressSpeed", &T::globalImpactProgressSpeed)
      .Field("always", &T::always)
      .Field("colorizeAll", &T::colorizeAll)
      .Field("finalColor", &T::finalColor)
      .Field("gammaLinear", &T::gammaLinear)
      .Field("startPointEffect", &T::startPointEffect)
      .Field("endPointEffect", &T::endPointEffect)
      .Field("environmentLayer", &T::environmentLayer)
      .Field("soundEffect", &T::soundEffect);
}

void LaserBeamController::Start() {
  // Starting at 1 leaves the beam faded out and the impact flash finished until something emits.
  globalProgress = 1;
  globalImpactProgress = 1;
  std::vector<LaserBeamLine*> lines;
  // The lists are filled only here, so parts added below the beam later are not driven.
  gameObject()->GetComponentsInChildren(lines, true);
  for (auto* l : lines) lls_.emplace_back(l);
  std::vector<LaserLightLine*> lights;
  gameObject()->GetComponentsInChildren(lights, true);
  for (auto* l : lights) lils_.emplace_back(l);
  std::vector<engine::Renderer*> renderers;
  gameObject()->GetComponentsInChildren(renderers, true);
  for (auto* r : renderers) renderers_.emplace_back(r);
  if (LoopSoundFireEffect* sound = soundEffect.Get()) sound->Setup(gameObject());
}

void LaserBeamController::LateUpdate() { Step(engine::Time::deltaTime()); }

void LaserBeamController::Step(float frameTime) {
  if (isEmitting)
    if (LoopSoundFireEffect* sound = soundEffect.Get()) sound->Show(true);
  // Written every frame, so a change of gammaLinear at run time reaches the materials.
  for (auto& r : renderers_)
    if (engine::Renderer* renderer = r.Get())
      for (const auto& m : renderer->materials())
        if (m) m->SetFloat("_GammaLinear", gammaLinear);
  // The parts see the values of the previous frame's end; the lines this frame's.
  for (LaserPointEffect* e : {startPointEffect.Get(), endPointEffect.Get()})
    if (e) {
      e->globalProgress = globalProgress;
      e->globalImpactProgress = globalImpactProgress;
    }
  if (colorizeAll) {
    // Beam lines have no colour field of their own. They can take the colour only through the
    // renderers' materials below.
    for (auto& l : lils_)
      if (LaserLightLine* line = l.Get()) line->finalColor = finalColor;
    for (LaserPointEffect* e : {startPointEffect.Get(), endPointEffect.Get()})
      if (e) e->finalColor = finalColor;
    for (auto& r : renderers_)
      if (engine::Renderer* renderer = r.Get())
        for (const auto& m : renderer->materials())
          if (m) m->SetColor("_FinalColor", finalColor);
  }
  // The counter stops growing at 1 but is not clamped: 0.9 with a frame time of 0.2 and speed 1
  // gives 1.1 and stays there.
  if (globalProgress < 1) globalProgress += frameTime * globalProgressSpeed;
  if (globalImpactProgress < 1) globalImpactProgress += frameTime * globalImpactProgressSpeed;
  const bool emits = isEmitting || always;
  if (LaserPointEffect* end = endPointEffect.Get()) end->emit = emits;
  // Resetting after the increment holds the value at 0 while emitting, so the fade starts from the
  // last emitting frame.
  if (emits) globalProgress = 0;
  // Only the change from off to on restarts the flash, which then runs to its end even if emission
  // continues. It tests isEmitting and not emits, so a beam kept on by always does not flash by
  // itself.
  if (isEmitting && !wasEmitting) globalImpactProgress = 0;
  if (always) globalProgress = 0;
  for (auto& l : lls_)
    if (LaserBeamLine* line = l.Get()) {
      line->globalProgress = globalProgress;
      line->globalImpactProgress = globalImpactProgress;
      line->environmentLayer = environmentLayer;
      // With changeAllMaxLength off, each line keeps the length set on its own template.
      if (changeAllMaxLength) line->maxLength = maxLength;
    }
  for (auto& l : lils_)
    if (LaserLightLine* line = l.Get()) {
      line->globalProgress = globalProgress;
      line->globalImpactProgress = globalImpactProgress;
      if (changeAllMaxLength) line->maxLength = maxLength;
    }
  // Has to come after the start test above; updated earlier, it would hide the change and the
  // flash would never restart.
  wasEmitting = isEmitting;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::LaserBeamLine)
KORVANE_DEFINE_TYPE(Korvane::LaserLightLine)
KORVANE_DEFINE_TYPE(Korvane::LaserPointEffect)
KORVANE_DEFINE_TYPE(Korvane::LaserBeamController)
