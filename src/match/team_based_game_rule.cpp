/*
 * Runs a match between two teams: it places players on sides, keeps one score for each side and
 * derives results and rewards from them. Joining players get a side one at a time, then the start
 * of play sorts everybody again and zeroes the scores. Kills go through HandleKill to clamped
 * score changes, whose setters mark what the next change message must carry. Winner checks all
 * rest on GetWinnerTeam, and the deathmatch mode adds a kill target and its own steps at start and
 * end.
 */
#include "match/team_based_game_rule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "match/game_manager.h"
#include "match/match_feeds.h"
#include "match/match_room.h"
#include "match/player_properties.h"
#include "match/score_manager.h"

namespace Korvane {

namespace {

// Alpha is dropped. Clamping keeps each channel at two digits, so six digits and the terminator
// fit the buffer; 0.5 becomes 127.5, rounds to 128 and prints as 80.
std::string HexRGB(const engine::Color& color) {
  auto channel = [](float c) { return static_cast<unsigned>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", channel(color.r), channel(color.g), channel(color.b));
  return text;
}

PlayerProperties* PropsOf(engine::NetworkIdentity* identity) {
  return identity ? identity->GetComponent<PlayerProperties>() : nullptr;
}

bool Contains(const std::vector<PlayerProperties*>& list, const PlayerProperties* player) {
  return std::find(list.begin(), list.end(), player) != list.end();
}

std::uint8_t CoinFlipTeam() {
  return engine::Random::Fraction() > 0.5f ? TeamBasedGameRule::kTeamA : TeamBasedGameRule::kTeamB;
}

}  // namespace

engine::Color TeamColors::GetTeamColor(std::uint8_t teamID) const {
  const PlayerProperties* mine = PlayerProperties::mine();
  if (teamID == 0 || !mine) return neutralColor;
  return teamID == mine->teamID() ? alliedTeamColor : enemyTeamColor;
}

void TeamBasedGameRule::SetTeamAScore(std::int16_t score) {
  teamAScore_ = score;
  // Selects this score for the next change message, even if the new value equals the old one.
  teamAScoreDirty_ = true;
  SetGameRuleDataDirty();
}

void TeamBasedGameRule::SetTeamBScore(std::int16_t score) {
  teamBScore_ = score;
  teamBScoreDirty_ = true;
  SetGameRuleDataDirty();
}

void TeamBasedGameRule::ChangeTeamAKillCount(std::int16_t delta) {
  // The sum is computed as int, so it cannot wrap before the clamp: 32767 plus 1 stays 32767, and
  // 0 minus 1 stays 0.
  SetTeamAScore(static_cast<std::int16_t>(std::clamp(teamAScore_ + delta, 0, 32767)));
}

void TeamBasedGameRule::ChangeTeamBKillCount(std::int16_t delta) {
  SetTeamBScore(static_cast<std::int16_t>(std::clamp(teamBScore_ + delta, 0, 32767)));
}

std::vector<PlayerProperties*> TeamBasedGameRule::GetTeamList(std::uint8_t teamID) const {
  std::vector<PlayerProperties*> list;
  if (ScoreManager* scores = ScoreManager::instance()) {
    for (ScoreData* scoreData : scores->GetScoreDataList())
      if (PlayerProperties* props = scoreData->playerProps(); props && props->teamID() == teamID)
        list.push_back(props);
  }
  return list;
}

int TeamBasedGameRule::GetPlayerCount(std::uint8_t teamID) const {
  int count = 0;
  for (engine::NetworkConnection* conn : engine::NetworkServer::connections()) {
    if (!conn || conn->playerControllers().empty()) continue;
    engine::GameObject* player = conn->playerControllers().front().gameObject.Get();
    auto* props = player ? player->GetComponent<PlayerProperties>() : nullptr;
    if (props && props->teamID() == teamID) ++count;
  }
  return count;
}

// Half the room, rounded up: 7 seats give 4, and so do 8. Without a room the cap is 0.
int TeamBasedGameRule::TeamCap() const {
  IMatchRoom* room = MatchRoom::Current();
  const int maxPlayers = room ? room->GetMaxPlayers() : 0;
  return (std::max(maxPlayers, 0) + 1) / 2;
}

void TeamBasedGameRule::Initialize(GameManager& gameManager) {
  PvpGameRule::Initialize(gameManager);
  // The hex strings are cached here, so a later change to the team colours does not reach player
  // names until Initialize runs again.
  neutralColorHexString_ = HexRGB(engine::Color::white);
  alliedTeamColorHexString_ = HexRGB(alliedTeamColor);
  enemyTeamColorHexString_ = HexRGB(enemyTeamColor);
  timer_ = minTimeToWait;
}

// Meant to be polled once a frame, because each call that finds both sides filled takes one
// deltaTime off the wait. More calls per frame would shorten the countdown.
bool TeamBasedGameRule::CanStartGame() {
  bool ready = PvpGameRule::CanStartGame();
  if (ready && gameManager()) {
    // Refills a member list, so polling does not need a new vector for each call.
    gameManager()->GetAllPlayerPropertiesNonAlloc(playerProps_);
    const auto inTeam = [&](std::uint8_t team) {
      return std::any_of(playerProps_.begin(), playerProps_.end(),
                         [team](const PlayerProperties* p) { return p->teamID() == team; });
    };
    ready = inTeam(kTeamA) && inTeam(kTeamB);
  }
  if (!ready) {
    // Any lapse restarts the full wait: if a side empties after 12 of 15 seconds, the next
    // countdown begins at 15 again.
    timer_ = minTimeToWait;
    return false;
  }
  if (timer_ > 0) {
    timer_ -= engine::Time::deltaTime();
    return false;
  }
  return true;
}

// Tries the sources in order of strength: a chosen team, then the side where the party mates are,
// then the smaller side. Without a connection, a room or a known username only the last one
// applies.
std::uint8_t TeamBasedGameRule::GetNextPlayerTeamID(engine::NetworkConnection* conn) {
  const std::vector<PlayerProperties*> teamA = GetTeamList(kTeamA);
  const std::vector<PlayerProperties*> teamB = GetTeamList(kTeamB);
  IMatchRoom* room = MatchRoom::Current();
  if (conn && room) {
    if (const std::optional<std::string> name = room->GetUsername(conn)) {
      if (const std::optional<std::string> team = room->GetProperty(*name, "Team"))
        return *team == "A" ? kTeamA : kTeamB;
      // A player who joined alone has an empty party: that is no party, and the smaller team
      // takes it below. Drawing its side would let two lone players land on one side, and a
      // match that needs both sides filled would then never start.
      if (const std::vector<std::string>* mates = room->GetTeammates(*name); mates && !mates->empty()) {
        const std::size_t cap = static_cast<std::size_t>(TeamCap());
        // A full side outranks the party, so a late mate can end up opposite his friends. If both
        // sides are full, team B takes him.
        if (teamA.size() >= cap) return kTeamB;
        if (teamB.size() >= cap) return kTeamA;
        const auto matesIn = [mates](const std::vector<PlayerProperties*>& team) {
          return std::count_if(team.begin(), team.end(), [mates](const PlayerProperties* p) {
            return std::find(mates->begin(), mates->end(), p->playerName()) != mates->end();
          });
        };
        const auto inA = matesIn(teamA);
        const auto inB = matesIn(teamB);
        // The side with more mates wins, so two on A and one on B gives A. A tie, including no
        // mate placed yet, is left to chance.
        if (inA != inB) return inA > inB ? kTeamA : kTeamB;
        return CoinFlipTeam();
      }
    }
  }
  if (teamA.size() == teamB.size()) return CoinFlipTeam();
  return teamA.size() < teamB.size() ? kTeamA : kTeamB;
}

void TeamBasedGameRule::AddPlayerToTeamList(std::vector<PlayerProperties*>& target,
                                            std::vector<PlayerProperties*>& other, PlayerProperties* player) const {
  // A player already on either side stays there, so a name met twice is not added twice. Only
  // target is capped; other takes whatever spills over.
  if (Contains(target, player) || Contains(other, player)) return;
  if (static_cast<int>(target.size()) < TeamCap()) {
    target.push_back(player);
  } else {
    other.push_back(player);
  }
}

// Sorts from scratch: sides given on joining are not consulted, and the ids are written only once
// both lists are complete. Without a room or a game manager the old sides stay.
void TeamBasedGameRule::Teamup() {
  IMatchRoom* room = MatchRoom::Current();
  if (!room || !gameManager()) return;
  const std::vector<PlayerProperties*> players = gameManager()->GetAllPlayerProperties();
  std::vector<PlayerProperties*> assigned, teamA, teamB;
  bool side = engine::Random::Fraction() > 0.5f;
  for (PlayerProperties* player : players) {
    // Skips mates who were already placed along with an earlier member of their party.
    if (Contains(assigned, player)) continue;
    const std::string& name = player->playerName();
    // A chosen team bypasses the cap and does not use up a turn of the alternating side.
    if (const std::optional<std::string> team = room->GetProperty(name, "Team")) {
      (*team == "A" ? teamA : teamB).push_back(player);
    } else {
      std::vector<PlayerProperties*>& target = side ? teamA : teamB;
      std::vector<PlayerProperties*>& other = side ? teamB : teamA;
      // The player goes first, then his mates aim for the same side. With a cap of 4 and 3 already
      // there, he fills it and his mate spills over to the other side.
      AddPlayerToTeamList(target, other, player);
      if (const std::vector<std::string>* mates = room->GetTeammates(name)) {
        for (const std::string& mateName : *mates) {
          auto mate = std::find_if(players.begin(), players.end(),
                                   [&](const PlayerProperties* p) { return p->playerName() == mateName; });
          // Mates not among the current players are passed over, as are those who already have a
          // side.
          if (mate == players.end() || Contains(assigned, *mate)) continue;
          assigned.push_back(*mate);
          AddPlayerToTeamList(target, other, *mate);
        }
      }
      // Flips once per party or lone player, not per head: after a party of three on A, the next
      // group starts on B even if it is a single player.
      side = !side;
    }
    assigned.push_back(player);
  }
  for (PlayerProperties* player : teamA) player->SetTeamID(kTeamA);
  for (PlayerProperties* player : teamB) player->SetTeamID(kTeamB);
}

void TeamBasedGameRule::OnGameStart() {
  Teamup();
  SetTeamAScore(0);
  SetTeamBScore(0);
  PvpGameRule::OnGameStart();
}

// Unlike a start, this does not call Teamup; it only zeroes the scores before the base restart.
void TeamBasedGameRule::OnGameRestart() {
  SetTeamAScore(0);
  SetTeamBScore(0);
  PvpGameRule::OnGameRestart();
}

void TeamBasedGameRule::HandleKill(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer,
                                   bool provideScore, KillInfo& killInfo) {
  // The base handling runs for every kill, even one that the checks below keep out of the team
  // score.
  PvpGameRule::HandleKill(killed, killer, provideScore, killInfo);
  if (!provideScore || !gameManager() || !gameManager()->CanScore()) return;
  PlayerProperties* killedProps = PropsOf(killed);
  PlayerProperties* killerProps = PropsOf(killer);
  if (!killedProps || !killerProps) return;
  const std::uint8_t team = killerProps->teamID();
  std::int16_t delta = 0;
  // Killing oneself costs the own team a point, down to 0 at the least. Killing a player with
  // another team id earns one, and killing a teammate changes nothing. A killer on team 0 moves
  // neither score.
  if (killedProps == killerProps) {
    delta = -1;
  } else if (killedProps->teamID() != team) {
    delta = 1;
  }
  if (team == kTeamA && delta != 0) ChangeTeamAKillCount(delta);
  if (team == kTeamB && delta != 0) ChangeTeamBKillCount(delta);
}

// The colour depends on the viewer's own team, so the same player can be tagged differently on two
// peers.
std::string TeamBasedGameRule::GetPlayerRichTextName(PlayerProperties& playerProperties) {
  const std::uint8_t team = playerProperties.teamID();
  const std::string& color = team == 0               ? neutralColorHexString_
                             : team == PlayerProperties::mineTeamID() ? alliedTeamColorHexString_
                                                   : enemyTeamColorHexString_;
  return "<color=#" + color + ">" + playerProperties.playerName() + "</color>";
}

// Does not return Draw: at 10 to 10 the default GetWinnerTeam names team B, so its players win and
// those of team A lose. A null player or one on team 0 loses as well.
GameResult TeamBasedGameRule::GetGameResult(PlayerProperties* playerProps) {
  if (!playerProps) return GameResult::Lose;
  return playerProps->teamID() == GetWinnerTeam() ? GameResult::Win : GameResult::Lose;
}

std::int32_t TeamBasedGameRule::GetPlayerMeritsChanged(PvpScoreData* /*scoreData*/, GameResult gameResult) {
  switch (gameResult) {
    case GameResult::Draw: return drawMerits;
    case GameResult::Lose: return loseMerits;
    case GameResult::Win: return winMerits;
  }
  return loseMerits;
}

// An entry whose player properties are gone is no winner, so the gain methods below treat it as a
// loser.
bool TeamBasedGameRule::IsWinner(const ScoreData& scoreData) const {
  const PlayerProperties* props = scoreData.playerProps();
  return props && props->teamID() == GetWinnerTeam();
}

std::uint32_t TeamBasedGameRule::GetPlayerBattleExperienceGain(ScoreData& scoreData,
                                                               const std::vector<ScoreData*>& /*sorted*/) {
  // With the default settings a winner gets 1 + 2 = 3 and others get 1.
  return IsWinner(scoreData) ? baseBattleExp + winnerExtraBattleExp : baseBattleExp;
}

std::uint32_t TeamBasedGameRule::GetPlayerExperienceGain(std::int32_t /*staminaUsage*/, ScoreData& scoreData,
                                                         const std::vector<ScoreData*>& /*sorted*/) {
  return IsWinner(scoreData) ? winnerExp : loserExp;
}

bool TeamBasedGameRule::GetPlayerCurrencyGain(std::int32_t /*staminaUsage*/, ScoreData& scoreData,
                                              const std::vector<ScoreData*>& /*sorted*/,
                                              CurrencyReward& currencyReward) {
  currencyReward = IsWinner(scoreData) ? winnerCurrencyReward : loserCurrencyReward;
  // True for losers too, since they have a reward of their own.
  return true;
}

// The write order is the wire format and must match OnDeserializeGameRuleData step by step,
// starting with the base data.
void TeamBasedGameRule::OnSerializeGameRuleData(engine::NetworkWriter& writer, bool initialState) {
  PvpGameRule::OnSerializeGameRuleData(writer, initialState);
  if (initialState) {
    writer.Write(teamAScore_);
    writer.Write(teamBScore_);
    // Leaves before the flags are cleared, so a full state does not swallow a change still waiting
    // to be sent.
    return;
  }
  const std::uint32_t mask = GetDirtyMask();
  // If only team B's score changed, the mask is 2 and one score follows. The reader relies on it
  // to know how many to read.
  writer.Write(static_cast<std::uint8_t>(mask));
  if (IsDirty(mask, 0)) writer.Write(teamAScore_);
  if (IsDirty(mask, 1)) writer.Write(teamBScore_);
  teamAScoreDirty_ = false;
  teamBScoreDirty_ = false;
}

void TeamBasedGameRule::OnDeserializeGameRuleData(engine::NetworkReader& reader, bool initialState) {
  PvpGameRule::OnDeserializeGameRuleData(reader, initialState);
  // Starts from the current values, so a score whose bit is not set keeps what it had.
  std::int16_t a = teamAScore_;
  std::int16_t b = teamBScore_;
  if (initialState) {
    a = reader.ReadInt16();
    b = reader.ReadInt16();
  } else {
    const std::uint8_t mask = reader.ReadByte();
    if (IsDirty(mask, 0)) a = reader.ReadInt16();
    if (IsDirty(mask, 1)) b = reader.ReadInt16();
  }
  // Scores are taken over only after all reads succeeded, so a message cut short changes neither
  // of them.
  if (reader.Failed()) return;
  // Assigned directly rather than through the setters, which would mark received scores as changes
  // to send.
  teamAScore_ = a;
  teamBScore_ = b;
}

// Picks winners from the current scores, so it must run before these are reset. Winners progress
// both missions, and custom games give no progress.
void TeamBasedGameRule::ProgressTeamMissions(const char* winId) {
  if (GameManager::serverSettings().serverIsCustomGame) return;
  ScoreManager* scores = ScoreManager::instance();
  if (!scores) return;
  for (ScoreData* scoreData : scores->GetScoreDataList()) {
    ProgressMission(scoreData->playerName, "FinishMatch");
    if (IsWinner(*scoreData)) ProgressMission(scoreData->playerName, winId);
  }
}

void TeamDeathmatch::Initialize(GameManager& gameManager) {
  TeamBasedGameRule::Initialize(gameManager);
  if (const auto& hud = MatchFeeds::Current().teamDeathmatchHud) hud(true);
}

void TeamDeathmatch::OnGameStart() {
  TeamBasedGameRule::OnGameStart();
  engine::Debug::Log("Team Deathmatch Started");
  // Comes after the base start, which runs Teamup, so the sides are already settled when players
  // respawn.
  RespawnAll();
}

bool TeamDeathmatch::IsGameEnded() {
  // Reaching the target is enough: at the default 30, a score of 30 to 12 ends the match. A target
  // of 0 would end it at once.
  return GetTeamAScore() >= targetKillCount || GetTeamBScore() >= targetKillCount;
}

void TeamDeathmatch::OnGameEnd() {
  engine::Debug::Log("Team Deathmatch Ended");
  TeamBasedGameRule::OnGameEnd();
  // The final scores must still stand here, since the winners' mission is decided from them.
  ProgressTeamMissions("WinTeamDeathmatch");
  GivePlayerGameEndRewards();
  SubmitPlayerResults();
}

}  // namespace Korvane
