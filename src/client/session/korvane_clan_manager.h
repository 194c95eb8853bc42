#pragma once
// The client's side of the master's clans: every clan request (6000-6022) and the clan
// pushes, which go to the registered clan listeners in the order they registered. The
// screens register while they are shown, send through it and redraw from the pushes; the
// replies only say whether a request went through.
//
// All of it is class-wide and lives in the current world; the push handlers are set on the
// world's master connection at the first use (a listener's registration or a request).
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/playerdata/operations/player_operations.h"
#include "client/session/clan_infos.h"
#include "client/session/client_event_listener.h"
#include "client/session/listener_list.h"
#include "playerdata/clan_data.h"

namespace Korvane {

struct PlayerClanInviteeInfo {
  std::string username;
  friend bool operator==(const PlayerClanInviteeInfo&, const PlayerClanInviteeInfo&) = default;
};

class IClientClanEventListener : public ListenerLife {
 public:
  virtual ~IClientClanEventListener() = default;
  virtual void OnRefreshClanList(const std::vector<PlayerClanInfo>& /*clans*/, std::uint32_t /*pageTotal*/) {}
  virtual void OnRefreshInviteeList(const std::vector<PlayerClanInviteeInfo>& /*inviteeList*/) {}
  // `playerClanInfo` is null with NotInClan.
  virtual void OnRefreshClanInfo(ClanUserStatus /*clanUserStatus*/, const PlayerClanInfo* /*playerClanInfo*/) {}
  virtual void OnRefreshOtherClanInfo(const std::vector<PlayerClanInfo>& /*clanInfoList*/) {}
  // No push raises it.
  virtual void OnRefreshClanMember(const std::vector<PlayerClanMemberInfo>& /*clanMembers*/) {}
  virtual void OnRefreshPendingMembers(const std::vector<ClanInviteeProfile>& /*inviteeProfileList*/) {}
  virtual void OnRefreshClanMembers(const std::vector<ClanMemberProfile>& /*memberProfileList*/) {}
  virtual void OnRefreshLeaveClan() {}
  virtual void OnRefreshBeKickClan() {}
  virtual void OnRefreshClanPendingStatus(bool /*isPending*/) {}
};

// A player's clan record (6016) and own pending request (6017). Every failure reaches the
// callback as (none, translated text); nothing throws.
class ClanDataOperations {
 public:
  using GetPlayerClanDataCallback =
      std::function<void(const std::optional<PlayerClanData>& playerClanData, const OptionalText& error)>;
  using GetPlayerClanPendingDataCallback =
      std::function<void(const std::optional<PlayerClanPendingData>& playerClanTotalData, const OptionalText& error)>;

  static constexpr const char* NotInClan = "Not in clan";
  static constexpr const char* NotInData = "Not in data";

  static void GetPlayerClanData(const std::string& username, GetPlayerClanDataCallback callback);
  static void GetClanPendingData(GetPlayerClanPendingDataCallback callback);
};

class KorvaneClanManager {
 public:
  static void RegisterEventListener(IClientClanEventListener* listener);
  static void UnregisterEventListener(IClientClanEventListener* listener);
  static std::size_t ListenerCount();
  // Tells every live listener, in registration order; a destroyed one is dropped.
  static void PopulateEvent(const std::function<void(IClientClanEventListener&)>& action);

  // Where a refused join, accept or reject is shown besides its callback (the hub's clan
  // notice sets it while it lives); unset, the refusal is logged as "Clan notice: <text>".
  static void SetRefusalNotice(std::function<void(const std::string&)> show);

  static void SendJoinClanRequest(const std::string& clanname, SuccessCallback callback);
  static void SendCreateClanRequest(const std::string& clanname, const std::string& clanDescription,
                                    std::int32_t frameID, std::int32_t clanIconID, std::int32_t colorID,
                                    ClanStatus clanStatus, SuccessCallback callback);
  static void SendClanListRequest(std::int32_t clanPage, SuccessCallback callback);
  static void SendUserClanInfoRequest(SuccessCallback callback);
  static void SendTargetClanInfoRequest(const std::string& clanname, bool matchWholeWord, SuccessCallback callback,
                                        ClanStatus clanStatus = ClanStatus::All);
  static void SendAcceptJoinClanRequest(const std::string& clanname, const std::string& username,
                                        SuccessCallback callback);
  static void SendRejectJoinClanRequest(const std::string& clanname, const std::string& username,
                                        SuccessCallback callback);
  static void SendResignClanRequest(const std::string& clanname, SuccessCallback callback);
  static void SendKickMemberRequest(const std::string& kickedUsername, SuccessCallback callback);
  static void SendUserRemovePendingRequest(SuccessCallback callback);
  static void SendModifyClanDetailRequest(const std::string& clanname, const std::string& clanDescription,
                                          std::int32_t frameID, std::int32_t clanIconID, std::int32_t colorID,
                                          ClanStatus clanStatus, SuccessCallback callback);
  static void SendModifyClanPositionRequest(const std::string& clanname, const std::string& targetusername,
                                            ClanPosition targetPosition, SuccessCallback callback);

  // Starts the 6016 request for the signed-in player and returns what its callback stored
  // by then: none, since the answer comes later.
  static std::optional<PlayerClanData> GetPlayerClanData();

  // Sets the push handlers on the world's master connection (done at the first use).
  static void RegisterHandlers();
};

// Runs one stored action when the player signs in.
class KorvaneClanEventLogin : public IClientEventListener {
 public:
  explicit KorvaneClanEventLogin(std::function<void()> callback = {}) : clanAction_(std::move(callback)) {}
  void RegisterHandler(std::function<void()> callback) { clanAction_ = std::move(callback); }
  void UnRegisterHandler() { clanAction_ = nullptr; }
  void OnLogin() override;

 private:
  std::function<void()> clanAction_;
};

}  // namespace Korvane
