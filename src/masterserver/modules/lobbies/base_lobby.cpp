/*
 * Runs one lobby: admits players into teams, relays each change to the subscribed connections, and
 * drives the life of the game server started for them. Control enters through member requests and
 * through events of peers, the spawn task and the room, which the lobby subscribes to with weak
 * references and tokens. A start goes from StartGame to a spawn task, whose status changes move
 * state_ on; once finalized, the task's data names the room through which members get access.
 * RemovePlayer and Destroy can lead into each other, so membership is changed before anything is
 * announced and the lobby holds a reference to itself meanwhile.
 */
#include "masterserver/modules/lobbies/base_lobby.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

#include "masterserver/modules/lobbies/lobbies_module.h"
#include "masterserver/modules/rooms/registered_room.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/spawners/spawn_option_rules.h"
#include "masterserver/modules/spawners/spawn_task.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/system_msg.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/hrx_args.h"
#include "masterserver/net/hrx_dict_keys.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/pair_packets.h"

namespace Vessik::MasterServer {

using Networking::HrxDictKeys;
using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::IPeer;
using Networking::ResponseStatus;
using Networking::StringMap;

namespace {

// Big-endian, highest byte first: 258 gives 0, 0, 1, 2. The unsigned cast makes the shifts well
// defined for negative values, so -1 gives four bytes of 255.
std::vector<std::uint8_t> IntBytes(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 8),
          static_cast<std::uint8_t>(u)};
}

// Accepts the text only when all of it is one number in range: "12" and "-5" pass, while "",
// "12a", " 12", "+12" and a value too large for 32 bits give none. from_chars stops at the first
// foreign character without an error, hence the check of `end`.
std::optional<std::int32_t> ParseInt(const std::string& text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool IsSpawnKey(const std::string& key) {
  return std::find(SpawnOptionRules::ClientKeys.begin(), SpawnOptionRules::ClientKeys.end(), key) !=
         SpawnOptionRules::ClientKeys.end();
}

// Tests the pair as a map of its own, so one bad value is judged alone and does not spoil the
// other properties when SpawnProperties filters them.
bool IsSpawnablePair(const std::string& key, const std::string& value) {
  return SpawnOptionRules::AreClientOptionsAllowed(StringMap{{key, value}});
}

}  // namespace

BaseLobby::BaseLobby(std::int32_t lobbyId, std::vector<TeamPtr> teams, LobbiesModule* module, LobbyConfig config)
    : id_(lobbyId), module_(module), config_(config) {
  // The limits are sums over the teams: two teams of 1 to 5 players make a lobby of 2 to 10.
  // FindTeam sees only the teams already stored, so the second of two equal names is the one that
  // throws.
  for (TeamPtr& team : teams) {
    if (!team) throw std::invalid_argument("A lobby team is missing");
    if (FindTeam(team->Name)) throw std::invalid_argument("Two lobby teams are named '" + team->Name + "'");
    maxPlayers_ += team->MaxPlayers;
    minPlayers_ += team->MinPlayers;
    // The move empties `team`, so its limits have to be read before this.
    teams_.push_back(std::move(team));
  }
}

// Tells nobody anything. Members, subscribers and listeners of the destroyed event are notified
// only by Destroy, which has to run while a shared pointer still owns the lobby.
BaseLobby::~BaseLobby() = default;

// ---- members ----

