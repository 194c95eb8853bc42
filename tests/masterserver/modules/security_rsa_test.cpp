// RSA key pairs, the XML form of a public key and the encrypted shared secret.

#include <gtest/gtest.h>

#include <set>

#include "masterserver/modules/base64.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/rsa_key.h"
#include "security_bytes.h"

namespace Vessik::MasterServer::testing {
namespace {

// Key generation takes a while: one key of each size for the whole file.
const RsaKeyPair& Key2048() {
  // The function-local static is built on the first call and shared by later ones, so a test can
  // encrypt with one call's key and decrypt with another's.
  static const RsaKeyPair key = RsaKeyPair::Generate(2048);
  return key;
}
const RsaKeyPair& OtherKey2048() {
  // Same size as the main pair, so a failed decryption with it is down to the key and not to the
  // length of the ciphertext.
  static const RsaKeyPair key = RsaKeyPair::Generate(2048);
  return key;
}
const RsaKeyPair& Key1024() {
  // Serves the refusal cases: a well-formed key whose size alone rules it out.
  static const RsaKeyPair key = RsaKeyPair::Generate(1024);
  return key;
}

// Wraps the members in a bare root, without the declaration and namespace attributes that ToXml
// writes.
std::string Document(std::string_view body) { return "<RSAParameters>" + std::string(body) + "</RSAParameters>"; }

TEST(SecurityRsa, GeneratedKeyHasTheAskedSizeAndTheUsualExponent) {
  const RsaPublicKey& key = Key2048().PublicKey();
  EXPECT_EQ(key.KeyBits(), 2048);
  // 2048 bits / 8 = 256 bytes, so the modulus is stored without a leading zero byte.
  EXPECT_EQ(key.Modulus.size(), 256u);
  // Big-endian: 0x010001 is 65536 + 1 = 65537.
  EXPECT_EQ(key.Exponent, (Bytes{0x01, 0x00, 0x01}));
  EXPECT_NE(key, OtherKey2048().PublicKey());
}

TEST(SecurityRsa, XmlCarriesExponentThenModulusInBase64) {
  const RsaPublicKey& key = Key2048().PublicKey();
  const std::string xml = key.ToXml();
  const std::string exponent = "<Exponent>AQAB</Exponent>";
  const std::string modulus = "<Modulus>" + Base64Encode(key.Modulus) + "</Modulus>";
  // Searching backwards from position 0 can match only at the very start, so this is a starts-with
  // check.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-16\"?>", 0), 0u) << xml;
  EXPECT_NE(xml.find("<RSAParameters xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"),
            std::string::npos);
  // Both searches must succeed before the order check below, because npos is the largest position
  // and would make that comparison meaningless.
  ASSERT_NE(xml.find(exponent), std::string::npos) << xml;
  ASSERT_NE(xml.find(modulus), std::string::npos) << xml;
  EXPECT_LT(xml.find(exponent), xml.find(modulus));
  // The closing tag is 16 characters long, so this also shows that nothing, not even a line break,
  // follows it.
  EXPECT_EQ(xml.substr(xml.size() - 16), "</RSAParameters>");
  EXPECT_EQ(RsaPublicKey::FromXml(xml), key);
}

TEST(SecurityRsa, ReadsTheDocumentWithoutDeclarationOrIndentation) {
  const RsaPublicKey& key = Key2048().PublicKey();
  const std::string modulus = Base64Encode(key.Modulus);
  EXPECT_EQ(RsaPublicKey::FromXml(Document("<Exponent>AQAB</Exponent><Modulus>" + modulus + "</Modulus>")), key);
  // Leading zero bytes of the big-endian numbers do not change them.
  Bytes padded = key.Modulus;
  // 257 bytes go in and the key with 256 must come out, so FromXml has to strip the zero for the
  // comparison to hold. The members are also swapped here: reading must not depend on the order
  // ToXml writes.
  padded.insert(padded.begin(), 0);
  EXPECT_EQ(
      RsaPublicKey::FromXml(Document("<Modulus>" + Base64Encode(padded) + "</Modulus><Exponent>AAEAAQ==</Exponent>")),
      key);
}

TEST(SecurityRsa, RefusesDocumentsThatAreNotOnePublicKey) {
  const std::string modulus = "<Modulus>" + Base64Encode(Key2048().PublicKey().Modulus) + "</Modulus>";
  const std::string exponent = "<Exponent>AQAB</Exponent>";
  // The cases are built from a modulus and exponent that are accepted elsewhere, so a refusal
  // comes from the defect in the case's name. The truncated one is cut at 60 characters: 15 for
  // the root tag, 25 for the exponent and 9 for the modulus tag leave 11 characters of base64. The
  // oversized one adds nothing but spaces, so only its length is wrong.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"not XML", "RSAParameters Exponent AQAB"},
      {"truncated", Document(exponent + modulus).substr(0, 60)},
      {"unclosed", "<RSAParameters>" + exponent + modulus},
      {"wrong root", "<RSAKeyValue>" + exponent + modulus + "</RSAKeyValue>"},
      {"two roots", Document(exponent + modulus) + Document(exponent + modulus)},
      {"no modulus", Document(exponent)},
      {"no exponent", Document(modulus)},
      {"two moduli", Document(exponent + modulus + modulus)},
      {"a private member", Document(exponent + modulus + "<D>AQAB</D>")},
      {"an unknown member", Document(exponent + modulus + "<Extra/>")},
      {"text beside the members", Document("junk" + exponent + modulus)},
      {"empty modulus", Document(exponent + "<Modulus></Modulus>")},
      {"zero modulus", Document(exponent + "<Modulus>AAAA</Modulus>")},
      {"modulus not base64", Document(exponent + "<Modulus>not base64</Modulus>")},
      {"nested element", Document(exponent + "<Modulus><b>AQAB</b></Modulus>")},
      {"modulus as attribute", "<RSAParameters Modulus=\"AQAB\">" + exponent + "</RSAParameters>"},
      {"entity declaration",
       "<!DOCTYPE RSAParameters [<!ENTITY m \"AQAB\">]>" + Document(exponent + "<Modulus>&m;</Modulus>")},
      {"oversized", Document(exponent + modulus + std::string(70000, ' '))},
  };
  for (const auto& [name, xml] : cases) EXPECT_FALSE(RsaPublicKey::FromXml(xml).has_value()) << name;
}

TEST(SecurityRsa, EncryptsForThePairOnly) {
  const Bytes secret = BytesOf("sixty-four bytes or so of secret");
  const std::optional<Bytes> cipher = Key2048().PublicKey().Encrypt(secret);
  ASSERT_TRUE(cipher.has_value());
  // The ciphertext is as long as the modulus, whatever the length of the data; here 32 bytes
  // become 256.
  EXPECT_EQ(cipher->size(), 256u);
  EXPECT_EQ(Key2048().Decrypt(*cipher), secret);
  // Random padding: the same data encrypts differently each time.
  EXPECT_NE(Key2048().PublicKey().Encrypt(secret), cipher);
  // Another key never yields the data.
  EXPECT_NE(OtherKey2048().Decrypt(*cipher), std::optional<Bytes>(secret));
}

TEST(SecurityRsa, TamperedOrGarbageCiphertextDoesNotYieldTheData) {
  const Bytes secret = BytesOf("0123456789abcdef");
  const Bytes cipher = *Key2048().PublicKey().Encrypt(secret);
  // The first four cases have a length other than the 256 bytes of the modulus; the two filled
  // blocks have the right length but were never produced by Encrypt.
  std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"one byte", {0x42}},
      {"truncated", Bytes(cipher.begin(), cipher.end() - 1)},
      {"extended",
       [&] {
         Bytes b = cipher;
         b.push_back(0);
         return b;
       }()},
      {"all zero", Bytes(256, 0)},
      {"all ones", Bytes(256, 0xFF)},
  };
  // First, second, a middle and the last byte of the 256, so damage at either end is covered too.
  for (std::size_t at : {0u, 1u, 100u, 255u}) {
    Bytes b = cipher;
    // XOR toggles the bit whatever its value, so the copy is sure to differ from the original.
    b[at] ^= 0x04;
    cases.emplace_back("flipped bit", b);
  }
  for (const auto& [name, data] : cases) {
    // Decrypt may return nothing or some other bytes; the test rules out just the original data.
    // Expecting an empty result would be too strict, since a library may answer bad padding with
    // random data.
    EXPECT_NE(Key2048().Decrypt(data), std::optional<Bytes>(secret)) << name;
  }
}

