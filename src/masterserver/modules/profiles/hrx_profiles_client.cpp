/*
 * Asks the master for a profile and fills the caller's object from the answer. The push handler is
 * set only once that fill has succeeded, so later changes land on a full copy. Request and pushes
 * share one connection: the one passed in or, in the shorter overload, the client's own.
 */
#include "masterserver/modules/profiles/hrx_profiles_client.h"

#include <exception>
#include <string>
#include <utility>

#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/refusal_text.h"

namespace Vessik::MasterServer {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

HrxProfilesClient::HrxProfilesClient(ConnectionPtr connection) : HrxBaseClient(std::move(connection)) {}

void HrxProfilesClient::Install() {
  Hrx::Install<HrxProfilesClient>(HrxModulePlace::Client);
}

void HrxProfilesClient::GetProfileValues(std::shared_ptr<ObservableProfile> profile,
                                         Networking::SuccessCallback callback) {
  GetProfileValues(std::move(profile), std::move(callback), Connection());
}

void HrxProfilesClient::GetProfileValues(std::shared_ptr<ObservableProfile> profile,
                                         Networking::SuccessCallback callback, const ConnectionPtr& connection) {
  if (!connection || !connection->IsConnected()) {
    // Here the callback runs before the method returns, not later with an answer.
    callback(false, std::string(NotConnected));
    return;
  }
  const std::int32_t count = profile->PropertyCount();
  // Weak, so that the pending answer's callback does not itself keep the connection alive.
  std::weak_ptr<Networking::BaseClientSocket> weakConnection = connection;
  connection->SendMessage(
      HrxOpCodes::ClientProfileRequest, count,
      [profile, callback, weakConnection](ResponseStatus status, const IncommingMessagePtr& response) {
        if (auto refusal = Networking::Refusal(status, response)) return callback(false, *refusal);
        try {
          profile->FromBytes(response->AsBytes());
        } catch (const std::exception& error) {
          callback(false, std::string("The profile the master sent cannot be read: ") + error.what());
          return;
        }
        // A mirror never broadcasts: what the fill marked is forgotten.
        profile->ClearUpdates();
        // With the connection gone there is nothing to listen on, but the filled profile still
        // counts as a success.
        if (auto live = weakConnection.lock()) {
          std::weak_ptr<ObservableProfile> weakProfile = profile;
          // The handler holds the profile weakly: once the caller drops it, pushes are ignored.
          live->SetHandler(HrxOpCodes::UpdateClientProfile, [weakProfile](const IncommingMessagePtr& push) {
            const auto target = weakProfile.lock();
            if (!target) return;
            try {
              target->ApplyUpdates(push->AsBytes());
            } catch (const std::exception& error) {
              Networking::Logs::Error(std::string("A profile update from the master cannot be applied: ") +
                                      error.what());
            }
            // Reached after a failed update too, so its marks are not left behind.
            target->ClearUpdates();
          });
        }
        callback(true, std::nullopt);
      });
}

}  // namespace Vessik::MasterServer