bool BaseLobby::AddPlayer(const std::shared_ptr<LobbyUserExtension>& playerExt, std::string& error) {
  // The checks run in order and the first that fails sets the text; on success `error` stays
  // empty. Nothing in the lobby changes before a team has accepted the member.
  error.clear();
  if (!playerExt) {
    error = "Invalid username";
    return false;
  }
  if (playerExt->CurrentLobby()) {
    error = "You're already in a lobby";
    return false;
  }
  const std::shared_ptr<IPeer> peer = playerExt->Peer();
  const std::optional<std::string> username = peer ? TryGetUsername(*peer) : std::nullopt;
  if (!username) {
    error = "Invalid username";
    return false;
  }
  // Names must be unique among members, since lookups by name and the player map of the lobby data
  // both rely on it.
  if (GetMember(*username)) {
    error = "Already in the lobby";
    return false;
  }
  if (isDestroyed_) {
    error = "Lobby is destroyed";
    return false;
  }
  if (!IsPlayerAllowed(*username, *playerExt)) {
    error = "You're not allowed";
    return false;
  }
  if (PlayerCount() >= maxPlayers_) {
    error = "Lobby is full";
    return false;
  }
  if (state_ != LobbyState::Preparations && !config_.AllowJoiningWhenGameIsLive) {
    error = "Game is already in progress";
    return false;
  }
  // A null from CreateMember or no accepting team ends in the same refusal, so an override of
  // either can turn a player away here.
  const MemberPtr member = CreateMember(*username, playerExt);
  const TeamPtr team = member ? PickTeamForPlayer(*member) : nullptr;
  if (!team) {
    error = "Invalid lobby team";
    return false;
  }
  if (!team->AddMember(member)) {
    error = "Not allowed to join a team";
    return false;
  }

  // The member has to be in members_ before a game master is picked, because the pick takes the
  // front of that list: the first player to join becomes master.
  members_.push_back(member);
  membersByPeerId_[playerExt->PeerId()] = member;
  playerExt->SetCurrentLobby(shared_from_this());
  if (!gameMaster_) PickNewGameMaster();
  // Subscribing after the pick means a joining player is not sent the master change that the pick
  // broadcasts; the lobby data carries the master's name as well.
  Subscribe(peer);
  // A strong reference in the handler would keep the lobby alive for as long as the peer's event
  // holds it. The token is kept under the peer id so that RemovePlayer can end the subscription.
  const std::weak_ptr<BaseLobby> weak = weak_from_this();
  disconnectTokens_[playerExt->PeerId()] = peer->Disconnected().Subscribe([weak](IPeer& gone) {
    if (auto lobby = weak.lock()) lobby->OnPeerDisconnected(gone);
  });
  OnPlayerAdded(*member);
  playerAdded_(*member);
  return true;
}

void BaseLobby::RemovePlayer(const std::shared_ptr<LobbyUserExtension>& playerExt) {
  if (!playerExt) return;
  // Removing the last member destroys the lobby, which may let its module drop it.
  const std::shared_ptr<BaseLobby> keep = weak_from_this().lock();
  // The peer id is tried first, then the account name, which still finds a member whose id is not
  // in the map. A player who is not a member is ignored, so a second removal does nothing.
  MemberPtr member = GetMemberByPeerId(playerExt->PeerId());
  if (!member) {
    const std::shared_ptr<IPeer> peer = playerExt->Peer();
    const std::optional<std::string> username = peer ? TryGetUsername(*peer) : std::nullopt;
    if (username) member = GetMember(*username);
  }
  if (!member) return;

  std::erase(members_, member);
  // Erased by value and not by key, because a member found by name may be stored under another
  // peer id.
  std::erase_if(membersByPeerId_, [&](const auto& entry) { return entry.second == member; });
  // The extension is cleared only if it still points here, so a player who is already in another
  // lobby is not cut off from that one.
  if (playerExt->CurrentLobby().get() == this) playerExt->SetCurrentLobby(nullptr);
  if (LobbyTeam* team = member->Team()) team->RemoveMember(*member);
  // Runs after the member has left members_, so the next in join order takes over, or nobody when
  // the list is empty.
  if (gameMaster_ == member) PickNewGameMaster();

  const std::shared_ptr<IPeer> peer = playerExt->Peer();
  if (auto token = disconnectTokens_.find(playerExt->PeerId()); token != disconnectTokens_.end()) {
    if (peer) peer->Disconnected().Unsubscribe(token->second);
    disconnectTokens_.erase(token);
  }
  // From here on broadcasts no longer reach the leaver, who gets LeftLobby directly while the
  // others get LobbyMemberLeft.
  Unsubscribe(playerExt->PeerId());
  if (peer) peer->SendMessage(HrxOpCodes::LeftLobby, id_);
  // For the last member this destroys the lobby, so listeners hear of the destruction before
  // playerRemoved_ is raised. The code below relies on `keep` to still have an object to work on.
  OnPlayerRemoved(*member);
  Broadcast(HrxOpCodes::LobbyMemberLeft, Networking::SerializationExtensions::ToBytes(member->Username()));
  playerRemoved_(*member);
}

