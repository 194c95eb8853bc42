#pragma once
// Ready-made lobby kinds: each takes the module's next lobby id, names the lobby after the
// property "hrx.lobbyName", copies the creation properties into the lobby and offers its
// controls (game speed, gravity). Register them with LobbyFactoryAnonymous under the ids
// the clients use.

#include <memory>

#include "masterserver/modules/lobbies/lobby_factory.h"

namespace Vessik::MasterServer::DemoLobbyFactories {

inline constexpr const char* DefaultName = "Untitled Lobby";

// "Team Blue" and "Team Red", one player each.
std::shared_ptr<ILobby> OneVsOne(LobbiesModule& module, const Networking::StringMap& properties,
                                 const std::shared_ptr<Networking::IPeer>& creator);
// One unnamed team of 1 to 10.
std::shared_ptr<ILobby> Deathmatch(LobbiesModule& module, const Networking::StringMap& properties,
                                   const std::shared_ptr<Networking::IPeer>& creator);
// "Team Blue" and "Team Red" of 1 to 2, and "N00bs" of up to 4.
std::shared_ptr<ILobby> TwoVsTwoVsFour(LobbiesModule& module, const Networking::StringMap& properties,
                                       const std::shared_ptr<Networking::IPeer>& creator);
// An automatic lobby of "Team Blue" and "Team Red", 1 to 3 each, without ready flags; its
// countdown runs from creation.
std::shared_ptr<ILobby> ThreeVsThreeQueue(LobbiesModule& module, const Networking::StringMap& properties,
                                          const std::shared_ptr<Networking::IPeer>& creator);

}  // namespace Vessik::MasterServer::DemoLobbyFactories
