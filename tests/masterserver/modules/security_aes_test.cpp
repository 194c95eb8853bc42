// The two AES layouts: answers computed independently of this code, round trips, the layout
// itself, the salt setting, and refusal of wrong keys, tampering and garbage.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "masterserver/modules/base64.h"
#include "masterserver/modules/hrx_security.h"
#include "security_bytes.h"

namespace Vessik::MasterServer::testing {
namespace {

constexpr std::string_view kSecret = "00112233445566778899aabbccddeeff";

// Made outside this code base: key = PBKDF2-HMAC-SHA1(secret, salt, 1000, 32), IV = 00..0f,
// AES-256-CBC of the layout's plaintext.
const Bytes kHelloDefaultSalt =
    FromHex("10000000000102030405060708090a0b0c0d0e0f971ead70f7908016a195e276a1c1ba34eb406e3640374e7d6b1e79a360508175");
// The same plaintext and IV as above, so the ciphertexts differ through the salt alone. In both,
// 10000000 is the IV length 16 in little-endian order, followed by 16 IV bytes and 32 bytes of
// ciphertext.
const Bytes kHelloOwnSalt =
    FromHex("10000000000102030405060708090a0b0c0d0e0f502dff0aa7504dd8a0f892912300dfffbc3383382ba948535bed68b1d58c4fd6");
// The text form is Base64 over the IV length, the IV and the ciphertext. It has no inner count: 12
// bytes of UTF-8 pad to one block, so 4 + 16 + 16 = 36 bytes become 48 characters.
constexpr std::string_view kGreetingDefaultSalt = "EAAAAAABAgMEBQYHCAkKCwwNDg9GWlZ+9ckZ8HQKwl7lXRBv";
constexpr std::string_view kGreetingOwnSalt = "EAAAAAABAgMEBQYHCAkKCwwNDg8z5FgfXP65Ei4ug/XOyEQD";
// Seven characters but 12 bytes in UTF-8, so mixing up characters and bytes anywhere on the way
// would show.
constexpr std::string_view kGreeting = "Grüße 🙂";

class SecurityAes : public ::testing::Test {
 protected:
  HrxSecurity security{nullptr};
};

TEST_F(SecurityAes, DecryptsBytesMadeElsewhere) {
  EXPECT_EQ(security.DecryptAES(kHelloDefaultSalt, kSecret), BytesOf("hello, world"));
}

TEST_F(SecurityAes, DecryptsTextMadeElsewhere) {
  EXPECT_EQ(security.DecryptStringAES(kGreetingDefaultSalt, kSecret), std::string(kGreeting));
}

TEST_F(SecurityAes, UsesTheDeploymentSalt) {
  HrxSecurity own(nullptr, SecuritySettings{.salt = "our-own-salt"});
  EXPECT_EQ(own.DecryptAES(kHelloOwnSalt, kSecret), BytesOf("hello, world"));
  EXPECT_EQ(own.DecryptStringAES(kGreetingOwnSalt, kSecret), std::string(kGreeting));
  // Each salt's payloads are unreadable under the other.
  EXPECT_FALSE(own.DecryptAES(kHelloDefaultSalt, kSecret).has_value());
  // Fixed payloads keep this repeatable: a freshly encrypted one would have another IV, and so
  // other bytes, on each run.
  EXPECT_FALSE(security.DecryptAES(kHelloOwnSalt, kSecret).has_value());
  EXPECT_FALSE(own.DecryptStringAES(kGreetingDefaultSalt, kSecret).has_value());
}

// The default salt goes into the key, so it is part of the format: with another value, payloads
// made under the old default can no longer be read.
TEST_F(SecurityAes, DefaultSaltIsTheSharedOne) {
  EXPECT_EQ(security.Salt(), BytesOf("t3p9x1w7Rq5z2e"));
  EXPECT_EQ(SecuritySettings{}.salt, "t3p9x1w7Rq5z2e");
}

TEST_F(SecurityAes, BytesRoundTripAtEveryPaddingBoundary) {
  // The four-byte count shifts the block boundary to 12 data bytes. Size 11 makes 15 bytes plus
  // one of padding, 36 in total; size 12 fills the block exactly and gains a whole block of
  // padding, 52 in total. Size 28 meets the next boundary.
  for (std::size_t size : {0u, 1u, 11u, 12u, 13u, 15u, 16u, 17u, 28u, 1000u}) {
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const Bytes encrypted = security.EncryptAES(data, kSecret);
    // 4 + 16 bytes of IV header, then whole blocks of (4-byte count + data + 1..16 padding).
    EXPECT_EQ(encrypted.size(), 20 + ((4 + size) / 16 + 1) * 16) << size;
    // The IV length is little-endian, unlike the big-endian numbers in the room packets.
    EXPECT_EQ(Bytes(encrypted.begin(), encrypted.begin() + 4), (Bytes{16, 0, 0, 0}));
    EXPECT_EQ(security.DecryptAES(encrypted, kSecret), data) << size;
  }
}

TEST_F(SecurityAes, TextRoundTrips) {
  // Sizes 0, 12 and 16 give envelopes of 36, 36 and 52 bytes: empty text still takes one block of
  // padding, and a full block takes a second one.
  for (std::string_view text : {std::string_view(), kGreeting, std::string_view("0123456789abcdef")}) {
    const std::string encrypted = security.EncryptStringAES(text, kSecret);
    const std::optional<Bytes> envelope = Base64Decode(encrypted);
    ASSERT_TRUE(envelope.has_value());
    EXPECT_EQ(Bytes(envelope->begin(), envelope->begin() + 4), (Bytes{16, 0, 0, 0}));
    // No inner count: the ciphertext is just the padded text.
    EXPECT_EQ(envelope->size(), 20 + (text.size() / 16 + 1) * 16);
    EXPECT_EQ(security.DecryptStringAES(encrypted, kSecret), std::string(text));
  }
}

TEST_F(SecurityAes, EveryCallTakesAFreshIv) {
  const Bytes data = BytesOf("same data");
  const Bytes first = security.EncryptAES(data, kSecret);
  const Bytes second = security.EncryptAES(data, kSecret);
  // Bytes 4 to 19 are the IV, after its length. Repeating it under one key would let equal
  // payloads be recognised by equal ciphertexts.
  EXPECT_NE(Bytes(first.begin() + 4, first.begin() + 20), Bytes(second.begin() + 4, second.begin() + 20));
  EXPECT_NE(security.EncryptStringAES("same", kSecret), security.EncryptStringAES("same", kSecret));
}

TEST_F(SecurityAes, AnotherSecretDoesNotDecrypt) {
  const Bytes encrypted = security.EncryptAES(BytesOf("credentials"), kSecret);
  // This secret differs from the right one in its last character alone. It, and the empty secret
  // after it, must yield no value instead of wrong bytes.
  EXPECT_FALSE(security.DecryptAES(encrypted, "00112233445566778899aabbccddeefe").has_value());
  EXPECT_FALSE(security.DecryptAES(encrypted, "").has_value());
  EXPECT_FALSE(security.DecryptStringAES(security.EncryptStringAES("0123456789ab", kSecret), "ffeeddcc").has_value());
}

TEST_F(SecurityAes, TamperedBytesAreRefused) {
  // 12 data bytes fill the first block with the count, so the second block is all padding
  // and any change to either block, or to the count, shows.
  const Bytes original = security.EncryptAES(BytesOf("twelve bytes"), kSecret);
  ASSERT_EQ(original.size(), 52u);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
  };
  // In CBC an IV bit flips the same bit of the first plaintext block. Changing IV byte 2 therefore
  // turns the count 12 into 65548, far more than the data present. Changing a byte of the first
  // ciphertext block garbles that block and also alters the padding in the second. Dropping the
  // last block leaves "bytes" at the end, where 's' (0x73) is no valid padding length.
  const std::vector<Case> cases = {
      {"IV length", [](Bytes& b) { b[0] = 15; }},
      {"IV length high byte", [](Bytes& b) { b[3] = 0x80; }},
      {"IV byte under the count", [](Bytes& b) { b[4 + 2] ^= 0x01; }},
      {"first ciphertext block", [](Bytes& b) { b[20 + 5] ^= 0x01; }},
      {"last ciphertext block", [](Bytes& b) { b[36 + 15] ^= 0x01; }},
      {"last byte removed", [](Bytes& b) { b.pop_back(); }},
      {"last block removed", [](Bytes& b) { b.resize(36); }},
      {"block appended", [](Bytes& b) { b.insert(b.end(), 16, 0x00); }},
      {"ciphertext removed", [](Bytes& b) { b.resize(20); }},
  };
  for (const Case& c : cases) {
    // A new copy per case, so the changes do not add up.
    Bytes tampered = original;
    c.change(tampered);
    EXPECT_FALSE(security.DecryptAES(tampered, kSecret).has_value()) << c.name;
  }
}

TEST_F(SecurityAes, GarbageBytesAreRefused) {
  // Lengths are read as signed 32-bit little-endian numbers: four FF bytes are -1, and FF FF FF 7F
  // is 2147483647 with just four bytes behind it. Both have to be refused before they are used as
  // a size.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"three bytes", {16, 0, 0}},
      {"IV shorter than its length", {16, 0, 0, 0, 1, 2, 3}},
      {"negative IV length", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}},
      {"huge IV length", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}},
      {"IV of 8 bytes",
       [] {
         // The 16 bytes after the short IV would make a whole block, so the IV length is the one
         // thing wrong here.
         Bytes b{8, 0, 0, 0};
         b.resize(4 + 8 + 16);
         return b;
       }()},
      {"no ciphertext",
       [] {
         Bytes b{16, 0, 0, 0};
         b.resize(20);
         return b;
       }()},
      {"ciphertext not whole blocks",
       [] {
         Bytes b{16, 0, 0, 0};
         b.resize(20 + 17, 0x5A);
         return b;
       }()},
      {"random blocks",
       [] {
         // 16 IV bytes and four whole blocks pass the checks on shape, so this input is refused
         // only by what decryption yields.
         Bytes b{16, 0, 0, 0};
         for (int i = 0; i < 16 + 64; ++i) b.push_back(static_cast<std::uint8_t>(i * 37 + 11));
         return b;
       }()},
  };
  for (const auto& [name, data] : cases) EXPECT_FALSE(security.DecryptAES(data, kSecret).has_value()) << name;
}

