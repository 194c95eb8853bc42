/*
 * Gathers a match's awards in a shared message that it owns and turns the gathered entries into
 * bytes on demand. The Add methods forward to that message, so they can be called in any mix
 * before Body.
 */
#include "match/game_end_rewards_request.h"

// Kept apart from the match's headers: the shared records name a few types the match also
// defines for itself.
#include "playerdata/match_results.h"

namespace Korvane {

// The message exists from construction on, so the methods below use the pointer without a null
// check.
GameEndRewardsRequest::GameEndRewardsRequest() : message_(std::make_unique<PlayersGameEndRewardsMessage>()) {}
// Defined here because unique_ptr needs the complete message type to delete it, and the header
// only declares that type.
GameEndRewardsRequest::~GameEndRewardsRequest() = default;

void GameEndRewardsRequest::AddPlayerStaminaUsage(const std::string& username, std::int32_t staminaUsage) {
  message_->AddPlayerStaminaUsage(username, staminaUsage);
}
void GameEndRewardsRequest::AddPlayerLeveling(const std::string& username, std::uint32_t experience) {
  message_->AddPlayerLeveling(username, experience);
}
void GameEndRewardsRequest::AddPlayerBattleExperience(const std::string& username, std::uint32_t battleExperience) {
  message_->AddPlayerBattleExperience(username, battleExperience);
}
void GameEndRewardsRequest::AddPlayerCurrency(const std::string& username, const CurrencyReward& currencyReward) {
  message_->AddPlayerCurrency(username, currencyReward);
}
std::size_t GameEndRewardsRequest::size() const { return message_->playerGameEndRewards.size(); }
std::vector<std::uint8_t> GameEndRewardsRequest::Body() const {
  return PlayersGameEndRewardsMessage::Serialize(message_->playerGameEndRewards);
}

}  // namespace Korvane
