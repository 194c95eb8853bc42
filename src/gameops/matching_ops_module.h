#pragma once
// The master's matchmaking family, beside GameOpsModule on the master's object: teams and
// their readiness, matching and game access, and the room adverts. All of its live state
// belongs to the main thread; the player records it reads (level, stamina, tickets, VIP)
// are read on the user's fiber before the main thread acts.
//
//   teams      5011-5017 (pushes 5018, 5019), readiness 5200/5201 (push 5202);
//   matching   5500-5508, 5515 (pushes 5507-5509), access pushes 5510-5512, 5514;
//   rooms      5020, 5021, 5023, 5026 and the index of registered rooms (echo 10000);
//   adverts    12000-12002 (push 12004).
//
// A matching room gathers players of one kind and key; it starts at its target or after its
// gathering time, the game's rules filling the empty seats. Its game server is spawned with
// GameServerArgs only, and every member then gets access (5510, 5511 for a team) and 5509.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/routines/routine.h"
#include "gameops/family_modules.h"
#include "gameops/game_server_args.h"
#include "playerdata/korvane_op_code.h"
#include "playerdata/matching_packets.h"

namespace Vessik::MasterServer {
class RoomsModule;
class SpawnersModule;
class RegisteredRoom;
class SpawnTask;
class AuthModule;
}  // namespace Vessik::MasterServer

namespace Korvane::GameOps {

// The matching family's codes, named as the client names them.
namespace MatchingOpCode = ::Korvane::KorvaneOpCode;

namespace MatchingMsg {
inline constexpr const char* YouAlreadyHaveARequest = "YAHAR";
inline constexpr const char* InviteeNotOnline = "INO";
inline constexpr const char* InviteeAlreadyInTeam = "IPIAIT";
inline constexpr const char* PlayerIsBusy = "IPIB";
inline constexpr const char* YouAreNotTeamLeader = "YANTL";
inline constexpr const char* ReachedMaxTeamMembers = "RMTMC";
inline constexpr const char* FailedToJoinTeam = "FTJT";
inline constexpr const char* NotAffordable = "NAFF";
inline constexpr const char* NotUnlockedYet = "NUY";
inline constexpr const char* InvalidPassword = "IP";
inline constexpr const char* RoomIsAlreadyFull = "RIAF";
inline constexpr const char* GameIsNotRunning = "GINR";
}  // namespace MatchingMsg

struct MatchingSettings {
  std::uint8_t pvpTargetPlayers = 6;
  float pvpGatherSeconds = 8;
  std::uint8_t rankedTargetPlayers = 6;
  float rankedGatherSeconds = 15;
  std::uint8_t pveTargetPlayers = 4;
  float pveGatherSeconds = 10;
  // Seats of a hub room: a hub is entered alone, then others join it while it has room.
  std::uint8_t safeZoneMaxPlayers = 20;
  // The shipped mode table's ranked team deathmatch.
  std::uint8_t rankedGameModeIndex = 3;
  bool soloPveWhenAlone = true;
  float echoTimeoutSeconds = 3;
  float spawnRetrySeconds = 5;
  float spawnRetryForSeconds = 60;
  float readinessSeconds = 20;
  float advertIntervalSeconds = 15;
  float startIntervalSeconds = 2;
  // How often failed spawns and the readiness queries are looked at (a gathering room keeps
  // a timer of its own: its start is on every player's way into a match).
  float tickSeconds = 0.25F;
};

class MatchingOpsModule final : public GameOpsFamily {
  KORVANE_DECLARE_TYPE(MatchingOpsModule, GameOpsFamily, "Korvane.GameOps.MatchingOpsModule")

 public:
  static constexpr std::size_t kTeamMaxMembers = 4;
  static constexpr std::size_t kDescriptionMaxChars = 64;
  static constexpr std::size_t kPasswordMaxChars = 16;
  static constexpr std::size_t kMaxMatchingProperties = 16;
  static constexpr std::size_t kMaxFilters = 16;

