#pragma once
// The game-server side of the profiles module: fetches the profiles of the players it hosts
// from the master (32069) and sends their changes back, gathered into one change set every
// ProfileUpdatesInterval seconds of game time (32070).
//
// Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/routines/routine.h"
#include "masterserver/modules/profiles/observable_profile.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_base_client.h"
#include "masterserver/net/success_callback.h"

namespace Vessik::MasterServer {

class HrxProfilesServer : public Networking::HrxBaseClient {
 public:
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;

  static constexpr const char* NotConnected = "Not connected";
  static constexpr const char* UnknownError = "Unknown error";

  explicit HrxProfilesServer(ConnectionPtr connection);
  ~HrxProfilesServer() override;

  // Gives the current world's facade an HrxProfilesServer: Hrx::Server().Get<HrxProfilesServer>().
  static void Install();

  float ProfileUpdatesInterval = 0.1F;

  // Fills the profile with the master's copy of its user's and from then on sends its
  // changes, until it is disposed. A failure calls back with the translated refusal.
  void FillProfileValues(std::shared_ptr<ObservableServerProfile> profile, Networking::SuccessCallback callback);
  void FillProfileValues(std::shared_ptr<ObservableServerProfile> profile, Networking::SuccessCallback callback,
                         const ConnectionPtr& connection);

 private:
  void OnProfileModified(const std::shared_ptr<ObservableServerProfile>& profile, const ConnectionPtr& connection);
  void OnProfileDisposed(ObservableServerProfile& profile);
  static engine::Routine KeepSendingUpdates(std::weak_ptr<HrxProfilesServer*> self,
                                            std::weak_ptr<Networking::BaseClientSocket> connection);
  void SendModified(Networking::BaseClientSocket& connection);

  std::map<std::string, std::shared_ptr<ObservableServerProfile>> profiles_;
  // Changed since the last send, in the order of their first change.
  std::vector<std::shared_ptr<ObservableServerProfile>> modifiedProfiles_;
  // Runs while its connection exists; false once it has ended.
  engine::RoutineHandle sendLoop_;
  std::shared_ptr<HrxProfilesServer*> self_;
};

}  // namespace Vessik::MasterServer
