#pragma once
// Solo cooperative games that a phone hosts for itself: the master opens a grant when it
// hands the phone its access (the matching family calls Open), and the phone reports the
// game's end (5513) and asks for paid respawns (5900) against it. The rewards are the
// master's own, computed from the level; the phone's report gives only the result and a
// time spent that must fit in the time since the grant. An end closes the grant, so it
// pays once; a grant lapses after the level's duration and ten minutes.
//
// Every call blocks on the database: for a user's fiber.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "content/items/lootbox.h"
#include "content/settings/content_set.h"
#include "gameops/mission_steps.h"
#include "masterserver/docdb/database.h"
#include "playerdata/binary_form.h"
#include "playerdata/match_results.h"
#include "playerdata/player_data.h"

namespace Korvane::GameOps {

class ResultsStore;

struct SoloGrant {
  std::string id;
  std::uint32_t levelId = 0;
  UtcTime time{};
  std::int32_t respawns = 0;
  std::int64_t version = 0;
};

// What the phone reports of its game's end, read and bounded.
struct SoloGameEnd {
  GameResult gameResult = GameResult::Lose;
  EndGameInfos infos;
  // What this game counted for the player's missions; the phone hosted the game, so
  // every mission counts, the server-authoritative ones too. Entries with a step above
  // kMaxMissionStep are left out when read.
  std::vector<MissionSteps> progress;
};

// The body of 5513: the result, the statistics and the mission progress. None when it is
// not one whole, plausible body: negative or non-finite numbers, a result other than Win
// or Lose, or more progress entries than a game makes.
std::optional<SoloGameEnd> ReadSoloGameEnd(std::span<const std::uint8_t> body);

class SoloGrantStore {
 public:
  static constexpr std::int32_t kMaxPaidRespawns = 5;
  static constexpr std::chrono::minutes kGrace{10};

  explicit SoloGrantStore(std::shared_ptr<Vessik::MasterServer::DocDb::Database> database);
  void Setup();

  // Opens the user's grant for the level now, replacing an earlier one.
  void Open(const std::string& username, std::uint32_t levelId);
  // The user's open grant that has not lapsed; none otherwise.
  std::optional<SoloGrant> FindOpen(const std::string& username, const ContentSet& content, UtcTime now) const;
  // Closes or counts a respawn on the grant read; false when another call changed it first.
  bool Close(const SoloGrant& grant);
  bool CountRespawn(const SoloGrant& grant);

 private:
  std::shared_ptr<Vessik::MasterServer::DocDb::Database> database_;
};

// The rewards of a solo game the level gives the record: stamina always, and on a win
// experience, battle experience and currency with the VIP factors.
PlayerGameEndReward SoloRewards(const ContentSet& content, const GameLevel& level, const PlayerData& record,
                                const SoloGameEnd& end);

}  // namespace Korvane::GameOps

namespace Korvane::GameOps {

// A draw of the level's cooperative lootboxes for the record (entries of items it owns
// left out), granted on the record; none when the level has no lootbox or nothing to
// draw. The index is the entry's place in its lootbox.
std::optional<LootboxPveInfo> DrawLootbox(const GameLevel& level, PlayerData& record, const RandomValueSource& random,
                                          std::uint32_t& parts);

// Keeps the record of a finished solo game (the last 20) beside the player's missions, and
// adds the game's mission steps to the missions in progress, in the same update.
void KeepSoloRecord(Vessik::MasterServer::DocDb::Database& database, const ContentSet& content,
                    const std::string& username, const PlayerGameEndReward& reward, const SoloGameEnd& end);

}  // namespace Korvane::GameOps
