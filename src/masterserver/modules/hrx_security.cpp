/*
 * Agrees on a secret with the master for each connection, encrypts payloads under it, and hashes
 * passwords for storage. The client sends an RSA public key and decrypts the answer into the
 * secret, which encryptionData_ keeps until the connection goes. Payload encryption turns the
 * secret and a configured salt into an AES key with PBKDF2, so both ends need the same salt and
 * iteration count. Encrypted data travels as an envelope of IV length, IV and ciphertext. Stored
 * passwords use the same derivation with a random salt of their own. Malformed input gives nullopt
 * or false, while failures during encryption or hashing throw.
 */
#include "masterserver/modules/hrx_security.h"

// The raw SHA-1 block function (SHA1_Transform) is what makes the password derivation
// fast; OpenSSL 3 marks the low-level digest calls deprecated but keeps them. (The pragma
// covers a combined unit in which another file included OpenSSL's headers first.)
#define OPENSSL_SUPPRESS_DEPRECATED
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "masterserver/modules/base64.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/system_terms.h"

namespace Vessik::MasterServer {

using Networking::BaseClientSocket;
using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

namespace {

// 32 bytes are the 256 bits that AES-256 takes.
constexpr int kAesKeyBytes = 32;
constexpr int kIvBytes = 16;
constexpr int kBlockBytes = 16;
// Limits the work that one stored hash can demand. CreateHash and ParseHash share the limit, so a
// hash that was created can also be checked.
constexpr int kMaximumIterations = 10'000'000;
// ParseHash refuses hashes outside these lengths. The length is also the output size that
// ValidatePassword asks of PBKDF2, which throws on zero, and a one-byte hash would match about one
// password in 256.
constexpr std::size_t kMinimumHashBytes = 16;
constexpr std::size_t kMaximumHashBytes = 1024;

// Lets unique_ptr own the OpenSSL context, so it is freed on the early returns and throws too.
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Wipes derived key material however the scope is left.
struct KeyBytes {
  // Fill this once and do not grow it: a reallocation would leave an old copy of the key that the
  // destructor does not reach.
  std::vector<std::uint8_t> bytes;
  ~KeyBytes() {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  }
};

// A view, not a copy: the text must outlive the span.
std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void RandomBytes(std::uint8_t* out, std::size_t count) {
  // RAND_bytes answers 1 on success. Going on after a failure would use an IV, salt or secret that
  // is not random.
  if (RAND_bytes(out, static_cast<int>(count)) != 1) throw std::runtime_error("The random generator failed");
}

// What travels: the IV's length as a little-endian int32, the IV, the ciphertext.
std::vector<std::uint8_t> Envelope(const std::uint8_t (&iv)[kIvBytes], const std::vector<std::uint8_t>& cipher) {
  // The header takes 4 + 16 = 20 bytes, so a single 16-byte cipher block gives a 36-byte envelope.
  std::vector<std::uint8_t> out(4 + kIvBytes + cipher.size());
  // Lowest byte first: 16 is written as 10 00 00 00 in hex, the layout ReadByteArray reads.
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(kIvBytes >> (8 * i));
  std::memcpy(out.data() + 4, iv, kIvBytes);
  if (!cipher.empty()) std::memcpy(out.data() + 4 + kIvBytes, cipher.data(), cipher.size());
  return out;
}

// One code point of UTF-8 at `i`; -1 for an invalid, overlong or surrogate sequence.
std::int32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  // The caller must make sure that i is inside the text. i moves on only after a valid sequence.
  // The bytes are read as unsigned because char may be signed, which would upset the comparisons
  // below.
  const std::uint8_t lead = byte(i);
  int extra;
  std::int32_t code;
  std::int32_t minimum;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    // minimum is the smallest code point that needs this many bytes. The bytes C0 80 decode to 0,
    // which is below 0x80, and so are refused as overlong.
    extra = 1, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, code = lead & 0x07, minimum = 0x10000;
  } else {
    return -1;
  }
  // The remaining count includes the lead byte, so extra + 1 bytes are needed. With E2 82 at the
  // end of the text, 2 bytes remain and extra is 2: the sequence is cut short.
  if (text.size() - i <= static_cast<std::size_t>(extra)) return -1;
  for (int k = 1; k <= extra; ++k) {
    const std::uint8_t next = byte(i + k);
    if ((next & 0xC0) != 0x80) return -1;
    // Each continuation byte adds six bits. E2 82 AC starts with 0x2, becomes 0x82 and then
    // 0x20AC.
    code = (code << 6) | (next & 0x3F);
  }
  // The lead-byte test lets F5 to F7 through; they are caught here, since F5 80 80 80 gives
  // 0x140000, above the last code point.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
  i += extra + 1;
  return code;
}

