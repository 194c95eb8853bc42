// The message layer's forms that carry the multiplayer layer's own messages.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bytes.h"
#include "engine/net/network_message.h"
#include "masterserver/net/hrx_advanced_settings.h"
#include "masterserver/net/hrx_create.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/message_helper.h"
#include "recording_peer.h"

namespace Vessik::Networking {
namespace {

using ::testing::ElementsAre;
using testing::Bytes;
using testing::RecordingPeer;
using testing::ToBytes;

// A packed id and a string, in the layer's little-endian form.
struct Token final : engine::MessageBase {
  std::uint32_t id = 0;
  std::string text;
  // The bytes carry no field names or tags, so Deserialize must read the fields in this same
  // order. An id of 7 with an empty text comes out as {7, 0, 0}: one packed byte, then a two-byte
  // count of zero.
  void Serialize(engine::NetworkWriter& w) const override {
    w.WritePackedUInt32(id);
    w.Write(text);
  }
  void Deserialize(engine::NetworkReader& r) override {
    id = r.ReadPackedUInt32();
    text = r.ReadString();
  }
};

Token MakeToken(std::uint32_t id, std::string text) {
  Token t;
  t.id = id;
  t.text = std::move(text);
  return t;
}

// The count before the text is two bytes, low byte first. The body is 6 bytes long, the length
// that the expected frames below carry.
const Bytes kTokenBytes = {241, 10, 2, 0, 'o', 'k'};  // 250 packed, then "ok"

// Data() holds just what Serialize wrote, so the op code shows up only once the whole frame is
// built. There 3000 is 0x0BB8 and goes out high byte first, although the body inside is
// little-endian.
TEST(EngineMessageForms, CreateAndTheFacadeWriteTheMessagesOwnBytes) {
  EXPECT_EQ(ToBytes(MessageHelper::Create(3000, MakeToken(250, "ok"))->Data()), kTokenBytes);
  EXPECT_EQ(MessageHelper::Create(3000, engine::EmptyMessage{})->ToBytes(), (Bytes{0, 0x0B, 0xB8, 0, 0, 0, 0}));
  MasterServer::HrxAdvancedSettings settings;
  MasterServer::HrxCreate create(settings);
  EXPECT_EQ(ToBytes(create.Message(30000, MakeToken(250, "ok"))->Data()), kTokenBytes);
}

// A body the writer refuses is no message: nothing goes out, a waiting caller hears Failed,
// and a request is answered with an error rather than with a cut-down body.
TEST(EngineMessageForms, ABodyTheWriterRefusesIsNeverSent) {
  const Token tooLong = MakeToken(1, std::string(40000, 'x'));
  EXPECT_FALSE(MessageHelper::Create(3000, tooLong).has_value());
  MasterServer::HrxAdvancedSettings settings;
  EXPECT_FALSE(MasterServer::HrxCreate(settings).Message(3000, tooLong).has_value());

  // The first send has nobody to tell. The second must report through its callback before
  // SendMessage returns, since heard is checked straight after; it starts empty so that a callback
  // that never ran can't pass for Failed.
  auto peer = std::make_shared<RecordingPeer>();
  peer->SendMessage(1, tooLong);
  std::optional<ResponseStatus> heard;
  peer->SendMessage(2, tooLong, [&](ResponseStatus status, const IncommingMessagePtr&) { heard = status; });
  EXPECT_TRUE(peer->sent.empty());
  EXPECT_EQ(heard, ResponseStatus::Failed);

  // Flag 0x01 announces a request id, which follows the empty body as 0, 0, 0, 5. The reply ends
  // with its status byte, so back() shows that the Success passed in was replaced by Error.
  IncommingMessagePtr request = MessageHelper::FromBytes(Bytes{0x01, 0x0B, 0xB8, 0, 0, 0, 0, 0, 0, 0, 5}, 0, peer);
  request->Respond(tooLong, ResponseStatus::Success);
  ASSERT_EQ(peer->sent.size(), 1u);
  EXPECT_EQ(peer->sent[0].back(), static_cast<std::uint8_t>(ResponseStatus::Error));
}

TEST(EngineMessageForms, SendFormsGoReliableAndAskForAnAnswerOnlyWithACallback) {
  auto peer = std::make_shared<RecordingPeer>();
  const Token token = MakeToken(250, "ok");
  // Builds the expected frame: flags, op code high byte first, a four-byte length whose last byte
  // is 6, the token's body, then the tail. The tail is the request id, or empty when no answer is
  // wanted.
  auto frame = [](std::uint8_t flags, std::int16_t op, const Bytes& tail) {
    Bytes out = {flags, static_cast<std::uint8_t>(op >> 8), static_cast<std::uint8_t>(op & 0xFF), 0, 0, 0,
                 static_cast<std::uint8_t>(kTokenBytes.size())};
    out.insert(out.end(), kTokenBytes.begin(), kTokenBytes.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  peer->SendMessage(1, token);
  peer->SendMessage(2, token, DeliveryMethod::Unreliable);
  // Only sends with a callback use up a request id. The third send therefore gets 1 and the fourth
  // gets 2, and the last argument of the fourth leaves no trace in its frame.
  peer->SendMessage(3, token, [](ResponseStatus, const IncommingMessagePtr&) {});
  peer->SendMessage(4, token, [](ResponseStatus, const IncommingMessagePtr&) {}, 5);
  EXPECT_THAT(peer->sent, ElementsAre(frame(0, 1, {}), frame(0, 2, {}), frame(1, 3, {0, 0, 0, 1}),
                                      frame(1, 4, {0, 0, 0, 2})));
  EXPECT_THAT(peer->methods, ElementsAre(DeliveryMethod::Reliable, DeliveryMethod::Unreliable,
                                         DeliveryMethod::Reliable, DeliveryMethod::Reliable));
}

TEST(EngineMessageForms, RespondAnswersWithTheMessageTheRequestIdAndStatus) {
  auto peer = std::make_shared<RecordingPeer>();
  IncommingMessagePtr request = MessageHelper::FromBytes(Bytes{0x01, 0x0B, 0xB8, 0, 0, 0, 0, 0, 0, 0, 5}, 0, peer);
  request->Respond(MakeToken(250, "ok"), ResponseStatus::Success);
  // Flag 0x02 announces a response id. After the 6-byte body come the id 5 taken from the request
  // and the status 0x01 for Success.
  Bytes expected = {0x02, 0x0B, 0xB8, 0, 0, 0, 6};
  expected.insert(expected.end(), kTokenBytes.begin(), kTokenBytes.end());
  expected.insert(expected.end(), {0, 0, 0, 5, 0x01});
  EXPECT_THAT(peer->sent, ElementsAre(expected));
}

TEST(EngineMessageForms, DeserializeReadsOneOrACountedListAndRefusesWhatDoesNotFit) {
  // The peer pointer is empty because reading a body needs no peer.
  auto make = [](Bytes data) { return std::make_shared<IncommingMessage>(std::int16_t{1}, std::weak_ptr<IPeer>(), data); };
  const Token one = make(kTokenBytes)->Deserialize<Token>();
  EXPECT_EQ(one.id, 250u);
  EXPECT_EQ(one.text, "ok");

  // An engine message list starts with a four-byte count, low byte first, and the bodies follow
  // with nothing between them. The second body here is {7, 0, 0}.
  Bytes list = {2, 0, 0, 0};
  list.insert(list.end(), kTokenBytes.begin(), kTokenBytes.end());
  list.insert(list.end(), {7, 0, 0});
  const auto tokens = make(list)->DeserializeList<Token>();
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].text, "ok");
  EXPECT_EQ(tokens[1].id, 7u);
  EXPECT_EQ(tokens[1].text, "");
  EXPECT_TRUE(make({0, 0, 0, 0})->DeserializeList<Token>().empty());

  const std::vector<Bytes> bad = {
      {241},                    // packed id cut short
      {5, 9, 0, 'a'},           // string count past the end
  };
  for (const auto& bytes : bad) EXPECT_THROW(make(bytes)->Deserialize<Token>(), std::out_of_range);
  // The billion is 0x3B9ACA00. The count has to be checked against the bytes that are left before
  // it sizes anything, because a failed allocation would throw something other than
  // std::out_of_range.
  const std::vector<Bytes> badLists = {
      {},                          // no count
      {0xFF, 0xFF, 0xFF, 0xFF},    // negative count
      {0x00, 0xCA, 0x9A, 0x3B},    // a billion, with nothing behind it
      {2, 0, 0, 0, 7, 0, 0},       // one message short
  };
  for (const auto& bytes : badLists) EXPECT_THROW(make(bytes)->DeserializeList<Token>(), std::out_of_range);
}

}  // namespace
}  // namespace Vessik::Networking
