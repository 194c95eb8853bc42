/*
 * Pins down the byte layout of message frames and how they are built, parsed and answered. One
 * table of cases drives both directions: Build turns a case into a message whose bytes must match
 * the stored frame, and ExpectReceived checks what the parser makes of that same frame. Further
 * tests cover malformed frames, the payload forms, the reading helpers and replies, which a
 * recording peer collects as raw bytes. The last one swaps the factory behind MessageHelper, which
 * is shared state, and has to put a regular one back.
 */
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bytes.h"
#include "log_capture.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/message.h"
#include "masterserver/net/message_helper.h"
#include "recording_peer.h"

namespace Vessik::Networking {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using testing::Ascii;
using testing::Bytes;
using testing::Concat;
using testing::ToBytes;
using testing::FrameworkLogCapture;
using testing::RecordingPeer;

// One message seen from both ends. The frame is one flag byte, two bytes of op code, four of
// payload length, the payload, then the request id, the response id and the status as far as they
// are present. Numbers go high byte first.
struct FrameCase {
  const char* name;
  std::int16_t opCode;
  Bytes data;
  std::optional<std::int32_t> requestId;
  std::optional<std::int32_t> responseId;
  ResponseStatus status;
  // Handed to SetFlags. The two lowest bits have no effect there, since the ids decide them: 0x80
  // with a request id gives 0x81, while 0x03 without ids gives 0x00.
  std::uint8_t extraFlags;
  Bytes frame;
  // What the receiver sees: the status travels only with a response id.
  ResponseStatus receivedStatus;
};

// In the case with both ids, flags 0x03 announce them, the length 1 covers only 0xEE, and then
// come 1, 2, 3, 4 for the request, 0xFF, 0xFF, 0xFF, 0xFE for response id -2 and 0x08 for the
// status. The length never counts the ids or the status.
std::vector<FrameCase> FrameCases() {
  return {
      {"empty payload", 0x0102, {}, {}, {}, ResponseStatus::Default, 0, {0x00, 0x01, 0x02, 0, 0, 0, 0},
       ResponseStatus::Default},
      {"payload", -1, Ascii("abc"), {}, {}, ResponseStatus::Default, 0,
       {0x00, 0xFF, 0xFF, 0, 0, 0, 3, 'a', 'b', 'c'}, ResponseStatus::Default},
      {"request id", 32001, Ascii("k"), 5, {}, ResponseStatus::Default, 0,
       {0x01, 0x7D, 0x01, 0, 0, 0, 1, 'k', 0, 0, 0, 5}, ResponseStatus::Default},
      {"response id and status", 10, {}, {}, 7, ResponseStatus::Success, 0,
       {0x02, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 7, 0x01}, ResponseStatus::Success},
      {"both ids: request, response, status", 10, {0xEE}, 0x01020304, -2, ResponseStatus::NotHandled, 0,
       {0x03, 0x00, 0x0A, 0, 0, 0, 1, 0xEE, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE, 0x08}, ResponseStatus::NotHandled},
      {"status without response id is not sent", 10, {}, {}, {}, ResponseStatus::Error, 0,
       {0x00, 0x00, 0x0A, 0, 0, 0, 0}, ResponseStatus::Default},
      {"extra flag bits are copied", 10, {}, 1, {}, ResponseStatus::Default, 0x80,
       {0x81, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 1}, ResponseStatus::Default},
      {"id bits come from the ids alone", 10, {}, {}, {}, ResponseStatus::Default, 0x03,
       {0x00, 0x00, 0x0A, 0, 0, 0, 0}, ResponseStatus::Default},
  };
}

Message Build(const FrameCase& c) {
  Message m(c.opCode, c.data);
  m.SetAckRequestId(c.requestId);
  m.SetAckResponseId(c.responseId);
  m.SetStatus(c.status);
  m.SetFlags(c.extraFlags);
  return m;
}

// The ASSERT leaves only this helper, so a case that fails to parse does not keep the caller's
// loop from trying the rest. ASSERT also requires the helper to return void.
void ExpectReceived(const FrameCase& c, const IncommingMessagePtr& m) {
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->OpCode(), c.opCode);
  EXPECT_EQ(ToBytes(m->AsBytes()), c.data);
  EXPECT_EQ(m->HasData(), !c.data.empty());
  // The ids cross: the sender's request id is the id this side responds with, and vice versa.
  EXPECT_EQ(m->AckResponseId(), c.requestId);
  EXPECT_EQ(m->IsExpectingResponse(), c.requestId.has_value());
  EXPECT_EQ(m->AckRequestId(), c.responseId);
  EXPECT_EQ(m->Status(), c.receivedStatus);
  EXPECT_EQ(m->SequenceChannel(), 0);
}