// A lost connection is treated like leaving: there is no grace period in which the member's place
// is held.
void BaseLobby::OnPeerDisconnected(IPeer& peer) {
  if (auto extension = peer.GetExtension<LobbyUserExtension>()) RemovePlayer(extension);
}

BaseLobby::MemberPtr BaseLobby::GetMember(const LobbyUserExtension& user) const {
  return GetMemberByPeerId(user.PeerId());
}

BaseLobby::MemberPtr BaseLobby::GetMember(const std::string& username) const {
  for (const MemberPtr& member : members_) {
    if (member->Username() == username) return member;
  }
  return nullptr;
}

BaseLobby::MemberPtr BaseLobby::GetMemberByPeerId(std::int32_t peerId) const {
  auto found = membersByPeerId_.find(peerId);
  return found == membersByPeerId_.end() ? nullptr : found->second;
}

BaseLobby::MemberPtr BaseLobby::CreateMember(const std::string& username,
                                             const std::shared_ptr<LobbyUserExtension>& extension) {
  return std::make_shared<LobbyMember>(username, extension);
}

// The flag is ignored here: SetGameMaster broadcasts the change either way.
void BaseLobby::PickNewGameMaster(bool) {
  if (!config_.EnableGameMasters) return;
  SetGameMaster(members_.empty() ? nullptr : members_.front());
}

// With 2, 1 and 1 players the second team is chosen: the strict comparison keeps the earlier team
// on a tie. Null means that no team accepts the member, and AddPlayer then refuses.
BaseLobby::TeamPtr BaseLobby::PickTeamForPlayer(const LobbyMember& member) {
  TeamPtr best;
  for (const TeamPtr& team : teams_) {
    if (!team->CanAddPlayer(member)) continue;
    if (!best || team->PlayerCount() < best->PlayerCount()) best = team;
  }
  return best;
}

std::optional<std::string> BaseLobby::TryGetUsername(IPeer& peer) const {
  const auto user = peer.GetExtension<IUserExtension>();
  if (!user) return std::nullopt;
  std::string username = user->Username();
  // An empty name counts as not signed in, so no member can have one; an empty game master or
  // current user in the lobby data therefore means nobody.
  if (username.empty()) return std::nullopt;
  return username;
}

// Lets everyone in; an override that returns false makes AddPlayer refuse with "You're not
// allowed".
bool BaseLobby::IsPlayerAllowed(const std::string&, const LobbyUserExtension&) const { return true; }

bool BaseLobby::IsPlayerPropertyChangeable(const LobbyMember&, const std::string&, const std::string&) const {
  return true;
}

BaseLobby::TeamPtr BaseLobby::FindTeam(const std::string& name) const {
  for (const TeamPtr& team : teams_) {
    if (team->Name == name) return team;
  }
  return nullptr;
}

// ---- properties ----

StringMap BaseLobby::GetPublicProperties(IPeer&) const { return properties_; }

// The entry point for members' requests, with all the checks; the overload without a setter has
// none and is for the lobby's own use. At the size limit a new key is refused, while an existing
// key can still be given a new value.
bool BaseLobby::SetProperty(const LobbyUserExtension& setter, const std::string& key, const std::string& value) {
  if (!config_.AllowPlayersChangeLobbyProperties) return false;
  // Only members speak for a lobby, and only the game master where there is one.
  const MemberPtr member = GetMember(setter);
  if (!member) return false;
  if (config_.EnableGameMasters && member != gameMaster_) return false;
  // A spawn key reaches the game server's spawner: it must have the form spawners accept.
  if (IsSpawnKey(key) && !IsSpawnablePair(key, value)) return false;
  // Every listing of the lobby carries its properties: members may not grow them for ever.
  if (!properties_.contains(key) && properties_.size() >= LobbiesModule::MaxDictionaryEntries) return false;
  return SetProperty(key, value);
}

bool BaseLobby::SetProperty(const std::string& key, const std::string& value) {
  properties_[key] = value;
  Networking::StringPairPacket packet;
  packet.A = key;
  packet.B = value;
  Broadcast(HrxOpCodes::LobbyPropertyChanged, packet);
  return true;
}

void BaseLobby::SetLobbyProperties(const StringMap& properties) {
  // This merges: keys that are not in `properties` keep their values. Neither the size limit nor
  // the spawn key check applies.
  for (const auto& [key, value] : properties) properties_[key] = value;
}

