/*
 * Stores each cooldown as an absolute end time and compares it with the game time, so nothing has
 * to be ticked.
 */
#include "foundation/cooldown_timer.h"

#include <algorithm>

#include "engine/core/time.h"

namespace Korvane {

void CooldownTimerBase::Trigger() { timer = engine::Time::time() + GetCooldown(); }

void CooldownTimerBase::Trigger(const Range& cooldownRange) {
  timer = engine::Time::time() + cooldownRange.GetRandom();
}

void CooldownTimerBase::SetCooldown(float cooldown) { timer = engine::Time::time() + cooldown; }

// With an end of 10 and a tolerance of 0.5 this is true from 9.5 on, while GetRemainingTime still
// gives 0.5.
bool CooldownTimerBase::IsCooldownFinish(float tolerance) const {
  return engine::Time::time() >= timer - tolerance;
}

float CooldownTimerBase::GetRemainingTime() const { return std::max(0.0f, timer - engine::Time::time()); }

}  // namespace Korvane

namespace Utilities {

// At time 8 with an end of 12, a cooldown of 2 leaves 12 unless forced, which gives 10.
void CooldownTimer::SetCooldown(float cooldown, bool force) {
  const float end = engine::Time::time() + cooldown;
  cooldownEndTime_ = force ? end : std::max(cooldownEndTime_, end);
}

bool CooldownTimer::IsFinished() const { return engine::Time::time() > cooldownEndTime_; }

}  // namespace Utilities

KORVANE_DEFINE_TYPE(Korvane::CooldownTimerBase)
KORVANE_DEFINE_TYPE(Korvane::FixedCooldownTimer)
KORVANE_DEFINE_TYPE(Korvane::RandomCooldownTimer)
