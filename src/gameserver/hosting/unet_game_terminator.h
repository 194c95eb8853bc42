#pragma once
// Ends a spawned game server that has no more reason to run, so that its machine gets the
// port and the memory back: when its room is not registered in time, when no first player
// comes in time, when it is found empty at a periodic check, when the master connection is
// lost, and a delay after the last player has left unless a player comes back first.
//
// A scene-unique component of the match scene; outside spawned processes it removes itself.
// Its timings are scene data, and the game-server settings' "terminator" object replaces
// them (GameServerSettings). The watchdogs count game time; the pending termination real
// time. The end is an orderly quit.

#include <cstdint>
#include <limits>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/routines/routine.h"
#include "gameserver/network/qe_unet_hrx_network_manager.h"

namespace QeHrx {

class UnetGameTerminator : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UnetGameTerminator, engine::Behaviour, "QeHrx.UnetGameTerminator")

 public:
  // The master-connection watch: its first check, then its period.
  static constexpr float MasterCheckDelaySecs = 5.0F;
  static constexpr float MasterCheckIntervalSecs = 1.0F;

  engine::Ref<QeUnetHrxNetworkManager> networkManager;
  float terminationDelay = 15.0F;
  float firstPlayerTimeoutSecs = 120.0F;
  float roomRegistrationTimeoutSecs = 30.0F;
  float terminateEmptyOnIntervals = 60.0F;
  bool terminateIfNotConnected = true;
  bool terminateWhenLastPlayerQuits = true;

  static void DeclareFields(engine::Fields<UnetGameTerminator>& f) {
    f.Field("networkManager", &UnetGameTerminator::networkManager)
        .Field("terminationDelay", &UnetGameTerminator::terminationDelay)
        .Field("firstPlayerTimeoutSecs", &UnetGameTerminator::firstPlayerTimeoutSecs)
        .Field("roomRegistrationTimeoutSecs", &UnetGameTerminator::roomRegistrationTimeoutSecs)
        .Field("terminateEmptyOnIntervals", &UnetGameTerminator::terminateEmptyOnIntervals)
        .Field("terminateIfNotConnected", &UnetGameTerminator::terminateIfNotConnected)
        .Field("terminateWhenLastPlayerQuits", &UnetGameTerminator::terminateWhenLastPlayerQuits);
  }

  static UnetGameTerminator* instance();

  void PendForTermination();
  virtual bool ShouldTerminate() const;
  virtual void OnTerminate();
  void OnPlayerJoined(const PlayerPtr& player);
  void OnPlayerLeft(const PlayerPtr& player);

  bool terminationPended() const { return terminationPended_; }
  double terminationTime() const { return terminationTime_; }
  bool hasFirstPlayerShowedUp() const { return hasFirstPlayerShowedUp_; }
  engine::Event<>& onTerminationPended() { return onTerminationPended_; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine WatchRoomRegistration();
  engine::Routine WatchFirstPlayer();
  engine::Routine WatchEmptyIntervals();
  engine::Routine WatchMasterConnection();
  std::size_t PlayerCount() const;

  bool hasFirstPlayerShowedUp_ = false;
  bool terminationPended_ = false;
  double terminationTime_ = std::numeric_limits<double>::infinity();
  engine::Event<> onTerminationPended_;
  engine::EventToken joinedToken_;
  engine::EventToken leftToken_;
};

}  // namespace QeHrx
