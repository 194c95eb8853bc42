/*
 * Turns shots into a hand offset that fades with time, and looks up hand and magazine corrections
 * by normalized time. AddRecoil fixes the random parts and the end time of a kick;
 * GetCurrentRecoil then advances the blend and stores the offsets it produced, so reading it twice
 * in a frame would advance the blend twice. Those stored offsets are what the next shot carries
 * over and blends from. The correction lookup reads only the sorted copy made by
 * OnAfterDeserialize.
 */
#include "character/animation/pose_recoil.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace Korvane {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

Vector3 RecoilHandler::Randomize(Vector3 v) {
  v.x *= engine::Random::Range(-1.0f, 1.0f);
  v.y *= engine::Random::Range(-1.0f, 1.0f);
  v.z *= engine::Random::Range(-1.0f, 1.0f);
  return v;
}

// endTime starts at -1, so a handler that has never fired counts as finished.
bool RecoilHandler::isFinished() const { return engine::Time::time() > endTime; }

void RecoilHandler::AddRecoil(float magnitude, const RecoilControl& control) {
  if (control.recoilWeight.empty()) return;
  currentRecoilControl = control;
  // With magnitudeRandom 0.2, a draw of 0.5 and magnitude 1, the control's multiplier is scaled by
  // 1.1.
  magnitudeMultiplier =
      control.magnitudeMultiplier * ((engine::Random::value() * control.magnitudeRandom + 1) * magnitude);
  // One draw scales all three look angles together, whereas Randomize draws separately for each
  // axis.
  const float s = engine::Random::Range(-1.0f, 1.0f);
  currentLookRotationRandom = Quaternion::Euler(control.lookRotationRandom * s * magnitude);
  currentHandPositionOffsetRandom = Randomize(control.handPositionOffsetRandom) * magnitude;
  currentHandRotationOffsetRandom = Randomize(control.handRotationOffsetRandom) * magnitude;
  localPositionAdditiveOffset =
      lastLocalPositionOffset
          ? Vector3::ClampMagnitude(*lastLocalPositionOffset * control.recoilAdditivity, control.maxAdditiveOffsetMagnitude)
          : Vector3{0, 0, 0};
  const float now = engine::Time::time();
  // Must read endTime before it is overwritten below: a kick still running starts the blend at 0,
  // otherwise the new kick applies in full at once.
  blendWeight = now < endTime ? 0.0f : 1.0f;
  length = control.recoilWeight.length();
  endTime = now + length;
}

void RecoilHandler::GetCurrentRecoil(Quaternion lookRotation, Vector3& positionOffset, Quaternion& rotationOffset) {
  positionOffset = Vector3{0, 0, 0};
  rotationOffset = Quaternion::identity;
  const float now = engine::Time::time();
  if (now >= endTime) {
    // Forgetting the offsets keeps a later shot from blending out of a finished kick.
    // currentWeight stays, but the next shot starts with blendWeight 1, which replaces it.
    lastLocalPositionOffset.reset();
    lastLocalRotationOffset.reset();
    return;
  }
  const RecoilControl& c = currentRecoilControl;
  const float blendTime = c.blendTimeBetweenShots;
  blendWeight = blendTime > 0 ? Mathf::Clamp01(blendWeight + engine::Time::deltaTime() / blendTime) : 1.0f;
  // The curve is read at the time since the shot: length 0.5, endTime 10.5 and now 10.2 give 0.2.
  currentWeight = Mathf::Lerp(currentWeight, c.recoilWeight.Evaluate(length - (endTime - now)) * magnitudeMultiplier,
                              blendWeight);
  const Quaternion frame = currentLookRotationRandom * lookRotation;
  const float remaining = length > 0 ? (endTime - now) / length : 0.0f;
  // The carried offset is shrunk in place, so the factors multiply over frames: 0.8 and then 0.6
  // leave 0.48 of it.
  localPositionAdditiveOffset = Vector3::Lerp(Vector3{0, 0, 0}, localPositionAdditiveOffset, remaining);

  Vector3 p = (c.handPositionOffset + currentHandPositionOffsetRandom) * currentWeight + localPositionAdditiveOffset;
  if (lastLocalPositionOffset) p = Vector3::Lerp(*lastLocalPositionOffset, p, blendWeight);
  positionOffset = frame * p;
  // Stored before the turn into the look frame, so the next frame can blend it under a different
  // lookRotation.
  lastLocalPositionOffset = p;

  Vector3 e = Vector3::Lerp(Vector3{0, 0, 0}, currentHandRotationOffsetRandom + c.handRotationOffset, currentWeight);
  if (lastLocalRotationOffset) e = Vector3::Lerp(*lastLocalRotationOffset, e, blendWeight);
  rotationOffset = Quaternion::Euler(frame * e);
  lastLocalRotationOffset = e;
}

WeaponHandlingAnimationCorrection WeaponHandlingAnimationCorrection::Lerp(const WeaponHandlingAnimationCorrection& a,
                                                                          const WeaponHandlingAnimationCorrection& b,
                                                                          float t) {
  WeaponHandlingAnimationCorrection r;
  r.normalizedTime = Mathf::Lerp(a.normalizedTime, b.normalizedTime, t);
  r.secondaryHandPositionOffset = Vector3::Lerp(a.secondaryHandPositionOffset, b.secondaryHandPositionOffset, t);
  r.magazineMountingOnSecondaryHand.positionOffset = Vector3::Lerp(
      a.magazineMountingOnSecondaryHand.positionOffset, b.magazineMountingOnSecondaryHand.positionOffset, t);
  r.magazineMountingOnSecondaryHand.rotationOffset = Vector3::Lerp(
      a.magazineMountingOnSecondaryHand.rotationOffset, b.magazineMountingOnSecondaryHand.rotationOffset, t);
  return r;
}

void WeaponHandlingAnimationCorrections::OnAfterDeserialize() {
  // The stored corrections keep their own order, and later edits to them reach GetCorrection only
  // when this runs again.
  correctionList = corrections;
  std::stable_sort(correctionList.begin(), correctionList.end());
}

void WeaponHandlingAnimationCorrections::Sort() { std::stable_sort(corrections.begin(), corrections.end()); }

// Keys at 0.2 and 0.6 with t 0.3 blend a quarter of the way. Two keys with equal times form an
// empty interval that no t matches, so InverseLerp never gets a zero-width range.
WeaponHandlingAnimationCorrection WeaponHandlingAnimationCorrections::GetCorrection(float t) const {
  if (correctionList.empty()) return {};
  for (std::size_t i = 1; i < correctionList.size(); ++i) {
    const auto& previous = correctionList[i - 1];
    const auto& next = correctionList[i];
    if (previous.normalizedTime <= t && t < next.normalizedTime)
      return WeaponHandlingAnimationCorrection::Lerp(
          previous, next, Mathf::InverseLerp(previous.normalizedTime, next.normalizedTime, t));
  }
  return correctionList.back();
}

}  // namespace Korvane
