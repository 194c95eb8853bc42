#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bytes.h"
#include "engine/core/debug.h"
#include "log_capture.h"
#include "masterserver/net/loopback_peer.h"
#include "masterserver/net/message_helper.h"
#include "masterserver/net/wq_update_runner.h"
#include "peer_fixture.h"

namespace Vessik::Networking {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Bytes;
using testing::Answers;
using testing::FrameworkLogCapture;

class PeerTest : public testing::PeerFixture {};

TEST_F(PeerTest, RequestIsAnsweredThroughItsCallbackNotMessageReceived) {
  std::vector<IncommingMessagePtr> atB;
  b().MessageReceived().Subscribe([&](const IncommingMessagePtr& m) {
    atB.push_back(m);
    m->Respond(m->AsInt() * 2, ResponseStatus::Success);
  });
  int aMessages = 0;
  a().MessageReceived().Subscribe([&](const IncommingMessagePtr&) { ++aMessages; });

  Message request = MessageHelper::Create(10, std::int32_t{21});
  std::int32_t id = a().SendMessage(request, answers.Callback(), 5, DeliveryMethod::Reliable);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(a().PendingRequestCount(), 1u);
  Deliver();

  ASSERT_EQ(atB.size(), 1u);
  EXPECT_TRUE(atB[0]->IsExpectingResponse());
  EXPECT_EQ(atB[0]->AckResponseId(), 1);
  EXPECT_EQ(atB[0]->Peer().get(), &b());
  ASSERT_EQ(answers.got.size(), 1u);
  EXPECT_EQ(answers.got[0].status, ResponseStatus::Success);
  EXPECT_EQ(answers.got[0].response->AsInt(), 42);
  EXPECT_EQ(answers.got[0].response->OpCode(), 10);
  EXPECT_EQ(answers.got[0].response->AckRequestId(), 1);
  EXPECT_EQ(aMessages, 0);
  EXPECT_EQ(a().PendingRequestCount(), 0u);
}

TEST_F(PeerTest, RequestIdsStartAtOneAndCountUpPerPeer) {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 3; ++i) {
    Message m = MessageHelper::Create(1);
    ids.push_back(a().SendMessage(m, answers.Callback(), 5, DeliveryMethod::Reliable));
  }
  Message m = MessageHelper::Create(1);
  EXPECT_EQ(b().SendMessage(m, answers.Callback(), 5, DeliveryMethod::Reliable), 1);
  EXPECT_THAT(ids, ElementsAre(1, 2, 3));
}

TEST_F(PeerTest, SendFormsBuildTheirPayloadAndAskForAnAnswerOnlyWithACallback) {
  std::vector<IncommingMessagePtr> atB;
  b().MessageReceived().Subscribe([&](const IncommingMessagePtr& m) { atB.push_back(m); });
  Serializer packet = Serializer::Write([](EndianBinaryWriter& w) { w.Write(std::int16_t{9}); });
  a().SendMessage(1);
  a().SendMessage(2, packet);
  a().SendMessage(3, "text", answers.Callback());
  a().SendMessage(4, std::int32_t{7}, answers.Callback(), 1);
  a().SendMessage(5, Bytes{1, 2});
  a().SendMessage(6, answers.Callback());
  Deliver();
  ASSERT_EQ(atB.size(), 6u);
  EXPECT_FALSE(atB[0]->HasData());
  EXPECT_EQ(atB[1]->Deserialize(packet).ToBytes(), (Bytes{0, 9}));
  EXPECT_EQ(atB[2]->AsString(), "text");
  EXPECT_EQ(atB[3]->AsInt(), 7);
  EXPECT_EQ(Bytes(atB[4]->AsBytes().begin(), atB[4]->AsBytes().end()), (Bytes{1, 2}));
  std::vector<bool> expecting;
  for (const auto& m : atB) expecting.push_back(m->IsExpectingResponse());
  EXPECT_THAT(expecting, ElementsAre(false, false, true, true, false, true));
  EXPECT_EQ(atB[5]->AckResponseId(), 3);
}

