#pragma once
// The client half of the per-connection key exchange and the cipher and hash code that
// both ends share.
//
// Once per connection the client sends a fresh RSA public key (operation 32001) and the
// master answers a random secret encrypted under it. Credential payloads then travel
// AES-256-CBC encrypted under a key derived from that secret with PBKDF2-HMAC-SHA1 and the
// deployment's salt. Passwords are stored as PBKDF2 hash texts.
//
// Every decode of bytes that came from a peer answers empty when the bytes are not what
// the format says; nothing here throws on bad input. The cipher and hash operations keep no
// mutable state, so the accounts module calls them from its worker; the exchange itself
// runs on the main thread.

#include <cstdint>
#include <functional>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "masterserver/modules/rsa_key.h"
#include "masterserver/modules/security_settings.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_base_client.h"

namespace Vessik::MasterServer {

// The AES key of one connection's payloads. It follows from the connection's shared secret
// and the salt alone and costs as much to derive as a password hash, so the connection keeps
// it: derived on the first payload that needs it (on whichever thread that is), reused for
// every payload after. Safe to share between threads.
class PayloadKey {
 public:
  PayloadKey(std::string sharedSecret, std::vector<std::uint8_t> salt);
  ~PayloadKey();
  PayloadKey(const PayloadKey&) = delete;
  PayloadKey& operator=(const PayloadKey&) = delete;

  // Whether this is the key of `sharedSecret` under `salt`.
  bool IsFor(std::string_view sharedSecret, std::span<const std::uint8_t> salt) const;
  // The 32 key bytes; the first call derives them.
  std::span<const std::uint8_t> Bytes() const;

 private:
  std::string secret_;
  std::vector<std::uint8_t> salt_;
  mutable std::once_flag derived_;
  mutable std::array<std::uint8_t, 32> key_{};
};

class HrxSecurity : public Networking::HrxBaseClient {
 public:
  // The connection's shared secret, or empty when none could be had.
  using AesKeyCallback = std::function<void(const std::optional<std::string>& aesKey)>;
  // Exactly one of the two is set.
  using PermissionLevelCallback =
      std::function<void(std::optional<std::int32_t> level, const std::optional<std::string>& error)>;

  // Password hash texts: "iterations:base64(salt):base64(hash)".
  static constexpr int SALT_BYTE_SIZE = 24;
  static constexpr int HASH_BYTE_SIZE = 24;
  static constexpr int PBKDF2_ITERATIONS = 1000;
  static constexpr int ITERATION_INDEX = 0;
  static constexpr int SALT_INDEX = 1;
  static constexpr int PBKDF2_INDEX = 2;

  // Secrets are 32 hexadecimal digits: 128 random bits.
  static constexpr int SharedSecretLength = 32;

  static constexpr std::string_view ShortByteArrayError = "Stream did not contain properly formatted byte array";
  static constexpr std::string_view TruncatedByteArrayError = "Did not read byte array properly";

  // The connection may be null for a user of the ciphers alone (the master's accounts module).
  explicit HrxSecurity(std::shared_ptr<Networking::BaseClientSocket> connection, SecuritySettings settings = {});
  ~HrxSecurity() override;

  // Gives the current world's facade an HrxSecurity with these settings:
  // Hrx::Security().Get<HrxSecurity>().
  static void Install(SecuritySettings settings);

  // RSA key size of the client's key pairs, in bits.
  const std::int32_t RsaKeySize = 2048;

  const std::vector<std::uint8_t>& Salt() const { return salt_; }

  // Hands `callback` the secret this connection shares with the master: at once when it is
  // known (or when the connection is down), otherwise after one key exchange. A failed
  // exchange gives empty, and the next call asks again. Main thread.
  void GetAesKey(AesKeyCallback callback, const std::shared_ptr<Networking::BaseClientSocket>& connection);

  // Bytes layout: int32 little-endian 16, the 16-byte IV, then the ciphertext of an int32
  // big-endian byte count followed by the bytes. A fresh random IV per call.
  std::vector<std::uint8_t> EncryptAES(std::span<const std::uint8_t> rawData, std::string_view sharedSecret) const;
  // Empty unless the layout is whole, the padding checks out and the inner count matches.
  std::optional<std::vector<std::uint8_t>> DecryptAES(std::span<const std::uint8_t> encryptedData,
                                                      std::string_view sharedSecret) const;
  // The same under a connection's kept key: the same bytes, without the derivation.
  static std::optional<std::vector<std::uint8_t>> DecryptAES(std::span<const std::uint8_t> encryptedData,
                                                             const PayloadKey& key);