// Empty text counts as valid, because the loop then has nothing to refuse.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (NextCodePoint(text, i) < 0) return false;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> Utf8ToUtf16Le(std::string_view text) {
  std::vector<std::uint8_t> out;
  // UTF-16 needs at most two bytes for each UTF-8 byte, so the buffer does not reallocate. That
  // matters to EncryptSharedSecret, which wipes only the final buffer.
  out.reserve(text.size() * 2);
  const auto put = [&](std::uint32_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::int32_t code = NextCodePoint(text, i);
    if (code < 0) return std::nullopt;
    if (code < 0x10000) {
      put(static_cast<std::uint32_t>(code));
    } else {
      // Code points above 0xFFFF become a surrogate pair. For 0x1F600 the rest is 0xF600: the
      // upper ten bits give D83D and the lower ten give DE00.
      const std::uint32_t rest = static_cast<std::uint32_t>(code) - 0x10000;
      put(0xD800 + (rest >> 10));
      put(0xDC00 + (rest & 0x3FF));
    }
  }
  return out;
}

std::optional<std::string> Utf16LeToUtf8(std::span<const std::uint8_t> bytes) {
  // UTF-16 units are two bytes each; an odd count cannot be whole units, and the loop would read
  // past the end.
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t code = bytes[i] | (std::uint32_t{bytes[i + 1]} << 8);
    if (code >= 0xDC00 && code <= 0xDFFF) return std::nullopt;  // a low surrogate alone
    if (code >= 0xD800 && code <= 0xDBFF) {
      // The second half of the pair occupies bytes i + 2 and i + 3. A high surrogate in the last
      // two bytes has no partner and is refused.
      if (i + 3 >= bytes.size()) return std::nullopt;
      const std::uint32_t low = bytes[i + 2] | (std::uint32_t{bytes[i + 3]} << 8);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // Reverses the split made in Utf8ToUtf16Le: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      // Skips the low surrogate; the loop's own step of two skips the high one.
      i += 2;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      // Three-byte form: 0x20AC is split into 2, 2 and 0x2C, giving E2 82 AC. The other branches
      // split the code the same way into two or four bytes.
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

// AES-256-CBC with PKCS #7 padding. Encryption cannot fail on valid arguments; decryption
// answers empty on a ciphertext that is not whole blocks or whose padding is wrong.
std::vector<std::uint8_t> AesEncrypt(std::span<const std::uint8_t> key, const std::uint8_t* iv,
                                     std::span<const std::uint8_t> plain) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_EncryptInit_ex2(ctx.get(), EVP_aes_256_cbc(), key.data(), iv, nullptr) != 1) {
    throw std::runtime_error("Could not set up the AES cipher");
  }
  // Padding adds 1 to 16 bytes, a whole block when the input already ends on a block boundary: 16
  // bytes become 32, and empty input becomes 16.
  std::vector<std::uint8_t> out(plain.size() + kBlockBytes);
  int written = 0;
  int final = 0;
  // The library takes int lengths; callers keep messages far below that.
  if (EVP_EncryptUpdate(ctx.get(), out.data(), &written, plain.data(), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &final) != 1) {
    throw std::runtime_error("AES encryption failed");
  }
  // Trims the spare room. For 20 bytes the update writes 16 and the final step the padded 16, so
  // 32 of the 36 bytes stay.
  out.resize(static_cast<std::size_t>(written + final));
  return out;
}

std::optional<std::vector<std::uint8_t>> AesDecrypt(std::span<const std::uint8_t> key, const std::uint8_t* iv,
                                                    std::span<const std::uint8_t> cipher) {
  // Padded ciphertext is at least one block, so empty input is malformed. The upper limit keeps
  // both the cast to int and the extra block within range.
  if (cipher.empty() || cipher.size() % kBlockBytes != 0 ||
      cipher.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() - kBlockBytes)) {
    return std::nullopt;
  }
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex2(ctx.get(), EVP_aes_256_cbc(), key.data(), iv, nullptr) != 1) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out(cipher.size() + kBlockBytes);
  int written = 0;
  int final = 0;
  if (EVP_DecryptUpdate(ctx.get(), out.data(), &written, cipher.data(), static_cast<int>(cipher.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &final) != 1) {
    // The padding is checked in the final step, after the update has already written decrypted
    // bytes; those are wiped before the failure is reported.
    OPENSSL_cleanse(out.data(), out.size());
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(written + final));
  return out;
}

// The IV, read from the front of a decoded envelope, and where the ciphertext starts.
std::optional<std::vector<std::uint8_t>> ReadIv(std::span<const std::uint8_t> envelope, std::size_t& position) {
  // On success position ends at 20, just past the length and the IV, where the ciphertext starts.
  std::optional<std::vector<std::uint8_t>> iv = HrxSecurity::ReadByteArray(envelope, position);
  // The cipher reads exactly 16 bytes through a bare pointer, so a shorter IV would make it read
  // past the vector.
  if (!iv || iv->size() != kIvBytes) return std::nullopt;
  return iv;
}

// A stored password hash taken apart, with its salt and hash decoded from Base64.
struct StoredHash {
  int iterations = 0;
  std::vector<std::uint8_t> salt;
  std::vector<std::uint8_t> hash;
};

