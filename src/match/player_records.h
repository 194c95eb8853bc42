#pragma once
// The clan record the match carries for each player besides the account data and the
// loadout (playerdata/player_inventory_data.h).
//
// The record does not belong to the match: it is defined here until the clan record that
// the master's operations also read lands beside the account data.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/network_writer.h"
#include "playerdata/player_inventory_data.h"

namespace Korvane {

class PlayerClanData {
 public:
  static constexpr std::size_t kMaxNameBytes = 64;

  std::uint32_t clanId = 0;
  std::string clanName;
  std::uint32_t emblem = 0;
  std::uint8_t position = 0;

  void Serialize(engine::NetworkWriter& writer) const;
  // Fails the reader (and leaves this record as it was) on a short record or a long name.
  void Deserialize(engine::NetworkReader& reader);

  friend bool operator==(const PlayerClanData&, const PlayerClanData&) = default;
};

}  // namespace Korvane