  // Text layout: base64 of int32 little-endian 16, the IV, then the ciphertext of the UTF-8
  // text (no inner count).
  std::string EncryptStringAES(std::string_view plainText, std::string_view sharedSecret) const;
  // Empty unless the base64, the layout and the padding check out and the text is UTF-8.
  std::optional<std::string> DecryptStringAES(std::string_view cipherText, std::string_view sharedSecret) const;

  // Reads an int32 little-endian length at `position`, then that many bytes, and moves
  // `position` past them. Empty (with the reason in `error`, when given) when the data ends
  // first or the length is negative; `position` then stays where it was.
  static std::optional<std::vector<std::uint8_t>> ReadByteArray(std::span<const std::uint8_t> stream,
                                                                std::size_t& position, std::string* error = nullptr);

  // "1000:" base64(24 random salt bytes) ":" base64(24 hash bytes).
  static std::string CreateHash(std::string_view password);
  // The same with another iteration count (1 to 10,000,000, else std::invalid_argument),
  // written into the text so that validation uses it.
  static std::string CreateHash(std::string_view password, int iterations);
  // Uses the iteration count and hash length stored in the text, so hashes made with other
  // counts stay valid. False for a text that is no hash (see IsPasswordHash).
  static bool ValidatePassword(std::string_view password, std::string_view storedHash);
  // Whether the text is a usable hash: three parts, a count from 1 to 10,000,000, base64
  // salt, and a base64 hash of 16 to 1024 bytes. A short or empty hash would let wrong
  // passwords through, so it is refused.
  static bool IsPasswordHash(std::string_view storedHash);

  // PBKDF2-HMAC-SHA1 over the UTF-8 bytes of `password`. std::invalid_argument for an
  // iteration count or output size below 1.
  static std::vector<std::uint8_t> PBKDF2(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                                          int outputBytes);
  // Compares in time that depends only on the lengths.
  static bool SlowEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
  // SHA-256 of `value` followed by `salt`.
  static std::vector<std::uint8_t> Hash(std::span<const std::uint8_t> value, std::span<const std::uint8_t> salt);
  static std::vector<std::uint8_t> Hash(std::string_view value, std::span<const std::uint8_t> salt);

  // The master's side of the exchange. A new secret from the cryptographic generator.
  static std::string CreateSharedSecret();
  // The UTF-16LE bytes of `secret` encrypted under the key of the request document; empty
  // when the document is not a usable public key.
  static std::optional<std::vector<std::uint8_t>> EncryptSharedSecret(std::string_view publicKeyXml,
                                                                      std::string_view secret);
  // The client's side: the secret from the master's answer; empty when it does not decrypt
  // under `keyPair` or is no UTF-16LE text.
  static std::optional<std::string> DecryptSharedSecret(const RsaKeyPair& keyPair,
                                                        std::span<const std::uint8_t> answer);

  // Asks the master which permission level `key` grants (operation 32002), on the module's
  // connection or on `connection`. A refusal calls back with the answer's text translated.
  void RequestPermissionLevel(std::string_view key, PermissionLevelCallback callback);
  void RequestPermissionLevel(std::string_view key, PermissionLevelCallback callback,
                              const std::shared_ptr<Networking::BaseClientSocket>& connection);

  // The level the master last granted.
  std::int32_t CurrentPermissionLevel() const { return currentPermissionLevel_; }
  void SetCurrentPermissionLevel(std::int32_t level) { currentPermissionLevel_ = level; }
  engine::Event<>& PermissionsLevelChanged() { return permissionsLevelChanged_; }

 private:
  struct EncryptionData {
    explicit EncryptionData(RsaKeyPair keyPair) : ClientsCsp(std::move(keyPair)) {}
    std::optional<std::string> ClientAesKey;
    RsaKeyPair ClientsCsp;
    std::weak_ptr<Networking::BaseClientSocket> connection;
    engine::EventToken disconnectedToken;
  };

  void OnEncryptableConnectionDisconnected();
  std::vector<std::uint8_t> DeriveKey(std::string_view sharedSecret) const;

  std::vector<std::uint8_t> salt_;
  // One record per connection, keyed by its address; the weak pointer tells a connection
  // that is gone from a new one at the same address.
  std::map<const Networking::BaseClientSocket*, std::shared_ptr<EncryptionData>> encryptionData_;
  std::int32_t currentPermissionLevel_ = 0;
  engine::Event<> permissionsLevelChanged_;
  // Lets an answer that arrives after this object is gone do nothing to it.
  std::shared_ptr<HrxSecurity*> self_;
};

}  // namespace Vessik::MasterServer
