/*
 * Asks the master for one member's data or for a whole lobby's data, and turns the answer into
 * either a typed packet or an error text. The overloads without a connection pass the client's own
 * one to the overloads that take it. There the caller's callback is wrapped by Reader before
 * anything is sent, so a missing connection is reported through the same path as a failed answer.
 */
#include "masterserver/modules/lobbies/hrx_lobbies_server.h"

#include <exception>
#include <utility>

#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/pair_packets.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"

namespace Vessik::MasterServer {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

namespace {

// Reads a successful answer as `Packet` and hands it on; any failure becomes its translated text.
template <class Packet, class Callback>
Networking::ResponseCallback Reader(Callback callback) {
  return [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& response) {
    if (auto refusal =
            Networking::Refusal(status, response, Networking::AnswerBody::Required, HrxLobbiesServer::UnknownError)) {
      return callback(nullptr, *refusal);
    }
    // The packet lives on this call's stack, so the pointer handed to the callback is valid only
    // until the callback returns.
    Packet packet;
    // Only the read sits inside the try. An exception from the callback itself passes through
    // instead of triggering a second call with an error.
    try {
      response->Deserialize(packet);
    } catch (const std::exception&) {
      callback(nullptr, Networking::SystemTerms::Translate(HrxLobbiesServer::UnknownError));
      return;
    }
    callback(&packet, std::nullopt);
  };
}

}  // namespace

void HrxLobbiesServer::Install() {
  Hrx::Install<HrxLobbiesServer>(HrxModulePlace::Server);
}

void HrxLobbiesServer::GetMemberData(std::int32_t lobbyId, std::int32_t peerId, LobbyMemberDataCallback callback) {
  GetMemberData(lobbyId, peerId, std::move(callback), Connection());
}

void HrxLobbiesServer::GetMemberData(std::int32_t lobbyId, std::int32_t peerId, LobbyMemberDataCallback callback,
                                     const ConnectionPtr& connection) {
  Networking::IntPairPacket packet;
  packet.A = lobbyId;
  packet.B = peerId;
  auto read = Reader<LobbyMemberData>(std::move(callback));
  // The callback runs here before the method returns, so callers must not count on it being
  // deferred.
  if (!connection) return read(ResponseStatus::NotConnected, nullptr);
  connection->SendMessage(HrxOpCodes::GetLobbyMemberData, packet, std::move(read));
}

void HrxLobbiesServer::GetLobbyInfo(std::int32_t lobbyId, LobbyInfoCallback callback) {
  GetLobbyInfo(lobbyId, std::move(callback), Connection());
}

void HrxLobbiesServer::GetLobbyInfo(std::int32_t lobbyId, LobbyInfoCallback callback, const ConnectionPtr& connection) {
  auto read = Reader<LobbyDataPacket>(std::move(callback));
  if (!connection) return read(ResponseStatus::NotConnected, nullptr);
  connection->SendMessage(HrxOpCodes::GetLobbyInfo, lobbyId, std::move(read));
}

}  // namespace Vessik::MasterServer
