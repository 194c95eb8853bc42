#pragma once
// The game's player profile: what it holds, and the two master modules around it.
// KorvanePlayerProfile installs the layout as the profiles module's factory, so every
// profile the master loads, stores or sends has it; game servers build the same layout for
// their players. KorvanePlayerProfileHandlerModule fetches the profile of every user who
// signs in through the process's master connection and keeps it by peer while the user
// stays signed in.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "masterserver/modules/profiles/observable_profile.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/server_module_behaviour.h"

namespace Vessik::MasterServer {
class AuthModule;
class IUserExtension;
}  // namespace Vessik::MasterServer

namespace Korvane {

struct KorvanePlayerProfileKey {
  static constexpr std::int16_t characterType = 0;
};

class KorvanePlayerProfile : public Vessik::MasterServer::ServerModuleBehaviour {
  KORVANE_DECLARE_TYPE(KorvanePlayerProfile, Vessik::MasterServer::ServerModuleBehaviour, "Korvane.KorvanePlayerProfile")

 public:
  static constexpr std::int32_t DefaultCharacterType = -1;

  KorvanePlayerProfile();

  // The master's copies are saved to the store; the peer may be null.
  static std::shared_ptr<Vessik::MasterServer::ObservableServerProfile> CreateProfileInServer(
      const std::string& username, const std::shared_ptr<Vessik::Networking::IPeer>& peer);
  static std::shared_ptr<Vessik::MasterServer::ObservableServerProfile> CreateProfileInServer(
      const std::string& username);
  static std::shared_ptr<Vessik::MasterServer::ObservableProfile> CreateProfileInClient();

  // Sets the profiles module's factory when the server has that module.
  void Initialize(Vessik::MasterServer::IServer& server) override;
};

class KorvanePlayerProfileHandlerModule : public Vessik::MasterServer::ServerModuleBehaviour {
  KORVANE_DECLARE_TYPE(KorvanePlayerProfileHandlerModule, Vessik::MasterServer::ServerModuleBehaviour,
               "Korvane.KorvanePlayerProfileHandlerModule")

 public:
  KorvanePlayerProfileHandlerModule();
  ~KorvanePlayerProfileHandlerModule() override;

  std::int32_t profilerHandlingPermissionLevel = 50;
  Vessik::Networking::LogLevel logLevel = Vessik::Networking::LogLevel::Info;

  static void DeclareFields(engine::Fields<KorvanePlayerProfileHandlerModule>& f) {
    f.Field("profilerHandlingPermissionLevel", &KorvanePlayerProfileHandlerModule::profilerHandlingPermissionLevel)
        .Field("logLevel", &KorvanePlayerProfileHandlerModule::logLevel);
  }

  void Initialize(Vessik::MasterServer::IServer& server) override;
  virtual bool HasPermission(Vessik::Networking::IPeer& peer) const;

  // The profile fetched for a signed-in user's peer; null when there is none.
  std::shared_ptr<Vessik::MasterServer::ObservableServerProfile> GetProfile(std::int32_t peerId) const;

 protected:
  void OnDestroy() override;

 private:
  void OnLoggedIn(Vessik::MasterServer::IUserExtension& user);
  void OnLoggedOut(Vessik::MasterServer::IUserExtension& user);

  std::map<std::int32_t, std::shared_ptr<Vessik::MasterServer::ObservableServerProfile>> profileByPeerId;
  engine::Ref<Vessik::MasterServer::AuthModule> auth;
  Vessik::Networking::WqLogger* logger = nullptr;
  engine::EventToken loggedInToken_;
  engine::EventToken loggedOutToken_;
  std::shared_ptr<KorvanePlayerProfileHandlerModule*> self_;
};

}  // namespace Korvane
