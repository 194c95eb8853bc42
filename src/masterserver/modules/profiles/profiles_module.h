#pragma once
// The master's profiles module: one server profile per signed-in user, loaded from the
// profile store at sign-in, saved SaveProfileInterval seconds after its first change,
// pushed to the user's client ClientUpdateInterval seconds after it (the next frame by
// default), served in full to the client (32068) and to game servers (32069), changed by
// game servers (32070) and unloaded UnloadProfileAfter seconds after the user's last
// disconnection. A user who signs in again before that keeps the loaded profile.
//
// Threads: handlers, events and routines run on the main thread. The store is never called
// there: every load and save runs, in the order it was asked for, on the module's worker
// fiber with a record of the profile's text form, and its result comes back through the
// main-thread queue. Requests for a profile that is still loading wait for it.
//
// Safety: reading or changing another user's profile takes EditProfilePermissionLevel, and
// with IsUserHostedBy set a game server changes only the users the hook grants it. A change
// set is checked whole before anything of it is applied: a malformed or refused set
// changes nothing (refusals are answered only when the sender asked for an answer).
// Changes for users that are not loaded are ignored.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/routines/routine.h"
#include "foundation/pool_fiber.h"
#include "masterserver/modules/profiles/observable_profile.h"
#include "masterserver/modules/profiles/profiles_database.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/server_module_behaviour.h"

namespace engine {
class World;
}

namespace Vessik::MasterServer {

class AuthModule;
class IUserExtension;

// Message codes the profiles module answers with, beside those of system_msg.h.
namespace ProfilesMsg {
inline constexpr std::string_view ProfileNotFound = "PNF";
inline constexpr std::string_view InsufficientPermissionLevel = "IPL";
}  // namespace ProfilesMsg

// Builds the profile of a user (with every property at its default).
using ProfileFactory = std::function<std::shared_ptr<ObservableServerProfile>(
    const std::string& username, const std::shared_ptr<Networking::IPeer>& clientPeer)>;

// Attached to a signed-in user's peer once the user's profile is loaded.
class ProfileExtension {
 public:
  // The peer must outlive the extension (it owns it).
  ProfileExtension(std::shared_ptr<ObservableServerProfile> profile, Networking::IPeer& peer)
      : username_(profile->Username()), profile_(std::move(profile)), peer_(peer) {}

  const std::string& Username() const { return username_; }
  const std::shared_ptr<ObservableServerProfile>& Profile() const { return profile_; }
  Networking::IPeer& Peer() const { return peer_; }

 private:
  std::string username_;
  std::shared_ptr<ObservableServerProfile> profile_;
  Networking::IPeer& peer_;
};

class ProfilesModule : public ServerModuleBehaviour {
  KORVANE_DECLARE_TYPE(ProfilesModule, ServerModuleBehaviour, "Vessik.MasterServer.ProfilesModule")

 public:
  ProfilesModule();
  ~ProfilesModule() override;
  ProfilesModule(const ProfilesModule&) = delete;
  ProfilesModule& operator=(const ProfilesModule&) = delete;

  // How long after the first change of a burst the profile is handed to the store. This is
  // also what a crash of the master can lose: the changes of the last SaveProfileInterval
  // seconds, and a write still on its way to the database. Everything older is stored.
  static constexpr float DefaultSaveProfileInterval = 1.0F;

  // Seconds of real time.
  float UnloadProfileAfter = 20;
  float SaveProfileInterval = DefaultSaveProfileInterval;
  float ClientUpdateInterval = 0;
  std::int32_t EditProfilePermissionLevel = 0;
  bool IgnoreProfileMissmatchError = false;
  // From the accessor registry at Initialize (the IProfilesDatabase accessor); without one
  // profiles start from their defaults and are never saved.
  std::shared_ptr<IProfilesDatabase> Database;
  // Null: empty profiles that are saved.
  MasterServer::ProfileFactory ProfileFactory;
  // Null: any game server with the permission level may change any loaded user.
  std::function<bool(Networking::IPeer& gameServer, const std::string& username)> IsUserHostedBy;
  // Spawned game servers have no level: a connection this accepts reads and changes the
  // profiles of the users IsUserHostedBy grants it, and no others. Null: none does.
  std::function<bool(Networking::IPeer& peer)> IsSpawnedGameServer;

