#pragma once
// The hub's process terminator. An emptied hub is kept as a warm spare while the master
// counts few hub rooms with free places: once the base's pending end is due it asks, every
// checkInterval, how many hub rooms have at least leastAvailableSlotsForConsideringAsAvailable
// free places, and ends when more than leastAvailableSafeZoneCount do. It ends without asking
// once the hub is older than lifeTime, after the network manager saw a bad-message error,
// or at once when checkInterval is 0 or less (the error sets it so). A player who joins
// cancels the pending end as in the base; an answer that arrives after that keeps the hub.
//
// The question goes through RoomCountQuestion, which the game-server role fills with the
// master's room count (5026); while it is empty the count is 0 and the hub stays. Times are
// real time since process start.

#include <cstdint>
#include <functional>
#include <limits>

#include "gameserver/hosting/unet_game_terminator.h"
#include "gameserver/network/safe_zone_termination.h"

namespace Korvane {

class SafeZoneTerminator : public QeHrx::UnetGameTerminator, public ISafeZoneTermination {
  KORVANE_DECLARE_TYPE(SafeZoneTerminator, QeHrx::UnetGameTerminator, "Korvane.SafeZoneTerminator")

 public:
  static constexpr std::uint8_t SafeZoneMapType = 2;

  std::int32_t leastAvailableSafeZoneCount = 10;
  std::int16_t leastAvailableSlotsForConsideringAsAvailable = 5;
  float checkInterval = 15.0F;
  float lifeTime = 3600.0F;

  static void DeclareFields(engine::Fields<SafeZoneTerminator>& f) {
    f.Field("leastAvailableSafeZoneCount", &SafeZoneTerminator::leastAvailableSafeZoneCount)
        .Field("leastAvailableSlotsForConsideringAsAvailable",
               &SafeZoneTerminator::leastAvailableSlotsForConsideringAsAvailable)
        .Field("checkInterval", &SafeZoneTerminator::checkInterval)
        .Field("lifeTime", &SafeZoneTerminator::lifeTime);
  }

  // Asks the number of rooms of `mapType` with at least `leastAvailableSlots` free places;
  // `answer` hears it on the main thread (0 when the question failed).
  using RoomCountQuestion = std::function<void(std::uint8_t mapType, std::int32_t leastAvailableSlots,
                                               std::function<void(std::int32_t count)> answer)>;
  static RoomCountQuestion& AskRoomCount();

  void OnTerminate() override;
  void EndAfterServerError(float delay) override;

  bool checkingConcurrentRoomCount() const { return checkingConcurrentRoomCount_; }
  double nextCheckTime() const { return nextCheckTime_; }
  double safeZoneTermiateTime() const { return safeZoneTermiateTime_; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnRoomCount(std::int32_t count);

  bool checkingConcurrentRoomCount_ = false;
  double nextCheckTime_ = -std::numeric_limits<double>::infinity();
  double safeZoneTermiateTime_ = std::numeric_limits<double>::infinity();
};

}  // namespace Korvane
