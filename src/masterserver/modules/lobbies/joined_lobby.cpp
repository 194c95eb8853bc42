/*
 * Keeps a client's lobby data in step with the master and forwards operations on that lobby.
 * Create builds the object and then binds handlers for the lobby pushes; a handler decodes its
 * message, updates the copy where the push changes it, and then tells the listener if one is set.
 * Operations go the other way: they reach the lobbies client through a weak pointer and pass it
 * the connection the lobby was built with. They do not write Data themselves, so a requested
 * change appears in the copy when its push arrives.
 */
#include "masterserver/modules/lobbies/joined_lobby.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

#include "masterserver/modules/lobbies/hrx_lobbies_client.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/pair_packets.h"

namespace Vessik::MasterServer {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::StringMap;

namespace {

// Case is folded first, so "True" and "TRUE" both give true. Other text, such as "1", gives no
// value, which lets the caller tell an unreadable flag from false. The unsigned char parameter
// matters because std::tolower is undefined for negative char values.
std::optional<bool> ParseFlag(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

}  // namespace

JoinedLobby::JoinedLobby(LobbyDataPacket data, ConnectionPtr connection, std::weak_ptr<HrxLobbiesClient*> lobbies)
    : Data(std::move(data)), connection_(std::move(connection)), lobbies_(std::move(lobbies)) {}

std::shared_ptr<JoinedLobby> JoinedLobby::Create(LobbyDataPacket data, ConnectionPtr connection,
                                                 std::weak_ptr<HrxLobbiesClient*> lobbies) {
  auto lobby = std::make_shared<JoinedLobby>(std::move(data), std::move(connection), std::move(lobbies));
  // Registration needs weak_from_this, which stays empty until a shared_ptr owns the object. It
  // therefore cannot move into the constructor.
  lobby->RegisterHandlers();
  return lobby;
}

void JoinedLobby::SetListener(std::shared_ptr<ILobbyListener> listener) {
  listener_ = std::move(listener);
  // The listener is stored before it is initialized, so Listener() already returns it during
  // Initialize. Passing null is allowed and stops the notifications.
  if (listener_) listener_->Initialize(*this);
}

// The returned pointer is owned by Data.Players and is good only while that entry is neither
// replaced nor erased. Null means the user is unknown.
LobbyMemberData* JoinedLobby::FindMember(const std::string& username) {
  auto found = Data.Players.find(username);
  return found == Data.Players.end() ? nullptr : found->second.get();
}

// The weak pointer watches a shared cell that holds the client's address, not the client itself.
// Once the cell has expired the result is null, and callers must test for it.
HrxLobbiesClient* JoinedLobby::Lobbies() const {
  auto alive = lobbies_.lock();
  return alive ? *alive : nullptr;
}

void JoinedLobby::RegisterHandlers() {
  // Without a connection the lobby is still usable as a copy, but no push will ever update it.
  if (!connection_) return;
  // The lobby owns the connection and the connection keeps the handlers. A strong pointer captured
  // here would close that circle and keep the lobby alive for as long as the handlers are set.
  const std::weak_ptr<JoinedLobby> weak = weak_from_this();
  // A push that does not read as its packet changes nothing.
  const auto on = [&](std::int16_t opCode, std::function<void(JoinedLobby&, const IncommingMessagePtr&)> apply) {
    // This handler outlives RegisterHandlers, so it captures by value; the helper around it may
    // capture by reference because it is used only inside this function.
    connection_->SetHandler(opCode, [weak, apply = std::move(apply)](const IncommingMessagePtr& message) {
      auto lobby = weak.lock();
      if (!lobby) return;
      // The try also spans the listener call made inside apply. A std::exception from a listener
      // ends here, after the copy has already been changed.
      try {
        apply(*lobby, message);
      } catch (const std::exception&) {
      }
    });
  };

  on(HrxOpCodes::LobbyMemberPropertyChanged, [](JoinedLobby& self, const IncommingMessagePtr& message) {
    LobbyMemberPropChangePacket packet;
    message->Deserialize(packet);
    // A push about another lobby is ignored, as is one about a member this copy does not hold.
    if (packet.LobbyId != self.Id()) return;
    LobbyMemberData* member = self.FindMember(packet.Username);
    if (!member) return;
    member->Properties[packet.Property] = packet.Value;
    if (self.listener_) self.listener_->OnMemberPropertyChanged(*member, packet.Property, packet.Value);
  });
  on(HrxOpCodes::LeftLobby, [](JoinedLobby& self, const IncommingMessagePtr& message) {
    // The size is checked before the bytes are read as an int, and the id must match, so a late
    // notice about an earlier lobby does not mark this one as left.
    if (message->AsBytes().size() != 4 || message->AsInt() != self.Id()) return;
    self.HasLeft = true;
    if (self.listener_) self.listener_->OnLobbyLeft();
  });
  on(HrxOpCodes::LobbyChatMessage, [](JoinedLobby& self, const IncommingMessagePtr& message) {
    LobbyChatPacket packet;
    message->Deserialize(packet);
    if (self.listener_) self.listener_->OnChatMessageReceived(packet);
  });
  on(HrxOpCodes::LobbyMemberJoined, [](JoinedLobby& self, const IncommingMessagePtr& message) {
    auto member = self.Data.CreateLobbyMemberData();
    // The member is filled before it enters the map, so a message that fails to read leaves
    // Players untouched. A known username replaces its old entry.
    message->Deserialize(*member);
    self.Data.Players[member->Username] = member;
    if (self.listener_) self.listener_->OnMemberJoined(*member);
  });
  on(HrxOpCodes::LobbyMemberLeft, [](JoinedLobby& self, const IncommingMessagePtr& message) {
    const std::string username = message->AsString();
    auto found = self.Data.Players.find(username);
    if (found == self.Data.Players.end()) return;
    // This second owner keeps the member alive after the erase, so the listener still receives a
    // valid reference.
    const std::shared_ptr<LobbyMemberData> member = found->second;
    // The copy mirrors the lobby: whoever left is no longer among its members.
    self.Data.Players.erase(found);
    if (self.listener_) self.listener_->OnMemberLeft(*member);
  });
  on(HrxOpCodes::LobbyStateChange, [](JoinedLobby& self, const IncommingMessagePtr& message) {
    if (message->AsBytes().size() != 4) return;
    self.Data.LobbyState = static_cast<LobbyState>(message->AsInt());
    if (self.listener_) self.listener_->OnLobbyStateChange(self.Data.LobbyState);
  });
  on(HrxOpCodes::LobbyStatusTextChange, [](JoinedLobby& self, const IncommingMessagePtr& message) {
    self.Data.StatusText = message->AsString();
    if (self.listener_) self.listener_->OnLobbyStatusTextChanged(self.Data.StatusText);
  });
  on(HrxOpCodes::LobbyMemberChangedTeam, [](JoinedLobby& self, const IncommingMessagePtr& message) {
    Networking::StringPairPacket packet;
    message->Deserialize(packet);
    LobbyMemberData* member = self.FindMember(packet.A);
    auto team = self.Data.Teams.find(packet.B);
    // Member and team must both be known before anything is changed, since the listener gets
    // references to both.
    if (!member || team == self.Data.Teams.end() || !team->second) return;
    member->Team = packet.B;
    if (self.listener_) self.listener_->OnMemberTeamChanged(*member, *team->second);
  });
  on(HrxOpCodes::LobbyMemberReadyStatusChange, [](JoinedLobby& self, const IncommingMessagePtr& message) {
    Networking::StringPairPacket packet;
    message->Deserialize(packet);
    LobbyMemberData* member = self.FindMember(packet.A);
    // The ready flag travels as text in B, next to the username in A: "True" sets the member
    // ready, while unreadable text leaves the old state.
    const std::optional<bool> ready = ParseFlag(packet.B);
    if (!member || !ready) return;
    member->IsReady = *ready;
    if (self.listener_) self.listener_->OnMemberReadyStatusChanged(*member, *ready);
  });
  on(HrxOpCodes::LobbyMasterChange, [](JoinedLobby& self, const IncommingMessagePtr& message) {
    self.Data.GameMaster = message->AsString();
    if (self.listener_) self.listener_->OnMasterChanged(self.Data.GameMaster);
  });
  on(HrxOpCodes::LobbyPropertyChanged, [](JoinedLobby& self, const IncommingMessagePtr& message) {
    Networking::StringPairPacket packet;
    message->Deserialize(packet);
    self.Data.LobbyProperties[packet.A] = packet.B;
    if (self.listener_) self.listener_->OnLobbyPropertyChanged(packet.A, packet.B);
  });
}

// ---- operations on this lobby ----

void JoinedLobby::Leave() {
  Leave([] {});
}

void JoinedLobby::Leave(std::function<void()> callback) {
  // When the lobbies client is gone, nothing is sent and the callback is dropped without being
  // called. The operations below behave the same way, so a caller must not wait for an answer
  // unconditionally.
  if (HrxLobbiesClient* lobbies = Lobbies()) lobbies->LeaveLobby(Id(), std::move(callback), connection_);
}

void JoinedLobby::SetLobbyProperty(const std::string& key, const std::string& value,
                                   Networking::SuccessCallback callback) {
  SetLobbyProperties(StringMap{{key, value}}, std::move(callback));
}

void JoinedLobby::SetLobbyProperties(const StringMap& properties, Networking::SuccessCallback callback) {
  if (HrxLobbiesClient* lobbies = Lobbies())
    lobbies->SetLobbyProperties(Id(), properties, std::move(callback), connection_);
}

void JoinedLobby::SetMyProperty(const std::string& key, const std::string& value,
                                Networking::SuccessCallback callback) {
  SetMyProperties(StringMap{{key, value}}, std::move(callback));
}

void JoinedLobby::SetMyProperties(const StringMap& properties, Networking::SuccessCallback callback) {
  // No lobby id is passed: the master applies these properties to the lobby the sender is
  // currently in.
  if (HrxLobbiesClient* lobbies = Lobbies()) lobbies->SetMyProperties(properties, std::move(callback), connection_);
}

void JoinedLobby::SetReadyStatus(bool isReady, Networking::SuccessCallback callback) {
  if (HrxLobbiesClient* lobbies = Lobbies()) lobbies->SetReadyStatus(isReady, std::move(callback), connection_);
}

void JoinedLobby::SendChatMessage(const std::string& text) {
  if (HrxLobbiesClient* lobbies = Lobbies()) lobbies->SendChatMessage(text, connection_);
}

void JoinedLobby::JoinTeam(const std::string& teamName, Networking::SuccessCallback callback) {
  if (HrxLobbiesClient* lobbies = Lobbies()) lobbies->JoinTeam(Id(), teamName, std::move(callback), connection_);
}

void JoinedLobby::StartGame(Networking::SuccessCallback callback) {
  if (HrxLobbiesClient* lobbies = Lobbies()) lobbies->StartGame(std::move(callback), connection_);
}

void JoinedLobby::GetLobbyRoomAccess(RoomAccessCallback callback) {
  GetLobbyRoomAccess(StringMap{}, std::move(callback));
}

void JoinedLobby::GetLobbyRoomAccess(const StringMap& properties, RoomAccessCallback callback) {
  if (HrxLobbiesClient* lobbies = Lobbies()) lobbies->GetLobbyRoomAccess(properties, std::move(callback), connection_);
}

}  // namespace Vessik::MasterServer
