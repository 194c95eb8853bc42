// Whatever a peer sends, the decoders answer empty without reading outside their input (the
// sanitizer build checks the reads): every cut-short form of a valid input, and seeded
// random bytes.

#include <gtest/gtest.h>

#include <random>

#include "masterserver/modules/base64.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/rsa_key.h"
#include "security_bytes.h"

namespace Vessik::MasterServer::testing {
namespace security_garbage_test {

constexpr std::string_view kSecret = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

const RsaKeyPair& Key() {
  static const RsaKeyPair key = RsaKeyPair::Generate(2048);
  return key;
}

TEST(SecurityGarbage, EveryCutShortInputIsRefused) {
  const HrxSecurity security(nullptr);
  // Ends in 's' (0x73): no cut of it can look like padding.
  const Bytes envelope = security.EncryptAES(BytesOf("twelve bytes"), kSecret);
  for (std::size_t size = 0; size < envelope.size(); ++size) {
    // Exactly the bytes of the cut: nothing beyond it to read.
    const Bytes cut(envelope.begin(), envelope.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(security.DecryptAES(cut, kSecret).has_value()) << size;
  }
  const std::string text = security.EncryptStringAES("twelve bytes", kSecret);
  for (std::size_t size = 0; size < text.size(); ++size) {
    EXPECT_FALSE(security.DecryptStringAES(std::string(text, 0, size), kSecret).has_value()) << size;
  }
  const std::string xml = Key().PublicKey().ToXml();
  for (std::size_t size = 0; size < xml.size(); ++size) {
    EXPECT_FALSE(RsaPublicKey::FromXml(std::string(xml, 0, size)).has_value()) << size;
  }
  const Bytes answer = *HrxSecurity::EncryptSharedSecret(xml, kSecret);
  for (std::size_t size = 0; size < answer.size(); size += 7) {
    const Bytes cut(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(HrxSecurity::DecryptSharedSecret(Key(), cut).has_value()) << size;
  }
}

TEST(SecurityGarbage, RandomBytesAreRefused) {
  const HrxSecurity security(nullptr);
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 300);
  for (int round = 0; round < 300; ++round) {
    Bytes data(static_cast<std::size_t>(length(random)));
    for (std::uint8_t& b : data) b = static_cast<std::uint8_t>(byte(random));
    // Half the rounds carry a well-formed IV header, so the cipher itself sees the garbage.
    if (round % 2 == 0 && data.size() >= 4) data[0] = 16, data[1] = data[2] = data[3] = 0;
    const std::string text(data.begin(), data.end());

    EXPECT_FALSE(security.DecryptAES(data, kSecret).has_value()) << round;
    EXPECT_FALSE(security.DecryptStringAES(Base64Encode(data), kSecret).has_value()) << round;
    EXPECT_FALSE(security.DecryptStringAES(text, kSecret).has_value()) << round;
    EXPECT_FALSE(RsaPublicKey::FromXml(text).has_value()) << round;
    EXPECT_FALSE(HrxSecurity::IsPasswordHash(text)) << round;
    // Arbitrary bytes often are valid base64 text only by accident; decoding must not crash.
    (void)Base64Decode(text);
    if (data.size() <= 256) {
      EXPECT_NE(HrxSecurity::DecryptSharedSecret(Key(), data), std::optional<std::string>(kSecret)) << round;
    }
  }
}

}  // namespace security_garbage_test
}  // namespace Vessik::MasterServer::testing
