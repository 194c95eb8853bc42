/*
 * Keeps what is needed to draw a soldier smoothly between coarse updates, and moves his renderers
 * to another render queue during chosen animation states. For each update the window takes the old
 * pose in BeginUpdate and the time span and new rotation in Prepare; frames then ask for progress
 * and rotation. The queue switch works only between registering and unregistering its renderers.
 */
#include "ai/soldiers/soldier_interpolation.h"

#include "engine/core/debug.h"
#include "engine/math/mathf.h"
#include "foundation/render_queue_helper.h"

namespace Korvane {

using engine::Quaternion;
using engine::Vector3;

// Ignored until Prepare has run once, since Prepare supplies the first start pose itself.
void SoldierInterpolationWindow::BeginUpdate(Vector3 position, Quaternion rotation) {
  if (!handledUpdateOnce) return;
  interpolationStartPosition = position;
  interpolationStartRotation = rotation;
}

// The span starts one frame back, so the current frame already shows some movement. With now 10,
// frameTime 0.02 and deltaTime 0.1 it runs from 9.98 to 10.1, and time 10.04 gives progress 0.5.
void SoldierInterpolationWindow::Prepare(float now, float frameTime, float deltaTime, Vector3 position,
                                         Quaternion rotation, bool isSphereVisible) {
  interpolationStartTime = now - frameTime;
  interpolationEndTime = now + deltaTime;
  if (!handledUpdateOnce) {
    interpolationStartPosition = position;
    interpolationStartRotation = rotation;
  }
  interpolatedEndRotation = rotation;
  // A body that has just come into view starts at its final rotation, so no turn from an outdated
  // one is shown.
  if (isSphereVisible && !wasVisibleForInterpolation) interpolationStartRotation = interpolatedEndRotation;
  wasVisibleForInterpolation = isSphereVisible;
  handledUpdateOnce = true;
}

// A changed ID marks a jump: the start pose moves to the new place so the body does not glide
// across the gap. True is returned once per change.
bool SoldierInterpolationWindow::NoteContinuity(std::uint8_t continuityID, Vector3 position) {
  if (continuityID == lastContinuityID) return false;
  interpolationStartPosition = position;
  interpolationStartRotation = interpolatedEndRotation;
  lastContinuityID = continuityID;
  return true;
}

float SoldierInterpolationWindow::Progress(float currentTime) const {
  return engine::Mathf::InverseLerp(interpolationStartTime, interpolationEndTime, currentTime);
}

// While the body is not shown the start follows the end, leaving no old turn to play when it
// appears again.
Quaternion SoldierInterpolationWindow::VisibleRotation(float a, bool shown) {
  if (shown) return Quaternion::Slerp(interpolationStartRotation, interpolatedEndRotation, a);
  interpolationStartRotation = interpolatedEndRotation;
  return interpolatedEndRotation;
}

// Clearing the flag makes the next Prepare begin from the pose it is given.
void SoldierInterpolationWindow::Restart() {
  interpolationStartTime = interpolationEndTime = 0;
  handledUpdateOnce = false;
}

// An ID of zero or more means already registered, so a repeated call does nothing.
void SoldierRenderQueueSwitch::RegisterRenderers(const std::vector<engine::Renderer*>& renderers) {
  if (!enableRenderQueueSwitching || renderQueueSwitchID >= 0) return;
  switchRenderQueueStates.Init();
  renderQueueSwitchID = RenderQueueHelper::Register(renderers);
}

void SoldierRenderQueueSwitch::UnregisterRenderers() {
  if (renderQueueSwitchID < 0) return;
  RenderQueueHelper::Unregister(renderQueueSwitchID);
  renderQueueSwitchID = -1;
  switchedRenderQueue = false;
}

void SoldierRenderQueueSwitch::UpdateRenderQueue(bool isDead, std::int32_t currentStateFullPathHash) {
  if (!enableRenderQueueSwitching || renderQueueSwitchID < 0) return;
  const bool inStates = switchRenderQueueStates.Contains(currentStateFullPathHash);
  // Once switched, a dead soldier keeps the special queue even after leaving the states; a living
  // one gets the normal queue back.
  if (switchedRenderQueue) {
    if (isDead || inStates) return;
    RenderQueueHelper::Reset(renderQueueSwitchID);
    switchedRenderQueue = false;
  } else if (inStates) {
    RenderQueueHelper::SetRenderQueue(renderQueueSwitchID, renderQueueSwitchTarget);
    switchedRenderQueue = true;
    engine::Debug::Log("switchedRenderQueue");
  }
}

}  // namespace Korvane
