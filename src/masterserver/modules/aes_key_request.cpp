/*
 * Answers a peer's key request by making a secret once, storing it on the peer with its encrypted
 * form, announcing it through a per-world event and sending the ciphertext back.
 */
#include "masterserver/modules/aes_key_request.h"

#include "engine/core/world_local.h"

#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/peer_security_extension.h"

namespace Vessik::MasterServer {

using Networking::ResponseStatus;

namespace {
engine::WorldLocal<engine::Event<Networking::IPeer&, PeerSecurityExtension&>> sharedSecretMade;
}  // namespace

engine::Event<Networking::IPeer&, PeerSecurityExtension&>& SharedSecretMade() { return sharedSecretMade.Get(); }

void HandleAesKeyRequest(Networking::IPeer& peer, Networking::IIncommingMessage& request) {
  const std::shared_ptr<PeerSecurityExtension> security = peer.GetExtension<PeerSecurityExtension>();
  if (!security) {
    request.Respond("Internal Server Error", ResponseStatus::Error);
    return;
  }
  // A stored ciphertext marks the exchange as done, so the key in a repeated request is not looked
  // at.
  if (!security->AesKeyEncrypted.empty()) {
    request.Respond(security->AesKeyEncrypted, ResponseStatus::Success);
    return;
  }
  std::string secret = HrxSecurity::CreateSharedSecret();
  std::optional<std::vector<std::uint8_t>> encrypted = HrxSecurity::EncryptSharedSecret(request.AsString(), secret);
  if (!encrypted) {
    request.Respond("IR", ResponseStatus::Invalid);
    return;
  }
  // Stored only after encryption worked, so a refused key leaves the extension untouched and the
  // peer can ask again.
  security->AesKey = std::move(secret);
  security->AesKeyEncrypted = *encrypted;
  // Both fields are set by now, so handlers can use the secret.
  SharedSecretMade().Invoke(peer, *security);
  request.Respond(std::move(*encrypted), ResponseStatus::Success);
}

}  // namespace Vessik::MasterServer