TEST(FrameTest, EncodesByteForByte) {
  for (const FrameCase& c : FrameCases()) {
    SCOPED_TRACE(c.name);
    Message m = Build(c);
    Bytes frame = m.ToBytes();
    EXPECT_EQ(frame, c.frame);
    // FrameSize has to agree with what ToBytes writes: 7 bytes of header, the payload, 4 for each
    // id and 1 for the status that comes with a response id. The case with both ids makes 7 + 1 +
    // 4 + 4 + 1 = 17.
    EXPECT_EQ(frame.size(),
              Message::FrameSize(c.data.size(), c.requestId.has_value(), c.responseId.has_value()));
  }
}

TEST(FrameTest, ParsesTheSameFrameAtAnyStartOffset) {
  auto peer = std::make_shared<RecordingPeer>();
  for (const FrameCase& c : FrameCases()) {
    SCOPED_TRACE(c.name);
    ExpectReceived(c, MessageHelper::FromBytes(c.frame, 0, peer));
    // Bytes before `start` and after the frame are not part of it.
    Bytes shifted = Concat({{0xDE, 0xAD, 0xBE}, c.frame, {0x55, 0x66}});
    // Start 3 skips the three leading bytes. The two trailing ones must be ignored, not rejected,
    // because the end of the frame follows from its own length and flags.
    ExpectReceived(c, MessageHelper::FromBytes(shifted, 3, peer));
    // A frame handed over whole parses the same.
    Bytes owned = c.frame;
    // This form takes the buffer over, so it gets a copy and the table's frame stays whole.
    ExpectReceived(c, MessageHelper::FromBytes(std::move(owned), peer));
    EXPECT_EQ(MessageHelper::FromBytes(c.frame, 0, peer)->Peer(), peer);
  }
}

TEST(FrameTest, MalformedFramesYieldNoMessageAndOneLogLine) {
  struct Case {
    const char* name;
    Bytes buffer;
    std::size_t start;
  };
  // Start 8 lies beyond a 7-byte buffer, where an unsigned size minus start would wrap to a huge
  // number. The length 0x7FFFFFFF would overflow a signed 32-bit sum as soon as the header size is
  // added. Both must be refused before any such arithmetic is relied on.
  const std::vector<Case> cases = {
      {"empty buffer", {}, 0},
      {"header cut short", {0x00, 0x00, 0x0A, 0, 0, 0}, 0},
      {"start past the end", {0x00, 0x00, 0x0A, 0, 0, 0, 0}, 8},
      {"start leaves too little", {0x00, 0x00, 0x0A, 0, 0, 0, 0}, 1},
      {"negative length", {0x00, 0x00, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"length past the data", {0x00, 0x00, 0x0A, 0, 0, 0, 4, 'a', 'b', 'c'}, 0},
      {"hostile length", {0x00, 0x00, 0x0A, 0x7F, 0xFF, 0xFF, 0xFF, 'a'}, 0},
      {"request id cut short", {0x01, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 5}, 0},
      {"response id cut short", {0x02, 0x00, 0x0A, 0, 0, 0, 0, 0, 0}, 0},
      {"status byte missing", {0x02, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 7}, 0},
      {"both ids, status missing", {0x03, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 7}, 0},
  };
  auto peer = std::make_shared<RecordingPeer>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created inside the loop so that each case is judged by its own log lines only.
    FrameworkLogCapture log;
    EXPECT_EQ(MessageHelper::FromBytes(c.buffer, c.start, peer), nullptr);
    // The form that takes the buffer over has no start argument, so only the cases that begin at 0
    // can go through it.
    if (c.start == 0) {
      Bytes owned = c.buffer;
      EXPECT_EQ(MessageHelper::FromBytes(std::move(owned), peer), nullptr);
    }
    ASSERT_FALSE(log.lines.empty());
    // Cases that begin at 0 are parsed twice, so the check is on every line captured and not on
    // their number.
    for (const auto& line : log.lines) {
      EXPECT_EQ(line.logger, "Logs");
      EXPECT_EQ(line.level, LogLevel::Error);
      EXPECT_THAT(line.message, StartsWith("WS Failed parsing an incoming message "));
    }
  }
}