TEST_F(PeerTest, UnansweredRequestTimesOutAtTheTickAfterItsTimeout) {
  // Sent at tick `sentAt` with time-out T: expires at the first tick >= sentAt + T + 1.
  struct Case {
    int sentAt;
    int timeout;
    int expiresAt;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 1}, {0, 2, 3}, {2, 1, 4}}) {
    SCOPED_TRACE("sent at " + std::to_string(c.sentAt) + " timeout " + std::to_string(c.timeout));
    Restart();
    while (CurrentTick() < c.sentAt) Tick();
      Message m = MessageHelper::Create(1);
    a().SendMessage(m, answers.Callback(), c.timeout, DeliveryMethod::Reliable);
    while (CurrentTick() < c.expiresAt - 1) Tick();
    EXPECT_TRUE(answers.got.empty()) << "still waiting at tick " << CurrentTick();
    Tick();
    ASSERT_EQ(answers.got.size(), 1u) << "at tick " << CurrentTick();
    EXPECT_EQ(answers.got[0].status, ResponseStatus::Timeout);
    const IncommingMessagePtr& timeout = answers.got[0].response;
    ASSERT_NE(timeout, nullptr);
    EXPECT_EQ(timeout->OpCode(), -1);
    EXPECT_EQ(timeout->AsString(), "Time out");
    EXPECT_EQ(timeout->Status(), ResponseStatus::Timeout);
    EXPECT_EQ(timeout->Peer().get(), &a());
    Tick();
    EXPECT_EQ(answers.got.size(), 1u) << "answered once";
  }
}

TEST_F(PeerTest, DefaultTimeoutIsSixtySeconds) {
  a().SendMessage(1, answers.Callback());
  for (int i = 0; i < 60; ++i) Tick();
  EXPECT_TRUE(answers.got.empty());
  Tick();
  EXPECT_THAT(answers.Statuses(), ElementsAre(ResponseStatus::Timeout));
}

TEST_F(PeerTest, LateAnswerIsIgnoredAndNotPassedOn) {
  b().MessageReceived().Subscribe([](const IncommingMessagePtr& m) { m->Respond(ResponseStatus::Success); });
  int aMessages = 0;
  a().MessageReceived().Subscribe([&](const IncommingMessagePtr&) { ++aMessages; });
  Message m = MessageHelper::Create(1);
  a().SendMessage(m, answers.Callback(), 0, DeliveryMethod::Reliable);
  b().Update();  // b answers; the answer is on the wire
  Tick();        // a gives up first
  a().Update();  // then the answer arrives
  EXPECT_THAT(answers.Statuses(), ElementsAre(ResponseStatus::Timeout));
  EXPECT_EQ(aMessages, 0);
}

TEST_F(PeerTest, AnswerToAnUnknownIdIsDropped) {
  int aMessages = 0;
  a().MessageReceived().Subscribe([&](const IncommingMessagePtr&) { ++aMessages; });
  Message stray = MessageHelper::Create(1);
  stray.SetAckResponseId(99);
  stray.SetStatus(ResponseStatus::Success);
  b().SendMessage(stray);
  Message plain = MessageHelper::Create(2);
  b().SendMessage(plain);
  a().Update();
  EXPECT_EQ(aMessages, 1) << "only the message without a response id is passed on";
}

TEST_F(PeerTest, RequestOnAPeerThatIsDownIsAnsweredNotConnectedAtOnce) {
  a().Disconnect("gone");
  int bMessages = 0;
  b().MessageReceived().Subscribe([&](const IncommingMessagePtr&) { ++bMessages; });
  Message m = MessageHelper::Create(1);
  EXPECT_EQ(a().SendMessage(m, answers.Callback(), 5, DeliveryMethod::Reliable), -1);
  ASSERT_EQ(answers.got.size(), 1u) << "before SendMessage returned";
  EXPECT_EQ(answers.got[0].status, ResponseStatus::NotConnected);
  EXPECT_EQ(answers.got[0].response, nullptr);
  EXPECT_EQ(a().PendingRequestCount(), 0u);
  Deliver();
  EXPECT_EQ(bMessages, 0);
}

