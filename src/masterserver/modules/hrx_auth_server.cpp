/*
 * Asks the master for the account behind a peer id and hands the caller either the decoded record
 * or an error text. The request body is the bare integer id. Nothing is stored between calls, so
 * several requests can be under way at once.
 */
#include "masterserver/modules/hrx_auth_server.h"

#include <exception>
#include <utility>

#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"

namespace Vessik::MasterServer {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

HrxAuthServer::HrxAuthServer(ConnectionPtr connection) : HrxBaseClient(std::move(connection)) {}

void HrxAuthServer::Install() {
  Hrx::Install<HrxAuthServer>(HrxModulePlace::Server);
}

void HrxAuthServer::GetPeerAccountInfo(std::int32_t peerId, PeerAccountInfoCallback callback) {
  GetPeerAccountInfo(peerId, std::move(callback), Connection());
}

void HrxAuthServer::GetPeerAccountInfo(std::int32_t peerId, PeerAccountInfoCallback callback,
                                       const ConnectionPtr& connection) {
  // This refusal is handed over as the plain NotConnected text, without going through SystemTerms.
  if (!connection || !connection->IsConnected()) {
    callback(nullptr, std::string(NotConnected));
    return;
  }
  // The callback owns nothing of this module, so an answer after the module is gone is safe.
  connection->SendMessage(HrxOpCodes::GetPeerAccountInfo, peerId,
                          [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& response) {
                            // Called without AnswerBody::Optional, unlike the sign-in, because an
                            // answer without a body is of no use here: the code below reads
                            // response without testing it.
                            if (auto refusal = Networking::Refusal(status, response))
                              return callback(nullptr, *refusal);
                            PeerAccountInfoPacket info;
                            try {
                              // FromBytes throws on bytes it cannot read; the catch turns that
                              // into an error for the callback instead of letting it escape into
                              // the connection's polling.
                              Networking::SerializablePacket::FromBytes(response->AsBytes(), info);
                            } catch (const std::exception&) {
                              callback(nullptr, Networking::SystemTerms::Translate(Networking::UnknownErrorText));
                              return;
                            }
                            callback(&info, std::nullopt);
                          });
}

}  // namespace Vessik::MasterServer
