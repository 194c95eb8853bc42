/*
 * Answers game searches by asking each registered provider in turn and joining their lists into
 * one reply. Initialize fills the provider list and registers the handler; each request then walks
 * that list until the reply is full.
 */
#include "masterserver/modules/matchmaker/matchmaker_module.h"

#include <algorithm>
#include <exception>

#include "masterserver/modules/lobbies/lobbies_module.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/system_msg.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

MatchmakerModule::MatchmakerModule() {
  // Optional, because a master may run without either module; Initialize adds just those it finds.
  AddOptionalDependency<RoomsModule>();
  AddOptionalDependency<LobbiesModule>();
}

void MatchmakerModule::Initialize(IServer& server) {
  ServerModuleBehaviour::Initialize(server);
  // Starts afresh, so a provider added by hand must be added after Initialize or it is dropped
  // here.
  gameProviders_.clear();
  if (auto* rooms = server.GetModule<RoomsModule>()) AddProvider(rooms);
  if (auto* lobbies = server.GetModule<LobbiesModule>()) AddProvider(lobbies);
  server.SetHandler(Networking::HrxOpCodes::FindGames,
                    [this](const IncommingMessagePtr& message) { HandleFindGames(message); });
}

void MatchmakerModule::AddProvider(IGamesProvider* provider) {
  if (!provider) return;
  if (std::find(gameProviders_.begin(), gameProviders_.end(), provider) != gameProviders_.end()) return;
  gameProviders_.push_back(provider);
}

void MatchmakerModule::HandleFindGames(const IncommingMessagePtr& message) {
  const std::shared_ptr<Networking::IPeer> peer = message->Peer();
  if (!peer) return;
  // A game list is the largest answer the master gives: nobody gets one for a connection
  // that costs nothing to open (unadmitted: not signed in, no key, no spawned process).
  if (!peer->IsAdmitted()) {
    message->Respond(SystemMsg::YouMustSigninFirst, ResponseStatus::Unauthorized);
    return;
  }
  Networking::StringMap filters;
  try {
    Networking::SerializationExtensions::FromBytes(filters, message->AsBytes());
  } catch (const std::exception&) {
    message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Failed);
    return;
  }
  // A negative MaxResults is raised to 0 before the cast, as -1 would otherwise become a huge
  // unsigned limit. With 0 the loop stops at once and the reply is an empty list with Success.
  const std::size_t limit = static_cast<std::size_t>(std::max(MaxResults, 0));
  std::vector<GameInfoPacket> games;
  for (IGamesProvider* provider : gameProviders_) {
    // Cannot wrap below zero, since each pass adds at most `room` games. With a limit of 100 and
    // 70 games from the first provider, the second may add 30.
    const std::size_t room = limit - games.size();
    if (room == 0) break;
    // The lobbies can be many, each with its properties: only those that fit are made.
    auto* lobbies = dynamic_cast<LobbiesModule*>(provider);
    std::vector<GameInfoPacket> provided =
        lobbies ? lobbies->GetPublicGames(*peer, filters, room) : provider->GetPublicGames(*peer, filters);
    // The general GetPublicGames takes no limit, so its surplus is cut here.
    if (provided.size() > room) provided.resize(room);
    games.insert(games.end(), std::make_move_iterator(provided.begin()), std::make_move_iterator(provided.end()));
  }
  message->Respond(Networking::SerializationExtensions::ToBytes(games), ResponseStatus::Success);
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::MatchmakerModule)