TEST(FrameTest, CreateFormsBuildTheirPayloads) {
  EXPECT_EQ(MessageHelper::Create(5).ToBytes(), (Bytes{0, 0, 5, 0, 0, 0, 0}));
  EXPECT_EQ(ToBytes(MessageHelper::Create(5, Bytes{9, 8}).Data()), (Bytes{9, 8}));
  EXPECT_EQ(ToBytes(MessageHelper::Create(5, "h\xC3\xA9").Data()), (Bytes{'h', 0xC3, 0xA9})) << "UTF-8, no length";
  // 258 is 0x0102, so the integer payload is 0, 0, 1, 2. It is always four bytes wide, with no
  // length in front.
  EXPECT_EQ(ToBytes(MessageHelper::Create(5, std::int32_t{258}).Data()), (Bytes{0, 0, 1, 2}));
  EXPECT_EQ(ToBytes(MessageHelper::Create(5, std::int32_t{-1}).Data()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  Serializer packet = Serializer::Write([](EndianBinaryWriter& w) { w.Write(std::int16_t{3}); });
  EXPECT_EQ(ToBytes(MessageHelper::Create(5, packet).Data()), (Bytes{0, 3}));
  // Short payloads live inline, long ones on the heap: both read back whole.
  Bytes longer(100, 0x5A);
  EXPECT_EQ(ToBytes(MessageHelper::Create(5, std::span<const std::uint8_t>(longer)).Data()), longer);
  EXPECT_EQ(ToBytes(MessageHelper::Create(5, std::string(17, 'x')).Data()), Bytes(17, 'x'));
  Message m(-32768);
  EXPECT_FALSE(m.HasData());
  // SetBinary returns the message, which lets the check be chained onto the call.
  EXPECT_TRUE(m.SetBinary(Bytes{1}).HasData());
}

TEST(FrameTest, ReadingHelpers) {
  auto make = [](Bytes data) { return std::make_shared<IncommingMessage>(std::int16_t{1}, std::weak_ptr<IPeer>(), data); };
  // AsInt reads the first four bytes and ignores the fifth. With fewer than four it throws
  // std::invalid_argument, unlike the list reader below, which throws std::out_of_range.
  EXPECT_EQ(make({0, 0, 1, 2, 0xFF})->AsInt(), 258);
  EXPECT_EQ(make({0xFF, 0xFF, 0xFF, 0xFE})->AsInt(), -2);
  EXPECT_THROW(make({0, 0, 1})->AsInt(), std::invalid_argument);
  EXPECT_EQ(make(Ascii("hi"))->AsString(), "hi");
  EXPECT_EQ(make(Ascii("hi"))->AsString("default"), "hi");
  // The default stands in only for an empty payload. ToString treats empty data in a similar way
  // and falls back to the class name.
  EXPECT_EQ(make({})->AsString("default"), "default");
  EXPECT_EQ(make({})->ToString(), "IncommingMessage");
  EXPECT_EQ(make(Ascii("text"))->ToString(), "text");

  StringMap map;
  Bytes mapBytes = SerializationExtensions::ToBytes(StringMap{{"a", "b"}});
  // The reader only wraps a function, which fills map when Deserialize hands it the message's
  // bytes. The map is captured by reference and so has to outlive that call.
  Serializer reader = Serializer::Read([&](EndianBinaryReader& r) { SerializationExtensions::FromReader(map, r); });
  make(mapBytes)->Deserialize(reader);
  EXPECT_EQ(map, (StringMap{{"a", "b"}}));

  struct IntPacket : SerializablePacket {
    std::int32_t v = 0;
    void ToBinaryWriter(EndianBinaryWriter& w) const override { w.Write(v); }
    void FromBinaryReader(EndianBinaryReader& r) override { v = r.ReadInt32(); }
  };
  // The list starts with a count of 2, high byte first, and the lambda supplies a new packet for
  // each element to be read into. The same count with only one element behind it must throw
  // instead of returning a short list.
  auto list = make({0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 8})->DeserializeList([] { return IntPacket(); });
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].v, 7);
  EXPECT_EQ(list[1].v, 8);
  EXPECT_THROW(make({0, 0, 0, 2, 0, 0, 0, 7})->DeserializeList([] { return IntPacket(); }), std::out_of_range);
}

