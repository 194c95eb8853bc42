#pragma once
// The client's one entry point to the master server for the game's own operations: a facade
// of static operations over session state that lives in the current world (one client per
// world), so any screen can call it without holding a reference.
//
// Everything runs on the main thread: answers and pushes arrive while the world polls the
// master connection. A listener that throws is logged and the others are still told.
//
// The sign-in chain: the accounts client's sign-in, then the player record (5002), the
// mission states (5100), the battle-pass season (5704), the stages (5601) and the ranked
// season (5803), each asked for once the one before has answered. The caller's callback
// hears the sign-in's status and account once the last step succeeded, or the first
// failure; then every listener hears OnLogin and OnRefreshMissionStates.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "playerdata/battle_data.h"
#include "client/playerdata/operations/player_operations.h"
#include "playerdata/player_data.h"
#include "client/session/client_event_listener.h"
#include "client/session/master_server_info.h"
#include "client/session/matching_room_info.h"
#include "client/session/room_logic_helper.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "content/items/progression.h"
#include "content/settings/settings_documents.h"
#include "masterserver/modules/account_info_packet.h"
#include "masterserver/modules/hrx_auth_client.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/serialization_extensions.h"

namespace Korvane {

// A date of the phone's own clock: the wall time of the local zone, kept as a time point.
using LocalTime = std::chrono::system_clock::time_point;
LocalTime ToLocalTime(UtcTime utc);

class KorvaneGameManager {
 public:
  using StringMap = Vessik::Networking::StringMap;
  using ResponseStatus = Vessik::Networking::ResponseStatus;
  using LoginCallback = Vessik::MasterServer::HrxAuthClient::LoginCallback;
  using RegisterGuestAccountCallback =
      std::function<void(bool isSuccessful, const std::string& guestLoginToken, const OptionalText& error)>;

  // The refusal of a sign-in or registration asked for while another is in flight.
  static constexpr const char* LoginAlreadyInProgress = Vessik::MasterServer::HrxAuthClient::LoginAlreadyInProgress;

  // Session state of the current world, in the order the screens read it.
  struct State {
    ListenerList<IClientMatchingEventListener> clientMatchingEventListeners;
    bool isCurrentlyMatching = false;
    bool manualDisconnect = false;
    std::optional<std::string> username;
    std::uint32_t userId = 0;
    bool joiningRandomRoom = false;
    bool managingAccount = false;
    std::uint32_t localLoginNo = 0;
    std::optional<std::string> loginId;
    std::optional<LadderRank> lastLadderRank;
    std::optional<RankedBattleSeasonInfo> currentRankedBattleSeasonInfo;
    std::optional<LocalTime> currentRankedBattleSeasonEndTime;
    std::vector<RankedBattleSeasonInfo> recentRankedBattleSeasonInfos;
    MasterServerListContent masterServerList;
    ListenerList<IClientEventListener> listeners;
    std::optional<MasterServerInfo> connectingMasterServerInfo;
    std::optional<MasterServerInfo> connectedMasterServerInfo;
    std::optional<std::string> guestLoginToken;
  };
  static const State& state();

  static const KorvaneGameSettings* gameSettings();
  // Empty without settings.
  static std::string gameVersion();
  static bool isGuest();

  // ---- connection ----
  static void ConnectToMasterSrevrer(const MasterServerInfo& info);
  static void Disconnect();
  static void Logout();
  static bool IsConnected();
  static bool IsLoggedIn();

  // ---- listeners ----
  static void RegisterEventListener(IClientEventListener* listener);
  static void UnregisterEventListener(IClientEventListener* listener);
  static void RegisterMatchingEventListener(IClientMatchingEventListener* listener);
  static void UnregisterMatchingEventListener(IClientMatchingEventListener* listener);
  static void PopulateEvent(const std::function<void(IClientEventListener&)>& action);
  static void PopulateMatchingEvent(const std::function<void(IClientMatchingEventListener&)>& action);

