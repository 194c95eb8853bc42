#pragma once
// CheckPointObject: a scene object a checkpoint shows while it runs (a barrier, a door). Its
// blockers fade it in while it is active and out once it is not; the object is switched off
// when the last blocker has gone from sight (at once when it has none).

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace Korvane {

// One fading part of a checkpoint object; the checkpoint scene objects implement it.
class ICheckPointBlocker {
 public:
  virtual ~ICheckPointBlocker() = default;
  // One frame's step towards shown (true) or hidden.
  virtual void UpdateCheckPointBlocker(bool show) = 0;
  virtual bool IsBlockerVisible() const = 0;
};

class CheckPointObject : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CheckPointObject, engine::Behaviour, "Korvane.CheckPointObject")

 public:
  bool active = false;
  // True: marks it active and switches the object on; false only clears the mark, and the
  // blockers fade it out.
  virtual void SetActive(bool value);
  size_t blockerCount() const { return checkPointBlockers_.size(); }

 protected:
  // Collects the blockers of the object and its active children.
  void Awake() override;
  void LateUpdate() override;

 private:
  std::vector<engine::Ref<engine::Component>> checkPointBlockers_;
};

}  // namespace Korvane
