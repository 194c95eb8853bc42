#pragma once
// RSA as the key exchange uses it: a fresh key pair per client connection, whose public half
// travels as an XML document, and PKCS #1 v1.5 encryption of the shared secret under it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vessik::MasterServer {

// The public half of an RSA key: big-endian unsigned integers, without leading zero bytes.
struct RsaPublicKey {
  // A key smaller than this can be broken offline, and with it every secret sent under it.
  static constexpr int MinimumKeyBits = 2048;
  // Bounds the work a peer can make the master do with one request.
  static constexpr int MaximumKeyBits = 16384;

  std::vector<std::uint8_t> Modulus;
  std::vector<std::uint8_t> Exponent;

  // The key-request document:
  //   <?xml version="1.0" encoding="utf-16"?>
  //   <RSAParameters xmlns:xsi="..." xmlns:xsd="...">
  //     <Exponent>base64</Exponent>
  //     <Modulus>base64</Modulus>
  //   </RSAParameters>
  // It travels as UTF-8 text whatever the declaration says.
  std::string ToXml() const;
  // Empty unless the text is one RSAParameters element holding exactly one Exponent and one
  // Modulus, each non-empty base64, and nothing else (a private member is refused).
  static std::optional<RsaPublicKey> FromXml(std::string_view xml);

  // Size of the modulus in bits (0 for none).
  int KeyBits() const;

  // PKCS #1 v1.5 encryption. Empty when the key is unusable (outside the key-size bounds,
  // an even modulus, an exponent below 3, even or over 64 bits) or the data is longer than
  // the key can carry (key bytes minus 11).
  std::optional<std::vector<std::uint8_t>> Encrypt(std::span<const std::uint8_t> data) const;

  friend bool operator==(const RsaPublicKey&, const RsaPublicKey&) = default;
};

// A private RSA key; the private part never leaves this object.
class RsaKeyPair {
 public:
  // A new key with public exponent 65537; std::runtime_error when the library refuses the
  // size (below 512 bits) or fails.
  static RsaKeyPair Generate(int bits);

  RsaKeyPair(RsaKeyPair&&) noexcept;
  RsaKeyPair& operator=(RsaKeyPair&&) noexcept;
  ~RsaKeyPair();

  const RsaPublicKey& PublicKey() const { return publicKey_; }

  // PKCS #1 v1.5 decryption; empty when the ciphertext does not decrypt under this key.
  std::optional<std::vector<std::uint8_t>> Decrypt(std::span<const std::uint8_t> ciphertext) const;

 private:
  struct Impl;
  explicit RsaKeyPair(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
  RsaPublicKey publicKey_;
};

}  // namespace Vessik::MasterServer