TEST(SecurityRsa, RefusesKeysThatCannotProtectTheSecret) {
  const Bytes data = BytesOf("secret");
  RsaPublicKey even = Key2048().PublicKey();
  // The last byte is the least significant one. A product of two odd primes is odd, so clearing
  // its lowest bit gives a number that cannot be an RSA modulus.
  even.Modulus.back() &= 0xFE;
  RsaPublicKey exponentOne = Key2048().PublicKey();
  // Raising to the power 1 changes nothing, so the ciphertext would be the padded data itself.
  exponentOne.Exponent = {0x01};
  RsaPublicKey exponentEven = Key2048().PublicKey();
  // 0x010000 is 65536. An even exponent has no matching private exponent.
  exponentEven.Exponent = {0x01, 0x00, 0x00};
  RsaPublicKey exponentHuge = Key2048().PublicKey();
  // Nine bytes of 0x01 form an odd number of 65 bits, one more than the limit, so size is the only
  // thing wrong with it.
  exponentHuge.Exponent = Bytes(9, 0x01);
  RsaPublicKey tooLarge = Key2048().PublicKey();
  // 1793 extra bytes and the 256 already there make 2049 bytes, or 16392 bits, one byte over the
  // limit. The filler is not zero, so it counts towards the size, and the odd last byte stays.
  tooLarge.Modulus.insert(tooLarge.Modulus.begin(), 2048 - 255, 0xC3);
  const std::vector<std::pair<const char*, RsaPublicKey>> cases = {
      {"1024 bits", Key1024().PublicKey()},
      {"even modulus", even},
      {"exponent 1", exponentOne},
      {"even exponent", exponentEven},
      {"exponent over 64 bits", exponentHuge},
      {"modulus over 16384 bits", tooLarge},
      {"nothing", RsaPublicKey{}},
  };
  for (const auto& [name, key] : cases) EXPECT_FALSE(key.Encrypt(data).has_value()) << name;
  // More than the key can carry (256 - 11 bytes).
  EXPECT_TRUE(Key2048().PublicKey().Encrypt(Bytes(245, 1)).has_value());
  // One byte past the limit checked above: padding takes at least 11 of the 256 bytes.
  EXPECT_FALSE(Key2048().PublicKey().Encrypt(Bytes(246, 1)).has_value());
}