  static void DeclareFields(engine::Fields<ProfilesModule>& f) {
    f.Field("UnloadProfileAfter", &ProfilesModule::UnloadProfileAfter)
        .Field("SaveProfileInterval", &ProfilesModule::SaveProfileInterval)
        .Field("ClientUpdateInterval", &ProfilesModule::ClientUpdateInterval)
        .Field("EditProfilePermissionLevel", &ProfilesModule::EditProfilePermissionLevel)
        .Field("IgnoreProfileMissmatchError", &ProfilesModule::IgnoreProfileMissmatchError);
  }

  void Initialize(IServer& server) override;

  virtual std::shared_ptr<ObservableServerProfile> CreateProfile(const std::string& username,
                                                                 const std::shared_ptr<Networking::IPeer>& clientPeer);
  virtual bool HasPermissionToEditProfiles(Networking::IPeer& peer) const;
  // A spawned game server that IsUserHostedBy limits to the users it hosts.
  bool IsHostingSpawnedGameServer(Networking::IPeer& peer) const;

  // The framework logger "ProfilesModule".
  Networking::WqLogger& Logger() const { return *logger_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

  virtual void HandleProfileUpdates(const Networking::IncommingMessagePtr& message);
  virtual void HandleClientProfileRequest(const Networking::IncommingMessagePtr& message);
  virtual void HandleGameServerProfileRequest(const Networking::IncommingMessagePtr& message);

 private:
  struct Entry {
    std::shared_ptr<ObservableServerProfile> profile;
    std::uint64_t loadId = 0;
    bool restored = false;
    // The connection of the latest sign-in, which gets the extension once the load is done.
    std::weak_ptr<Networking::IPeer> signInPeer;
    // Requests for the profile that came while it was loading.
    std::vector<Networking::IncommingMessagePtr> waiting;
    engine::EventToken changedToken;
    engine::RoutineHandle save;
    engine::RoutineHandle push;
    engine::RoutineHandle unload;
  };

  void OnLoggedIn(IUserExtension& user);
  void OnPeerPlayerDisconnected(Networking::IPeer& peer);
  void OnProfileChanged(ObservableServerProfile& profile);
  void StartRestore(const std::string& username, Entry& entry);
  void FinishRestore(const std::string& username, std::uint64_t loadId, ProfileRecord record,
                     const std::string& error);
  void Attach(Entry& entry, Networking::IPeer& peer);
  void StartUnload(const std::string& username, Entry& entry);
  // Drops the loaded profile, saving it first when a save is waiting. The entry's unload
  // routine is the caller's to stop.
  void Discard(const std::string& username, Entry& entry);
  // Hands the profile's current text form to the store now.
  void SaveNow(const std::shared_ptr<ObservableServerProfile>& profile);
  void OnSaveFailed(const std::string& username, const std::string& error, bool retry);
  void Redispatch(const Networking::IncommingMessagePtr& message);
  Entry* Loading(Networking::IPeer& peer);
  // The loaded entry of exactly this name (entries are kept by the name's lookup key).
  Entry* Find(const std::string& username);

  engine::Routine SaveProfile(std::shared_ptr<ObservableServerProfile> profile, float delay);
  engine::Routine SendUpdatesToClient(std::shared_ptr<ObservableServerProfile> profile, float delay);
  engine::Routine UnloadProfile(std::string username, float delay);

  Networking::WqLogger* logger_ = nullptr;
  // By UsernameKey of the user name.
  std::map<std::string, Entry> profiles_;
  std::set<std::string> debouncedSaves_;
  std::set<std::string> debouncedClientUpdates_;
  engine::Ref<AuthModule> auth_;
  std::uint64_t nextLoadId_ = 1;
  // The disconnection subscription of each signed-in peer, by peer id.
  std::map<std::int32_t, engine::EventToken> disconnectTokens_;
  engine::EventToken loggedInToken_;
  engine::World* world_ = nullptr;
  std::shared_ptr<QeConcurrencyUtility::PoolFiber> storeFiber_;
  // Lets work that reaches the main thread after the module is gone do nothing.
  std::shared_ptr<ProfilesModule*> self_;
};

}  // namespace Vessik::MasterServer
