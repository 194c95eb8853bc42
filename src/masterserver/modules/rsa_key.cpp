/*
 * Carries RSA public keys in and out of XML and encrypts or decrypts short secrets through
 * OpenSSL. FromXml judges only the form of a document; whether the numbers make a usable key is
 * decided later, when Encrypt runs IsUsable and then loads them into OpenSSL with ImportPublic. On
 * the private side, Generate makes the key, and the RsaKeyPair constructor copies its public
 * numbers out so that PublicKey can hand them to ToXml. Bad input and failed encryption or
 * decryption give an empty optional, while a failure to make or export a key throws
 * std::runtime_error.
 */
#include "masterserver/modules/rsa_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <pugixml.hpp>
#include <stdexcept>

#include "masterserver/modules/base64.h"

namespace Vessik::MasterServer {

namespace {

// These deleters pair each OpenSSL type with its own free function, so the many early returns
// below release whatever was made so far.
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct BnFree {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
struct ParamBldFree {
  void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamFree {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;

// A peer's key document is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaximumXmlBytes = 64 * 1024;

// Gives each number a single form, so that comparing two keys byte by byte compares their values:
// 00 01 00 01 becomes 01 00 01. A value of zeros alone becomes empty.
std::vector<std::uint8_t> StripLeadingZeros(std::vector<std::uint8_t> value) {
  const auto first = std::find_if(value.begin(), value.end(), [](std::uint8_t b) { return b != 0; });
  value.erase(value.begin(), first);
  return value;
}

// Counts from the highest set bit, ignoring leading zero bytes. For 01 00 01, two bytes follow the
// first non-zero one, giving 16, and the top byte 01 adds 1, so the result is 17. Empty or
// all-zero input gives 0.
int BitLength(const std::vector<std::uint8_t>& value) {
  const auto first = std::find_if(value.begin(), value.end(), [](std::uint8_t b) { return b != 0; });
  if (first == value.end()) return 0;
  int bits = static_cast<int>(value.end() - first - 1) * 8;
  for (std::uint8_t top = *first; top != 0; top >>= 1) ++bits;
  return bits;
}

std::vector<std::uint8_t> ExportNumber(const EVP_PKEY* key, const char* name) {
  // The pointer must start as null: OpenSSL then allocates the number, and the caller has to free
  // it, which BnPtr does.
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) throw std::runtime_error("Could not read an RSA key value");
  BnPtr number(raw);
  // BN_num_bytes counts significant bytes only, so the result has no leading zeros, as
  // RsaPublicKey requires.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(BN_num_bytes(number.get())));
  BN_bn2bin(number.get(), bytes.data());
  return bytes;
}

BnPtr ToNumber(const std::vector<std::uint8_t>& bytes) {
  return BnPtr(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

// Builds an OpenSSL key from the two numbers, or gives null when any step fails. The builder keeps
// pointers to n and e rather than copies, so both must live until OSSL_PARAM_BLD_to_param has run.
PkeyPtr ImportPublic(const RsaPublicKey& key) {
  BnPtr n = ToNumber(key.Modulus);
  BnPtr e = ToNumber(key.Exponent);
  if (!n || !e) return nullptr;
  std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> builder(OSSL_PARAM_BLD_new());
  if (!builder || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
    return nullptr;
  }
  std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(builder.get()));
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
  EVP_PKEY* raw = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) return nullptr;
  return PkeyPtr(raw);
}

bool IsUsable(const RsaPublicKey& key) {
  // The size check comes first because it also rejects an empty modulus, on which back() below
  // would be undefined.
  const int bits = key.KeyBits();
  if (bits < RsaPublicKey::MinimumKeyBits || bits > RsaPublicKey::MaximumKeyBits) return false;
  if ((key.Modulus.back() & 1) == 0) return false;
  const int exponentBits = BitLength(key.Exponent);
  // At least 2 bits rules out 0 and 1 as well as an empty vector, so back() has a byte to read.
  // The odd test then removes 2, leaving 3 as the smallest exponent.
  if (exponentBits < 2 || exponentBits > 64 || (key.Exponent.back() & 1) == 0) return false;
  return true;
}

// The result is a view into the given text and lives no longer than that text. Text of whitespace
// alone gives an empty view.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The element's value when it holds nothing but one run of text: non-empty base64.
std::optional<std::vector<std::uint8_t>> ReadNumber(const pugi::xml_node& element) {
  const pugi::xml_node text = element.first_child();
  // A sibling means nested elements or a second run of text, so the value would not be one piece.
  if (!text || text.next_sibling()) return std::nullopt;
  if (text.type() != pugi::node_pcdata && text.type() != pugi::node_cdata) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> value = Base64Decode(Trimmed(text.value()));
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::string RsaPublicKey::ToXml() const {
  std::string xml;
  // The capacity follows from base64 writing 4 characters for 3 bytes: 256 modulus bytes and 3
  // exponent bytes add 345 to the 200 for the markup. It is only a hint, and the string still
  // grows if needed.
  xml.reserve(200 + (Modulus.size() + Exponent.size()) * 4 / 3);
  xml += "<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n";
  xml +=
      "<RSAParameters xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\r\n";
  xml += "  <Exponent>" + Base64Encode(Exponent) + "</Exponent>\r\n";
  xml += "  <Modulus>" + Base64Encode(Modulus) + "</Modulus>\r\n";
  xml += "</RSAParameters>";
  return xml;
}

// Every deviation from the expected form ends in an empty result. The length is checked before
// parsing, so an oversized text costs no parsing work. The two elements may come in either order.
std::optional<RsaPublicKey> RsaPublicKey::FromXml(std::string_view xml) {
  if (xml.empty() || xml.size() > kMaximumXmlBytes) return std::nullopt;
  pugi::xml_document document;
  // The text is UTF-8 whatever its declaration claims; entities beyond the predefined ones
  // are never expanded.
  const pugi::xml_parse_result parsed =
      document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) return std::nullopt;

  pugi::xml_node root;
  for (const pugi::xml_node& node : document.children()) {
    if (node.type() != pugi::node_element) continue;
    if (root) return std::nullopt;  // a second top-level element
    root = node;
  }
  // The root is still null here when the text parsed but held no top-level element.
  if (!root || std::string_view(root.name()) != "RSAParameters") return std::nullopt;

  std::optional<std::vector<std::uint8_t>> modulus;
  std::optional<std::vector<std::uint8_t>> exponent;
  for (const pugi::xml_node& child : root.children()) {
    if (child.type() == pugi::node_pcdata && Trimmed(child.value()).empty()) continue;
    if (child.type() != pugi::node_element) return std::nullopt;
    const std::string_view name = child.name();
    std::optional<std::vector<std::uint8_t>>* slot = nullptr;
    if (name == "Modulus")
      slot = &modulus;
    else if (name == "Exponent")
      slot = &exponent;
    else
      return std::nullopt;  // a private member or something unknown
    // A filled slot means the same element came twice. Refusing it avoids having to choose between
    // two values.
    if (slot->has_value()) return std::nullopt;
    *slot = ReadNumber(child);
    if (!slot->has_value()) return std::nullopt;
  }
  if (!modulus || !exponent) return std::nullopt;

  RsaPublicKey key;
  key.Modulus = StripLeadingZeros(std::move(*modulus));
  key.Exponent = StripLeadingZeros(std::move(*exponent));
  // ReadNumber refuses empty values, but a number made of zero bytes only becomes empty after
  // stripping, so it has to be caught here.
  if (key.Modulus.empty() || key.Exponent.empty()) return std::nullopt;
  return key;
}

int RsaPublicKey::KeyBits() const { return BitLength(Modulus); }

// A 2048-bit key has 256 bytes and so carries at most 245 bytes of data. The padding contains
// random bytes, so encrypting the same data twice gives different results.
std::optional<std::vector<std::uint8_t>> RsaPublicKey::Encrypt(std::span<const std::uint8_t> data) const {
  if (!IsUsable(*this)) return std::nullopt;
  PkeyPtr key = ImportPublic(*this);
  if (!key) return std::nullopt;
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
    return std::nullopt;
  }
  std::size_t size = 0;
  // With no output buffer this call only reports the size needed; the second call encrypts and
  // sets size to the bytes written.
  if (EVP_PKEY_encrypt(ctx.get(), nullptr, &size, data.data(), data.size()) != 1) return std::nullopt;
  std::vector<std::uint8_t> out(size);
  if (EVP_PKEY_encrypt(ctx.get(), out.data(), &size, data.data(), data.size()) != 1) return std::nullopt;
  out.resize(size);
  return out;
}

struct RsaKeyPair::Impl {
  PkeyPtr key;
};

// Takes over the key and copies its public numbers once, so PublicKey can return a reference
// without asking OpenSSL again.
RsaKeyPair::RsaKeyPair(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  publicKey_.Modulus = ExportNumber(impl_->key.get(), OSSL_PKEY_PARAM_RSA_N);
  publicKey_.Exponent = ExportNumber(impl_->key.get(), OSSL_PKEY_PARAM_RSA_E);
}

// The moves and the destructor are defined here because unique_ptr needs the complete Impl to
// delete it, and the header only declares that type.
RsaKeyPair::RsaKeyPair(RsaKeyPair&&) noexcept = default;
RsaKeyPair& RsaKeyPair::operator=(RsaKeyPair&&) noexcept = default;
RsaKeyPair::~RsaKeyPair() = default;

RsaKeyPair RsaKeyPair::Generate(int bits) {
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1) {
    throw std::runtime_error("Could not prepare an RSA key of " + std::to_string(bits) + " bits");
  }
  EVP_PKEY* raw = nullptr;
  if (EVP_PKEY_generate(ctx.get(), &raw) != 1) {
    throw std::runtime_error("Could not make an RSA key of " + std::to_string(bits) + " bits");
  }
  auto impl = std::make_unique<Impl>();
  // From here Impl owns the key, so it is freed even if the constructor throws while exporting the
  // numbers.
  impl->key.reset(raw);
  return RsaKeyPair(std::move(impl));
}

std::optional<std::vector<std::uint8_t>> RsaKeyPair::Decrypt(std::span<const std::uint8_t> ciphertext) const {
  // A moved-from pair has no impl_, so it decrypts nothing instead of dereferencing null.
  if (!impl_ || ciphertext.empty()) return std::nullopt;
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, impl_->key.get(), nullptr));
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
    return std::nullopt;
  }
  std::size_t size = 0;
  if (EVP_PKEY_decrypt(ctx.get(), nullptr, &size, ciphertext.data(), ciphertext.size()) != 1) return std::nullopt;
  std::vector<std::uint8_t> out(size);
  if (EVP_PKEY_decrypt(ctx.get(), out.data(), &size, ciphertext.data(), ciphertext.size()) != 1) {
    return std::nullopt;
  }
  // The first call gives only an upper bound, so the buffer must shrink to the real length. With a
  // 2048-bit key, a 32-byte secret may be read into a 256-byte buffer; without this step it would
  // keep trailing bytes that are not part of it.
  out.resize(size);
  return out;
}

}  // namespace Vessik::MasterServer
