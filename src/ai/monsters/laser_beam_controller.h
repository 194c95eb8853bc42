#pragma once
// LaserBeamController: the visible part of the spider boss's laser. It sits on the beam's
// object (which the boss turns each frame to look at the beam's target point) and drives the
// parts of the laser-beam kit below it: beam lines and light lines drawn forward until the
// environment or their maximum length, and a start-point and an end-point effect. It fades
// the beam out after emission stops (globalProgress 0 → 1), flashes the impact when emission
// starts (globalImpactProgress 0 → 1), colours every part and keeps the loop sound going
// while it emits. No gameplay: the damage is the boss's skill helper's. Main thread only.
//
// The kit's parts are the render model: they only hold the values handed to them each frame;
// how they draw from them is the renderer's.

#include <vector>

#include "combat/fire_effects.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/render/renderer.h"

namespace Korvane {

// A beam line of the kit.
class LaserBeamLine : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LaserBeamLine, engine::Behaviour, "Korvane.LaserBeamLine")
 public:
  float globalProgress = 1;
  float globalImpactProgress = 1;
  float maxLength = 32;
  int environmentLayer = ~0;
  static void DeclareFields(engine::Fields<LaserBeamLine>& f) { f.Field("maxLength", &LaserBeamLine::maxLength); }
};

// A light line of the kit.
class LaserLightLine : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LaserLightLine, engine::Behaviour, "Korvane.LaserLightLine")
 public:
  float globalProgress = 1;
  float globalImpactProgress = 1;
  float maxLength = 32;
  engine::Color finalColor{0, 0, 0, 0};
  static void DeclareFields(engine::Fields<LaserLightLine>& f) { f.Field("maxLength", &LaserLightLine::maxLength); }
};

// The kit's start-point or end-point effect.
class LaserPointEffect : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LaserPointEffect, engine::Behaviour, "Korvane.LaserPointEffect")
 public:
  float globalProgress = 1;
  float globalImpactProgress = 1;
  engine::Color finalColor{0, 0, 0, 0};
  bool emit = false;
  static void DeclareFields(engine::Fields<LaserPointEffect>&) {}
};

class LaserBeamController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LaserBeamController, engine::Behaviour, "Korvane.LaserBeamController")

 public:
  // ---- set on the object template
  bool changeAllMaxLength = true;
  float maxLength = 32;
  float globalProgressSpeed = 1;
  float globalImpactProgressSpeed = 1;
  bool always = true;
  bool colorizeAll = true;
  engine::Color finalColor{0, 0, 0, 0};
  float gammaLinear = 1;
  engine::Ref<LaserPointEffect> startPointEffect;
  engine::Ref<LaserPointEffect> endPointEffect;
  int environmentLayer = ~0;
  engine::Ref<LoopSoundFireEffect> soundEffect;

  // ---- run-time state
  float globalProgress = 1;
  float globalImpactProgress = 1;
  bool wasEmitting = false;
  bool isEmitting = false;

  void SetEmit(bool value) { isEmitting = value; }
  void ChangeColor(engine::Color color) { finalColor = color; }
  const std::vector<engine::Ref<LaserBeamLine>>& beamLines() const { return lls_; }
  const std::vector<engine::Ref<LaserLightLine>>& lightLines() const { return lils_; }
  // The step of one late update, with that frame's time.
  void Step(float frameTime);

  static void DeclareFields(engine::Fields<LaserBeamController>& f);

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  std::vector<engine::Ref<LaserBeamLine>> lls_;
  std::vector<engine::Ref<LaserLightLine>> lils_;
  std::vector<engine::Ref<engine::Renderer>> renderers_;
};

}  // namespace Korvane
