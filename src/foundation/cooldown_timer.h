#pragma once
// Cooldown timers: when an action may happen again. Both families read the current world's
// game time (Time::time(), the scaled time at the start of the frame).
//
// - CooldownTimerBase and its fixed and random kinds keep the end time and decide with
//   "at least": finished once now >= end - tolerance. A new timer is finished.
// - Utilities::CooldownTimer keeps a default cooldown and decides strictly (now > end); its
//   non-forced SetCooldown never cuts a running cooldown short.

#include "engine/core/type_registry.h"
#include "foundation/range.h"

namespace Korvane {

class CooldownTimerBase {
  KORVANE_DECLARE_TYPE(CooldownTimerBase, void, "Korvane.CooldownTimerBase")

 public:
  virtual ~CooldownTimerBase() = default;

  // Game time at which the cooldown ends; 0 at construction, so a new timer is finished.
  float timer = 0.0f;

  virtual float GetCooldown() const = 0;

  void Trigger();
  // Ends after a uniform draw from the given range (both ends possible), whatever the
  // timer's own cooldown.
  void Trigger(const Range& cooldownRange);
  void SetCooldown(float cooldown);
  // Takes over the other timer's end time.
  void SetCooldown(const CooldownTimerBase& other) { timer = other.timer; }
  bool IsCooldownFinish(float tolerance = 0.0f) const;
  float GetRemainingTime() const;

  static void DeclareFields(engine::Fields<CooldownTimerBase>& f) { f.Field("timer", &CooldownTimerBase::timer); }

 protected:
  CooldownTimerBase() = default;
  CooldownTimerBase(const CooldownTimerBase&) = default;
  CooldownTimerBase& operator=(const CooldownTimerBase&) = default;
};

class FixedCooldownTimer : public CooldownTimerBase {
  KORVANE_DECLARE_TYPE(FixedCooldownTimer, CooldownTimerBase, "Korvane.FixedCooldownTimer")

 public:
  FixedCooldownTimer() = default;
  explicit FixedCooldownTimer(float cooldown) : cooldown(cooldown) {}

  float cooldown = 0.0f;

  float GetCooldown() const override { return cooldown; }

  static void DeclareFields(engine::Fields<FixedCooldownTimer>& f) {
    f.Field("cooldown", &FixedCooldownTimer::cooldown);
  }
};

class RandomCooldownTimer : public CooldownTimerBase {
  KORVANE_DECLARE_TYPE(RandomCooldownTimer, CooldownTimerBase, "Korvane.RandomCooldownTimer")

 public:
  RandomCooldownTimer() = default;
  RandomCooldownTimer(float min, float max) : cooldownRange(min, max) {}

  Range cooldownRange;

  // A fresh draw each call, from the world's generator.
  float GetCooldown() const override { return cooldownRange.GetRandom(); }

  static void DeclareFields(engine::Fields<RandomCooldownTimer>& f) {
    f.Field("cooldownRange", &RandomCooldownTimer::cooldownRange);
  }
};

}  // namespace Korvane

namespace Utilities {

class CooldownTimer {
 public:
  CooldownTimer() = default;
  explicit CooldownTimer(float defaultCooldown) : defaultCooldown_(defaultCooldown) {}

  float defaultCooldown() const { return defaultCooldown_; }
  void SetDefaultCooldown(float value) { defaultCooldown_ = value; }
  float cooldownEndTime() const { return cooldownEndTime_; }
  void SetCooldownEndTime(float value) { cooldownEndTime_ = value; }

  void SetCooldown() { SetCooldown(defaultCooldown_, false); }
  // force: the end moves to now + cooldown; otherwise it only ever moves later.
  void SetCooldown(float cooldown, bool force);
  bool IsFinished() const;

 private:
  float defaultCooldown_ = 0.0f;
  float cooldownEndTime_ = 0.0f;
};

}  // namespace Utilities
