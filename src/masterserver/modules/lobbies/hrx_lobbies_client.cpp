/*
 * Sends lobby operations as op-coded messages and turns the answers into callbacks. The short
 * forms pass the module's own connection to the full forms, which do the work. CreateAndJoin feeds
 * the id from a create into a join, and a join's packet becomes a JoinedLobby kept in
 * joinedLobbies_, so that joining again with the same peer gives the same object. Answers come
 * later than the call, so handlers that need the client reach it through a weak handle and check
 * it first.
 */
#include "masterserver/modules/lobbies/hrx_lobbies_client.h"

#include <exception>
#include <utility>

#include "masterserver/modules/hrx_auth_client.h"
#include "masterserver/modules/lobbies/lobby_packets.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/system_msg.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_dict_keys.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"

namespace Vessik::MasterServer {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;
using Networking::StringMap;

namespace {

// A null connection counts as not connected, so callers need no check of their own.
bool IsConnected(const HrxLobbiesClient::ConnectionPtr& connection) { return connection && connection->IsConnected(); }

// A call that only succeeds or fails.
Networking::ResponseCallback SuccessAdapter(Networking::SuccessCallback callback, const char* defaultText) {
  // The result has the shape of an answer handler, so the methods below can either give it to
  // SendMessage or call it themselves when there is no connection.
  return Networking::ReportingTo(std::move(callback), defaultText);
}

// Empty for an answer with a body to read; else the refusal to pass on.
std::optional<std::string> Refused(ResponseStatus status, const IncommingMessagePtr& response) {
  return Networking::Refusal(status, response, Networking::AnswerBody::Required, HrxLobbiesClient::UnknownError);
}

const char* NotConnected() { return HrxAuthClient::NotConnectedToServer; }

}  // namespace

// self_ holds the address of this client and is its only lasting owner. Handlers keep weak copies,
// which expire when the client is destroyed, so a successful lock means the client still exists.
HrxLobbiesClient::HrxLobbiesClient(ConnectionPtr connection, std::shared_ptr<HrxRoomsClient> rooms)
    : HrxBaseClient(std::move(connection)),
      rooms_(std::move(rooms)),
      self_(std::make_shared<HrxLobbiesClient*>(this)) {}

HrxLobbiesClient::~HrxLobbiesClient() = default;

void HrxLobbiesClient::Install() {
  Hrx::Install<HrxLobbiesClient>(HrxModulePlace::Client);
}

// The rooms client given at construction wins over the facade's. The result may be null, as when
// no facade exists, so callers must check it.
HrxRoomsClient* HrxLobbiesClient::Rooms() const {
  if (rooms_) return rooms_.get();
  if (!Hrx::Exists()) return nullptr;
  return Hrx::Client().Get<HrxRoomsClient>().get();
}

// ---- create and join ----

void HrxLobbiesClient::CreateLobby(const std::string& factory, StringMap properties, CreateLobbyCallback callback) {
  CreateLobby(factory, std::move(properties), std::move(callback), Connection());
}

void HrxLobbiesClient::CreateLobby(const std::string& factory, StringMap properties, CreateLobbyCallback callback,
                                   const ConnectionPtr& connection) {
  // The refusal is reported before this call returns. The callback is called unchecked on every
  // path, so it must not be empty.
  if (!IsConnected(connection)) {
    callback(std::nullopt, std::string(NotConnected()));
    return;
  }
  // The factory id travels as one more property and replaces an entry the caller put under the
  // same key. Only this method's own copy of the map changes.
  properties[std::string(Networking::HrxDictKeys::LobbyFactoryId)] = factory;
  connection->SendMessage(HrxOpCodes::CreateLobby, Networking::SerializationExtensions::ToBytes(properties),
                          [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& response) {
                            // AsInt needs the four bytes of the id. A success with a shorter body
                            // is reported as a failure instead of being read.
                            if (status == ResponseStatus::Success && response && response->AsBytes().size() >= 4) {
                              callback(response->AsInt(), std::nullopt);
                            } else {
                              callback(std::nullopt, Networking::RefusalText(response, UnknownError));
                            }
                          });
}

void HrxLobbiesClient::CreateAndJoin(const std::string& factory, StringMap properties, JoinLobbyCallback callback) {
  CreateAndJoin(factory, std::move(properties), std::move(callback), Connection());
}

void HrxLobbiesClient::CreateAndJoin(const std::string& factory, StringMap properties, JoinLobbyCallback callback,
                                     const ConnectionPtr& connection) {
  // The client can be destroyed between the create answer and the join, so the handler does not
  // capture this.
  const std::weak_ptr<HrxLobbiesClient*> weak = self_;
  CreateLobby(
      factory, std::move(properties),
      [weak, callback = std::move(callback)](std::optional<std::int32_t> lobbyId,
                                             const std::optional<std::string>& error) {
        // Checked before the client is locked: a failed creation reaches the caller even when the
        // client is gone.
        if (!lobbyId) {
          callback(nullptr, std::string(SystemMsg::FailedToCreateLobby) + error.value_or(""));
          return;
        }
        // Joining needs the live client. Without it the sequence ends here and the callback is not
        // called.
        auto alive = weak.lock();
        if (!alive) return;
        (**alive).JoinLobby(*lobbyId, [callback](const std::shared_ptr<JoinedLobby>& lobby,
                                                 const std::optional<std::string>& joinError) {
          if (!lobby) {
            callback(nullptr, std::string(SystemMsg::FailedToJoinLobby) + joinError.value_or(""));
            return;
          }
          callback(lobby, std::nullopt);
        });
      },
      connection);
}

void HrxLobbiesClient::JoinLobby(std::int32_t lobbyId, JoinLobbyCallback callback) {
  JoinLobby(lobbyId, std::move(callback), Connection());
}

void HrxLobbiesClient::JoinLobby(std::int32_t lobbyId, JoinLobbyCallback callback, const ConnectionPtr& connection) {
  // Only a missing connection is refused here; unlike CreateLobby, this does not ask whether it is
  // connected.
  if (!connection) {
    callback(nullptr, std::string(NotConnected()));
    return;
  }
  const std::weak_ptr<HrxLobbiesClient*> weak = self_;
  // Weak: the connection keeps this callback until the answer comes.
  const std::weak_ptr<Networking::BaseClientSocket> weakConnection = connection;
  connection->SendMessage(HrxOpCodes::JoinLobby, lobbyId,
                          [weak, weakConnection, callback = std::move(callback)](ResponseStatus status,
                                                                                 const IncommingMessagePtr& response) {
                            // Refusals and unreadable bodies are reported without touching the
                            // client, so they arrive even after it is gone.
                            if (auto refusal = Refused(status, response)) return callback(nullptr, *refusal);
                            LobbyDataPacket data;
                            try {
                              // A malformed body throws; catching it here turns it into an
                              // ordinary failure instead of letting it escape into the code that
                              // delivers the answer.
                              response->Deserialize(data);
                            } catch (const std::exception&) {
                              callback(nullptr, Networking::SystemTerms::Translate(UnknownError));
                              return;
                            }
                            auto alive = weak.lock();
                            const ConnectionPtr connection = weakConnection.lock();
                            // Both are needed to build a JoinedLobby, so if either has gone the
                            // answer is dropped without a callback.
                            if (!alive || !connection) return;
                            HrxLobbiesClient& self = **alive;
                            const auto peer = connection->Peer();
                            // Lobby 7 joined by peer 3 gives "7:3", and "7:-1" when the connection
                            // has no peer. Two connections in one lobby thus keep separate
                            // entries.
                            const std::string key =
                                std::to_string(data.LobbyId) + ":" + std::to_string(peer ? peer->Id() : -1);
                            // For a known key the caller gets the existing object. The new packet
                            // is discarded, lastJoinedLobby_ keeps its value and LobbyJoined does
                            // not fire.
                            if (auto known = self.joinedLobbies_.find(key); known != self.joinedLobbies_.end()) {
                              callback(known->second, std::nullopt);
                              return;
                            }
                            // Moves data away, so the key has to be built before this.
                            std::shared_ptr<JoinedLobby> lobby = JoinedLobby::Create(std::move(data), connection, weak);
                            // Both fields are set before the callback, so it already sees this
                            // lobby in LastJoinedLobby(). LobbyJoined subscribers hear of it after
                            // the caller does.
                            self.lastJoinedLobby_ = lobby;
                            self.joinedLobbies_[key] = lobby;
                            callback(lobby, std::nullopt);
                            self.lobbyJoined_(lobby);
                          });
}

void HrxLobbiesClient::LeaveLobby(std::int32_t lobbyId) {
  LeaveLobby(
      lobbyId, [] {}, Connection());
}

void HrxLobbiesClient::LeaveLobby(std::int32_t lobbyId, std::function<void()> callback) {
  LeaveLobby(lobbyId, std::move(callback), Connection());
}

void HrxLobbiesClient::LeaveLobby(std::int32_t lobbyId, std::function<void()> callback,
                                  const ConnectionPtr& connection) {
  // Shared by the unsent and the answered case, so both log a failure and then call back. The
  // response is null when nothing was sent.
  const auto done = [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& response) {
    if (status != ResponseStatus::Success) Networking::Logs::Error(Networking::AnswerText(response, LeaveFailed));
    if (callback) callback();
  };
  if (!connection) {
    done(ResponseStatus::NotConnected, nullptr);
    return;
  }
  connection->SendMessage(HrxOpCodes::LeaveLobby, lobbyId, done);
}

// ---- member requests ----

void HrxLobbiesClient::SetReadyStatus(bool isReady, Networking::SuccessCallback callback) {
  SetReadyStatus(isReady, std::move(callback), Connection());
}

void HrxLobbiesClient::SetReadyStatus(bool isReady, Networking::SuccessCallback callback,
                                      const ConnectionPtr& connection) {
  // Here an empty callback is allowed, so it is tested before the call.
  if (!IsConnected(connection)) {
    if (callback) callback(false, std::string(NotConnected()));
    return;
  }
  // The flag travels as an integer, 1 for ready and 0 for not ready.
  connection->SendMessage(HrxOpCodes::LobbySetReady, std::int32_t{isReady ? 1 : 0},
                          SuccessAdapter(std::move(callback), UnknownError));
}

void HrxLobbiesClient::SetLobbyProperties(std::int32_t lobbyId, const StringMap& properties,
                                          Networking::SuccessCallback callback) {
  SetLobbyProperties(lobbyId, properties, std::move(callback), Connection());
}

void HrxLobbiesClient::SetLobbyProperties(std::int32_t lobbyId, const StringMap& properties,
                                          Networking::SuccessCallback callback, const ConnectionPtr& connection) {
  LobbyPropertiesSetPacket packet;
  packet.LobbyId = lobbyId;
  packet.Properties = properties;
  // Nothing is sent without a connection. The adapter is called at once with NotConnected and no
  // response, so the caller hears of it through the same path as a server's refusal.
  if (!connection) return SuccessAdapter(std::move(callback), NotConnected())(ResponseStatus::NotConnected, nullptr);
  connection->SendMessage(HrxOpCodes::SetLobbyProperties, packet, SuccessAdapter(std::move(callback), UnknownError));
}

void HrxLobbiesClient::SetMyProperties(const StringMap& properties, Networking::SuccessCallback callback) {
  SetMyProperties(properties, std::move(callback), Connection());
}

void HrxLobbiesClient::SetMyProperties(const StringMap& properties, Networking::SuccessCallback callback,
                                       const ConnectionPtr& connection) {
  if (!connection) return SuccessAdapter(std::move(callback), NotConnected())(ResponseStatus::NotConnected, nullptr);
  // The message holds just the properties; no lobby id goes with them, unlike SetLobbyProperties.
  connection->SendMessage(HrxOpCodes::SetMyLobbyProperties, Networking::SerializationExtensions::ToBytes(properties),
                          SuccessAdapter(std::move(callback), UnknownErrorCapital));
}

void HrxLobbiesClient::JoinTeam(std::int32_t lobbyId, const std::string& teamName,
                                Networking::SuccessCallback callback) {
  JoinTeam(lobbyId, teamName, std::move(callback), Connection());
}

void HrxLobbiesClient::JoinTeam(std::int32_t lobbyId, const std::string& teamName, Networking::SuccessCallback callback,
                                const ConnectionPtr& connection) {
  // The team is identified by name within the lobby, so the text must be the name the lobby uses.
  LobbyJoinTeamPacket packet;
  packet.LobbyId = lobbyId;
  packet.TeamName = teamName;
  if (!connection) return SuccessAdapter(std::move(callback), NotConnected())(ResponseStatus::NotConnected, nullptr);
  connection->SendMessage(HrxOpCodes::JoinLobbyTeam, packet, SuccessAdapter(std::move(callback), UnknownErrorCapital));
}

void HrxLobbiesClient::SendChatMessage(const std::string& message) { SendChatMessage(message, Connection()); }

void HrxLobbiesClient::SendChatMessage(const std::string& message, const ConnectionPtr& connection) {
  // Chat has no callback: without a connection the message is dropped silently, and no answer is
  // awaited.
  if (connection) connection->SendMessage(HrxOpCodes::LobbySendChatMessage, std::string_view(message));
}

void HrxLobbiesClient::StartGame(Networking::SuccessCallback callback) { StartGame(std::move(callback), Connection()); }

void HrxLobbiesClient::StartGame(Networking::SuccessCallback callback, const ConnectionPtr& connection) {
  if (!connection) return SuccessAdapter(std::move(callback), NotConnected())(ResponseStatus::NotConnected, nullptr);
  // Sends the op code without a body, so the request itself does not say which lobby is meant.
  connection->SendMessage(HrxOpCodes::LobbyStartGame, SuccessAdapter(std::move(callback), UnknownError));
}

void HrxLobbiesClient::GetLobbyRoomAccess(const StringMap& properties, RoomAccessCallback callback) {
  GetLobbyRoomAccess(properties, std::move(callback), Connection());
}

void HrxLobbiesClient::GetLobbyRoomAccess(const StringMap& properties, RoomAccessCallback callback,
                                          const ConnectionPtr& connection) {
  if (!IsConnected(connection)) {
    callback(nullptr, std::string(NotConnected()));
    return;
  }
  const std::weak_ptr<HrxLobbiesClient*> weak = self_;
  connection->SendMessage(
      HrxOpCodes::GetLobbyRoomAccess, Networking::SerializationExtensions::ToBytes(properties),
      [weak, callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& response) {
        // A refusal ends here, so neither the rooms client nor its subscribers hear of it.
        if (auto refusal = Refused(status, response)) return callback(nullptr, *refusal);
        RoomAccessPacket access;
        try {
          response->Deserialize(access);
        } catch (const std::exception&) {
          callback(nullptr, Networking::SystemTerms::Translate(UnknownError));
          return;
        }
        // The rooms client is told before the caller. If this client or the rooms client is gone,
        // only that step is skipped and the callback still runs, unlike in JoinLobby.
        if (auto alive = weak.lock()) {
          if (HrxRoomsClient* rooms = (**alive).Rooms()) rooms->TriggerAccessReceivedEvent(access);
        }
        // access is a local of this handler, so the pointer is valid only during the call. A
        // callback that needs the data later must copy it.
        callback(&access, std::nullopt);
      });
}

}  // namespace Vessik::MasterServer
