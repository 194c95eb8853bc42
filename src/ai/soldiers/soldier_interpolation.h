#pragma once
// The presentation pieces of a computer-driven soldier's animator layer:
// - SoldierInterpolationWindow: a soldier that the level-of-detail scheduler updates only
//   every few frames jumps at each update; its visible body is blended every frame from the
//   pose before the update to the pose after it, over the window from one frame before the
//   update to its time step after it. A replicated teleport (a new continuity identifier)
//   snaps the blend to the new pose; a body that has just come into view takes its new
//   rotation at once.
// - SoldierRenderQueueSwitch: the soldier's renderers draw in another render queue while
//   layer 0 of its animator plays one of the configured states (a dead soldier keeps it).
// The footstep triggers are a FootstepTriggerGroup (character/animation/footsteps.h).
// Main thread only.

#include <cstdint>
#include <vector>

#include "character/animation/animator_state_sets.h"
#include "engine/core/fields.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace engine {
class Renderer;
}

namespace Korvane {

struct SoldierInterpolationWindow {
  bool handledUpdateOnce = false;  // a window was prepared since the last restart
  engine::Vector3 interpolationStartPosition{};
  engine::Quaternion interpolationStartRotation = engine::Quaternion::identity;
  engine::Quaternion interpolatedEndRotation = engine::Quaternion::identity;
  float interpolationStartTime = 0, interpolationEndTime = 0;  // game times
  std::uint8_t lastContinuityID = 0;
  bool wasVisibleForInterpolation = false;

  // At the start of an update, once a window exists: the pose before the update moves it.
  void BeginUpdate(engine::Vector3 position, engine::Quaternion rotation);
  // After the update: the window [now - frameTime, now + deltaTime] towards the body's pose.
  void Prepare(float now, float frameTime, float deltaTime, engine::Vector3 position, engine::Quaternion rotation,
               bool isSphereVisible);
  // A continuity identifier other than the last seen one: the blend starts at the body.
  // True when it snapped.
  bool NoteContinuity(std::uint8_t continuityID, engine::Vector3 position);
  // How far currentTime lies through the window, 0..1.
  float Progress(float currentTime) const;
  // The visible rotation at progress a: blended while shown (in the view sphere and in
  // sight), else the end rotation (which the blend then starts from).
  engine::Quaternion VisibleRotation(float a, bool shown);
  // On respawn: no window until the next update.
  void Restart();
};

struct SoldierRenderQueueSwitch {
  // ---- settings
  bool enableRenderQueueSwitching = false;
  AnimatorStates switchRenderQueueStates;
  int renderQueueSwitchTarget = 1998;

  // ---- state
  int renderQueueSwitchID = -1;  // registration with RenderQueueHelper; -1 for none
  bool switchedRenderQueue = false;

  // When enabled: registers the renderers (once).
  void RegisterRenderers(const std::vector<engine::Renderer*>& renderers);
  void UnregisterRenderers();
  // The step of each animator update, with layer 0's current state.
  void UpdateRenderQueue(bool isDead, std::int32_t currentStateFullPathHash);

  template <class T>
  static void DeclareRenderQueueFields(engine::Fields<T>& f) {
    using S = SoldierRenderQueueSwitch;
    f.Field("enableRenderQueueSwitching", &S::enableRenderQueueSwitching)
        .Field("switchRenderQueueStates", &S::switchRenderQueueStates)
        .Field("renderQueueSwitchTarget", &S::renderQueueSwitchTarget);
  }
};

}  // namespace Korvane