TEST_F(SecurityAes, GarbageTextIsRefused) {
  // "hello" makes 36 bytes, or 48 Base64 characters without '='. Cutting four characters leaves
  // valid Base64 of 33 bytes, whose 13 bytes of ciphertext are not a whole block.
  const std::string valid = security.EncryptStringAES("hello", kSecret);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"not base64", "this is not base64!"},
      {"base64 of too little", "EAAA"},
      {"base64 with a line break", valid.substr(0, 8) + "\n" + valid.substr(8)},
      {"truncated base64", valid.substr(0, valid.size() - 4)},
      {"IV length -1", Base64Encode(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0})},
      {"base64 of blocks not made under the key",
       [] {
         Bytes b{16, 0, 0, 0};
         b.resize(4 + 16 + 32, 0x21);
         return Base64Encode(b);
       }()},
  };
  for (const auto& [name, text] : cases) EXPECT_FALSE(security.DecryptStringAES(text, kSecret).has_value()) << name;
}

TEST_F(SecurityAes, TextThatIsNotUtf8IsRefused) {
  // Encryption takes any bytes, so these are properly encrypted and fail at the UTF-8 check after
  // decryption. They are bytes that UTF-8 does not use, an overlong form of '/', the surrogate
  // U+D800, and a three-byte character cut after two.
  for (std::string_view bytes : {std::string_view("\xff\xfe"), std::string_view("\xc0\xaf"),
                                 std::string_view("\xed\xa0\x80"), std::string_view("ok\xe2\x82")}) {
    EXPECT_FALSE(security.DecryptStringAES(security.EncryptStringAES(bytes, kSecret), kSecret).has_value());
  }
}