// Accepts exactly three fields separated by colons: the iteration count, the salt and the hash.
// Anything malformed gives nullopt, which ValidatePassword treats like a wrong password.
std::optional<StoredHash> ParseHash(std::string_view text) {
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t colon = text.find(':');
    if (i < 2) {
      if (colon == std::string_view::npos) return std::nullopt;
      parts[i] = text.substr(0, colon);
      text.remove_prefix(colon + 1);
    } else {
      // The last field must run to the end of the text, so a fourth field makes the whole text
      // invalid.
      if (colon != std::string_view::npos) return std::nullopt;
      parts[i] = text;
    }
  }
  const std::string_view count = parts[HrxSecurity::ITERATION_INDEX];
  // Nine digits reach 999,999,999 at most, which fits an int, so from_chars below cannot overflow
  // and its result needs no test. Signs and spaces are refused as well.
  if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  StoredHash stored;
  std::from_chars(count.data(), count.data() + count.size(), stored.iterations);
  // The digit test lets 0 through, but PBKDF2 throws below 1; it is refused here instead.
  if (stored.iterations < 1 || stored.iterations > kMaximumIterations) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> salt = Base64Decode(parts[HrxSecurity::SALT_INDEX]);
  std::optional<std::vector<std::uint8_t>> hash = Base64Decode(parts[HrxSecurity::PBKDF2_INDEX]);
  if (!salt || !hash || hash->size() < kMinimumHashBytes || hash->size() > kMaximumHashBytes) return std::nullopt;
  stored.salt = std::move(*salt);
  stored.hash = std::move(*hash);
  return stored;
}

}  // namespace

// The salt is copied into the module as bytes. A different salt at the other end gives different
// AES keys, and payloads would not decrypt.
HrxSecurity::HrxSecurity(std::shared_ptr<BaseClientSocket> connection, SecuritySettings settings)
    : HrxBaseClient(std::move(connection)),
      salt_(settings.salt.begin(), settings.salt.end()),
      self_(std::make_shared<HrxSecurity*>(this)) {}

HrxSecurity::~HrxSecurity() {
  *self_ = nullptr;
  // Connections can outlive the module, so its handlers are taken off those that still exist.
  // Expired ones have nothing left to unsubscribe from.
  for (auto& [address, record] : encryptionData_) {
    if (std::shared_ptr<BaseClientSocket> connection = record->connection.lock()) {
      connection->Disconnected().Unsubscribe(record->disconnectedToken);
    }
  }
}

void HrxSecurity::Install(SecuritySettings settings) {
  // The settings are captured by value, so the factory can use them after Install has returned.
  Hrx::Install<HrxSecurity>(HrxModulePlace::Security, [settings](const std::shared_ptr<BaseClientSocket>& connection) {
    return std::make_shared<HrxSecurity>(connection, settings);
  });
}

// --- key exchange, client side ---

void HrxSecurity::GetAesKey(AesKeyCallback callback, const std::shared_ptr<BaseClientSocket>& connection) {
  // Making a key pair costs tens of milliseconds: not for a connection that cannot ask.
  if (!connection || !connection->IsConnected()) {
    callback(std::nullopt);
    return;
  }
  // Records are keyed by the socket's address, which alone does not prove identity; the weak
  // pointer in the record tells whether it is still the same connection.
  auto it = encryptionData_.find(connection.get());
  if (it != encryptionData_.end() && it->second->connection.lock() != connection) {
    // A connection that is gone, whose address a new one now has.
    encryptionData_.erase(it);
    it = encryptionData_.end();
  }
  if (it == encryptionData_.end()) {
    // The key pair is made once per connection record and used again when a request has failed.
    // The record refers to the connection weakly, so it does not keep the socket alive.
    auto made = std::make_shared<EncryptionData>(RsaKeyPair::Generate(RsaKeySize));
    made->connection = connection;
    std::weak_ptr<HrxSecurity*> self = self_;
    made->disconnectedToken = connection->Disconnected().Subscribe([self] {
      if (std::shared_ptr<HrxSecurity*> alive = self.lock(); alive && *alive) {
        (*alive)->OnEncryptableConnectionDisconnected();
      }
    });
    it = encryptionData_.emplace(connection.get(), std::move(made)).first;
  }
  // A shared copy, because a disconnect may erase the map entry before the answer arrives; the
  // answer's handler still needs the private key to decrypt it.
  std::shared_ptr<EncryptionData> record = it->second;
  if (record->ClientAesKey) {
    callback(record->ClientAesKey);
    return;
  }
  // Only the public half is sent; the master encrypts the secret with it, and the pair kept in the
  // record decrypts the answer.
  const std::string publicKey = record->ClientsCsp.PublicKey().ToXml();
  connection->SendMessage(
      HrxOpCodes::AesKeyRequest, std::string_view(publicKey),
      [record, callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& response) {
        // Several requests may be under way; the first good answer stays.
        if (!record->ClientAesKey && status == ResponseStatus::Success && response) {
          // If decryption fails the field stays empty, so the next GetAesKey call sends a new
          // request.
          record->ClientAesKey = DecryptSharedSecret(record->ClientsCsp, response->AsBytes());
        }
        // Hands over what the record holds, not the outcome of this answer: a refused request
        // still yields the secret if another one has obtained it meanwhile.
        callback(record->ClientAesKey);
      });
}

