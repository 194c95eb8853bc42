#pragma once
// Deployment settings of the security helpers. The master's configuration fills them; a
// client and the servers it talks to must use the same salt, or no payload decrypts.

#include <string>
#include <string_view>

namespace Vessik::MasterServer {

struct SecuritySettings {
  // The salt every build ships with; a deployment may choose its own.
  static constexpr std::string_view DefaultSalt = "t3p9x1w7Rq5z2e";

  // Text whose bytes salt the derivation of the AES key from a shared secret.
  std::string salt = std::string(DefaultSalt);
};

}  // namespace Vessik::MasterServer
