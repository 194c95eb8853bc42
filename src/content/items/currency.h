#pragma once
// Prices, balances and rewards in the game's currencies, with the packed form the game
// server's messages carry them in.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/network_writer.h"

namespace Korvane {

class ObjectReader;

// A price or balance in all seven: the six currencies and stamina.
struct CurrencyAmount {
  uint32_t diamondAmount = 0;
  uint32_t coinAmount = 0;
  uint32_t medalAmount = 0;
  uint32_t steelAmount = 0;
  uint32_t copperAmount = 0;
  uint32_t staminaAmount = 0;
  uint32_t arenaTicketAmount = 0;

  void Serialize(engine::NetworkWriter& writer) const;
  static CurrencyAmount Deserialize(engine::NetworkReader& reader);
  bool IsZero() const;
  // staminaAmount * 100 / maxOfflineStamina (integer division); 0 when that maximum is 0.
  int32_t GetStaminaPercentage(int32_t maxOfflineStamina) const;
  // The decimal text of each non-zero amount in field order, stamina as its percentage.
  std::vector<std::string> GetAllAmount(int32_t maxOfflineStamina) const;

  friend CurrencyAmount operator+(const CurrencyAmount& a, const CurrencyAmount& b);
  friend bool operator==(const CurrencyAmount&, const CurrencyAmount&) = default;
};

// A reward in the six currencies (stamina is never a reward).
struct CurrencyReward {
  uint32_t DiamondReward = 0;
  uint32_t CoinReward = 0;
  uint32_t MedalReward = 0;
  uint32_t SteelReward = 0;
  uint32_t CopperReward = 0;
  uint32_t ArenaTicketReward = 0;

  void Serialize(engine::NetworkWriter& writer) const;
  static CurrencyReward Deserialize(engine::NetworkReader& reader);
  bool IsZero() const;

  friend CurrencyReward operator+(const CurrencyReward& a, const CurrencyReward& b);
  // Each field becomes max(0, round(field * factor)), halves to the even neighbour.
  friend CurrencyReward operator*(const CurrencyReward& r, float factor);
  friend bool operator==(const CurrencyReward&, const CurrencyReward&) = default;
};

void ReadRecord(ObjectReader& r, CurrencyAmount& v);
void ReadRecord(ObjectReader& r, CurrencyReward& v);

}  // namespace Korvane