// The event carries no connection, so the records are swept: those whose connection has expired or
// is down are dropped together with their secrets.
void HrxSecurity::OnEncryptableConnectionDisconnected() {
  // Addresses are collected first and erased afterwards, because erasing inside the range-based
  // loop would invalidate its iterator.
  std::vector<const BaseClientSocket*> gone;
  for (const auto& [address, record] : encryptionData_) {
    const std::shared_ptr<BaseClientSocket> connection = record->connection.lock();
    if (!connection || !connection->IsConnected()) gone.push_back(address);
  }
  for (const BaseClientSocket* address : gone) {
    auto it = encryptionData_.find(address);
    if (std::shared_ptr<BaseClientSocket> connection = it->second->connection.lock()) {
      connection->Disconnected().Unsubscribe(it->second->disconnectedToken);
    }
    encryptionData_.erase(it);
  }
}

// Each random byte becomes two hex digits, 0x3f turning into "3f", so half of SharedSecretLength
// is drawn in bytes. A character thus carries four random bits.
std::string HrxSecurity::CreateSharedSecret() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::uint8_t random[SharedSecretLength / 2];
  RandomBytes(random, sizeof random);
  std::string secret;
  secret.reserve(SharedSecretLength);
  for (std::uint8_t byte : random) {
    secret.push_back(kDigits[byte >> 4]);
    secret.push_back(kDigits[byte & 0x0F]);
  }
  OPENSSL_cleanse(random, sizeof random);
  return secret;
}

// Produces the answer that DecryptSharedSecret opens on the client. The secret is turned into
// UTF-16LE before RSA, and the two functions must agree on that encoding. Every ASCII character
// takes two bytes, so the RSA key size limits the secret's length.
std::optional<std::vector<std::uint8_t>> HrxSecurity::EncryptSharedSecret(std::string_view publicKeyXml,
                                                                          std::string_view secret) {
  const std::optional<RsaPublicKey> key = RsaPublicKey::FromXml(publicKeyXml);
  if (!key) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> plain = Utf8ToUtf16Le(secret);
  if (!plain) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> encrypted = key->Encrypt(*plain);
  // Wiped whether or not the encryption succeeded; a failure is passed on as nullopt.
  OPENSSL_cleanse(plain->data(), plain->size());
  return encrypted;
}

std::optional<std::string> HrxSecurity::DecryptSharedSecret(const RsaKeyPair& keyPair,
                                                            std::span<const std::uint8_t> answer) {
  std::optional<std::vector<std::uint8_t>> plain = keyPair.Decrypt(answer);
  if (!plain) return std::nullopt;
  std::optional<std::string> secret = Utf16LeToUtf8(*plain);
  OPENSSL_cleanse(plain->data(), plain->size());
  // An empty secret counts as a failure, so a secret that is present has at least one character.
  if (!secret || secret->empty()) return std::nullopt;
  return secret;
}

// --- permission level ---

void HrxSecurity::RequestPermissionLevel(std::string_view key, PermissionLevelCallback callback) {
  RequestPermissionLevel(key, std::move(callback), Connection());
}

void HrxSecurity::RequestPermissionLevel(std::string_view key, PermissionLevelCallback callback,
                                         const std::shared_ptr<BaseClientSocket>& connection) {
  // This text goes to the callback untranslated; the refusals after sending pass through
  // SystemTerms.
  if (!connection || !connection->IsConnected()) {
    callback(std::nullopt, std::string("Not connected"));
    return;
  }
  std::weak_ptr<HrxSecurity*> self = self_;
  connection->SendMessage(
      HrxOpCodes::RequestPermissionLevel, key,
      [self, callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& response) {
        const auto refuse = [&](std::string_view text) {
          callback(std::nullopt, Networking::SystemTerms::Translate(text));
        };
        if (status != ResponseStatus::Success || !response) {
          // The master's own text is preferred; "Unknown error" stands in when the answer has no
          // body or no text.
          refuse(response ? response->AsString("Unknown error") : std::string("Unknown error"));
          return;
        }
        // The level is an int32, so fewer than four bytes cannot hold one; this has to be tested
        // before AsInt.
        if (response->AsBytes().size() < 4) {
          refuse("Unknown error");
          return;
        }
        const std::int32_t level = response->AsInt();
        const std::shared_ptr<HrxSecurity*> alive = self.lock();
        // Both tests are needed: the box may have expired, or the destructor may have set its
        // pointer to null while another copy held it. The level is stored before the event, so
        // handlers read the new value. The callback below runs even if the module is gone.
        if (alive && *alive) {
          (*alive)->currentPermissionLevel_ = level;
          (*alive)->permissionsLevelChanged_.Invoke();
        }
        callback(level, std::nullopt);
      });
}

// --- ciphers ---

