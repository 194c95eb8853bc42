#pragma once
// The phone's place on the master's advert channel of cooperative matching rooms: a member
// while enabled, it sends adverts for the player's current room and hands every advert it
// receives to its subscribers (the chat shows them).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "content/items/progression.h"
#include "engine/core/event.h"
#include "foundation/cooldown_timer.h"
#include "foundation/singleton.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/serialization_extensions.h"

namespace Korvane {

class MatchingRoomAdvertisingManager : public Singleton<MatchingRoomAdvertisingManager> {
  KORVANE_DECLARE_TYPE(MatchingRoomAdvertisingManager, engine::Behaviour, "Korvane.MatchingRoomAdvertisingManager")

 public:
  using ReceiveMatchingRoomAdvertisingDelegate =
      std::function<void(const std::string& username, LadderRank ladderRank, std::int32_t matchingRoomID,
                         const Vessik::Networking::StringMap& properties)>;

  bool joiningChannel() const { return joiningChannel_; }
  bool joinedChannel() const { return joinedChannel_; }
  engine::Event<const std::string&, LadderRank, std::int32_t, const Vessik::Networking::StringMap&>&
  onReceiveMatchingRoomAdvertising() {
    return onReceive_;
  }

  void JoinChannel();
  void LeaveChannel();
  static void AdvertiseCurrentMatchingRoom();
  void AdvertiseCurrentMatchingRoomTest() { AdvertiseCurrentMatchingRoom(); }
  // The class-wide 15 s timer; nothing starts it yet.
  static bool IsAdvertiseCurrentMatchingRoomCooldownFinished();
  static FixedCooldownTimer& advertiseCurrentMatchingRoomTimer();

  // Reads one advert (12004) and hands it on; a bad one is logged and dropped.
  void HandleClientReceiveMatchingRoomAdvertising(const Vessik::Networking::IncommingMessagePtr& message);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool joiningChannel_ = false;
  bool joinedChannel_ = false;
  engine::Event<const std::string&, LadderRank, std::int32_t, const Vessik::Networking::StringMap&> onReceive_;
  std::shared_ptr<Vessik::Networking::IPacketHandler> registeredHandler_;
};

}  // namespace Korvane
