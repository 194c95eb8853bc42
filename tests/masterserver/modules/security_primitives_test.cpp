// PBKDF2, SHA-256, base64, the constant-time comparison and GUIDs against published or
// independently computed values.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <set>
#include <string>

#include "masterserver/modules/base64.h"
#include "masterserver/modules/guid.h"
#include "masterserver/modules/hrx_security.h"
#include "security_bytes.h"

namespace Vessik::MasterServer::testing {
namespace {

TEST(SecurityPbkdf2, MatchesTheStandardHmacSha1Vectors) {
  // RFC 6070.
  struct Case {
    // The last case has zero bytes inside password and salt. Its explicit lengths, 9 and 5, keep
    // the text after the zero, which a plain literal would lose.
    std::string password;
    std::string salt;
    int iterations;
    int length;
    std::string expected;
  };
  // SHA-1 yields 20 bytes per block, so the 25-byte case needs a second block and the 16-byte case
  // cuts the first one short.
  const std::vector<Case> cases = {
      {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToHex(HrxSecurity::PBKDF2(c.password, BytesOf(c.salt), c.iterations, c.length)), c.expected)
        << c.password << " / " << c.iterations;
  }
}

TEST(SecurityPbkdf2, AgreesWithTheLibrarysDerivationAcrossKeyAndOutputSizes) {
  // Passwords around the 64-byte HMAC block (longer ones are hashed first), empty ones and
  // salts, and outputs that end inside a 20-byte block.
  struct Case {
    std::size_t passwordBytes, saltBytes;
    int iterations, length;
  };
  // Lengths 63, 64 and 65 sit on both sides of the HMAC block size. An output of 41 bytes takes
  // two whole blocks and one byte of a third.
  const std::vector<Case> cases = {{0, 0, 1, 1},    {1, 16, 3, 20},  {63, 16, 1000, 21}, {64, 16, 1000, 32},
                                   {65, 16, 1000, 24}, {200, 3, 17, 64}, {32, 100, 2, 41}};
  for (const Case& c : cases) {
    std::string password(c.passwordBytes, '\0');
    // A fixed pattern keeps failures repeatable. It passes 127 from the fifth byte on (4 * 37 + 11
    // = 159), so bytes that are negative as a signed char are covered too.
    for (std::size_t i = 0; i < password.size(); ++i) password[i] = static_cast<char>(i * 37 + 11);
    std::vector<std::uint8_t> salt(c.saltBytes);
    for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(255 - i * 7);
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(c.length));
    // The library returns 1 on success. The test stops otherwise, because the expected buffer
    // would not hold a derived key to compare with.
    ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt.data(),
                                     static_cast<int>(salt.size()), c.iterations, c.length, expected.data()),
              1);
    EXPECT_EQ(HrxSecurity::PBKDF2(password, salt, c.iterations, c.length), expected)
        << c.passwordBytes << "-byte password, " << c.length << " bytes out";
  }
}

TEST(SecurityPbkdf2, RefusesCountsAndSizesBelowOne) {
  // One argument is zero in each call while the other is valid, so each limit is checked by
  // itself.
  EXPECT_THROW(HrxSecurity::PBKDF2("p", BytesOf("salt"), 0, 20), std::invalid_argument);
  EXPECT_THROW(HrxSecurity::PBKDF2("p", BytesOf("salt"), 1, 0), std::invalid_argument);
}

TEST(SecurityHash, IsSha256OfTheValueFollowedByTheSalt) {
  // With an empty salt the result is the plain SHA-256 of the value, here the well-known digest of
  // "abc".
  EXPECT_EQ(ToHex(HrxSecurity::Hash("abc", {})), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The salt comes after the value, not before it.
  EXPECT_EQ(HrxSecurity::Hash("ab", BytesOf("c")), HrxSecurity::Hash("abc", {}));
  EXPECT_EQ(ToHex(HrxSecurity::Hash(BytesOf("reset-code"), Bytes{1, 2, 3})),
            "1f8c9152c7983c22081a93982fc926c360d69f74f068d60213d025bca64083a0");
}

TEST(SecurityBase64, EncodesAndDecodesTheStandardVectors) {
  // RFC 4648.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  // Each pair is checked in both directions. The last one holds a zero byte, kept by its explicit
  // length, and produces the slash from the end of the alphabet.
  for (const auto& [plain, text] : cases) {
    EXPECT_EQ(Base64Encode(BytesOf(plain)), text);
    EXPECT_EQ(Base64Decode(text), BytesOf(plain)) << text;
  }
}

TEST(SecurityBase64, RefusesWhatIsNotPaddedBase64) {
  // The list covers lengths that are no multiple of four, too much padding, padding before the
  // end, whitespace, the URL-safe characters and a zero byte. "Z===" fails because one character
  // carries only 6 bits, less than a byte.
  const std::vector<std::string_view> refused = {
      "Zg",   "Zg=",      "Zm9",   "Z===",   "====", "Zg==Zg==",
      "Zm=v", "Zm9v!A==", "Zm 9v", "Zm9v\n", "-_8=", std::string_view("Zm\0v", 4)};
  for (std::string_view text : refused) {
    EXPECT_FALSE(Base64Decode(text).has_value()) << text;
  }
}

TEST(SecuritySlowEquals, IsTrueOnlyForEqualLengthAndContent) {
  struct Case {
    Bytes a;
    Bytes b;
    bool equal;
  };
  // The unequal pairs differ in the last byte, the first byte or only the length. Comparing the
  // shared bytes alone would call {1, 2} and {1, 2, 3} equal, and would find nothing to compare
  // for {} and {0}.
  const std::vector<Case> cases = {
      {{}, {}, true},
      {{1, 2, 3}, {1, 2, 3}, true},
      {{1, 2, 3}, {1, 2, 4}, false},
      {{0, 2, 3}, {1, 2, 3}, false},
      // A prefix is not equal, in either order.
      {{1, 2}, {1, 2, 3}, false},
      {{1, 2, 3}, {1, 2}, false},
      {{}, {0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HrxSecurity::SlowEquals(c.a, c.b), c.equal);
}

TEST(SecurityGuid, TextReadsTheFirstThreeFieldsLittleEndian) {
  Guid guid;
  // Each byte holds its own index, so the text shows the order directly: bytes 3, 2, 1, 0 form the
  // first group, 5, 4 and 7, 6 the next two, and the rest follow in sequence.
  for (int i = 0; i < 16; ++i) guid.bytes[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(guid.ToString(), "03020100-0504-0706-0809-0a0b0c0d0e0f");
  EXPECT_EQ(Guid{}.ToString(), "00000000-0000-0000-0000-000000000000");
}

TEST(SecurityGuid, NewGuidsAreRandomVersionFour) {
  std::set<Guid> seen;
  for (int i = 0; i < 100; ++i) {
    const Guid guid = Guid::NewGuid();
    const std::string text = guid.ToString();
    // Index 14 is the first digit of the third group (8 + 1 + 4 + 1), where the version stands.
    // That group prints byte 7 first, so the version sits in the high half of byte 7.
    EXPECT_EQ(text[14], '4') << text;
    // Index 19 opens the fourth group. Its top two bits are the variant, binary 10, which leaves
    // only the digits 8, 9, a and b.
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
    seen.insert(guid);
  }
  // A set drops duplicates, so a repeated GUID would make it smaller than the number of rounds.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace Vessik::MasterServer::testing