TEST_F(SecurityAes, AConnectionsKeptKeyReadsWhatItsSecretReads) {
  // The key belongs to a pair of secret and salt. IsFor says whether a kept key still fits, and a
  // change in either one makes it false.
  const PayloadKey key(std::string(kSecret), security.Salt());
  EXPECT_TRUE(key.IsFor(kSecret, security.Salt()));
  EXPECT_FALSE(key.IsFor("ffeeddccbbaa99887766554433221100", security.Salt()));
  EXPECT_FALSE(key.IsFor(kSecret, BytesOf("our-own-salt")));
  EXPECT_EQ(HrxSecurity::DecryptAES(kHelloDefaultSalt, key), BytesOf("hello, world"));
  // Kept, not frozen to the first payload: every later one reads the same way.
  const Bytes payload = BytesOf("second request");
  // Encrypting again gives a new IV, which the kept key does not depend on: the IV is read from
  // each payload.
  EXPECT_EQ(HrxSecurity::DecryptAES(security.EncryptAES(payload, kSecret), key), payload);
  EXPECT_FALSE(HrxSecurity::DecryptAES(kHelloOwnSalt, key).has_value());
  EXPECT_FALSE(HrxSecurity::DecryptAES(Bytes{16, 0, 0}, key).has_value());

  const PayloadKey own(std::string(kSecret), BytesOf("our-own-salt"));
  EXPECT_EQ(HrxSecurity::DecryptAES(kHelloOwnSalt, own), BytesOf("hello, world"));
}