std::vector<std::uint8_t> HrxSecurity::DeriveKey(std::string_view sharedSecret) const {
  // Runs the whole PBKDF2 on each call. PayloadKey exists to keep the result when many payloads
  // share one secret.
  return PBKDF2(sharedSecret, salt_, PBKDF2_ITERATIONS, kAesKeyBytes);
}

std::vector<std::uint8_t> HrxSecurity::EncryptAES(std::span<const std::uint8_t> rawData,
                                                  std::string_view sharedSecret) const {
  // Leaves room for what is added: a 4-byte count, up to 16 bytes of padding and the 20-byte
  // envelope header, 40 bytes in all. The lengths given to OpenSSL therefore fit an int.
  if (rawData.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 64)) {
    throw std::invalid_argument("EncryptAES: data too large");
  }
  KeyBytes key{DeriveKey(sharedSecret)};
  std::uint8_t iv[kIvBytes];
  // A fresh IV for each payload makes equal payloads under the same key encrypt differently.
  RandomBytes(iv, sizeof iv);

  std::vector<std::uint8_t> inner;
  // Reserving the exact size avoids a reallocation, so the wipe below reaches the one buffer that
  // held the plain bytes here.
  inner.reserve(4 + rawData.size());
  const auto count = static_cast<std::uint32_t>(rawData.size());
  // Highest byte first, unlike the IV length in the envelope: 300 is written as 00 00 01 2c in
  // hex.
  for (int shift = 24; shift >= 0; shift -= 8) inner.push_back(static_cast<std::uint8_t>(count >> shift));
  inner.insert(inner.end(), rawData.begin(), rawData.end());

  const std::vector<std::uint8_t> cipher = AesEncrypt(key.bytes, iv, inner);
  OPENSSL_cleanse(inner.data(), inner.size());
  return Envelope(iv, cipher);
}

