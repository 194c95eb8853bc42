// The one check API clients make of an answer before they use it, and the refusal they pass
// on otherwise.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/testing/driver.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"

namespace Vessik::Networking {
namespace {

IncommingMessagePtr Answer(std::string_view text) {
  return std::make_shared<IncommingMessage>(std::int16_t{1}, std::weak_ptr<IPeer>(),
                                            Payload(std::vector<std::uint8_t>(text.begin(), text.end())));
}

class RefusalTest : public ::testing::Test {
 protected:
  RefusalTest() {
    SystemTerms::SetTranslator([](std::string_view code) { return "t:" + std::string(code); });
  }

  engine::testing::Driver driver;  // the translator is the world's
};

TEST_F(RefusalTest, OnlyASuccessTheCallCanReadIsUsable) {
  struct Case {
    const char* name;
    ResponseStatus status;
    IncommingMessagePtr response;
    AnswerBody body;
    std::optional<std::string> refusal;
  };
  const std::vector<Case> cases = {
      {"success with a body", ResponseStatus::Success, Answer("data"), AnswerBody::Required, std::nullopt},
      {"success with an empty body", ResponseStatus::Success, Answer(""), AnswerBody::Required, std::nullopt},
      {"success without an answer, body needed", ResponseStatus::Success, nullptr, AnswerBody::Required,
       "t:Unknown error"},
      {"success without an answer, no body needed", ResponseStatus::Success, nullptr, AnswerBody::Optional,
       std::nullopt},
      {"failure with a code", ResponseStatus::Failed, Answer("IR"), AnswerBody::Optional, "t:IR"},
      {"unauthorized with a code", ResponseStatus::Unauthorized, Answer("NP"), AnswerBody::Required, "t:NP"},
      {"failure without text", ResponseStatus::Error, Answer(""), AnswerBody::Required, "t:Unknown error"},
      {"not connected", ResponseStatus::NotConnected, nullptr, AnswerBody::Optional, "t:Unknown error"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.status, c.response, c.body), c.refusal) << c.name;
  EXPECT_EQ(Refusal(ResponseStatus::Timeout, nullptr, AnswerBody::Required, "Gone"), "t:Gone");
}

TEST_F(RefusalTest, ReportingToTellsSuccessOrTheRefusalAndSkipsAnEmptyCallback) {
  std::vector<std::pair<bool, std::optional<std::string>>> heard;
  const ResponseCallback report =
      ReportingTo([&](bool ok, const std::optional<std::string>& error) { heard.emplace_back(ok, error); }, "Lost");
  report(ResponseStatus::Success, nullptr);
  report(ResponseStatus::Failed, Answer("IR"));
  report(ResponseStatus::NotConnected, nullptr);
  EXPECT_EQ(heard, (std::vector<std::pair<bool, std::optional<std::string>>>{
                       {true, std::nullopt}, {false, "t:IR"}, {false, "t:Lost"}}));
  ReportingTo({})(ResponseStatus::Failed, Answer("IR"));
}

}  // namespace
}  // namespace Vessik::Networking
