/*
 * Turns a client's property dictionary into a ready lobby. CreateLobby runs the stored creation
 * function, and the recipes below have the signature such a function needs. Each recipe describes
 * its teams and rules, lets Make build, name and fill the lobby, and then adds the controls
 * players may edit. Make draws the lobby's id from the module, so every call uses up one number of
 * the module's counter.
 */
#include <utility>

#include "masterserver/modules/lobbies/base_lobby.h"
#include "masterserver/modules/lobbies/base_lobby_auto.h"
#include "masterserver/modules/lobbies/demo_lobby_factories.h"
#include "masterserver/modules/lobbies/lobbies_module.h"
#include "masterserver/modules/lobbies/lobby_factory.h"
#include "masterserver/net/hrx_dict_keys.h"

namespace Vessik::MasterServer {

std::shared_ptr<ILobby> LobbyFactoryAnonymous::CreateLobby(const Networking::StringMap& properties,
                                                           const std::shared_ptr<Networking::IPeer>& creator) {
  std::shared_ptr<ILobby> lobby = factory_(module_, properties, creator);
  // A null result passes through to the caller, and a type the creation function set itself is
  // kept.
  if (lobby && !lobby->Type()) lobby->SetType(id_);
  return lobby;
}

namespace DemoLobbyFactories {

namespace {

using TeamPtr = BaseLobby::TeamPtr;

TeamPtr Team(const std::string& name, std::int32_t minPlayers, std::int32_t maxPlayers, const std::string& color) {
  auto team = std::make_shared<LobbyTeam>(name, minPlayers, maxPlayers);
  // Without a color the property is left out altogether, so a reader finds no "color" key rather
  // than an empty value.
  if (!color.empty()) team->SetProperty("color", color);
  return team;
}

LobbyPropertyData Control(std::string label, std::string key, std::vector<std::string> options) {
  LobbyPropertyData control;
  control.Label = std::move(label);
  control.PropertyKey = std::move(key);
  control.Options = std::move(options);
  return control;
}

void AddSpeed(BaseLobby& lobby) { lobby.AddControl(Control("Game Speed", "speed", {"1x", "2x", "3x"}), "2x"); }
void AddGravity(BaseLobby& lobby) { lobby.AddControl(Control("Gravity", "gravity", {"On", "Off"})); }

// Returns the concrete lobby type because the recipes still need AddControl and StartAutomation,
// which ILobby does not offer.
template <class Lobby>
std::shared_ptr<Lobby> Make(LobbiesModule& module, std::vector<TeamPtr> teams, LobbyConfig config,
                            const Networking::StringMap& properties) {
  auto lobby = std::make_shared<Lobby>(module.GenerateLobbyId(), std::move(teams), &module, config);
  const auto name = properties.find(std::string(Networking::HrxDictKeys::LobbyName));
  // The default stands in only for a missing key; a name sent as empty text is used as it is.
  lobby->SetName(name == properties.end() ? std::string(DefaultName) : name->second);
  lobby->SetLobbyProperties(properties);
  return lobby;
}

}  // namespace

std::shared_ptr<ILobby> OneVsOne(LobbiesModule& module, const Networking::StringMap& properties,
                                 const std::shared_ptr<Networking::IPeer>&) {
  auto lobby = Make<BaseLobby>(module, {Team("Team Blue", 1, 1, "0000FF"), Team("Team Red", 1, 1, "FF0000")},
                               LobbyConfig(), properties);
  AddSpeed(*lobby);
  AddGravity(*lobby);
  return lobby;
}

std::shared_ptr<ILobby> Deathmatch(LobbiesModule& module, const Networking::StringMap& properties,
                                   const std::shared_ptr<Networking::IPeer>&) {
  // The single team has an empty name, so its members' data packets carry an empty Team, just as
  // for a member without a team.
  auto lobby = Make<BaseLobby>(module, {Team("", 1, 10, "")}, LobbyConfig(), properties);
  AddSpeed(*lobby);
  return lobby;
}

std::shared_ptr<ILobby> TwoVsTwoVsFour(LobbiesModule& module, const Networking::StringMap& properties,
                                       const std::shared_ptr<Networking::IPeer>&) {
  // The minimums add up to 1 + 1 + 0 = 2 players and the maximums to 2 + 2 + 4 = 8; the third team
  // may stay empty.
  auto lobby = Make<BaseLobby>(
      module, {Team("Team Blue", 1, 2, "0000FF"), Team("Team Red", 1, 2, "FF0000"), Team("N00bs", 0, 4, "00FF00")},
      LobbyConfig(), properties);
  AddSpeed(*lobby);
  AddGravity(*lobby);
  return lobby;
}

std::shared_ptr<ILobby> ThreeVsThreeQueue(LobbiesModule& module, const Networking::StringMap& properties,
                                          const std::shared_ptr<Networking::IPeer>&) {
  LobbyConfig config;
  // Set before Make, which takes the config by value; a later change to this local would not reach
  // the lobby.
  config.EnableReadySystem = false;
  auto lobby = Make<BaseLobbyAuto>(module, {Team("Team Blue", 1, 3, "0000FF"), Team("Team Red", 1, 3, "FF0000")},
                                   config, properties);
  AddSpeed(*lobby);
  AddGravity(*lobby);
  // Comes last, once the name, properties and controls are in place.
  lobby->StartAutomation();
  return lobby;
}

}  // namespace DemoLobbyFactories
}  // namespace Vessik::MasterServer
