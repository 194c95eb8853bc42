/*
 * Loads players' profiles from the master and sends later changes back in batches. A successful
 * fill stores the profile by username and subscribes to its change and disposal events. A change
 * puts the profile in a pending list and starts the send loop if none is running; the loop wakes
 * at each interval, turns the list into one message and empties it. Callbacks and the loop reach
 * this object through a weak handle, so they do nothing once it is destroyed.
 */
#include "masterserver/modules/profiles/hrx_profiles_server.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "masterserver/modules/profiles/profile_change_set.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/v_timer.h"

namespace Vessik::MasterServer {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

// The shared box holds a plain pointer to this object. Callbacks keep weak references to the box
// and must lock it before they use the pointer.
HrxProfilesServer::HrxProfilesServer(ConnectionPtr connection)
    : HrxBaseClient(std::move(connection)), self_(std::make_shared<HrxProfilesServer*>(this)) {}

// Expires the weak handles before the members are destroyed.
HrxProfilesServer::~HrxProfilesServer() { self_.reset(); }

void HrxProfilesServer::Install() {
  Hrx::Install<HrxProfilesServer>(HrxModulePlace::Server);
}

void HrxProfilesServer::FillProfileValues(std::shared_ptr<ObservableServerProfile> profile,
                                          Networking::SuccessCallback callback) {
  FillProfileValues(std::move(profile), std::move(callback), Connection());
}

void HrxProfilesServer::FillProfileValues(std::shared_ptr<ObservableServerProfile> profile,
                                          Networking::SuccessCallback callback, const ConnectionPtr& connection) {
  if (!connection || !connection->IsConnected()) {
    callback(false, std::string(NotConnected));
    return;
  }
  std::weak_ptr<HrxProfilesServer*> weak = self_;
  const std::string username = profile->Username();
  connection->SendMessage(
      HrxOpCodes::ServerProfileRequest, std::string_view(username),
      [weak, profile, callback, connection](ResponseStatus status, const IncommingMessagePtr& response) {
        if (auto refusal = Networking::Refusal(status, response)) return callback(false, *refusal);
        try {
          profile->FromBytes(response->AsBytes());
        } catch (const std::exception& error) {
          callback(false, std::string("The profile the master sent cannot be read: ") + error.what());
          return;
        }
        // Must come before the subscriptions below: the values just received are the master's own
        // and are not changes to send back.
        profile->ClearUpdates();
        auto self = weak.lock();
        // The caller still gets its filled profile, but with this object gone nobody would send
        // its changes.
        if (!self) {
          callback(true, std::nullopt);
          return;
        }
        HrxProfilesServer& server = **self;
        // A second fill for the same username replaces the earlier entry.
        server.profiles_[profile->Username()] = profile;
        std::weak_ptr<ObservableServerProfile> weakProfile = profile;
        std::weak_ptr<Networking::BaseClientSocket> weakConnection = connection;
        // The profile stores this listener, so a strong pointer to the profile here would be a
        // cycle that keeps it alive.
        profile->ModifiedInServer().Subscribe([weak, weakProfile, weakConnection](ObservableServerProfile&) {
          auto alive = weak.lock();
          auto changed = weakProfile.lock();
          auto link = weakConnection.lock();
          if (alive && changed && link) (**alive).OnProfileModified(changed, link);
        });
        profile->Disposed().Subscribe([weak](ObservableServerProfile& disposed) {
          if (auto alive = weak.lock()) (**alive).OnProfileDisposed(disposed);
        });
        callback(true, std::nullopt);
      });
}

void HrxProfilesServer::OnProfileModified(const std::shared_ptr<ObservableServerProfile>& profile,
                                          const ConnectionPtr& connection) {
  // Each profile is listed once however often it changes: changes to A, B and A again give A, B.
  // The values are collected at send time.
  if (std::find(modifiedProfiles_.begin(), modifiedProfiles_.end(), profile) == modifiedProfiles_.end()) {
    modifiedProfiles_.push_back(profile);
  }
  // The loop ends with its connection (or with the clock object); the next change starts a
  // new one on the connection it came with.
  if (sendLoop_) return;
  sendLoop_ = Networking::VTimer::Instance().StartCoroutine(KeepSendingUpdates(self_, connection));
}

void HrxProfilesServer::OnProfileDisposed(ObservableServerProfile& profile) {
  // Dispose drops every listener of the profile itself.
  const auto found = profiles_.find(profile.Username());
  // Compares the object and not just the name, so disposing an older profile does not remove a
  // newer one stored for the same user.
  if (found != profiles_.end() && found->second.get() == &profile) profiles_.erase(found);
  std::erase_if(modifiedProfiles_, [&profile](const auto& modified) { return modified.get() == &profile; });
}

void HrxProfilesServer::SendModified(Networking::BaseClientSocket& connection) {
  std::vector<ProfileChange> changes;
  changes.reserve(modifiedProfiles_.size());
  for (const auto& profile : modifiedProfiles_) {
    // The updates have to be read before they are cleared; the next batch then holds only newer
    // changes.
    changes.push_back(ProfileChange{profile->Username(), profile->GetUpdates()});
    profile->ClearUpdates();
  }
  modifiedProfiles_.clear();
  connection.SendMessage(HrxOpCodes::UpdateServerProfile, ProfileChangeSet::ToBytes(changes));
}

// Takes weak handles by value because the coroutine outlives the call that starts it.
engine::Routine HrxProfilesServer::KeepSendingUpdates(std::weak_ptr<HrxProfilesServer*> self,
                                                      std::weak_ptr<Networking::BaseClientSocket> connection) {
  for (;;) {
    float interval = 0;
    {
      // This lock must end before the wait. Held across it, the box would outlive the destructor's
      // reset and the later lock would yield a pointer to a destroyed object.
      auto alive = self.lock();
      if (!alive) co_return;
      // Read again on every turn, so a new interval applies from the next wait. At 0.1, changes
      // made 0.02 and 0.07 seconds into a wait leave together when it ends.
      interval = (**alive).ProfileUpdatesInterval;
    }
    co_await engine::WaitForSeconds(interval);
    auto alive = self.lock();
    auto link = connection.lock();
    if (!alive || !link) co_return;
    if (!(**alive).modifiedProfiles_.empty()) (**alive).SendModified(*link);
  }
}

}  // namespace Vessik::MasterServer
