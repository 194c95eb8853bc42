/*
 * Holds the master's lobbies by id and answers the requests peers make about them. Initialize
 * binds the op codes to handlers, which check the payload, find the lobby by the given id or
 * through the sender's LobbyUserExtension, and leave the game rules to the lobby itself. AddLobby
 * subscribes to a lobby's destroyed event so that its entry disappears with it. A separate list
 * per creating peer limits how many empty lobbies it can hold and lets them be destroyed when it
 * disconnects. Event callbacks reach the module through self_, so they do nothing once it is gone.
 */
#include "masterserver/modules/lobbies/lobbies_module.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "foundation/utf8.h"
#include "masterserver/modules/lobbies/base_lobby.h"
#include "masterserver/modules/lobbies/lobby_packets.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/system_msg.h"
#include "masterserver/net/hrx_dict_keys.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/pair_packets.h"

namespace Vessik::MasterServer {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::IPeer;
using Networking::ResponseStatus;
using Networking::StringMap;

namespace {

// The payload as exactly one int32.
std::optional<std::int32_t> ReadInt(const IncommingMessagePtr& message) {
  if (message->AsBytes().size() != 4) return std::nullopt;
  return message->AsInt();
}

// No value covers both cases, bytes that do not parse and a map that exceeds the limits, so
// callers refuse both alike. An empty map is a valid result.
std::optional<StringMap> ReadDictionary(const IncommingMessagePtr& message) {
  StringMap map;
  try {
    Networking::SerializationExtensions::FromBytes(map, message->AsBytes());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!LobbiesModule::IsAcceptable(map)) return std::nullopt;
  return map;
}

// After false the packet may be partly filled and must not be used.
template <class Packet>
bool ReadPacket(const IncommingMessagePtr& message, Packet& packet) {
  try {
    message->Deserialize(packet);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void RefuseInvalid(const IncommingMessagePtr& message) {
  message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Failed);
}

// A message that expects no response is dropped in silence.
void RespondNotInLobby(const IncommingMessagePtr& message) {
  if (message->IsExpectingResponse()) message->Respond(SystemMsg::PlayerIsNotInTheLobby, ResponseStatus::Error);
}

std::string Code(std::string_view code, const std::string& detail) { return std::string(code) + detail; }

}  // namespace

LobbiesModule::LobbiesModule()
    : logger_(&Networking::LogManager::GetLogger("LobbiesModule")), self_(std::make_shared<LobbiesModule*>(this)) {
  AddOptionalDependency<SpawnersModule>();
  AddOptionalDependency<RoomsModule>();
}

LobbiesModule::~LobbiesModule() {
  for (const auto& [lobbyId, lobby] : lobbies_) {
    // Lobbies are shared and may outlive the module, so its subscriptions are taken back here.
    if (auto token = destroyedTokens_.find(lobbyId); token != destroyedTokens_.end()) {
      lobby->Destroyed().Unsubscribe(token->second);
    }
  }
}

void LobbiesModule::Initialize(IServer& server) {
  ServerModuleBehaviour::Initialize(server);
  logger_->logLevel = LogLevel;
  spawners_ = server.GetModule<SpawnersModule>();
  rooms_ = server.GetModule<RoomsModule>();

  // Turns a member function into a handler. The lambda holds a plain this, so the module must stay
  // alive for as long as the server can call these handlers.
  const auto bind = [this](void (LobbiesModule::*handler)(const IncommingMessagePtr&)) {
    return [this, handler](const IncommingMessagePtr& message) { (this->*handler)(message); };
  };
  server.SetHandler(HrxOpCodes::CreateLobby, bind(&LobbiesModule::HandleCreateLobby));
  server.SetHandler(HrxOpCodes::JoinLobby, bind(&LobbiesModule::HandleJoinLobby));
  server.SetHandler(HrxOpCodes::LeaveLobby, bind(&LobbiesModule::HandleLeaveLobby));
  server.SetHandler(HrxOpCodes::SetLobbyProperties, bind(&LobbiesModule::HandleSetLobbyProperties));
  server.SetHandler(HrxOpCodes::SetMyLobbyProperties, bind(&LobbiesModule::HandleSetMyProperties));
  server.SetHandler(HrxOpCodes::LobbySetReady, bind(&LobbiesModule::HandleSetReadyStatus));
  server.SetHandler(HrxOpCodes::JoinLobbyTeam, bind(&LobbiesModule::HandleJoinTeam));
  server.SetHandler(HrxOpCodes::LobbySendChatMessage, bind(&LobbiesModule::HandleSendChatMessage));
  server.SetHandler(HrxOpCodes::LobbyStartGame, bind(&LobbiesModule::HandleStartGame));
  server.SetHandler(HrxOpCodes::GetLobbyRoomAccess, bind(&LobbiesModule::HandleGetLobbyRoomAccess));
  server.SetHandler(HrxOpCodes::GetLobbyMemberData, bind(&LobbiesModule::HandleGetLobbyMemberData));
  server.SetHandler(HrxOpCodes::GetLobbyInfo, bind(&LobbiesModule::HandleGetLobbyInfo));
}

// The limit counts bytes, not characters: a character that takes two bytes in UTF-8 counts as 2.
// The length is tested first, so overlong text is never scanned for validity.
bool LobbiesModule::IsAcceptable(const std::string& text) {
  return text.size() <= MaxTextBytes && Korvane::Utf8::IsValid(text);
}

// Together the limits bound an accepted map to MaxDictionaryEntries * 2 * MaxTextBytes bytes of
// text, since both key and value are checked.
bool LobbiesModule::IsAcceptable(const StringMap& map) {
  if (map.size() > MaxDictionaryEntries) return false;
  for (const auto& [key, value] : map) {
    if (!IsAcceptable(key) || !IsAcceptable(value)) return false;
  }
  return true;
}

// ---- lobbies ----

void LobbiesModule::AddFactory(std::shared_ptr<ILobbyFactory> factory) {
  if (!factory) return;
  if (factories_.contains(factory->Id())) Logger().Warn("You are overriding a factory with same id");
  // std::move is only a cast here. The pointer is emptied inside the assignment, after the index
  // expression has read the id, so factory->Id() is still valid. The factory added last for an id
  // wins.
  factories_[factory->Id()] = std::move(factory);
}

bool LobbiesModule::AddLobby(const LobbyPtr& lobby) {
  if (!lobby) return false;
  // An id in use is refused rather than replaced, so the lobby already registered keeps its entry
  // and its subscription.
  if (lobbies_.contains(lobby->Id())) {
    Logger().Error("Failed to add a lobby - lobby with same id already exists");
    return false;
  }
  lobbies_[lobby->Id()] = lobby;
  const std::weak_ptr<LobbiesModule*> weak = self_;
  // The token is kept under the lobby's id because both the destructor and OnLobbyDestroyed need
  // it to unsubscribe.
  destroyedTokens_[lobby->Id()] = lobby->Destroyed().Subscribe([weak](ILobby& destroyed) {
    if (auto module = weak.lock()) (**module).OnLobbyDestroyed(destroyed);
  });
  return true;
}

void LobbiesModule::OnLobbyDestroyed(ILobby& lobby) {
  auto found = lobbies_.find(lobby.Id());
  // The id alone is not enough: another lobby object that happens to share it must not remove the
  // registered one.
  if (found == lobbies_.end() || found->second.get() != &lobby) return;
  if (auto token = destroyedTokens_.find(lobby.Id()); token != destroyedTokens_.end()) {
    lobby.Destroyed().Unsubscribe(token->second);
    destroyedTokens_.erase(token);
  }
  // Erased last because the map may hold the final owner of the lobby, and the reference parameter
  // is still used above.
  lobbies_.erase(found);
}

LobbiesModule::LobbyPtr LobbiesModule::GetLobby(std::int32_t lobbyId) const {
  auto found = lobbies_.find(lobbyId);
  return found == lobbies_.end() ? nullptr : found->second;
}

std::shared_ptr<LobbyUserExtension> LobbiesModule::GetOrCreateLobbiesExtension(const std::shared_ptr<IPeer>& peer) {
  if (!peer) return nullptr;
  // The extension is made once per peer and then reused, so the current lobby is remembered
  // between messages.
  if (auto extension = peer->GetExtension<LobbyUserExtension>()) return extension;
  return peer->AddExtension(std::make_shared<LobbyUserExtension>(peer));
}

bool LobbiesModule::CheckIfHasPermissionToCreate(IPeer& peer) const {
  const auto security = peer.GetExtension<PeerSecurityExtension>();
  // A peer without a security extension counts as level 0. It may create lobbies only if the
  // required level is 0 or lower.
  const std::int32_t level = security ? security->PermissionLevel : 0;
  return level >= CreateLobbiesPermissionLevel;
}

std::vector<GameInfoPacket> LobbiesModule::GetPublicGames(IPeer& peer, const StringMap& filters) {
  // The number of lobbies as the limit means that none is cut off.
  return GetPublicGames(peer, filters, lobbies_.size());
}

std::vector<GameInfoPacket> LobbiesModule::GetPublicGames(IPeer& peer, const StringMap& filters, std::size_t limit) {
  std::vector<GameInfoPacket> games;
  // Taking the smaller number keeps a very large limit from reserving memory for games that do not
  // exist.
  games.reserve(std::min(limit, lobbies_.size()));
  for (const auto& [lobbyId, lobby] : lobbies_) {
    if (games.size() >= limit) break;
    GameInfoPacket game;
    game.Address = lobby->GameIp() + ":" + std::to_string(lobby->GamePort());
    game.Id = lobby->Id();
    game.IsPasswordProtected = false;
    game.MaxPlayers = lobby->MaxPlayers();
    game.Name = lobby->Name();
    game.OnlinePlayers = lobby->PlayerCount();
    game.Properties = GetPublicLobbyProperties(peer, *lobby, filters);
    game.Type = GameInfoType::Lobby;
    games.push_back(std::move(game));
  }
  return games;
}

StringMap LobbiesModule::GetPublicLobbyProperties(IPeer& peer, const ILobby& lobby, const StringMap&) {
  return lobby.GetPublicProperties(peer);
}

std::shared_ptr<LobbyUserExtension> LobbiesModule::Sender(const IncommingMessagePtr& message) {
  return GetOrCreateLobbiesExtension(message->Peer());
}

// ---- handlers ----

void LobbiesModule::HandleCreateLobby(const IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  // Permission and current membership are tested before the payload is parsed, so a peer that may
  // not create costs little work.
  if (!CheckIfHasPermissionToCreate(*peer)) {
    message->Respond(SystemMsg::NotPermitted, ResponseStatus::Unauthorized);
    return;
  }
  const std::shared_ptr<LobbyUserExtension> user = GetOrCreateLobbiesExtension(peer);
  if (DontAllowCreatingIfJoined && user->CurrentLobby()) {
    message->Respond(SystemMsg::YouAreAlreadyInLobby, ResponseStatus::Failed);
    return;
  }
  const std::optional<StringMap> properties = ReadDictionary(message);
  if (!properties) return RefuseInvalid(message);
  // The factory id travels inside the property map, and the whole map, this entry included, is
  // later passed to the factory.
  const auto factoryId = properties->find(std::string(Networking::HrxDictKeys::LobbyFactoryId));
  if (factoryId == properties->end()) {
    message->Respond(SystemMsg::InvalidRequestUndefinedFactory, ResponseStatus::Failed);
    return;
  }
  const auto factory = factories_.find(factoryId->second);
  if (factory == factories_.end()) {
    message->Respond(SystemMsg::InternalServerError, ResponseStatus::Failed);
    return;
  }
  // The reference points into madeBy_, so nothing between here and the push_back below may erase
  // this peer's entry.
  std::vector<std::int32_t>& made = EmptyLobbiesMadeBy(*peer);
  // With a limit of 2, a peer that already has two empty lobbies is refused. The clamp matters for
  // negative settings: -1 cast straight to size_t would become a huge limit, whereas here it
  // becomes 0 and refuses every request.
  if (made.size() >= static_cast<std::size_t>(std::max(LobbiesPerConnection, 0))) {
    message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Failed);
    return;
  }
  // This cap covers the lobbies of all makers, including those put in through AddLobby directly.
  if (lobbies_.size() >= static_cast<std::size_t>(std::max(MaxLobbies, 0))) {
    Logger().Warn("Refused a lobby: the master holds " + std::to_string(lobbies_.size()));
    message->Respond(SystemMsg::LobbyRegistrationFailed, ResponseStatus::Error);
    return;
  }
  const LobbyPtr lobby = factory->second->CreateLobby(*properties, peer);
  if (!lobby || !AddLobby(lobby)) {
    message->Respond(SystemMsg::LobbyRegistrationFailed, ResponseStatus::Error);
    return;
  }
  // Recorded only after registration succeeded, so a failed attempt does not use up the allowance.
  // This handler does not add the maker as a player; the answer carries just the id.
  made.push_back(lobby->Id());
  Logger().Info("Lobby created: " + std::to_string(lobby->Id()));
  message->Respond(lobby->Id(), ResponseStatus::Success);
}

// Gives the ids that count against a peer's allowance, after dropping lobbies that are gone or
// have players. If a peer made 5 and 6 and someone has joined 5, only 6 remains, so a limit of 2
// leaves room for one more. A dropped id is not put back if its lobby empties again.
std::vector<std::int32_t>& LobbiesModule::EmptyLobbiesMadeBy(Networking::IPeer& maker) {
  const std::int32_t peerId = maker.Id();
  const auto [entry, first] = madeBy_.try_emplace(peerId);
  // Subscribing only when the entry is new keeps it to one disconnect callback per entry, however
  // many lobbies the peer makes.
  if (first) {
    const std::weak_ptr<LobbiesModule*> weak = self_;
    maker.Disconnected().Subscribe([weak, peerId](Networking::IPeer&) {
      if (auto module = weak.lock()) (**module).OnMakerDisconnected(peerId);
    });
  }
  std::vector<std::int32_t>& made = entry->second;
  std::erase_if(made, [this](std::int32_t id) {
    const LobbyPtr lobby = GetLobby(id);
    return !lobby || lobby->PlayerCount() > 0;
  });
  return made;
}

void LobbiesModule::OnMakerDisconnected(std::int32_t peerId) {
  const auto found = madeBy_.find(peerId);
  if (found == madeBy_.end()) return;
  // The list is moved out and its entry erased before any lobby is destroyed, so whatever Destroy
  // sets off cannot disturb the loop.
  const std::vector<std::int32_t> made = std::move(found->second);
  madeBy_.erase(found);
  for (const std::int32_t id : made) {
    // The cast gives null both for an id no longer registered and for a lobby not derived from
    // BaseLobby; both are skipped.
    const auto lobby = std::dynamic_pointer_cast<BaseLobby>(GetLobby(id));
    // The count is checked again because the list is only pruned on create requests, and players
    // may have joined since.
    if (lobby && lobby->PlayerCount() == 0) lobby->Destroy();
  }
}

void LobbiesModule::HandleJoinLobby(const IncommingMessagePtr& message) {
  const std::shared_ptr<LobbyUserExtension> user = Sender(message);
  if (!user) return;
  const std::optional<std::int32_t> lobbyId = ReadInt(message);
  if (!lobbyId) return RefuseInvalid(message);
  // A user can be in one lobby at a time and has to leave before joining another.
  if (user->CurrentLobby()) {
    message->Respond(SystemMsg::YouAreAlreadyInLobby, ResponseStatus::Failed);
    return;
  }
  const LobbyPtr lobby = GetLobby(*lobbyId);
  if (!lobby) {
    message->Respond(SystemMsg::LobbyNotFound, ResponseStatus::Failed);
    return;
  }
  std::string error;
  if (!lobby->AddPlayer(user, error)) {
    // The lobby may refuse without giving a reason; the fixed text then stands in for the empty
    // one.
    message->Respond(error.empty() ? std::string(FailedToAddPlayer) : error, ResponseStatus::Failed);
    return;
  }
  // Built after AddPlayer, so the data describes the lobby as it is once the user has joined.
  message->Respond(lobby->GenerateLobbyData(*user), ResponseStatus::Success);
}

void LobbiesModule::HandleLeaveLobby(const IncommingMessagePtr& message) {
  const std::shared_ptr<LobbyUserExtension> user = Sender(message);
  if (!user) return;
  const std::optional<std::int32_t> lobbyId = ReadInt(message);
  if (!lobbyId) return RefuseInvalid(message);
  // A lobby that no longer exists counts as left, so the request succeeds either way.
  if (const LobbyPtr lobby = GetLobby(*lobbyId)) lobby->RemovePlayer(user);
  message->Respond(ResponseStatus::Success);
}

void LobbiesModule::HandleSetLobbyProperties(const IncommingMessagePtr& message) {
  const std::shared_ptr<LobbyUserExtension> user = Sender(message);
  if (!user) return;
  LobbyPropertiesSetPacket packet;
  if (!ReadPacket(message, packet) || !IsAcceptable(packet.Properties)) return RefuseInvalid(message);
  const LobbyPtr lobby = GetLobby(packet.LobbyId);
  if (!lobby) {
    message->Respond(SystemMsg::LobbyNotFound, ResponseStatus::Failed);
    return;
  }
  // Properties are set one at a time and the first refusal ends the loop. If the second of three
  // is refused, the first stays set, the third is never tried, and the answer names the second
  // key.
  for (const auto& [key, value] : packet.Properties) {
    if (!lobby->SetProperty(*user, key, value)) {
      message->Respond(Code(SystemMsg::FailedToSetProperty, key), ResponseStatus::Failed);
      return;
    }
  }
  message->Respond(ResponseStatus::Success);
}

void LobbiesModule::HandleSetMyProperties(const IncommingMessagePtr& message) {
  const std::shared_ptr<LobbyUserExtension> user = Sender(message);
  if (!user) return;
  const std::optional<StringMap> properties = ReadDictionary(message);
  if (!properties) return RefuseInvalid(message);
  const LobbyPtr lobby = user->CurrentLobby();
  // The lobby comes from the sender's own state, so a user can only change properties on its own
  // membership. Having no lobby and having no member record in it get the same answer.
  const std::shared_ptr<LobbyMember> member = lobby ? lobby->GetMember(*user) : nullptr;
  if (!member) {
    message->Respond(SystemMsg::LobbyNotFound, ResponseStatus::Failed);
    return;
  }
  // Changes made before a refused key stay in place here too.
  for (const auto& [key, value] : *properties) {
    if (!lobby->SetPlayerProperty(*member, key, value)) {
      message->Respond(Code(SystemMsg::FailedToSetProperty, key), ResponseStatus::Failed);
      return;
    }
  }
  message->Respond(ResponseStatus::Success);
}

void LobbiesModule::HandleSetReadyStatus(const IncommingMessagePtr& message) {
  const std::shared_ptr<LobbyUserExtension> user = Sender(message);
  if (!user) return;
  const std::optional<std::int32_t> ready = ReadInt(message);
  if (!ready) return RefuseInvalid(message);
  const LobbyPtr lobby = user->CurrentLobby();
  if (!lobby) {
    message->Respond(SystemMsg::PlayerIsNotInTheLobby, ResponseStatus::Failed);
    return;
  }
  const std::shared_ptr<LobbyMember> member = lobby->GetMember(*user);
  if (!member) return RefuseInvalid(message);
  // A positive number means ready: 1 gives true, while 0 and -1 give false.
  lobby->SetReadyState(*member, *ready > 0);
  message->Respond(ResponseStatus::Success);
}

void LobbiesModule::HandleJoinTeam(const IncommingMessagePtr& message) {
  const std::shared_ptr<LobbyUserExtension> user = Sender(message);
  if (!user) return;
  LobbyJoinTeamPacket packet;
  if (!ReadPacket(message, packet) || !IsAcceptable(packet.TeamName)) return RefuseInvalid(message);
  // The request names a lobby, but a member can only ever move within its own.
  const LobbyPtr lobby = user->CurrentLobby();
  if (!lobby) {
    message->Respond(SystemMsg::PlayerIsNotInTheLobby, ResponseStatus::Failed);
    return;
  }
  const std::shared_ptr<LobbyMember> member = lobby->GetMember(*user);
  if (!member) return RefuseInvalid(message);
  if (!lobby->TryJoinTeam(packet.TeamName, *member)) {
    message->Respond(Code(SystemMsg::FailedToJoinTeam, packet.TeamName), ResponseStatus::Failed);
    return;
  }
  message->Respond(ResponseStatus::Success);
}

void LobbiesModule::HandleSendChatMessage(const IncommingMessagePtr& message) {
  const std::shared_ptr<LobbyUserExtension> user = Sender(message);
  if (!user) return;
  const LobbyPtr lobby = user->CurrentLobby();
  if (!lobby) return RespondNotInLobby(message);
  const std::shared_ptr<LobbyMember> member = lobby->GetMember(*user);
  // The raw size is tested before AsString, so an oversized message is never turned into a string.
  // Rejected chat gets no answer.
  if (!member || message->AsBytes().size() > MaxTextBytes || !IsAcceptable(message->AsString())) return;
  // The lobby receives the original message along with the member, so any response is left to it.
  lobby->HandleChatMessage(*member, message);
}

void LobbiesModule::HandleStartGame(const IncommingMessagePtr& message) {
  const std::shared_ptr<LobbyUserExtension> user = Sender(message);
  if (!user) return;
  const LobbyPtr lobby = user->CurrentLobby();
  if (!lobby) return RespondNotInLobby(message);
  // Whether this user may start the game now is the lobby's decision; false covers every reason
  // alike.
  if (!lobby->StartGameManually(*user)) {
    message->Respond(SystemMsg::FailedStartingTheGame, ResponseStatus::Failed);
    return;
  }
  message->Respond(ResponseStatus::Success);
}

void LobbiesModule::HandleGetLobbyRoomAccess(const IncommingMessagePtr& message) {
  const std::shared_ptr<LobbyUserExtension> user = Sender(message);
  if (!user) return;
  const LobbyPtr lobby = user->CurrentLobby();
  if (!lobby) return RespondNotInLobby(message);
  // The map is parsed only to check it and is then discarded. The lobby gets the original message,
  // so malformed or oversized properties must be stopped here.
  if (!ReadDictionary(message)) return RefuseInvalid(message);
  lobby->HandleGameAccessRequest(message);
}

void LobbiesModule::HandleGetLobbyMemberData(const IncommingMessagePtr& message) {
  Networking::IntPairPacket packet;
  // Two int32 values take 4 + 4 = 8 bytes: A is the lobby id and B the member's peer id, in the
  // order HrxLobbiesServer::GetMemberData writes them.
  if (message->AsBytes().size() != 8 || !ReadPacket(message, packet)) return RefuseInvalid(message);
  const LobbyPtr lobby = GetLobby(packet.A);
  if (!lobby) {
    message->Respond(SystemMsg::LobbyNotFound, ResponseStatus::Failed);
    return;
  }
  const std::shared_ptr<LobbyMember> member = lobby->GetMemberByPeerId(packet.B);
  if (!member) {
    message->Respond(SystemMsg::PlayerIsNotInTheLobby, ResponseStatus::Failed);
    return;
  }
  message->Respond(*member->GenerateDataPacket(), ResponseStatus::Success);
}

void LobbiesModule::HandleGetLobbyInfo(const IncommingMessagePtr& message) {
  const std::optional<std::int32_t> lobbyId = ReadInt(message);
  if (!lobbyId) return RefuseInvalid(message);
  const LobbyPtr lobby = GetLobby(*lobbyId);
  if (!lobby) {
    message->Respond(SystemMsg::LobbyNotFound, ResponseStatus::Failed);
    return;
  }
  // This overload takes no user because the asker, such as a game server, need not be a player in
  // the lobby.
  message->Respond(lobby->GenerateLobbyData(), ResponseStatus::Success);
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::LobbiesModule)