void BaseLobby::AddControl(const LobbyPropertyData& propertyData, const std::string& defaultValue) {
  SetProperty(propertyData.PropertyKey, defaultValue);
  controls_.push_back(propertyData);
}

void BaseLobby::AddControl(const LobbyPropertyData& propertyData) {
  // The test for empty options is needed because front() on an empty container is undefined.
  AddControl(propertyData, propertyData.Options.empty() ? std::string() : propertyData.Options.front());
}

bool BaseLobby::SetPlayerProperty(LobbyMember& member, const std::string& key, const std::string& value) {
  if (!IsPlayerPropertyChangeable(member, key, value)) return false;
  // Only a new key counts against the limit; a member with a full set can still change the values
  // already there.
  if (!member.Properties.contains(key) && member.Properties.size() >= LobbiesModule::MaxDictionaryEntries) return false;
  member.SetProperty(key, value);
  LobbyMemberPropChangePacket packet;
  packet.LobbyId = id_;
  packet.Username = member.Username();
  packet.Property = key;
  packet.Value = value;
  Broadcast(HrxOpCodes::LobbyMemberPropertyChanged, packet);
  return true;
}

StringMap BaseLobby::SpawnProperties() const {
  StringMap spawn;
  for (const auto& [key, value] : properties_) {
    // Checked again although members' writes were checked already, since SetLobbyProperties and
    // the overload without a setter store values unchecked.
    if (IsSpawnKey(key) && IsSpawnablePair(key, value)) spawn[key] = value;
  }
  return spawn;
}

// ---- ready flags and teams ----

void BaseLobby::SetReadyState(LobbyMember& member, bool state) {
  const MemberPtr known = GetMember(member.Username());
  // Compares the object and not just the name, so a LobbyMember of another lobby, or one that has
  // already left, cannot change anything here.
  if (known.get() != &member) return;
  member.IsReady = state;
  Networking::StringPairPacket packet;
  packet.A = member.Username();
  packet.B = state ? "True" : "False";
  Broadcast(HrxOpCodes::LobbyMemberReadyStatusChange, packet);
  // Runs after every change of a flag, also when a ready member sets it again; OnAllPlayersReady
  // has to decide whether a start is due.
  if (std::all_of(members_.begin(), members_.end(), [](const MemberPtr& m) { return m->IsReady; })) {
    OnAllPlayersReady();
  }
}

void BaseLobby::OnAllPlayersReady() {
  if (!config_.StartGameWhenAllReady) return;
  // Ready flags can be set again while a game runs; that must not start a second one.
  if (state_ != LobbyState::Preparations) return;
  // Being ready is not enough: with a minimum of 2 per team, three ready players split 2 and 1 do
  // not start a game. No message is sent; the next ready change tries again.
  for (const TeamPtr& team : teams_) {
    if (team->PlayerCount() < team->MinPlayers) return;
  }
  StartGame();
}

bool BaseLobby::TryJoinTeam(const std::string& teamName, LobbyMember& member) {
  if (!config_.EnableTeamSwitching) return false;
  LobbyTeam* current = member.Team();
  if (!current) return false;
  const TeamPtr next = FindTeam(teamName);
  if (!next) return false;
  // The team needs the shared pointer, which is looked up by name; the comparison then makes sure
  // it is this very member.
  const MemberPtr self = GetMember(member.Username());
  if (self.get() != &member) return false;
  // Tested apart from AddMember so that the player is told the reason; the other refusals only
  // return false.
  if (next->PlayerCount() >= next->MaxPlayers) {
    SendChatMessage(member, "Team is full");
    return false;
  }
  // The new team is joined before the old one is left, so a refusal leaves the member where they
  // were.
  if (!next->AddMember(self)) return false;
  current->RemoveMember(member);
  Networking::StringPairPacket packet;
  packet.A = member.Username();
  packet.B = next->Name;
  Broadcast(HrxOpCodes::LobbyMemberChangedTeam, packet);
  return true;
}

// ---- state ----

void BaseLobby::SetState(LobbyState state) {
  // Repeated reports of one state stop here, so the several spawn statuses that map to
  // StartingGameServer clear the ready flags and broadcast only once.
  if (state == state_) return;
  const LobbyState previous = state_;
  state_ = state;
  OnLobbyStateChange(state, previous);
}

