#pragma once
// The master's answer to a key request (operation 32001). The server host registers it for
// every peer; it lives here because it is the other half of HrxSecurity's exchange.

#include "engine/core/event.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/peer.h"

namespace Vessik::MasterServer {

struct PeerSecurityExtension;

// The first request of a peer makes its secret, encrypts it under the public key that the
// request carries and keeps both in the peer's PeerSecurityExtension; every later request
// gets the same ciphertext again. Answers Success with the ciphertext, "IR" with Invalid
// when the request is no usable public key (malformed, or a key too small to protect the
// secret), and "Internal Server Error" with Error for a peer without the extension.
void HandleAesKeyRequest(Networking::IPeer& peer, Networking::IIncommingMessage& request);

// Raised in the current world, on the main thread, for every secret a key request makes,
// before the answer goes out: what depends on the connection's secret alone (the accounts
// module's payload key) is made here, as part of setting the connection up.
engine::Event<Networking::IPeer&, PeerSecurityExtension&>& SharedSecretMade();

}  // namespace Vessik::MasterServer