  static const MasterServerListContent& LoadMasterServerListContent(std::string_view json);
  static void ResetLastLadderRank();
  static constexpr bool IsAUPlatform() { return false; }
  static constexpr bool IsIOSPlatform() { return false; }
  static constexpr bool IsHuaweiPlatform() { return false; }

  // ---- sign-in, registration, conversion ----
  // False when not connected. A sign-in asked for while one is in flight is refused at once
  // through the callback (LoginAlreadyInProgress) and returns false: nothing is sent.
  static bool Login(StringMap signinData, LoginCallback callback, bool retryIfDuplicateLogin);
  static bool NormalLogin(const std::string& loginID, const std::string& password, LoginCallback callback);
  static bool GuestLogin(const std::string& guestLoginToken, LoginCallback callback);
  static bool GoogleLogin(const std::string& idToken, LoginCallback callback);
  static bool FacebookLogin(const std::string& inputToken, LoginCallback callback);
  static bool GameCenterLogin(const std::string& playerId, const std::string& publicKeyUrl, std::int64_t timestamp,
                              const std::string& signature, const std::string& salt, LoginCallback callback);

  static bool RegisterGuestAccount(const std::string& username, RegisterGuestAccountCallback callback);
  static bool RegisterNormalAccount(const std::string& loginID, const std::string& username,
                                    const std::string& password, const std::string& email, SuccessCallback callback);
  static bool RegisterGoogleAccount(const std::string& idToken, const std::string& username, SuccessCallback callback);
  static bool RegisterGameCenterAccount(const std::string& playerId, const std::string& publicKeyUrl,
                                        std::int64_t timestamp, const std::string& signature,
                                        const std::string& salt, const std::string& username,
                                        SuccessCallback callback);
  static bool RegisterFacebookAccount(const std::string& inputToken, const std::string& username,
                                      SuccessCallback callback);
  static bool IsUsernameValid(const std::string& username);

  static bool ConvertGuestAccount(StringMap data, SuccessCallback callback);
  static bool ConvertGuestAccountToNormalAccount(const std::string& guestLoginToken, const std::string& loginID,
                                                 const std::string& password, const std::string& email,
                                                 SuccessCallback callback);
  static bool ConvertGuestAccountToGoogleAccount(const std::string& guestLoginToken, const std::string& idToken,
                                                 SuccessCallback callback);
  static bool ConvertGuestAccountToGameCenterAccount(const std::string& guestLoginToken, const std::string& playerId,
                                                     const std::string& publicKeyUrl, std::int64_t timestamp,
                                                     const std::string& signature, const std::string& salt,
                                                     SuccessCallback callback);
  static bool ConvertGuestAccountToFacebookAccount(const std::string& guestLoginToken, const std::string& inputToken,
                                                   SuccessCallback callback);

  // ---- pushes and player data ----
  static void RegisterHandlers();
  static void OnRefreshPlayerData(const Vessik::Networking::IncommingMessagePtr& message);
  static void OnClientGetNotification(const Vessik::Networking::IncommingMessagePtr& message);
  static void OnClientNotifyRankedBattleRankingResult(const Vessik::Networking::IncommingMessagePtr& message);
  static void RefreshPlayerData(const PlayerData& playerData, const Vessik::MasterServer::AccountInfoPacket* accountInfo,
                                bool reloadLocalData);
  static void RefreshPlayerBattlePassSeasonData(const PlayerBattlePassSeasonData& data);

  // ---- missions and ranked seasons ----
  static void GetAvailableMissions(GetPlayerAvaliableMissionStatesCallback callback);
  static void AcceptMission(std::uint32_t missionItemID, ManipulateMissionCallback callback);
  static void DeclineMission(std::uint32_t missionItemID, ManipulateMissionCallback callback);
  static void CompleteMission(std::uint32_t missionItemID, ManipulateMissionCallback callback);
  static void RefreshRankedBattleSeasonData(std::function<void(bool)> callback);
  static void OnRefreshMissionStates(const Vessik::Networking::IncommingMessagePtr& message);
  static void OnRefreshCurrentRankedBattleSeasonData(const Vessik::Networking::IncommingMessagePtr& message);
  static bool OnRefreshCurrentRankedBattleSeasonDataInternal(const Vessik::Networking::IncommingMessagePtr& message);
  // The content's season of a reference; null when the content does not hold it.
  static const RankedBattleSeason* SeasonOf(const RankedBattleSeasonInfo& info);

