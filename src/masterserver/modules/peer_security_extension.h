#pragma once
// What the master knows about the security of one connected peer. The server host attaches
// one to every peer when it connects; the key-request answer fills the secret, the
// permission request the level, and the accounts module reads the secret to decrypt what
// the peer sends.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "masterserver/modules/guid.h"

namespace Vessik::MasterServer {

class PayloadKey;

struct PeerSecurityExtension {
  std::int32_t PermissionLevel = 0;
  // The shared secret; empty until the peer has asked for one. Never logged.
  std::optional<std::string> AesKey;
  // The secret as it was sent (RSA ciphertext), so a repeated request gets the same answer.
  // Empty until the peer has asked.
  std::vector<std::uint8_t> AesKeyEncrypted;
  // The key the secret's payloads travel under, kept once the accounts module first needs it.
  std::shared_ptr<const PayloadKey> KeptPayloadKey;
  Guid UniqueGuid = Guid::NewGuid();
};

}  // namespace Vessik::MasterServer
