#pragma once
// What screens implement to hear the master session. Every operation is empty by default,
// so a screen overrides only what it shows.

#include <vector>

#include "client/playerdata/operations/mission_state.h"
#include "client/session/listener_list.h"

namespace Korvane {

class IClientEventListener : public ListenerLife {
 public:
  virtual ~IClientEventListener() = default;
  virtual void OnConnected() {}
  virtual void OnDisconnected() {}
  virtual void OnLogin() {}
  virtual void OnRefreshMissionStates(const MissionStateList& /*missionStates*/) {}
};

class IClientMatchingEventListener : public ListenerLife {
 public:
  virtual ~IClientMatchingEventListener() = default;
  virtual void OnTryMatching() {}
  virtual void OnTryMatchingFailed() {}
  virtual void OnStopMatching(bool /*endedSuccessfully*/) {}
};

}  // namespace Korvane