  // ---- matchmaking (korvane_game_manager_matching.cpp) ----
  using MatchAvaliablityDelegate = std::function<void(bool available, const MatchingAvailability& availability)>;
  using SimpleMatchAvaliablityDelegate =
      std::function<void(bool available, const SimpleMatchingAvailability& availability)>;
  using FindMatchingRoomsCallback =
      std::function<void(bool isSuccessful, const std::vector<SimpleMatchingRoomDataPacket>* rooms)>;
  using StartGameCallback =
      std::function<void(bool isSuccessful, const OptionalText& error, StartGameResponse response)>;
  // The room the player gathers in; empty outside a matching.
  static const MatchingRoomInfo& currentMatchingInfo();
  static bool StartMatching(bool withTeam, const std::string& matchingType, bool disableAutoMatching,
                            const StringMap& matchingProperties);
  static bool StartPVPMatching(bool withTeam, std::uint8_t gameModeIndex);
  static bool StartRankedPVPMatching(bool withTeam);
  static bool StartPVEMatching(bool withTeam, std::uint32_t gameLevelId, bool autoMatching, bool isTutorial);
  static bool StartCustomPVPMatching(bool withTeam, std::uint8_t gameModeIndex, std::uint8_t mapIndex,
                                     std::int32_t maxPlayers, const std::string& description, const std::string& password);
  static bool StartSafeZoneMatching();
  static void StopMatching(bool withTeam, SuccessCallback callback);
  static bool FindPVEMatchingRooms(std::uint32_t gameLevelId, FindMatchingRoomsCallback callback);
  static bool FindCustomPVPMatchingRooms(FindMatchingRoomsCallback callback);
  static bool JoinMatchingRoom(std::int32_t matchingRoomID, const std::string& password, SuccessCallback callback);
  static bool MatchingRoomStartGame(StartGameCallback callback);
  static bool SendMatchingRoomRequest(const StringMap& request, SuccessCallback callback = {});
  static bool CheckForMatchAvailabitiy(const std::string& matchingType, const StringMap& matchingProperties,
                                       MatchAvaliablityDelegate callback);
  static bool CheckForRankedMatchAvailabitiy(MatchAvaliablityDelegate callback);
  static bool CheckForRaidAvailabitiy(MatchAvaliablityDelegate callback);
  static bool GetNextAvailableMatchTime(const std::string& matchingType, const StringMap& matchingProperties,
                                        SimpleMatchAvaliablityDelegate callback);
  static bool GetNextRankedMatchAvailabitiy(SimpleMatchAvaliablityDelegate callback);
  static bool GetNextRaidAvailabitiy(SimpleMatchAvaliablityDelegate callback);
  static void RegisterMatchingHandlers();
  static void ClearMatchingInfo();
  // Room access (5510-5514) and the direct ways into rooms.
  static bool JoinRandomGame(std::uint8_t mapType, std::uint8_t gameModeIndex,
                             std::function<void(const Vessik::MasterServer::RoomAccessPacket&)> onJoinRoomSucceed,
                             std::function<void()> onRoomNotFound, std::function<void(const std::string&)> onJoinRoomFailed,
                             std::function<void(StringMap&)> onModifyFilters, bool withTeam = false);
  static bool JoinRandomGameWithTeam(std::uint8_t mapType, std::uint8_t gameModeIndex,
                                     std::function<void(const Vessik::MasterServer::RoomAccessPacket&)> onJoinRoomSucceed,
                                     std::function<void()> onRoomNotFound,
                                     std::function<void(const std::string&)> onJoinRoomFailed,
                                     std::function<void(StringMap&)> onModifyFilters);
  static void GetConcurrentRoomCount(std::uint8_t mapType, std::int32_t leastAvailableSlots,
                                     std::function<void(std::int32_t)> callback);
  // Room creation by spawn request, "Quick Game" in no region unless named: null, doing
  // nothing, while a random join waits for its answer. The team forms ask the master for the
  // team's access to the spawned room (5023); the others take the rooms client's own.
  using RoomCreation = std::shared_ptr<QeHrx::IRoomCreationController>;
  static RoomCreation CreateGame(std::function<void(StringMap&)> onModifyGameServerOptions);
  static RoomCreation CreateGameWithTeam(std::function<void(StringMap&)> onModifyGameServerOptions);
  static RoomCreation CreateGame(const std::string& roomName, std::uint8_t mapIndex, std::uint8_t gameModeIndex,
                                 std::uint8_t maxPlayerIndex);
  static RoomCreation CreateSafeZone();
  static RoomCreation CreateSafeZoneWithTeam();
  static RoomCreation CreateRandomPVEGame();
  static RoomCreation CreateRandomPVEGameWithTeam();
  static RoomCreation CreateRandomPVPGame(std::uint8_t gameModeIndex);
  static RoomCreation CreateRandomPVPGameWithTeam(std::uint8_t gameModeIndex);
  static RoomCreation CreatePVEGame(std::uint32_t gameLevelId);
  static RoomCreation CreatePVEGameWithTeam(std::uint32_t gameLevelId);
  // A listed room by its identifier; false, doing nothing, while a random join waits.
  static bool JoinGame(std::int32_t roomId, const std::string& roomPassword,
                       std::function<void(const Vessik::MasterServer::RoomAccessPacket&)> onJoinRoomSucceed,
                       std::function<void(const std::string&)> onJoinRoomFailed);
  // True without a team or as its leader (the first member).
  static bool HasAuthorityToJoinOrCreateGame();
  // The phone's own games (a solo stage, the single safe zone) go to whoever hosts them; by
  // default the scene's room connector.
  static void SetLocalGameHandlers(std::function<void(const std::string& username, std::uint32_t gameLevelId)> soloPve,
                                   std::function<void(const std::string& username)> singleSafeZone);

