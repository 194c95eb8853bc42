#pragma once
// Behaviour: a component with an `enabled` flag and the lifecycle hooks. A class overrides
// the hooks it needs (public or protected; a base meant for derivation keeps its overrides
// protected) and registers with KORVANE_TYPE, which records which hooks it overrides: the
// frame loop visits only those.
//
// Order of events:
// - Awake, then OnEnable (if enabled), component by component in added order, when the
//   object is first active in the hierarchy: before AddComponent or Instantiate returns on
//   an active object, otherwise on its first activation. Awake runs even when disabled.
// - Start once, while active and enabled, before the first FixedUpdate or Update: at the
//   next Start point of the frame (each physics step and step 4), so an object made during
//   Update starts in the next frame.
// - FixedUpdate per physics step, Update and LateUpdate per frame, while active and
//   enabled; within a phase by execution order (ExecutionOrder attribute, default 0), then
//   creation order.
// - OnDisable when it stops being active and enabled (SetEnabled(false), deactivation of
//   its object or an ancestor, destruction); OnEnable again when it comes back.
// - OnDestroy after OnDisable, when destroyed (only if it was awakened).
// - OnApplicationQuit once when the application quits.
//
// Routines started here belong to the behaviour: deactivating its object or destroying it
// stops them; SetEnabled(false) does not.

#include "engine/core/component.h"
#include "engine/routines/routine.h"

namespace engine {

class Behaviour : public Component {
  KORVANE_DECLARE_TYPE(Behaviour, Component, "Behaviour")

 public:
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and its object active in the hierarchy (as last delivered by OnEnable and
  // OnDisable).
  bool isActiveAndEnabled() const { return enabledState_; }

  // Runs the routine at once up to its first wait. On an inactive object: logs an error
  // and returns an empty handle.
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();

  static void DeclareFields(Fields<Behaviour>& f) { f.Field("enabled", &Behaviour::enabled_); }

 protected:
  Behaviour() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}

 private:
  friend struct detail::Lifecycle;

  bool enabled_ = true;
  bool awakened_ = false;
  bool enabledState_ = false;  // OnEnable delivered and not yet matched by OnDisable
  bool started_ = false;
  bool queuedForStart_ = false;
};

}  // namespace engine
