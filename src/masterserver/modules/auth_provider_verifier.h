#pragma once
// Checks the proof a third-party sign-in provider gave the client (an id token, a signed
// Game Center identity ...) and names the provider's account it belongs to. The accounts
// module keeps one verifier per provider; a provider without one is refused.

#include <optional>
#include <string>

#include "masterserver/modules/account_data.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class IAuthProviderVerifier {
 public:
  virtual ~IAuthProviderVerifier() = default;
  // Runs on the accounts fiber and may block it (a provider's web service, say). Returns
  // the provider's stable account id, which becomes the account's login token, or empty
  // when the proof does not hold.
  virtual std::optional<std::string> Verify(SigninMethod method, const Networking::StringMap& credentials) = 0;
};

}  // namespace Vessik::MasterServer