  // ---- friends, teams and readiness ----
  static void SendFriendInvitation(std::int32_t inviteeId, SuccessCallback callback);
  static void SendFriendInvitation(const std::string& inviteeName, SuccessCallback callback);
  static void AcceptFriendInvitation(const std::string& inviter, SuccessCallback callback);
  static void DeclineFriendInvitation(const std::string& inviter, SuccessCallback callback);
  static void RemoveFriend(const std::string& friendToRemove, SuccessCallback callback);
  static void SendTeamMemberInvitation(const std::string& invitee, SuccessCallback callback);
  static void AcceptTeamMemberInvitation(SuccessCallback callback);
  static void DeclineTeamMemberInvitation(SuccessCallback callback);
  static void RemoveTeamMember(const std::string& teamMemberToRemove, SuccessCallback callback);
  static void LeaveTeam(SuccessCallback callback);
  static void SetReadyFrag(bool isReady, SuccessCallback callback);
  static void InitiateTeamReadinessQuery(SuccessCallback callback, std::function<void()> onTeamReadyCallback);
  static void ReplyTeamReadinessQuery(bool ready, SuccessCallback callback);
  static void RegisterTeamHandlers();

 private:
  friend struct SessionAccess;
  static State& Mutable();
  static void ManipulateMission(std::int16_t opCode, std::uint32_t missionItemID, ManipulateMissionCallback callback);
  static bool SendRegistration(StringMap data, Vessik::MasterServer::HrxAuthClient::SuccessCallbackWithMessage reply);
};

}  // namespace Korvane