TEST_F(PeerTest, DisposingAnswersEveryWaitingRequestNotConnectedInOrder) {
  std::vector<std::string> order;
  for (std::string name : {"first", "second"}) {
    Message m = MessageHelper::Create(1);
    a().SendMessage(
        m,
        [&order, name](ResponseStatus s, const IncommingMessagePtr& r) {
          EXPECT_EQ(s, ResponseStatus::NotConnected);
          EXPECT_EQ(r, nullptr);
          order.push_back(name);
        },
        5, DeliveryMethod::Reliable);
  }
  a().Dispose();
  EXPECT_THAT(order, ElementsAre("first", "second"));
  EXPECT_EQ(a().PendingRequestCount(), 0u);
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(order.size(), 2u) << "no time-out after the answers";
}

TEST_F(PeerTest, DisconnectAnswersWaitingRequestsBeforeRaisingDisconnected) {
  std::vector<std::string> events;
  Message m = MessageHelper::Create(1);
  a().SendMessage(
      m, [&](ResponseStatus s, const IncommingMessagePtr&) { events.push_back(s == ResponseStatus::NotConnected ? "not connected" : "other"); },
      5, DeliveryMethod::Reliable);
  a().Disconnected().Subscribe([&](IPeer& p) {
    EXPECT_EQ(&p, &a());
    events.push_back("disconnected");
  });
  b().Disconnected().Subscribe([&](IPeer&) { events.push_back("b disconnected"); });
  b().Disconnect("bye");
  EXPECT_TRUE(events.empty()) << "each end notices when it next polls its transport";
  a().Update();
  a().Update();
  b().Update();
  EXPECT_THAT(events, ElementsAre("not connected", "disconnected", "b disconnected"));
}

TEST_F(PeerTest, DestroyingAPeerAnswersItsWaitingRequests) {
  {
    auto pair = CreatePair();
    Message m = MessageHelper::Create(1);
    pair.first->SendMessage(m, answers.Callback(), 5, DeliveryMethod::Reliable);
  }
  EXPECT_THAT(answers.Statuses(), ElementsAre(ResponseStatus::NotConnected));
  Tick();  // the destroyed peer is no longer listening
  EXPECT_EQ(answers.got.size(), 1u);
}

TEST_F(PeerTest, CallbackMaySendANewRequestOnTheSamePeer) {
  b().MessageReceived().Subscribe([](const IncommingMessagePtr& m) { m->Respond(ResponseStatus::Success); });
  Answers second;
  std::int32_t secondId = 0;
  Message first = MessageHelper::Create(1);
  a().SendMessage(
      first,
      [&](ResponseStatus, const IncommingMessagePtr&) {
        Message next = MessageHelper::Create(2);
        secondId = a().SendMessage(next, second.Callback(), 5, DeliveryMethod::Reliable);
      },
      5, DeliveryMethod::Reliable);
  Deliver();
  EXPECT_EQ(secondId, 2);
  Deliver();
  EXPECT_THAT(second.Statuses(), ElementsAre(ResponseStatus::Success));
}

TEST_F(PeerTest, ThrowingListenerCostsOnlyItsFrame) {
  engine::LogCapture engineLog;
  std::vector<std::int16_t> seen;
  b().MessageReceived().Subscribe([&](const IncommingMessagePtr& m) {
    seen.push_back(m->OpCode());
    if (m->OpCode() == 1) throw std::runtime_error("listener broke");
  });
  a().SendMessage(1);
  a().SendMessage(2);
  b().Update();
  EXPECT_THAT(seen, ElementsAre(1, 2));
  EXPECT_TRUE(engineLog.Contains(engine::LogSeverity::Error, "Failed parsing an incomming message: listener broke"));
}

TEST_F(PeerTest, ThrowingResponseCallbackIsContained) {
  engine::LogCapture engineLog;
  b().MessageReceived().Subscribe([](const IncommingMessagePtr& m) { m->Respond(ResponseStatus::Success); });
  Message m = MessageHelper::Create(1);
  a().SendMessage(m, [](ResponseStatus, const IncommingMessagePtr&) { throw std::runtime_error("callback broke"); },
                  5, DeliveryMethod::Reliable);
  Deliver();
  EXPECT_EQ(engineLog.Count(engine::LogSeverity::Error, "callback broke"), 1u);
  EXPECT_EQ(a().PendingRequestCount(), 0u);
}