namespace {

// The inner layout of a byte payload: an int32 big-endian count, then the bytes.
std::optional<std::vector<std::uint8_t>> DecryptCounted(std::span<const std::uint8_t> key,
                                                        std::span<const std::uint8_t> encryptedData) {
  std::size_t position = 0;
  const std::optional<std::vector<std::uint8_t>> iv = ReadIv(encryptedData, position);
  if (!iv) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> inner = AesDecrypt(key, iv->data(), encryptedData.subspan(position));
  // Has to come before the count is read, and also keeps size() - 4 below from wrapping round.
  if (!inner || inner->size() < 4) return std::nullopt;
  const std::uint32_t count = (std::uint32_t{(*inner)[0]} << 24) | (std::uint32_t{(*inner)[1]} << 16) |
                              (std::uint32_t{(*inner)[2]} << 8) | (*inner)[3];
  // A wrong key can by chance leave valid padding, so the count must match exactly. For a 3-byte
  // payload, inner holds 7 bytes and the count must be 3.
  if (count != inner->size() - 4) {
    OPENSSL_cleanse(inner->data(), inner->size());
    return std::nullopt;
  }
  inner->erase(inner->begin(), inner->begin() + 4);
  return inner;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> HrxSecurity::DecryptAES(std::span<const std::uint8_t> encryptedData,
                                                                 std::string_view sharedSecret) const {
  // The IV is checked before the derivation, so malformed bytes cost nothing.
  std::size_t position = 0;
  // position is used only for this check; DecryptCounted reads the envelope again from the start.
  if (!ReadIv(encryptedData, position)) return std::nullopt;
  KeyBytes key{DeriveKey(sharedSecret)};
  return DecryptCounted(key.bytes, encryptedData);
}

// Takes a key that remembers its derivation instead of the bare secret. The salt is the one inside
// the key; the module's own salt_ plays no part.
std::optional<std::vector<std::uint8_t>> HrxSecurity::DecryptAES(std::span<const std::uint8_t> encryptedData,
                                                                 const PayloadKey& key) {
  std::size_t position = 0;
  // Malformed bytes are turned away before key.Bytes(), which may have to run the derivation.
  if (!ReadIv(encryptedData, position)) return std::nullopt;
  return DecryptCounted(key.Bytes(), encryptedData);
}

// Only stores the inputs; the derivation waits for the first call of Bytes().
PayloadKey::PayloadKey(std::string sharedSecret, std::vector<std::uint8_t> salt)
    : secret_(std::move(sharedSecret)), salt_(std::move(salt)) {}

PayloadKey::~PayloadKey() {
  OPENSSL_cleanse(secret_.data(), secret_.size());
  OPENSSL_cleanse(key_.data(), key_.size());
}

// Tells whether a kept key still fits a secret and salt, without starting the derivation. Salts of
// different lengths compare as unequal, because both ends of both ranges are given.
bool PayloadKey::IsFor(std::string_view sharedSecret, std::span<const std::uint8_t> salt) const {
  return secret_ == sharedSecret && std::equal(salt_.begin(), salt_.end(), salt.begin(), salt.end());
}

std::span<const std::uint8_t> PayloadKey::Bytes() const {
  // Several threads may ask at once: one derives and the others wait for it. If the derivation
  // throws, call_once leaves the flag unset and the next call tries again. The returned span
  // points into key_, so it must not outlive this object.
  std::call_once(derived_, [this] {
    KeyBytes derived{HrxSecurity::PBKDF2(secret_, salt_, HrxSecurity::PBKDF2_ITERATIONS, kAesKeyBytes)};
    std::copy(derived.bytes.begin(), derived.bytes.end(), key_.begin());
  });
  return key_;
}

// The text form has no inner count and is wrapped in Base64, so its output must be read with
// DecryptStringAES, not DecryptAES.
std::string HrxSecurity::EncryptStringAES(std::string_view plainText, std::string_view sharedSecret) const {
  if (plainText.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 64)) {
    throw std::invalid_argument("EncryptStringAES: text too large");
  }
  KeyBytes key{DeriveKey(sharedSecret)};
  std::uint8_t iv[kIvBytes];
  RandomBytes(iv, sizeof iv);
  return Base64Encode(Envelope(iv, AesEncrypt(key.bytes, iv, BytesOf(plainText))));
}

std::optional<std::string> HrxSecurity::DecryptStringAES(std::string_view cipherText,
                                                         std::string_view sharedSecret) const {
  const std::optional<std::vector<std::uint8_t>> envelope = Base64Decode(cipherText);
  if (!envelope) return std::nullopt;
  // Base64 and the IV are checked before DeriveKey, so malformed text does not cost a derivation.
  std::size_t position = 0;
  const std::optional<std::vector<std::uint8_t>> iv = ReadIv(*envelope, position);
  if (!iv) return std::nullopt;
  KeyBytes key{DeriveKey(sharedSecret)};
  std::optional<std::vector<std::uint8_t>> plain =
      AesDecrypt(key.bytes, iv->data(), std::span<const std::uint8_t>(*envelope).subspan(position));
  if (!plain) return std::nullopt;
  std::string text(plain->begin(), plain->end());
  OPENSSL_cleanse(plain->data(), plain->size());
  // The text form has no count to compare, so after the padding this is the remaining check on the
  // decrypted bytes.
  if (!IsUtf8(text)) return std::nullopt;
  return text;
}

// Reads a little-endian int32 length and that many bytes from position on. On success position
// moves past both; on failure it stays put, and error, if given, receives one of two texts.
std::optional<std::vector<std::uint8_t>> HrxSecurity::ReadByteArray(std::span<const std::uint8_t> stream,
                                                                    std::size_t& position, std::string* error) {
  // The first half keeps the subtraction from wrapping when position is already past the end.
  if (position > stream.size() || stream.size() - position < 4) {
    if (error) *error = ShortByteArrayError;
    return std::nullopt;
  }
  const std::span<const std::uint8_t> rest = stream.subspan(position);
  const std::int32_t length =
      static_cast<std::int32_t>(std::uint32_t{rest[0]} | (std::uint32_t{rest[1]} << 8) |
                                (std::uint32_t{rest[2]} << 16) | (std::uint32_t{rest[3]} << 24));
  // A length with the top bit set turns negative in the signed cast and is refused here; otherwise
  // the cast to size_t would make it huge.
  if (length < 0 || rest.size() - 4 < static_cast<std::size_t>(length)) {
    if (error) *error = TruncatedByteArrayError;
    return std::nullopt;
  }
  position += 4 + static_cast<std::size_t>(length);
  return std::vector<std::uint8_t>(rest.begin() + 4, rest.begin() + 4 + length);
}

// --- password hashes ---

std::string HrxSecurity::CreateHash(std::string_view password) { return CreateHash(password, PBKDF2_ITERATIONS); }

std::string HrxSecurity::CreateHash(std::string_view password, int iterations) {
  // A count the validation would refuse would lock the account out for good.
  if (iterations < 1 || iterations > kMaximumIterations) {
    throw std::invalid_argument("CreateHash: the iteration count must be from 1 to 10,000,000");
  }
  // Each hash gets its own random salt, so the same password gives a different text every time.
  std::vector<std::uint8_t> salt(SALT_BYTE_SIZE);
  RandomBytes(salt.data(), salt.size());
  const std::vector<std::uint8_t> hash = PBKDF2(password, salt, iterations, HASH_BYTE_SIZE);
  // Writes the fields that ParseHash splits at the colons. Base64 has no colon in its alphabet, so
  // the separators stay unambiguous.
  return std::to_string(iterations) + ":" + Base64Encode(salt) + ":" + Base64Encode(hash);
}

// Judges the format alone; it says nothing about which password the hash belongs to.
bool HrxSecurity::IsPasswordHash(std::string_view storedHash) { return ParseHash(storedHash).has_value(); }

bool HrxSecurity::ValidatePassword(std::string_view password, std::string_view storedHash) {
  const std::optional<StoredHash> stored = ParseHash(storedHash);
  if (!stored) return false;
  const std::vector<std::uint8_t> computed =
      PBKDF2(password, stored->salt, stored->iterations, static_cast<int>(stored->hash.size()));
  return SlowEquals(stored->hash, computed);
}

namespace {

// The five chaining words of a SHA-1 state, which is all a block compression changes.
struct Sha1Words {
  // SHA1_Transform works on these five words and the block it is given. Restoring them is thus
  // enough to restart from a keyed state, without copying the whole SHA_CTX each round.
  std::uint32_t h[5];
  static Sha1Words Of(const SHA_CTX& state) { return {{state.h0, state.h1, state.h2, state.h3, state.h4}}; }
  void Into(SHA_CTX& state) const {
    state.h0 = h[0];
    state.h1 = h[1];
    state.h2 = h[2];
    state.h3 = h[3];
    state.h4 = h[4];
  }
};

// The state's digest, big-endian, into the first 20 bytes of `out` (the next round's block).
static_assert(std::endian::native == std::endian::little, "the digest is byte-swapped from a little-endian word");
void PutDigest(const SHA_CTX& state, std::uint8_t* out) {
  // SHA-1 writes its words highest byte first: 0x67452301 must end up in memory as 67 45 23 01, so
  // each word is swapped on a little-endian machine.
  const std::uint32_t words[5] = {__builtin_bswap32(state.h0), __builtin_bswap32(state.h1),
                                  __builtin_bswap32(state.h2), __builtin_bswap32(state.h3),
                                  __builtin_bswap32(state.h4)};
  // Only the first 20 bytes change; the padding that PBKDF2 placed behind them stays for the next
  // compression.
  std::memcpy(out, words, sizeof words);
}

}  // namespace

// PBKDF2 with HMAC-SHA-1. An output block is the XOR of the digests of all its rounds, and blocks
// are joined and cut to outputBytes. The result must match the standard byte for byte, because
// stored passwords and the AES keys at the other end depend on it.
std::vector<std::uint8_t> HrxSecurity::PBKDF2(std::string_view password, std::span<const std::uint8_t> salt,
                                              int iterations, int outputBytes) {
  if (iterations < 1) throw std::invalid_argument("PBKDF2: iterations must be at least 1");
  if (outputBytes < 1) throw std::invalid_argument("PBKDF2: output size must be at least 1");
  // Every sign-in and registration runs this twice on the accounts fiber: it is the master's
  // hottest path. The library's general derivation redoes the HMAC set-up in each of the
  // thousand rounds. Here the keyed inner and outer SHA-1 states are made once, a round is
  // two block compressions of the library's SHA-1, and two output blocks advance side by
  // side so that the processor overlaps their compressions.
  std::uint8_t key[SHA_CBLOCK] = {};
  // HMAC's rule for keys: one longer than 64 bytes is replaced by its 20-byte digest, and a
  // shorter one is filled up with zeros. Exactly 64 bytes are used as they are.
  if (password.size() > SHA_CBLOCK) {
    SHA1(reinterpret_cast<const std::uint8_t*>(password.data()), password.size(), key);
  } else if (!password.empty()) {
    std::memcpy(key, password.data(), password.size());
  }
  std::uint8_t pad[SHA_CBLOCK];
  SHA_CTX inner;
  SHA_CTX outer;
  for (int i = 0; i < SHA_CBLOCK; ++i) pad[i] = key[i] ^ 0x36;
  SHA1_Init(&inner);
  // The pad is exactly one block, so it is compressed at once and the state's words already hold
  // the keyed start, with nothing left in its buffer.
  SHA1_Update(&inner, pad, sizeof pad);
  for (int i = 0; i < SHA_CBLOCK; ++i) pad[i] = key[i] ^ 0x5c;
  SHA1_Init(&outer);
  SHA1_Update(&outer, pad, sizeof pad);
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(pad, sizeof pad);
  const Sha1Words innerWords = Sha1Words::Of(inner);
  const Sha1Words outerWords = Sha1Words::Of(outer);

  constexpr int kLanes = 2;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(outputBytes));
  // Rounds up: 32 bytes need (32 + 19) / 20 = 2 blocks, which the two lanes compute in a single
  // pass.
  const std::size_t blocks = (out.size() + SHA_DIGEST_LENGTH - 1) / SHA_DIGEST_LENGTH;
  // A round hashes one 20-byte digest after a 64-byte key block: one padded block whose
  // length field says (64 + 20) * 8 = 672 bits.
  std::uint8_t block[kLanes][SHA_CBLOCK] = {};
  std::uint32_t sum[kLanes][5] = {};
  SHA_CTX state[kLanes];
  for (std::size_t first = 0; first < blocks; first += kLanes) {
    // An odd number of blocks leaves one for the last pass: 50 bytes need 3 blocks, done as 2 and
    // then 1.
    const int lanes = static_cast<int>(std::min<std::size_t>(kLanes, blocks - first));
    for (int lane = 0; lane < lanes; ++lane) {
      // PBKDF2 numbers its blocks from 1 and appends the number to the salt with the highest byte
      // first.
      const auto index = static_cast<std::uint32_t>(first + lane + 1);
      const std::uint8_t counter[4] = {static_cast<std::uint8_t>(index >> 24), static_cast<std::uint8_t>(index >> 16),
                                       static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
      std::uint8_t u[SHA_DIGEST_LENGTH];
      // The first round goes through the ordinary update and final calls because the salt can have
      // any length. It starts from a copy of the keyed state, so inner stays usable for the other
      // blocks.
      state[lane] = inner;
      SHA1_Update(&state[lane], salt.data(), salt.size());
      SHA1_Update(&state[lane], counter, sizeof counter);
      SHA1_Final(u, &state[lane]);
      state[lane] = outer;
      SHA1_Update(&state[lane], u, sizeof u);
      SHA1_Final(block[lane], &state[lane]);
      // Padding for the later rounds: 0x80 follows the digest, and the last two bytes hold 672 as
      // 0x02A0. The bytes between stay zero from the initialization.
      block[lane][SHA_DIGEST_LENGTH] = 0x80;
      block[lane][SHA_CBLOCK - 2] = 0x02;
      block[lane][SHA_CBLOCK - 1] = 0xA0;
      for (int i = 0; i < 5; ++i) {
        // The running XOR starts with the first round's digest, read as big-endian words to match
        // the state's words used below.
        sum[lane][i] = (std::uint32_t{block[lane][4 * i]} << 24) | (std::uint32_t{block[lane][4 * i + 1]} << 16) |
                       (std::uint32_t{block[lane][4 * i + 2]} << 8) | block[lane][4 * i + 3];
      }
    }
    // Starts at 1 because the first round is done above; with one iteration the loop does not run.
    for (int round = 1; round < iterations; ++round) {
      for (int lane = 0; lane < lanes; ++lane) {
        innerWords.Into(state[lane]);
        SHA1_Transform(&state[lane], block[lane]);
        // The inner digest becomes the message of the outer hash. The same padding serves both, as
        // each hashes 20 bytes after one key block.
        PutDigest(state[lane], block[lane]);
      }
      // The outer step waits until both lanes have finished the inner one, since it reads the
      // block that the inner step wrote. Its digest then stays in the block as the next round's
      // input.
      for (int lane = 0; lane < lanes; ++lane) {
        outerWords.Into(state[lane]);
        SHA1_Transform(&state[lane], block[lane]);
        PutDigest(state[lane], block[lane]);
        // Takes the digest from the state's words directly, which avoids reading it back from the
        // swapped bytes.
        sum[lane][0] ^= state[lane].h0;
        sum[lane][1] ^= state[lane].h1;
        sum[lane][2] ^= state[lane].h2;
        sum[lane][3] ^= state[lane].h3;
        sum[lane][4] ^= state[lane].h4;
      }
    }
    for (int lane = 0; lane < lanes; ++lane) {
      std::uint8_t t[SHA_DIGEST_LENGTH];
      for (int i = 0; i < 5; ++i) {
        // Writes each word highest byte first: 0x0A0B0C0D becomes 0A 0B 0C 0D.
        for (int b = 0; b < 4; ++b) t[4 * i + b] = static_cast<std::uint8_t>(sum[lane][i] >> (24 - 8 * b));
      }
      const std::size_t at = (first + lane) * SHA_DIGEST_LENGTH;
      // The last block may be cut. For 32 bytes the second lane starts at 20 and copies only
      // min(20, 12) = 12 bytes.
      std::memcpy(out.data() + at, t, std::min<std::size_t>(SHA_DIGEST_LENGTH, out.size() - at));
      OPENSSL_cleanse(t, sizeof t);
    }
  }
  OPENSSL_cleanse(&inner, sizeof inner);
  OPENSSL_cleanse(&outer, sizeof outer);
  OPENSSL_cleanse(state, sizeof state);
  OPENSSL_cleanse(block, sizeof block);
  OPENSSL_cleanse(sum, sizeof sum);
  return out;
}

bool HrxSecurity::SlowEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // Unequal lengths leave a bit set here, so the result is false even if the common part matches.
  std::size_t difference = a.size() ^ b.size();
  // Goes through the whole common length without an early exit, so the time taken does not show
  // where the first difference lies.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) difference |= static_cast<std::size_t>(a[i] ^ b[i]);
  return difference == 0;
}

// SHA-256 over the value followed by the salt. It is a single pass without iterations, unlike the
// derivation used for passwords.
std::vector<std::uint8_t> HrxSecurity::Hash(std::span<const std::uint8_t> value, std::span<const std::uint8_t> salt) {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  std::vector<std::uint8_t> out(32);
  unsigned int size = 0;
  if (!ctx || EVP_DigestInit_ex2(ctx.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), value.data(), value.size()) != 1 ||
      EVP_DigestUpdate(ctx.get(), salt.data(), salt.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), out.data(), &size) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  // size is what the library reports as written, 32 bytes for SHA-256.
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> HrxSecurity::Hash(std::string_view value, std::span<const std::uint8_t> salt) {
  return Hash(BytesOf(value), salt);
}

}  // namespace Vessik::MasterServer

#pragma GCC diagnostic pop
