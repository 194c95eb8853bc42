#pragma once
// The match's end-of-match awards as they go to the master: one entry per user name, made
// on first use, with summed stamina usage, experience, battle experience and currencies.
// The byte form is the shared records' own (the master reads it with the same code).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/items/currency.h"

namespace Korvane {

struct PlayersGameEndRewardsMessage;

class GameEndRewardsRequest {
 public:
  GameEndRewardsRequest();
  ~GameEndRewardsRequest();
  GameEndRewardsRequest(const GameEndRewardsRequest&) = delete;
  GameEndRewardsRequest& operator=(const GameEndRewardsRequest&) = delete;

  void AddPlayerStaminaUsage(const std::string& username, std::int32_t staminaUsage);
  void AddPlayerLeveling(const std::string& username, std::uint32_t experience);
  void AddPlayerBattleExperience(const std::string& username, std::uint32_t battleExperience);
  void AddPlayerCurrency(const std::string& username, const CurrencyReward& currencyReward);
  std::size_t size() const;
  std::vector<std::uint8_t> Body() const;

 private:
  std::unique_ptr<PlayersGameEndRewardsMessage> message_;
};

}  // namespace Korvane