  MatchingSettings Settings;
  // A player's ladder rank in the current ranked run, for adverts and the matching rooms'
  // members (5507, 5508); runs on a user's fiber. Null: 0 (the ranked records fill it).
  std::function<std::uint32_t(const std::string& username)> LadderRankOf;
  // Main thread, before the phone hears of its solo game: where the game's end and paid
  // respawns will be checked against (the results family's grant). Null: nothing is opened,
  // and the phone's report of that game is refused.
  std::function<void(const std::string& username, std::uint32_t levelId)> SoloGameOpened;
  // The calendar time the ranked and raid windows are judged by (any thread); null: the
  // system clock.
  std::function<std::chrono::system_clock::time_point()> Clock;
  std::chrono::system_clock::time_point Now() const;

  MatchingOpsModule();
  ~MatchingOpsModule() override;

  // What a registered room is, for picking it for a matching and counting rooms of a map type.
  struct RoomKind {
    std::int32_t mapType = 0;
    // The matching key: "PVP:<mode>", "RankedPVP:<mode>", "PVE:<level>", "SafeZone"; empty for
    // a custom room, which no matching picks.
    std::string key;
    std::string season;
    bool custom = false;
    std::optional<std::uint32_t> gameModeIndex;
    std::optional<std::uint32_t> gameLevelId;
  };
  // The user keys a room admitted, as far back as its size and turnover call for: everyone
  // in the room now, and of those who left the latest, so that at most kNamesPerPlace names
  // a place are kept (the reports of a match name its players, present or just gone).
  class AdmittedNames {
   public:
    static constexpr std::size_t kNamesPerPlace = 16;
    static constexpr std::int32_t kMaxPlaces = 256;
    explicit AdmittedNames(std::int32_t places = 0);
    void Join(const std::string& key);
    void Leave(const std::string& key);
    bool contains(const std::string& key) const { return admitted_.contains(key); }
    std::size_t size() const { return admitted_.size(); }
    std::size_t Capacity() const { return capacity_; }

   private:
    void Trim();
    std::size_t capacity_;
    std::uint64_t next_ = 0;
    std::map<std::string, std::uint64_t> admitted_;  // key -> its latest admission
    std::map<std::uint64_t, std::string> left_;      // those gone, oldest admission first
  };
  struct IndexedRoom {
    std::string uid;  // 128 bits, hexadecimal
    RoomKind kind;
    AdmittedNames admitted;
    // A room spawned for a matching room is its party's until their accesses are asked for:
    // no other matching or random join is offered it before.
    bool reserved = false;
  };
  // Main thread; null for a room the index does not hold.
  const IndexedRoom* Indexed(std::int32_t roomId) const;
  static std::string NewRoomUid();

  // Main thread, for tests: the matching room a user is in (0 for none), and its status.
  std::int32_t MatchingRoomOf(const std::string& username) const;
  std::optional<MatchingRoomStatus> MatchingStatus(std::int32_t matchingRoomId) const;
  std::uint64_t TeamOf(const std::string& username) const;

  // The chat channels of teams ("KRM_TEAM_" and the team id, or the hub's "Team_" and the
  // same id) and of matching rooms ("KRM_ROOM_" and the room id) belong to their members;
  // false for every other channel.
  static constexpr const char* TeamChannelPrefix = "KRM_TEAM_";
  static constexpr const char* HubTeamChannelPrefix = "Team_";
  static constexpr const char* RoomChannelPrefix = "KRM_ROOM_";
  bool IsChannelMember(const std::string& username, const std::string& channel) const;
  // Whether `channel` is a team's channel (either name) that the user is no member of now.
  bool IsTeamChannelLeft(const std::string& username, const std::string& channel) const;
  // Main thread: the user has left a team (or was removed, or the team dissolved), so the
  // chat takes the user out of its channel. Unset: nothing.
  std::function<void(const std::string& username)> LeftTeam;

 protected:
  void Register(GameOpsModule& core) override;
  void OnDestroy() override;

 private:
  struct Team;
  struct Member;
  struct MatchingRoom;
  struct Party;

  static GameOpsModule::Parser Live(GameOpsModule::Parser parser);
  void RegisterTeams(GameOpsModule& core);
  void RegisterMatching(GameOpsModule& core);
  void RegisterRooms(GameOpsModule& core);
  void RegisterAdverts(GameOpsModule& core);

  // Teams.
  Team* TeamOfUser(const std::string& key);
  void PushTeam(const Team& team);
  void PushNotInTeam(const std::string& username);
  // Takes the user (by key) out of every team's invitations, pushing the teams changed.
  void WithdrawInvitations(const std::string& key);
  void RemoveFromTeam(const std::string& username, bool pushRemoved);
  void PushReadiness(const Team& team, std::uint32_t status);
  void EndReadiness(Team& team);

