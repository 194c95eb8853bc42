/*
 * Makes 128-bit hashes from SHA-256 digests and converts them to and from hex text. Every
 * conversion uses one byte order: byte i lies in word i / 4, lowest byte first, so digest, words
 * and text agree on any machine.
 */
#include "engine/content/hash128.h"

#include <openssl/evp.h>

namespace engine {
namespace {

constexpr char kHex[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Hash128::ToString() const {
  std::string text;
  text.reserve(32);
  // Lowest byte first: the word 0x04030201 is written "01020304".
  for (uint32_t word : words)
    for (int shift = 0; shift < 32; shift += 8) {
      const unsigned byte = (word >> shift) & 0xFFu;
      text += kHex[byte >> 4];
      text += kHex[byte & 0xFu];
    }
  return text;
}

// Upper-case digits are accepted too. Text of 32 zeros gives the same invalid hash as a failure.
Hash128 Hash128::Parse(std::string_view text) {
  if (text.size() != 32) return {};
  Hash128 hash;
  for (int i = 0; i < 16; ++i) {
    const int high = HexValue(text[2 * i]), low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return {};
    // Byte 5, for example, goes into word 1, shifted left by 8 bits.
    hash.words[i / 4] |= static_cast<uint32_t>(high * 16 + low) << (8 * (i % 4));
  }
  return hash;
}

namespace {
Hash128 FromDigest(const unsigned char* digest) {
  Hash128 hash;
  for (int i = 0; i < 16; ++i) hash.words[i / 4] |= static_cast<uint32_t>(digest[i]) << (8 * (i % 4));
  return hash;
}
}  // namespace

Hash128 Hash128::Compute(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return FromDigest(digest);
}

struct Hash128Builder::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Hash128Builder::Hash128Builder() : context_(std::make_unique<Context>()) {
  EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr);
}

// Defined here because the unique_ptr needs the complete Context to delete it.
Hash128Builder::~Hash128Builder() = default;

void Hash128Builder::Update(std::string_view bytes) { EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()); }

Hash128 Hash128Builder::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // This ends the digest and nothing starts it again, so a builder gives one hash.
  EVP_DigestFinal_ex(context_->md, digest, &length);
  return FromDigest(digest);
}

}  // namespace engine
