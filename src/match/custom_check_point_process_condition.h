#pragma once
// A networked hook for conditions that a level attaches to a checkpoint's processes: told when
// a process starts, updates and ends, and asked whether its condition holds. The processes
// themselves do not call it; a level's own condition derives from it. It carries no state of
// its own on the wire.

#include "engine/net/network_behaviour.h"

namespace Korvane {

class CheckPoint;
class CheckPointProcess;

class CustomCheckPointProcessCondition : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(CustomCheckPointProcessCondition, engine::NetworkBehaviour,
                       "Korvane.CustomCheckPointProcessCondition")

 public:
  virtual void OnCheckPointProcessStart(CheckPoint& /*checkPoint*/, CheckPointProcess& /*checkPointProcess*/) {}
  virtual void OnCheckPointProcessEnd(CheckPoint& /*checkPoint*/, CheckPointProcess& /*checkPointProcess*/) {}
  virtual void OnCheckPointProcessUpdate(CheckPoint& /*checkPoint*/, CheckPointProcess& /*checkPointProcess*/) {}
  virtual bool IsConditionFulfilled() = 0;

  bool OnSerialize(engine::NetworkWriter& /*writer*/, bool /*initialState*/) override { return false; }
  void OnDeserialize(engine::NetworkReader& /*reader*/, bool /*initialState*/) override {}
};

}  // namespace Korvane
