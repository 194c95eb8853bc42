#pragma once
// The master's game search (32022 FindGames): a client sends a filter dictionary and gets the
// public games of every games provider, the rooms module's before the lobbies module's, in
// one list (int32 count, then each GameInfoPacket). The filter is handed to the providers
// as it came; the providers of this system list the same games whatever it says.
//
// One answer holds at most MaxResults games (the first ones in that order), so a short
// request cannot ask for the whole of a crowded master.
//
// Main thread only.

#include <memory>
#include <vector>

#include "masterserver/modules/rooms/game_info_packet.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/server_behaviour.h"
#include "masterserver/net/server_module_behaviour.h"

namespace Vessik::MasterServer {

class MatchmakerModule : public ServerModuleBehaviour {
  KORVANE_DECLARE_TYPE(MatchmakerModule, ServerModuleBehaviour, "Vessik.MasterServer.MatchmakerModule")

 public:
  MatchmakerModule();

  // Deployment value.
  std::int32_t MaxResults = 100;

  static void DeclareFields(engine::Fields<MatchmakerModule>& f) { f.Field("MaxResults", &MatchmakerModule::MaxResults); }

  // Takes the server's rooms and lobbies modules as providers and registers the handler.
  void Initialize(IServer& server) override;

  // In the order added; a provider added twice is kept once. It must outlive the module.
  void AddProvider(IGamesProvider* provider);
  const std::vector<IGamesProvider*>& GameProviders() const { return gameProviders_; }

 protected:
  virtual void HandleFindGames(const Networking::IncommingMessagePtr& message);

 private:
  std::vector<IGamesProvider*> gameProviders_;
};

}  // namespace Vessik::MasterServer
