/*
 * Exercises a publish and subscribe channel whose receivers run either directly on the publishing
 * thread or later on a fiber. A publication goes to the receivers present when it starts, so
 * changes made by a callback count from the next one. An exception from a direct receiver reaches
 * the publisher and ends the round. Subscribing returns a handle that can end the subscription,
 * even once the channel is gone.
 */
#include "foundation/channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/concurrency_test_support.h"
#include "foundation/pool_fiber.h"

namespace {

using QeConcurrencyUtility::Channel;
using QeConcurrencyUtility::ChannelSubscription;
using QeConcurrencyUtility::IChannelUnsubscriber;
using QeConcurrencyUtility::PoolFiber;
using concurrency_test::CountingExecutor;
using concurrency_test::Signal;

TEST(ChannelTest, PublishReportsWhetherAnyoneIsSubscribed) {
  Channel<int> channel;
  EXPECT_FALSE(channel.PublishMessage(1));
  auto subscription = channel.Subscribe([](const int&) {});
  EXPECT_TRUE(channel.PublishMessage(2));
  subscription->Unsubscribe();
  EXPECT_FALSE(channel.PublishMessage(3));
  channel.Subscribe([](const int&) {});
  channel.ClearSubscriptions();
  EXPECT_FALSE(channel.PublishMessage(4));
}

TEST(ChannelTest, DirectSubscribersRunOnThePublisherInSubscriptionOrder) {
  Channel<std::string> channel;
  std::vector<std::string> received;
  std::vector<std::thread::id> threads;
  for (const char* name : {"a", "b", "c"}) {
    // The name is captured by value because the loop variable changes with each pass. The returned
    // handle is dropped and the callback still runs, so a subscription does not depend on its
    // handle being kept.
    channel.Subscribe([&, name](const std::string& message) {
      received.push_back(name + message);
      threads.push_back(std::this_thread::get_id());
    });
  }
  ASSERT_TRUE(channel.PublishMessage("1"));
  EXPECT_EQ(received, (std::vector<std::string>{"a1", "b1", "c1"}));
  for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(ChannelTest, FiberSubscriberReceivesLaterInPublicationOrder) {
  auto executor = std::make_shared<CountingExecutor>();
  auto fiber = PoolFiber::Create("subscriber", executor);
  Channel<int> channel;
  std::vector<int> received;
  channel.Subscribe(fiber, [&](const int& message) { received.push_back(message); });

  Signal gate;
  // Blocks the fiber, so all five messages queue up behind this item and publishing returns before
  // any is received.
  fiber->Enqueue([&] { gate.Wait(); });
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(channel.PublishMessage(i));
  gate.Set();
  // Six items: the gate and five messages. The fiber's thread fills the vector, so it must not be
  // read before they are done.
  ASSERT_TRUE(executor->WaitForCount(6));
  EXPECT_EQ(received, (std::vector<int>{0, 1, 2, 3, 4}));
  fiber->FinalizeFiber();
}

TEST(ChannelTest, DisposingTwiceUnsubscribesOnce) {
  // Subscribed twice, the subscription has two receivers: a second unsubscription by a
  // repeated Dispose would take the other one away too.
  Channel<int> channel;
  int received = 0;
  // Built by hand, since subscribing a callback makes a new subscription and the same one is
  // needed twice here.
  auto subscription = std::make_shared<ChannelSubscription<int>>(channel, [&](const int&) { ++received; });
  channel.Subscribe(subscription);
  channel.Subscribe(subscription);
  subscription->Dispose();
  subscription->Dispose();
  channel.PublishMessage(1);
  // Two receivers less the one removed by the first Dispose leave 1; a count of 0 would mean the
  // second call removed the other as well.
  EXPECT_EQ(received, 1);
}

TEST(ChannelTest, DisposedSubscriptionReceivesNothingMore) {
  Channel<int> channel;
  std::vector<int> received;
  auto subscription = channel.Subscribe([&](const int& message) { received.push_back(message); });
  channel.PublishMessage(1);
  std::dynamic_pointer_cast<ChannelSubscription<int>>(subscription)->Dispose();
  channel.PublishMessage(2);
  EXPECT_EQ(received, std::vector<int>{1});
}

TEST(ChannelTest, SubscriptionOutlivingItsChannelCanStillBeDisposed) {
  // Declared outside the block so that it outlives the channel.
  std::shared_ptr<IChannelUnsubscriber> subscription;
  {
    Channel<int> channel;
    subscription = channel.Subscribe([](const int&) {});
  }
  subscription->Unsubscribe();
  std::dynamic_pointer_cast<ChannelSubscription<int>>(subscription)->Dispose();
}

TEST(ChannelTest, FailingDirectSubscriberStopsThePublication) {
  Channel<int> channel;
  std::vector<std::string> received;
  channel.Subscribe([&](const int&) { received.push_back("first"); });
  channel.Subscribe([&](const int&) { throw std::runtime_error("subscriber failed"); });
  channel.Subscribe([&](const int&) { received.push_back("third"); });
  EXPECT_THROW(channel.PublishMessage(1), std::runtime_error);
  EXPECT_EQ(received, std::vector<std::string>{"first"});
}

TEST(ChannelTest, ChangesDuringAPublicationApplyFromTheNextOne) {
  Channel<int> channel;
  std::vector<std::string> received;
  // Declared before the first callback, which captures both by reference; second is assigned
  // before anything is published.
  std::shared_ptr<IChannelUnsubscriber> second;
  std::shared_ptr<IChannelUnsubscriber> added;
  channel.Subscribe([&](const int& message) {
    received.push_back("first" + std::to_string(message));
    // Without this condition every message would add another receiver.
    if (message == 1) {
      second->Unsubscribe();
      added = channel.Subscribe([&](const int& m) { received.push_back("added" + std::to_string(m)); });
    }
  });
  second = channel.Subscribe([&](const int& message) { received.push_back("second" + std::to_string(message)); });

  channel.PublishMessage(1);
  channel.PublishMessage(2);
  // Message 1 still reaches the receiver just unsubscribed and skips the one just added; message 2
  // does the reverse.
  EXPECT_EQ(received, (std::vector<std::string>{"first1", "second1", "first2", "added2"}));
}

}  // namespace