TEST(SecurityRsa, SecretTravelsAsUtf16LittleEndian) {
  const std::string secret = HrxSecurity::CreateSharedSecret();
  ASSERT_EQ(secret.size(), 32u);
  EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;

  const std::optional<Bytes> answer = HrxSecurity::EncryptSharedSecret(Key2048().PublicKey().ToXml(), secret);
  ASSERT_TRUE(answer.has_value());
  // Hex digits are ASCII, so each becomes its own byte followed by a zero: 'a' gives 61 00, and 32
  // characters give 64 bytes.
  Bytes expected;
  for (char c : secret) {
    expected.push_back(static_cast<std::uint8_t>(c));
    expected.push_back(0);
  }
  EXPECT_EQ(Key2048().Decrypt(*answer), expected);
  EXPECT_EQ(HrxSecurity::DecryptSharedSecret(Key2048(), *answer), secret);
  EXPECT_NE(HrxSecurity::DecryptSharedSecret(OtherKey2048(), *answer), std::optional<std::string>(secret));
}

TEST(SecurityRsa, SecretsAreFreshEachTime) {
  std::set<std::string> seen;
  // A set drops duplicates, so 50 entries remain only if no two secrets were equal.
  for (int i = 0; i < 50; ++i) seen.insert(HrxSecurity::CreateSharedSecret());
  EXPECT_EQ(seen.size(), 50u);
}

TEST(SecurityRsa, SecretTextOutsideTheBasicPlaneSurvives) {
  // The last character needs a surrogate pair, while é fits in one unit: 5 characters become 6
  // UTF-16 units, or 12 bytes.
  const std::string secret = "clé-🙂";
  const std::optional<Bytes> answer = HrxSecurity::EncryptSharedSecret(Key2048().PublicKey().ToXml(), secret);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(HrxSecurity::DecryptSharedSecret(Key2048(), *answer), secret);
}

TEST(SecurityRsa, AnswersThatAreNoUtf16TextAreRefused) {
  // These bytes are encrypted directly, past the text conversion, so decryption itself works and
  // the refusal must come from reading the result as UTF-16. Units are little-endian: 00 DC is the
  // low surrogate DC00 and 00 D8 the high surrogate D800.
  const std::vector<std::pair<const char*, Bytes>> plains = {
      {"odd length", {0x41, 0x00, 0x42}},
      {"lone low surrogate", {0x00, 0xDC, 0x41, 0x00}},
      {"high surrogate at the end", {0x41, 0x00, 0x00, 0xD8}},
      {"high surrogate before a letter", {0x00, 0xD8, 0x41, 0x00}},
      {"empty", {}},
  };
  for (const auto& [name, plain] : plains) {
    const std::optional<Bytes> answer = Key2048().PublicKey().Encrypt(plain);
    ASSERT_TRUE(answer.has_value()) << name;
    EXPECT_FALSE(HrxSecurity::DecryptSharedSecret(Key2048(), *answer).has_value()) << name;
  }
  EXPECT_FALSE(HrxSecurity::EncryptSharedSecret(Key1024().PublicKey().ToXml(), "0123").has_value());
  EXPECT_FALSE(HrxSecurity::EncryptSharedSecret("<RSAParameters/>", "0123").has_value());
  // The key is good here; the byte FF never occurs in valid UTF-8, so the text cannot be
  // converted.
  EXPECT_FALSE(HrxSecurity::EncryptSharedSecret(Key2048().PublicKey().ToXml(), "bad \xff text").has_value());
}

}  // namespace
}  // namespace Vessik::MasterServer::testing