TEST_F(PeerTest, MalformedFrameIsDroppedWithBothLogLines) {
  FrameworkLogCapture log;
  engine::LogCapture engineLog;
  int messages = 0;
  a().MessageReceived().Subscribe([&](const IncommingMessagePtr&) { ++messages; });
  Bytes broken = {0x02, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 7};  // status byte missing
  a().HandleDataReceived(broken, 0);
  Bytes owned = broken;
  a().HandleDataReceived(std::move(owned));
  EXPECT_EQ(messages, 0);
  EXPECT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(engineLog.Count(engine::LogSeverity::Error, "Failed parsing an incomming message: "), 2u);
  // The peer stays usable.
  Bytes good = {0x00, 0x00, 0x0A, 0, 0, 0, 0};
  a().HandleDataReceived(good, 0);
  EXPECT_EQ(messages, 1);
}

TEST_F(PeerTest, IdsAreDistinctAndGivenInTheOrderFirstAsked) {
  auto pair = CreatePair();
  std::int32_t second = pair.second->Id();
  std::int32_t first = pair.first->Id();
  EXPECT_LT(second, first);
  EXPECT_EQ(pair.second->Id(), second) << "stable";
}

TEST_F(PeerTest, PropertiesAndExtensions) {
  a().SetProperty(1, std::string("v"));
  EXPECT_EQ(std::any_cast<std::string>(a().GetProperty(1)), "v");
  EXPECT_FALSE(a().GetProperty(2).has_value());
  EXPECT_EQ(std::any_cast<int>(a().GetProperty(2, 5)), 5);
  a().SetProperty(1, std::any());
  EXPECT_EQ(std::any_cast<int>(a().GetProperty(1, 6)), 6) << "an empty value reads as absent";

  struct Security {
    int level = 0;
  };
  EXPECT_FALSE(a().HasExtension<Security>());
  EXPECT_EQ(a().GetExtension<Security>(), nullptr);
  auto first = a().AddExtension(std::make_shared<Security>(Security{1}));
  auto second = a().AddExtension(std::make_shared<Security>(Security{2}));
  EXPECT_TRUE(a().HasExtension<Security>());
  EXPECT_EQ(a().GetExtension<Security>(), second) << "a later extension of the same type replaces it";
  EXPECT_FALSE(b().HasExtension<Security>());
}

TEST_F(PeerTest, PeersPolledByTheUpdateRunnerCompleteARoundTripInOneFrame) {
  WqUpdateRunner& runner = WqUpdateRunner::Instance();
  runner.Add(&b());
  runner.Add(&a());
  b().MessageReceived().Subscribe([](const IncommingMessagePtr& m) { m->Respond("pong", ResponseStatus::Success); });
  a().SendMessage(1, "ping", answers.Callback());
  driver().Step();
  ASSERT_THAT(answers.Statuses(), ElementsAre(ResponseStatus::Success));
  EXPECT_EQ(answers.got[0].response->AsString(), "pong");
  runner.Remove(&a());
  runner.Remove(&b());
  driver().Step();
}

TEST_F(PeerTest, RequestsFromSeveralThreadsAreEachAnsweredOnce) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 250;
  b().MessageReceived().Subscribe([](const IncommingMessagePtr& m) { m->Respond(m->AsInt(), ResponseStatus::Success); });
  std::vector<int> seen(kThreads * kPerThread, 0);  // touched on the main thread only
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        a().SendMessage(1, std::int32_t{t * kPerThread + i},
                        [&seen](ResponseStatus s, const IncommingMessagePtr& r) {
                          if (s == ResponseStatus::Success) ++seen[r->AsInt()];
                        });
      }
    });
  }
  // The main thread drains the wire while the senders are still at it.
  int answered = 0;
  for (long pass = 0; answered < kThreads * kPerThread; ++pass) {
    ASSERT_LT(pass, 10'000'000) << "answers stopped arriving";
    Deliver();
    answered = 0;
    for (int n : seen) answered += n;
    if (answered < kThreads * kPerThread) std::this_thread::yield();
  }
  for (std::thread& s : senders) s.join();
  Deliver();
  for (int n : seen) ASSERT_EQ(n, 1);
  EXPECT_EQ(a().PendingRequestCount(), 0u);
}

}  // namespace
}  // namespace Vessik::Networking
