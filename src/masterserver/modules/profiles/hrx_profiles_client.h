#pragma once
// The client side of the profiles module: fetches the signed-in user's profile from the
// master and from then on applies the changes the master pushes (32071) to it.
//
// Main thread only: answers and pushes arrive when the connection is polled.

#include <memory>

#include "masterserver/modules/profiles/observable_profile.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_base_client.h"
#include "masterserver/net/success_callback.h"

namespace Vessik::MasterServer {

class HrxProfilesClient : public Networking::HrxBaseClient {
 public:
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;

  static constexpr const char* NotConnected = "Not connected";
  static constexpr const char* UnknownError = "Unknown error";

  explicit HrxProfilesClient(ConnectionPtr connection);

  // Gives the current world's facade an HrxProfilesClient: Hrx::Client().Get<HrxProfilesClient>().
  static void Install();

  // Fills `profile` with the master's copy, then keeps applying the master's pushes to it
  // (pushes made while no profile was fetched on the connection are dropped). A failure
  // calls back with the translated refusal.
  void GetProfileValues(std::shared_ptr<ObservableProfile> profile, Networking::SuccessCallback callback);
  void GetProfileValues(std::shared_ptr<ObservableProfile> profile, Networking::SuccessCallback callback,
                        const ConnectionPtr& connection);
};

}  // namespace Vessik::MasterServer