void BaseLobby::OnLobbyStateChange(LobbyState state, LobbyState previous) {
  switch (state) {
    case LobbyState::FailedToStart:
      SetStatusText("Failed to start server");
      break;
    case LobbyState::Preparations:
      // Only a start that went wrong is a failure; a finished game leads here too.
      SetStatusText(previous == LobbyState::StartingGameServer ? "Failed to start server"
                                                               : "Waiting for the next game");
      break;
    case LobbyState::StartingGameServer:
      SetStatusText("Starting game server");
      break;
    case LobbyState::GameInProgress:
      SetStatusText("Game in progress");
      break;
    case LobbyState::GameOver:
      SetStatusText("Game is over");
      break;
    default:
      SetStatusText("Unknown lobby state");
      break;
  }
  // Iterates over a copy because each call broadcasts, and a send may end a connection and remove
  // a member. SetReadyState skips those who are gone by then. state_ is already the new one, so
  // what the calls trigger sees the new state.
  for (const MemberPtr& member : std::vector<MemberPtr>(members_)) SetReadyState(*member, false);
  // Sent last: clients get the status text and the cleared ready flags before the number of the
  // new state.
  Broadcast(HrxOpCodes::LobbyStateChange, IntBytes(static_cast<std::int32_t>(state)));
}

void BaseLobby::SetStatusText(const std::string& text) {
  if (text == statusText_) return;
  statusText_ = text;
  Broadcast(HrxOpCodes::LobbyStatusTextChange, Networking::SerializationExtensions::ToBytes(text));
}

void BaseLobby::SetGameMaster(MemberPtr member) {
  if (!config_.EnableGameMasters) return;
  // Null is allowed and leaves the lobby without a master; clients are then sent an empty name.
  gameMaster_ = std::move(member);
  OnGameMasterChange();
}

void BaseLobby::OnGameMasterChange() {
  Broadcast(HrxOpCodes::LobbyMasterChange,
            Networking::SerializationExtensions::ToBytes(gameMaster_ ? gameMaster_->Username() : std::string()));
}

void BaseLobby::OnPlayerAdded(LobbyMember& member) {
  // The joining player is left out. The result is dereferenced at once, so an override of
  // GenerateMemberData must not return null.
  BroadcastExcept(HrxOpCodes::LobbyMemberJoined, *GenerateMemberData(member), member.Extension()->PeerId());
}

void BaseLobby::OnPlayerRemoved(LobbyMember&) {
  // An empty lobby ends here; an override that does not call this keeps the lobby alive without
  // members.
  if (members_.empty()) Destroy();
}

// ---- the game ----

bool BaseLobby::StartGameManually(const LobbyUserExtension& user) {
  const MemberPtr member = GetMember(user);
  if (!member) return false;
  const auto refuse = [&](const std::string& text) {
    SendChatMessage(*member, text);
    return false;
  };
  if (!config_.EnableManualStart) return refuse("You cannot start the game manually");
  // Where game masters are disabled gameMaster_ stays null and equals no member, so a manual start
  // is refused to everyone there.
  if (member != gameMaster_) return refuse("You're not the master of this game");
  if (state_ != LobbyState::Preparations) return refuse("Invalid lobby state");
  if (isDestroyed_) return refuse("Lobby is destroyed");
  for (const MemberPtr& other : members_) {
    // The master's own ready flag is not asked for, since starting the game says as much.
    if (other != gameMaster_ && !other->IsReady) return refuse("Not all players are ready");
  }
  if (PlayerCount() < minPlayers_) {
    // With a minimum of 4 and 1 player present the text asks for 3 more.
    return refuse("Not enough players. Need " + std::to_string(minPlayers_ - PlayerCount()) + " more ");
  }
  // The total can be high enough while one team is short: 4 players against 0 meet a sum of 4 but
  // not a minimum of 2 for each team.
  for (const TeamPtr& team : teams_) {
    if (team->PlayerCount() < team->MinPlayers) return refuse("Team " + team->Name + " does not have enough players");
  }
  return StartGame();
}

