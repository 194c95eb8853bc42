// Password hash texts: the form CreateHash writes, validation with the stored count and
// length, and refusal of texts that are no usable hash.

#include <gtest/gtest.h>

#include <stdexcept>

#include "masterserver/modules/base64.h"
#include "masterserver/modules/hrx_security.h"

namespace Vessik::MasterServer::testing {
namespace {

// Keeps empty fields: it starts with one part and opens another at each colon, so "a::b" gives
// "a", "" and "b", and text without a colon gives one part.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == ':')
      parts.emplace_back();
    else
      parts.back().push_back(c);
  }
  return parts;
}

TEST(SecurityPassword, CreateHashWritesCountSaltAndHash) {
  const std::string hash = HrxSecurity::CreateHash("correct horse");
  const std::vector<std::string> parts = Split(hash);
  ASSERT_EQ(parts.size(), 3u) << hash;
  // The count used when the caller names none.
  EXPECT_EQ(parts[HrxSecurity::ITERATION_INDEX], "1000");
  // 24 bytes make 32 base64 characters without padding, as each 3 bytes become 4 characters.
  EXPECT_EQ(parts[HrxSecurity::SALT_INDEX].size(), 32u);
  EXPECT_EQ(parts[HrxSecurity::PBKDF2_INDEX].size(), 32u);
  EXPECT_EQ(Base64Decode(parts[HrxSecurity::SALT_INDEX])->size(), 24u);
  EXPECT_EQ(Base64Decode(parts[HrxSecurity::PBKDF2_INDEX])->size(), 24u);
  EXPECT_TRUE(HrxSecurity::IsPasswordHash(hash));
}

TEST(SecurityPassword, CreateHashWritesTheIterationsItWasAskedFor) {
  const std::string hash = HrxSecurity::CreateHash("correct horse", 4000);
  EXPECT_EQ(Split(hash)[HrxSecurity::ITERATION_INDEX], "4000");
  // Validation is not told the count; it must read 4000 from the text, or the derived hash would
  // not match.
  EXPECT_TRUE(HrxSecurity::ValidatePassword("correct horse", hash));
  EXPECT_FALSE(HrxSecurity::ValidatePassword("correct hors", hash));
  // A count that validation refuses would leave the account without a usable password.
  for (int refused : {0, -1, 10'000'001}) EXPECT_THROW(HrxSecurity::CreateHash("x", refused), std::invalid_argument);
}

TEST(SecurityPassword, ValidatesOnlyTheRightPassword) {
  const std::string hash = HrxSecurity::CreateHash("correct horse");
  EXPECT_TRUE(HrxSecurity::ValidatePassword("correct horse", hash));
  // One character short, one trailing space, a different case and nothing at all: passwords are
  // compared exactly, with no trimming or case folding.
  for (std::string_view wrong : {"correct hors", "correct horse ", "Correct horse", ""}) {
    EXPECT_FALSE(HrxSecurity::ValidatePassword(wrong, hash)) << wrong;
  }
  // An empty password is hashed like any other, so it matches its own hash and nothing else here.
  const std::string empty = HrxSecurity::CreateHash("");
  EXPECT_TRUE(HrxSecurity::ValidatePassword("", empty));
  EXPECT_FALSE(HrxSecurity::ValidatePassword("x", empty));
}

TEST(SecurityPassword, EachHashHasItsOwnSalt) {
  const std::string first = HrxSecurity::CreateHash("same");
  const std::string second = HrxSecurity::CreateHash("same");
  // Password and count are the same, so only the salt can make the texts differ. Both still
  // validate, since each text carries its own salt.
  EXPECT_NE(first, second);
  EXPECT_TRUE(HrxSecurity::ValidatePassword("same", first));
  EXPECT_TRUE(HrxSecurity::ValidatePassword("same", second));
}

TEST(SecurityPassword, HashesMadeElsewhereWithOtherCountsAndSizesValidate) {
  // Computed outside this code base: salt bytes 00..17, 2000 iterations, 24 bytes; then
  // 00..0f, 1000 iterations, 20 bytes; then an empty salt.
  const std::vector<std::string> stored = {
      "2000:AAECAwQFBgcICQoLDA0ODxAREhMUFRYX:6TthLUEm9Xzcs3Brp4xYA/yGNG0nI7tt",
      "1000:AAECAwQFBgcICQoLDA0ODw==:ndhWw3a4srcTtr4HQFTLiKRlVuA=",
  };
  for (const std::string& hash : stored) {
    EXPECT_TRUE(HrxSecurity::ValidatePassword("correct horse", hash)) << hash;
    EXPECT_FALSE(HrxSecurity::ValidatePassword("correct horsE", hash)) << hash;
  }
  // The two colons in a row enclose an empty salt, which still counts as one of the three parts.
  EXPECT_TRUE(HrxSecurity::ValidatePassword("pw", "1000::+kwkPjr8N8At4dTh8u9mLyN7xZMAz5cf"));
}

TEST(SecurityPassword, TextsThatAreNoHashNeverValidate) {
  // Joined with a count of 2000, these two validate "correct horse" in the test above. A broken
  // case below therefore fails because of the part it changes, not because the password is wrong.
  const std::string salt = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX";
  const std::string hash = "6TthLUEm9Xzcs3Brp4xYA/yGNG0nI7tt";
  // Cutting the first character leaves 31, which is no multiple of four and so not base64. The
  // count beyond the bound is one that CreateHash refuses too. Twenty letters A decode to 15
  // bytes, which is still too short, while the 20-byte hash above is accepted.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"one part", "2000"},
      {"two parts", "2000:" + salt},
      {"four parts", "2000:" + salt + ":" + hash + ":x"},
      {"count not a number", "many:" + salt + ":" + hash},
      {"negative count", "-2000:" + salt + ":" + hash},
      {"zero count", "0:" + salt + ":" + hash},
      {"signed count", "+2000:" + salt + ":" + hash},
      {"count with space", " 2000:" + salt + ":" + hash},
      {"count beyond the bound", "10000001:" + salt + ":" + hash},
      {"count beyond int32", "99999999999:" + salt + ":" + hash},
      {"salt not base64", "2000:!!!!:" + hash},
      {"hash not base64", "2000:" + salt + ":" + hash.substr(1)},
      // An empty or very short hash would match far too many passwords.
      {"empty hash", "2000:" + salt + ":"},
      {"one-byte hash", "2000:" + salt + ":AA=="},
      {"fifteen-byte hash", "2000:" + salt + ":AAAAAAAAAAAAAAAAAAAA"},
  };
  for (const auto& [name, text] : cases) {
    // Both entry points must refuse the text, and validation has to return false rather than
    // throw. The empty password is tried as well, since it must not match an empty or missing
    // part.
    EXPECT_FALSE(HrxSecurity::IsPasswordHash(text)) << name;
    EXPECT_FALSE(HrxSecurity::ValidatePassword("correct horse", text)) << name;
    EXPECT_FALSE(HrxSecurity::ValidatePassword("", text)) << name;
  }
}

}  // namespace
}  // namespace Vessik::MasterServer::testing
