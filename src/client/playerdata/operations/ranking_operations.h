#pragma once
// The client's and game server's requests about rankings: the score rankings of
// player-against-player matches and the ranked seasons' rankings, their request packets
// and the result submissions a game server sends at a match's end. Answers are read in the
// engine's little-endian form; an answer shorter than its counts announce fails while
// reading and calls nobody back.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/playerdata/operations/player_operations.h"
#include "playerdata/match_results.h"

namespace Korvane {

// Big-endian request packets.
struct GetRankingsRequestMessage {
  PlayerRankingSorting sorting = PlayerRankingSorting::Score;
  std::int32_t currentPage = 0;
  std::vector<std::uint8_t> ToBytes() const;
  static std::optional<GetRankingsRequestMessage> FromBytes(std::span<const std::uint8_t> bytes);
};

struct GetRankedBattleRankingInfo {
  std::string seasonIdentifier;
  std::string username;
  std::vector<std::uint8_t> ToBytes() const;
};

struct GetRankedBattleRankingInfosPageRequestMessage {
  std::string seasonIdentifier;
  std::int32_t currentPage = 0;
  std::vector<std::uint8_t> ToBytes() const;
};

// Null list on failure.
using GetPlayerRankingsCallback = std::function<void(bool isSuccessful, const std::vector<PlayerScoreDataInfo>* rows,
                                                     std::uint32_t maxPages, const OptionalText& error)>;
using GetMyPlayerRankingCallback =
    std::function<void(bool isSuccessful, const PlayerScoreDataInfo& row, std::uint32_t rank, const OptionalText& error)>;
using GetPlayerBattleRankingDataInfoCallback =
    std::function<void(bool isSuccessful, const PlayerBattleRankingDataInfo& row, std::uint32_t rank,
                       std::uint32_t totalPlayersCount, const OptionalText& error)>;
using GetPlayerBattleRankingDataInfosCallback =
    std::function<void(bool isSuccessful, const std::vector<PlayerBattleRankingDataInfo>& rows, std::uint32_t maxPages,
                       const OptionalText& error)>;

struct PlayerScoreRecordOperation {
  // Sent without an acknowledgement; an empty list sends nothing.
  static void SubmitPlayerPvpResults(const std::vector<PlayerPvpResult>& results);
  static void GetPlayerRankings(PlayerRankingSorting sorting, std::int32_t currentPage, GetPlayerRankingsCallback callback);
  static void GetMyPlayerRankings(PlayerRankingSorting sorting, GetPlayerRankingsCallback callback);
  static void GetMyPlayerRankingOnly(PlayerRankingSorting sorting, GetMyPlayerRankingCallback callback);
};

struct PlayerBattleRankingOperations {
  // The signed-in user's name, none while signed out; the session fills it at start-up.
  static std::function<std::optional<std::string>()>& SignedInUsername();

  static void SubmitPlayerRankedBattleResults(const std::vector<PlayerRankedBattleResult>& results);
  static void GetPlayerBattleRankingDataInfo(const std::string& seasonIdentifier, const std::string& username,
                                             GetPlayerBattleRankingDataInfoCallback callback);
  // Signed out: calls back at once with failure and no text, sending nothing.
  static void GetMyPlayerBattleRankingDataInfo(const std::string& seasonIdentifier,
                                               GetPlayerBattleRankingDataInfoCallback callback);
  static void GetPlayerBattleRankingDataInfosPage(const std::string& seasonIdentifier, std::int32_t currentPage,
                                                  GetPlayerBattleRankingDataInfosCallback callback);
};

// A cooperative level's lootbox draws for one player (7100), asked by the game server.
using GivePveRewardCallback = std::function<void(bool isSuccessful, const std::vector<LootboxPveInfo>& draws)>;
struct PlayerPveRewardOperations {
  // A null level or an empty name calls back (false, empty) at once.
  static void GivePveReward(const GameLevel* gameLevel, const std::string& rewardedPlayerUsername,
                            GivePveRewardCallback callback);
};

// A solo game hosted on the phone: its paid respawns (5900) and its end (5513).
using EndPveSoloGameCallback = std::function<void(bool isSuccessful, const PveSoloRewardsInfo* rewards)>;
struct PlayerPveSoloGameOperations {
  static void RequestPveSoloGamePaidRespawn(std::function<void(bool)> callback);
  // `missionProgressionInfos` is the mission progress in its own written form.
  static void EndPveSoloGame(GameResult gameResult, const EndGameInfos& endGameInfos,
                             std::span<const std::uint8_t> missionProgressionInfos, EndPveSoloGameCallback callback);
};

}  // namespace Korvane