bool BaseLobby::StartGame() {
  if (isDestroyed_) return false;
  SetProperty(std::string(HrxDictKeys::IsPublic), "false");
  const auto region = properties_.find(std::string(HrxDictKeys::Region));
  SpawnersModule* spawners = module_ ? module_->GetSpawnersModule() : nullptr;
  // Charged like a player's own request: a lobby started and left over and over costs its
  // starter the same credit.
  const std::shared_ptr<IUserExtension> starter = SpawnRequester();
  // Without a region property the spawner gets an empty region. A missing module and a refused
  // spawn both give a null task and end in the same "Servers are busy".
  const std::shared_ptr<SpawnTask> task =
      spawners ? spawners->Spawn(starter.get(), SpawnProperties(),
                                 region == properties_.end() ? std::string() : region->second, GenerateCmdArgs())
               : nullptr;
  if (!task) {
    BroadcastChatMessage("Servers are busy", true);
    return false;
  }
  // Also clears the ready flags. As the state is no longer Preparations, ready changes from here
  // on cannot start a second game through OnAllPlayersReady.
  SetState(LobbyState::StartingGameServer);
  SetGameSpawnTask(task);
  return true;
}

std::shared_ptr<IUserExtension> BaseLobby::SpawnRequester() const {
  const MemberPtr starter = gameMaster_ ? gameMaster_ : (members_.empty() ? nullptr : members_.front());
  const std::shared_ptr<IPeer> peer = starter && starter->Extension() ? starter->Extension()->Peer() : nullptr;
  return peer ? peer->GetExtension<IUserExtension>() : nullptr;
}

// Gives the argument name, a space and the id, so lobby 7 ends in " 7". The game server uses it to
// find its lobby.
std::string BaseLobby::GenerateCmdArgs() const { return std::string(HrxArgNames::LobbyId) + " " + std::to_string(id_); }

void BaseLobby::SetGameSpawnTask(const std::shared_ptr<SpawnTask>& task) {
  if (!task || task == gameSpawnTask_) return;
  if (gameSpawnTask_) {
    const std::shared_ptr<SpawnTask> previous = gameSpawnTask_;
    // The old task is let go before it is aborted; otherwise its negative status would reach
    // OnSpawnServerStatusChanged and be taken for the failure of the new start.
    ReleaseSpawnTask();
    previous->Abort();
  }
  gameSpawnTask_ = task;
  const std::weak_ptr<BaseLobby> weak = weak_from_this();
  spawnStatusToken_ = task->StatusChanged().Subscribe([weak](SpawnStatus status) {
    if (auto lobby = weak.lock()) lobby->OnSpawnServerStatusChanged(status);
  });
}

// Only stops listening and drops the reference; the process goes on. Callers that want it ended
// keep their own pointer and abort or kill it afterwards.
void BaseLobby::ReleaseSpawnTask() {
  if (gameSpawnTask_) gameSpawnTask_->StatusChanged().Unsubscribe(spawnStatusToken_);
  spawnStatusToken_ = {};
  gameSpawnTask_ = nullptr;
}

void BaseLobby::OnSpawnServerStatusChanged(SpawnStatus status) {
  const auto value = static_cast<std::int32_t>(status);
  // Statuses 1 to 4 are the steps on the way to a running server. Values that match none of the
  // branches, such as 0, leave the lobby as it is.
  if (value >= 1 && value <= 4) {
    SetState(LobbyState::StartingGameServer);
  } else if (status == SpawnStatus::Finalized) {
    SetState(LobbyState::GameInProgress);
    OnGameServerFinalized();
  } else if (value < 0) {
    // The spawn is over without a game server: a task reports Aborting, then Aborted (or
    // Killed), and only the first of those says what became of the lobby.
    ReleaseSpawnTask();
    // The state tells the two cases apart: a spawn that ends while starting has failed and is
    // announced, one that ends later is the end of a game.
    if (state_ == LobbyState::StartingGameServer) {
      SetState(config_.PlayAgainEnabled ? LobbyState::Preparations : LobbyState::FailedToStart);
      BroadcastChatMessage("Failed to start a game server", true);
    } else {
      SetState(config_.PlayAgainEnabled ? LobbyState::Preparations : LobbyState::GameOver);
    }
  }
}