TEST_F(SecurityAes, AKeptKeyDerivedByTwoThreadsAtOnceIsTheSame) {
  // The key is not used before the threads start, so their first uses can overlap. Both work on
  // the same const object.
  const PayloadKey key(std::string(kSecret), security.Salt());
  std::optional<Bytes> first, second;
  std::thread a([&] { first = HrxSecurity::DecryptAES(kHelloDefaultSalt, key); });
  std::thread b([&] { second = HrxSecurity::DecryptAES(kHelloDefaultSalt, key); });
  // Both joins must come before the results are read; until then the threads may still be writing
  // them.
  a.join();
  b.join();
  EXPECT_EQ(first, BytesOf("hello, world"));
  EXPECT_EQ(second, BytesOf("hello, world"));
}

TEST(SecurityReadByteArray, ReadsLengthPrefixedBytesAndReportsWhyNot) {
  // Two entries: length 2 with AA BB, then length 1 with nothing behind it. The first read moves
  // position from 0 to 6; the second fails there and leaves position at 6, so a caller can tell
  // where reading stopped.
  const Bytes stream{2, 0, 0, 0, 0xAA, 0xBB, 1, 0, 0, 0};
  std::size_t position = 0;
  EXPECT_EQ(HrxSecurity::ReadByteArray(stream, position), (Bytes{0xAA, 0xBB}));
  EXPECT_EQ(position, 6u);

  std::string error;
  EXPECT_FALSE(HrxSecurity::ReadByteArray(stream, position, &error).has_value());
  EXPECT_EQ(error, HrxSecurity::TruncatedByteArrayError);
  EXPECT_EQ(position, 6u);

  // Two bytes remain, too few for a length, which is a different error from a length that promises
  // more than there is. A position beyond the end, as with 100 below, is reported the same way.
  position = 8;
  EXPECT_FALSE(HrxSecurity::ReadByteArray(stream, position, &error).has_value());
  EXPECT_EQ(error, HrxSecurity::ShortByteArrayError);

  position = 100;
  EXPECT_FALSE(HrxSecurity::ReadByteArray(stream, position, &error).has_value());
  EXPECT_EQ(error, HrxSecurity::ShortByteArrayError);

  position = 0;
  // The length reads as -2. There are enough bytes for a length, so it counts as a truncated array
  // and not as a short one.
  const Bytes negative{0xFE, 0xFF, 0xFF, 0xFF, 1, 2};
  EXPECT_FALSE(HrxSecurity::ReadByteArray(negative, position, &error).has_value());
  EXPECT_EQ(error, HrxSecurity::TruncatedByteArrayError);
}

}  // namespace
}  // namespace Vessik::MasterServer::testing
