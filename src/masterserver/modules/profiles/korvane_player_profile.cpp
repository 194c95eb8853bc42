/*
 * Defines the layout of the player profile and ties it to the master's modules. One module hands
 * the profiles module a factory that builds this layout. The other listens for sign-ins, builds an
 * empty profile of the same layout, has the server profiles API fill it, and keeps it by peer id
 * until sign-out. The fill answers later, so its callback works from copied values and weak
 * handles and checks what still exists.
 */
#include "masterserver/modules/profiles/korvane_player_profile.h"

#include <optional>
#include <utility>

#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/modules/profiles/hrx_profiles_server.h"
#include "masterserver/modules/profiles/observable_scalars.h"
#include "masterserver/modules/profiles/profiles_module.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/base_peer.h"
#include "masterserver/net/hrx.h"

namespace Korvane {

using Vessik::MasterServer::AuthModule;
using Vessik::MasterServer::Hrx;
using Vessik::MasterServer::HrxProfilesServer;
using Vessik::MasterServer::IServer;
using Vessik::MasterServer::IUserExtension;
using Vessik::MasterServer::ObservableInt;
using Vessik::MasterServer::ObservableProfile;
using Vessik::MasterServer::ObservableServerProfile;
using Vessik::MasterServer::ProfilesModule;
using Vessik::Networking::IPeer;

// ---- KorvanePlayerProfile

KorvanePlayerProfile::KorvanePlayerProfile() { AddOptionalDependency<ProfilesModule>(); }

// A new property has to be added here and in CreateProfileInClient under the same key and type,
// since the client reads bytes written from this layout.
std::shared_ptr<ObservableServerProfile> KorvanePlayerProfile::CreateProfileInServer(
    const std::string& username, const std::shared_ptr<IPeer>& peer) {
  auto profile = std::make_shared<ObservableServerProfile>(username, peer);
  profile->Add(std::make_shared<ObservableInt>(KorvanePlayerProfileKey::characterType, DefaultCharacterType));
  // The master keeps this profile across sign-ins and restarts: its copy must reach the
  // store (game servers never save theirs).
  profile->ShouldBeSavedToDatabase = true;
  return profile;
}

std::shared_ptr<ObservableServerProfile> KorvanePlayerProfile::CreateProfileInServer(const std::string& username) {
  return CreateProfileInServer(username, nullptr);
}

// Carries no username, peer or save flag: a client's copy is only filled and updated from the
// master.
std::shared_ptr<ObservableProfile> KorvanePlayerProfile::CreateProfileInClient() {
  auto profile = std::make_shared<ObservableProfile>();
  profile->Add(std::make_shared<ObservableInt>(KorvanePlayerProfileKey::characterType, DefaultCharacterType));
  return profile;
}

void KorvanePlayerProfile::Initialize(IServer& server) {
  ServerModuleBehaviour::Initialize(server);
  // The dependency is optional, so without a profiles module this does nothing. The factory
  // captures nothing and therefore does not rely on this module staying alive.
  if (auto* profiles = server.GetModule<ProfilesModule>()) {
    profiles->ProfileFactory = [](const std::string& username, const std::shared_ptr<IPeer>& peer) {
      return CreateProfileInServer(username, peer);
    };
  }
}

// ---- KorvanePlayerProfileHandlerModule

KorvanePlayerProfileHandlerModule::KorvanePlayerProfileHandlerModule()
    : logger(&Vessik::Networking::LogManager::GetLogger("KorvanePlayerProfileHandlerModule")),
      self_(std::make_shared<KorvanePlayerProfileHandlerModule*>(this)) {
  // Both are declared as required, unlike the optional dependency of KorvanePlayerProfile, because
  // sign-in events come from the one and profiles from the other.
  AddDependency<AuthModule>();
  AddDependency<ProfilesModule>();
  logger->logLevel = logLevel;
}

KorvanePlayerProfileHandlerModule::~KorvanePlayerProfileHandlerModule() { self_.reset(); }

void KorvanePlayerProfileHandlerModule::Initialize(IServer& server) {
  ServerModuleBehaviour::Initialize(server);
  // The level may have been set after creation.
  logger->logLevel = logLevel;
  // Peer ids kept from an earlier initialization would not belong to this server's peers.
  profileByPeerId.clear();
  AuthModule* accounts = server.GetModule<AuthModule>();
  if (!accounts) return;
  auth = accounts;
  // The listeners hold this handle instead of the module, so an event raised after the module is
  // destroyed finds nothing to call.
  std::weak_ptr<KorvanePlayerProfileHandlerModule*> weak = self_;
  loggedInToken_ = accounts->LoggedIn().Subscribe([weak](IUserExtension& user) {
    if (auto self = weak.lock()) (**self).OnLoggedIn(user);
  });
  loggedOutToken_ = accounts->LoggedOut().Subscribe([weak](IUserExtension& user) {
    if (auto self = weak.lock()) (**self).OnLoggedOut(user);
  });
}

void KorvanePlayerProfileHandlerModule::OnDestroy() {
  // Null when Initialize found no accounts module; then there are no subscriptions to remove.
  if (AuthModule* accounts = auth.Get()) {
    accounts->LoggedIn().Unsubscribe(loggedInToken_);
    accounts->LoggedOut().Unsubscribe(loggedOutToken_);
  }
}

// The highest permission passes without a look at the level. Otherwise the level must reach the
// threshold: with the default of 50, a peer at 50 passes, and one at 49 or without the security
// extension does not.
bool KorvanePlayerProfileHandlerModule::HasPermission(IPeer& peer) const {
  if (peer.HasHighestPermission()) return true;
  const auto security = peer.GetExtension<Vessik::MasterServer::PeerSecurityExtension>();
  return security && security->PermissionLevel >= profilerHandlingPermissionLevel;
}

std::shared_ptr<ObservableServerProfile> KorvanePlayerProfileHandlerModule::GetProfile(std::int32_t peerId) const {
  const auto found = profileByPeerId.find(peerId);
  return found == profileByPeerId.end() ? nullptr : found->second;
}

void KorvanePlayerProfileHandlerModule::OnLoggedIn(IUserExtension& user) {
  // The name and id are copied now because the answer may arrive after the user object is gone.
  const std::string username = user.Username();
  IPeer& peer = user.Peer();
  const std::int32_t peerId = peer.Id();
  std::weak_ptr<IPeer> weakPeer;
  // The event gives only a reference, and the weak pointer comes from BasePeer. For another kind
  // of peer it stays empty, and the callback treats that peer as gone.
  if (auto* base = dynamic_cast<Vessik::Networking::BasePeer*>(&peer)) weakPeer = base->weak_from_this();
  auto profile = KorvanePlayerProfile::CreateProfileInServer(username);
  std::weak_ptr<KorvanePlayerProfileHandlerModule*> weak = self_;
  // Handles every outcome, including the missing API below. It shares the profile object passed to
  // FillProfileValues, so on success that object is already filled.
  auto done = [weak, username, peerId, weakPeer, profile](bool ok, const std::optional<std::string>& error) {
    auto self = weak.lock();
    if (!self) return;
    KorvanePlayerProfileHandlerModule& module = **self;
    const auto peer = weakPeer.lock();
    if (!ok) {
      module.logger->Error("Failed to get profile of user " + username + ". Error: " + error.value_or(""));
      // A user whose profile could not be loaded is disconnected instead of staying on without
      // one.
      if (peer) peer->Disconnect("Internal Server Error");
      return;
    }
    module.logger->Debug("Got profiler of " + username);
    // Kept only while the user is still on that connection.
    if (peer && peer->IsConnected()) module.profileByPeerId[peerId] = profile;
  };
  const auto api = Hrx::Server().Get<HrxProfilesServer>();
  if (!api) {
    done(false, std::string("the server profiles API is not installed"));
    return;
  }
  api->FillProfileValues(profile, done);
}

void KorvanePlayerProfileHandlerModule::OnLoggedOut(IUserExtension& user) {
  // Erasing an id that was not stored, such as after a failed fill, has no effect.
  profileByPeerId.erase(user.Peer().Id());
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::KorvanePlayerProfile)
KORVANE_DEFINE_TYPE(Korvane::KorvanePlayerProfileHandlerModule)