void BaseLobby::OnGameServerFinalized() {
  const SpawnFinalizationPacket* packet = gameSpawnTask_ ? gameSpawnTask_->FinalizationPacket() : nullptr;
  if (!packet) return;
  const auto roomIdText = packet->FinalizationData.find(std::string(HrxDictKeys::RoomId));
  const std::optional<std::int32_t> roomId =
      roomIdText == packet->FinalizationData.end() ? std::nullopt : ParseInt(roomIdText->second);
  // Covers a missing entry as well as text that is not a whole number. room_ stays unset, so
  // access requests are answered with GameIsNotRunning.
  if (!roomId) {
    BroadcastChatMessage("Game server finalized, but room ID cannot be found", true);
    return;
  }
  RoomsModule* rooms = module_ ? module_->GetRoomsModule() : nullptr;
  const std::shared_ptr<RegisteredRoom> room = rooms ? rooms->GetRoom(*roomId) : nullptr;
  if (!room) return;
  // Ends the subscription to an earlier room first, as there is a single token and overwriting it
  // would leave the old handler attached.
  ReleaseRoom();
  room_ = room;
  gameIp_ = room->Options().RoomIp;
  gamePort_ = room->Options().RoomPort;
  const std::weak_ptr<BaseLobby> weak = weak_from_this();
  roomDestroyedToken_ = room->Destroyed().Subscribe([weak](RegisteredRoom& gone) {
    if (auto lobby = weak.lock()) lobby->OnRoomDestroyed(gone);
  });
}

// Leaves gameIp_ and gamePort_ alone; OnRoomDestroyed resets them itself.
void BaseLobby::ReleaseRoom() {
  if (room_) room_->Destroyed().Unsubscribe(roomDestroyedToken_);
  roomDestroyedToken_ = {};
  room_ = nullptr;
}

void BaseLobby::OnRoomDestroyed(RegisteredRoom& room) {
  // An event of a room the lobby no longer follows must not end the current game. `room` is not
  // used after ReleaseRoom, which may drop a reference that keeps it alive.
  if (room_.get() != &room) return;
  ReleaseRoom();
  gamePort_ = -1;
  gameIp_.clear();
  // The game is over; the end of its process is no concern of the lobby any more.
  ReleaseSpawnTask();
  SetState(config_.PlayAgainEnabled ? LobbyState::Preparations : LobbyState::GameOver);
}

void BaseLobby::HandleGameAccessRequest(const IncommingMessagePtr& message) {
  if (!room_) {
    message->Respond(SystemMsg::GameIsNotRunning, ResponseStatus::Failed);
    return;
  }
  StringMap properties;
  Networking::SerializationExtensions::FromBytes(properties, message->AsBytes());
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  // The handler holds the message by value, so it can still be answered if the room replies after
  // this method has returned. A null `access` means refusal, with a default text when the room
  // gives none.
  room_->GetAccess(peer, properties,
                   [message](const RoomAccessPacket* access, const std::optional<std::string>& error) {
                     if (access) {
                       message->Respond(*access, ResponseStatus::Success);
                     } else {
                       message->Respond(error.value_or(DefaultAccessError), ResponseStatus::Failed);
                     }
                   });
}

void BaseLobby::Destroy() {
  if (isDestroyed_) return;
  const std::shared_ptr<BaseLobby> keep = weak_from_this().lock();
  // Set before the members are removed: removing the last one calls Destroy again, and that call
  // has to return at once. It also makes AddPlayer and StartGame refuse from here on.
  isDestroyed_ = true;
  for (const MemberPtr& member : std::vector<MemberPtr>(members_)) RemovePlayer(member->Extension());
  // Room and task are let go before the process is killed, so that their closing events do not
  // change the state of a lobby that is ending.
  ReleaseRoom();
  if (gameSpawnTask_) {
    const std::shared_ptr<SpawnTask> task = gameSpawnTask_;
    ReleaseSpawnTask();
    task->KillSpawnedProcess();
  }
  // Raised last, when no members, room or task are left; `keep` holds the object even if a
  // listener drops its own reference.
  destroyed_(*this);
}

// ---- lobby data ----

LobbyDataPacket BaseLobby::GenerateLobbyData(const LobbyUserExtension& user) const {
  const std::shared_ptr<IPeer> peer = user.Peer();
  return GenerateLobbyDataFor(peer ? TryGetUsername(*peer).value_or("") : std::string());
}