TEST(FrameTest, RespondAnswersWithTheRequestIdAndStatus) {
  auto peer = std::make_shared<RecordingPeer>();
  // Request id 5 from the other side: it arrives as the id to respond with.
  Bytes request = {0x01, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 5};
  struct Case {
    const char* name;
    std::function<void(IIncommingMessage&)> respond;
    Bytes frame;
  };
  // Each reply keeps op code 10, sets flag 0x02 and sends the request's id 5 back as the response
  // id. For "bytes" that makes length 1, 0xAB, 0, 0, 0, 5 and 0x06 for Failed.
  const std::vector<Case> cases = {
      {"status only", [](auto& m) { m.Respond(ResponseStatus::Success); },
       {0x02, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 5, 0x01}},
      {"bytes", [](auto& m) { m.Respond(Bytes{0xAB}, ResponseStatus::Failed); },
       {0x02, 0x00, 0x0A, 0, 0, 0, 1, 0xAB, 0, 0, 0, 5, 0x06}},
      {"text", [](auto& m) { m.Respond("ok", ResponseStatus::Success); },
       {0x02, 0x00, 0x0A, 0, 0, 0, 2, 'o', 'k', 0, 0, 0, 5, 0x01}},
      {"int", [](auto& m) { m.Respond(std::int32_t{1}, ResponseStatus::Success); },
       {0x02, 0x00, 0x0A, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 5, 0x01}},
      {"packet",
       [](auto& m) {
         m.Respond(Serializer::Write([](EndianBinaryWriter& w) { w.Write(true); }), ResponseStatus::Invalid);
       },
       {0x02, 0x00, 0x0A, 0, 0, 0, 1, 0x01, 0, 0, 0, 5, 0x05}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One peer serves all the cases, so its records are emptied first; ElementsAre then proves
    // that one Respond sends exactly one frame.
    peer->sent.clear();
    peer->methods.clear();
    IncommingMessagePtr m = MessageHelper::FromBytes(request, 0, peer);
    c.respond(*m);
    EXPECT_THAT(peer->sent, ElementsAre(c.frame));
    EXPECT_THAT(peer->methods, ElementsAre(DeliveryMethod::Reliable));
  }
}

TEST(FrameTest, RespondToAPlainMessageSendsAPlainMessage) {
  auto peer = std::make_shared<RecordingPeer>();
  IncommingMessagePtr m = MessageHelper::FromBytes(Bytes{0x00, 0x00, 0x0A, 0, 0, 0, 0}, 0, peer);
  // Without a request id there is no response id to send, and the status travels only with one.
  // The Error is dropped and the frame has flags 0 and no payload.
  m->Respond(ResponseStatus::Error);
  EXPECT_THAT(peer->sent, ElementsAre(Bytes{0x00, 0x00, 0x0A, 0, 0, 0, 0}));
}

TEST(FrameTest, RespondAfterThePeerIsGoneDoesNothing) {
  IncommingMessagePtr m;
  {
    // The message holds its peer weakly, so leaving this scope destroys the peer. Peer() then
    // gives null, and Respond has to cope with that.
    auto peer = std::make_shared<RecordingPeer>();
    m = MessageHelper::FromBytes(Bytes{0x01, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 5}, 0, peer);
  }
  EXPECT_EQ(m->Peer(), nullptr);
  m->Respond(ResponseStatus::Success);
}

// Counts each call and passes it on to a regular factory, so the messages come out as usual. Both
// overloads of a name share one counter.
class CountingFactory final : public IMessageFactory {
 public:
  Message Create(std::int16_t opCode) override {
    ++created;
    return inner.Create(opCode);
  }
  Message Create(std::int16_t opCode, Payload data) override {
    ++created;
    return inner.Create(opCode, std::move(data));
  }
  IncommingMessagePtr FromBytes(std::span<const std::uint8_t> b, std::size_t s, std::weak_ptr<IPeer> p) override {
    ++parsed;
    return inner.FromBytes(b, s, std::move(p));
  }
  IncommingMessagePtr FromBytes(std::vector<std::uint8_t>&& f, std::weak_ptr<IPeer> p) override {
    ++parsed;
    return inner.FromBytes(std::move(f), std::move(p));
  }
  int created = 0;
  int parsed = 0;
  MessageFactory inner;
};

TEST(FrameTest, SetFactoryReplacesTheFactoryBehindEveryForm) {
  auto factory = std::make_shared<CountingFactory>();
  MessageHelper::SetFactory(factory);
  MessageHelper::Create(1);
  MessageHelper::Create(1, "text");
  MessageHelper::Create(1, std::int32_t{2});
  MessageHelper::FromBytes(Bytes{0, 0, 1, 0, 0, 0, 0}, 0, {});
  // The factory is global to the process, so it is replaced before the checks and later tests
  // don't run through the counter. The local pointer keeps the counts readable.
  MessageHelper::SetFactory(std::make_shared<MessageFactory>());
  EXPECT_EQ(factory->created, 3);
  EXPECT_EQ(factory->parsed, 1);
}

}  // namespace
}  // namespace Vessik::Networking
