#pragma once
// How often a computer-driven soldier is simulated and animated on a peer that shows it:
// the level of detail it asks of the "soldiers" scheduler each frame, from what the frame
// saw of it. Level 0 is every frame; the low level (the scheduler's capped level count less
// maxUpdateLodLevelOffset, level 1 with the default levels) is a coarse update interpolated
// in between. A dedicated server asks for serverUpdateLod, which the scheduler clamps to its
// last level.

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/fields.h"
#include "engine/core/time.h"

namespace Korvane {

struct SoldierLodSettings {
  float cancelPreviousUpdateWhenBecomeInSightThreshold = 0.03f;
  int minLodLevelWhenBecomeInsight = 1;
  int serverUpdateLod = 5;
  int maxUpdateLodLevelOffset = 2;
  float lessSimulationRateTimeAfterDead = 3;

  // The settings' template keys; each species names the time after death its own way.
  template <class T>
  static void DeclareLodFields(engine::Fields<T>& f, const std::string& timeAfterDeadKey) {
    using L = SoldierLodSettings;
    f.Field("cancelPreviousUpdateWhenBecomeInSightThreshold", &L::cancelPreviousUpdateWhenBecomeInSightThreshold)
        .Field("minLodLevelWhenBecomeInsight", &L::minLodLevelWhenBecomeInsight)
        .Field("serverUpdateLod", &L::serverUpdateLod)
        .Field("maxUpdateLodLevelOffset", &L::maxUpdateLodLevelOffset)
        .Field(timeAfterDeadKey, &L::lessSimulationRateTimeAfterDead);
  }
};

// What this frame saw of the soldier.
struct SoldierLodView {
  bool killerOfLocalPlayer = false;  // the death screen shows this soldier as the killer
  bool visible = false;
  bool inSight = false;
  bool wasVisible = false;
  bool wasInSight = false;
  bool updatedOnce = false;
  bool ragdolled = false;
  bool animatorAlwaysAnimates = false;  // the engine animator's culling mode
  float timeAfterDead = 0;
  float interpolationEndTime = 0;  // of the running coarse update
  float now = 0;
};

struct SoldierLodDecision {
  bool updateAtOnce = false;  // HandleUpdate(0, -1) before anything else
  bool registers = false;     // ask the scheduler for an update ...
  int level = 0;              // ... at this level
  bool cancelExisting = false;
  bool recordRig = false;  // record the rig first, so the restart does not snap
};

struct SoldierLodRules {
  // cappedLevels: the scheduler's capped level count (3 by default).
  static int LowLevel(const SoldierLodSettings& s, int cappedLevels) { return cappedLevels - s.maxUpdateLodLevelOffset; }
  // A peer that runs a client.
  static SoldierLodDecision Decide(const SoldierLodSettings& s, const SoldierLodView& v, int cappedLevels);
  // A dedicated server.
  static SoldierLodDecision DecideOnServer(const SoldierLodSettings& s) { return {false, true, s.serverUpdateLod, false, false}; }
};

// One client update of the level of detail for a controller `c` that keeps the soldier's
// state names (the computer-driven soldier's and the zombie's): the view of this frame from its
// state, the decision, and the update, rig record and request it asks for.
template <class C>
void ApplyClientLod(C& c, bool visible, bool inSight) {
  SoldierLodView view;
  view.killerOfLocalPlayer = c.IsKillerOfLocalPlayer();
  view.visible = visible;
  view.inSight = inSight;
  view.wasVisible = c.wasVisible;
  view.wasInSight = c.wasInSight;
  view.updatedOnce = c.updatedOnce;
  view.ragdolled = c.ragdolled();
  auto* a = c.cAnimator();
  view.animatorAlwaysAnimates = a && a->cullingMode == engine::AnimatorCullingMode::AlwaysAnimate;
  view.timeAfterDead = c.timeAfterDead;
  view.interpolationEndTime = c.interpolationEndTime;
  view.now = engine::Time::time();
  auto* m = c.updateManager();
  const SoldierLodDecision d = SoldierLodRules::Decide(c, view, m ? m->GetMaxLodLevel() : 0);
  if (d.updateAtOnce) c.HandleUpdate(0, -1);
  if (d.recordRig)
    if (auto* rig = c.rigInterpolator.Get()) rig->RecordRig();
  if (d.registers) c.Register(d.cancelExisting, d.level);
  c.wasVisible = visible;
  c.wasInSight = inSight;
}

}  // namespace Korvane