LobbyDataPacket BaseLobby::GenerateLobbyData() const { return GenerateLobbyDataFor(std::string()); }

LobbyDataPacket BaseLobby::GenerateLobbyDataFor(const std::string& currentUser) const {
  LobbyDataPacket packet;
  packet.LobbyType = type_.value_or("");
  packet.GameMaster = gameMaster_ ? gameMaster_->Username() : std::string();
  packet.LobbyName = name_;
  packet.LobbyId = id_;
  packet.LobbyProperties = properties_;
  // Keyed by name, which loses nobody because AddPlayer refuses a second member of the same name;
  // the constructor ensures the same for teams.
  for (const MemberPtr& member : members_) packet.Players[member->Username()] = GenerateMemberData(*member);
  for (const TeamPtr& team : teams_) packet.Teams[team->Name] = std::make_shared<LobbyTeamData>(team->GenerateData());
  packet.Controls = controls_;
  packet.LobbyState = state_;
  packet.MaxPlayers = maxPlayers_;
  packet.EnableTeamSwitching = config_.EnableTeamSwitching;
  packet.EnableReadySystem = config_.EnableReadySystem;
  packet.EnableManualStart = config_.EnableManualStart;
  packet.CurrentUserUsername = currentUser;
  return packet;
}

std::shared_ptr<LobbyMemberData> BaseLobby::GenerateMemberData(const LobbyMember& member) const {
  return member.GenerateDataPacket();
}

// ---- chat and broadcasts ----

void BaseLobby::HandleChatMessage(LobbyMember& member, const IncommingMessagePtr& message) {
  // The sender's name is taken from the member and not from the message, so a client cannot choose
  // it. The line goes to all subscribers, the sender included.
  BroadcastChatMessage(message->AsString(), false, member.Username());
}

void BaseLobby::BroadcastChatMessage(const std::string& text, bool isError, const std::string& sender) {
  LobbyChatPacket packet;
  packet.Message = text;
  packet.Sender = sender;
  packet.IsError = isError;
  Broadcast(HrxOpCodes::LobbyChatMessage, packet);
}

void BaseLobby::SendChatMessage(LobbyMember& member, const std::string& text, bool isError, const std::string& sender) {
  // Goes straight to the member's own connection and does not depend on the subscription; without
  // a connection the text is dropped.
  const std::shared_ptr<IPeer> peer = member.Extension() ? member.Extension()->Peer() : nullptr;
  if (!peer) return;
  LobbyChatPacket packet;
  packet.Message = text;
  packet.Sender = sender;
  packet.IsError = isError;
  peer->SendMessage(HrxOpCodes::LobbyChatMessage, packet);
}

void BaseLobby::Subscribe(const std::shared_ptr<IPeer>& peer) {
  // Held weakly, so a subscription does not keep a connection alive. A second one for the same
  // peer id replaces the first.
  if (peer) subscribers_[peer->Id()] = peer;
}

void BaseLobby::Unsubscribe(std::int32_t peerId) { subscribers_.erase(peerId); }

void BaseLobby::Broadcast(std::int16_t opCode, const std::vector<std::uint8_t>& data) {
  // A copy: a send may end a connection, whose handlers change the subscribers.
  const auto subscribers = subscribers_;
  for (const auto& [peerId, weak] : subscribers) {
    if (auto peer = weak.lock()) peer->SendMessage(opCode, data);
  }
}

void BaseLobby::Broadcast(std::int16_t opCode, const Networking::ISerializablePacket& packet) {
  // The packet is serialized once and the same bytes go to every subscriber.
  Broadcast(opCode, packet.ToBytes());
}

void BaseLobby::BroadcastExcept(std::int16_t opCode, const Networking::ISerializablePacket& packet,
                                std::int32_t exceptPeerId) {
  const std::vector<std::uint8_t> data = packet.ToBytes();
  // Copied for the same reason as in Broadcast.
  const auto subscribers = subscribers_;
  for (const auto& [peerId, weak] : subscribers) {
    if (peerId == exceptPeerId) continue;
    if (auto peer = weak.lock()) peer->SendMessage(opCode, data);
  }
}

}  // namespace Vessik::MasterServer