  // Matching.
  bool IsBusy(const std::string& key) const;
  void StartParty(Party party);
  void JoinOrOpenRoom(Party party);
  void OpenRoom(Party party);
  void StartRoom(MatchingRoom& room);
  void TrySpawn(std::int32_t roomId);
  void OnSpawnDone(std::int32_t roomId, std::int32_t spawnId);
  void GiveAccess(std::int32_t roomId, const std::shared_ptr<Vessik::MasterServer::RegisteredRoom>& gameRoom);
  void GiveAccessToParty(const Party& party, std::int32_t matchingRoomId,
                         const std::shared_ptr<Vessik::MasterServer::RegisteredRoom>& gameRoom);
  void EndMatchingFor(const std::string& username, std::int32_t roomId, bool success);
  // Gives back the arena tickets a member's ranked access took, on the member's strand.
  void RefundTickets(const Member& member);
  void EndRoom(std::int32_t roomId, bool success);
  // Takes the user out of the room (and a team leaving with them, when `withTeam`).
  void LeaveRoom(const std::string& key, bool withTeam);
  MatchingRoomDataPacket RoomData(const MatchingRoom& room) const;
  void PushRoom(const MatchingRoom& room, std::int16_t opCode);
  std::optional<GameServerArgs> ArgsOf(const MatchingRoom& room) const;
  // The seats its game server registers: the players it gathered, more for a hub.
  std::uint8_t RoomSeats(const MatchingRoom& room) const;
  engine::Routine Tick();
  // Starts the room once its gathering time is over, if it is still gathering then.
  engine::Routine StartWhenGathered(std::int32_t roomId, float seconds);

  // Rooms.
  void OnRoomRegistered(Vessik::MasterServer::RegisteredRoom& room);
  void OnRoomDestroyed(Vessik::MasterServer::RegisteredRoom& room);
  RoomKind KindOf(const MatchingRoom& room) const;
  // Answers `message` with the sender's access to the room; teammates get theirs as 5511.
  void AccessForTeam(const Vessik::Networking::IncommingMessagePtr& message, const std::string& sender,
                     const std::shared_ptr<Vessik::MasterServer::RegisteredRoom>& room, bool withTeam);
  std::shared_ptr<Vessik::MasterServer::RegisteredRoom> FindPublicRoom(const std::string& key, std::int32_t places,
                                                                       const Vessik::Networking::StringMap* filters);

  void OnSignedOut(const std::string& username);

  Vessik::MasterServer::RoomsModule* rooms_ = nullptr;
  Vessik::MasterServer::SpawnersModule* spawners_ = nullptr;
  Vessik::MasterServer::AuthModule* auth_ = nullptr;
  // The game store for refunds, which run on a strand after the request that charged.
  std::shared_ptr<PlayerStore> refunds_;
  engine::EventToken roomRegisteredToken_, roomDestroyedToken_, loggedOutToken_;

  std::uint64_t nextTeamId_ = 0;
  std::map<std::uint64_t, std::unique_ptr<Team>> teams_;
  std::map<std::string, std::uint64_t> teamOfUser_;
  // Latest invitation per invitee key.
  std::map<std::string, std::uint64_t> invitationOf_;
  std::set<std::string> readyFlag_;

  std::int32_t nextMatchingRoomId_ = 0;
  std::map<std::int32_t, std::unique_ptr<MatchingRoom>> matchingRooms_;
  std::map<std::string, std::int32_t> roomOfUser_;
  // Users whose start is being checked, or whose party waits for a room's echo.
  std::set<std::string> requested_;
  std::map<std::string, double> lastStart_;
  std::map<std::int32_t, RoomKind> spawnKinds_;  // what the master spawned, for the index

  std::map<std::int32_t, IndexedRoom> index_;

  std::set<std::string> advertChannel_;
  std::map<std::string, double> lastAdvert_;
  std::mt19937 random_{std::random_device{}()};

  // Lets callbacks that outlive the module do nothing.
  std::shared_ptr<MatchingOpsModule*> self_;
};

}  // namespace Korvane::GameOps
