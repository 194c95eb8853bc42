// Event<Args...>: order, snapshots, duplicates, removal, threads.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/event.h"

namespace coretest {
namespace {

using engine::Event;

// The log that handlers write to. It is shared because plain functions such as F can't capture a
// local one, so each test that reads it clears it first.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
void F(int x) { Calls().push_back("F" + std::to_string(x)); }
void G(int x) { Calls().push_back("G" + std::to_string(x)); }

struct Listener {
  std::string name;
  void On(int x) { Calls().push_back(name + std::to_string(x)); }
};

TEST(EventTest, HandlersRunInSubscriptionOrderAndDuplicatesEachRun) {
  Calls().clear();
  Event<int> e;
  Listener l{"L"};
  e += &F;
  e.Add(&l, &Listener::On);
  e += &G;
  e += &F;
  e.Subscribe([](int x) { Calls().push_back("S" + std::to_string(x)); });
  e.Invoke(1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"F1", "L1", "G1", "F1", "S1"}));
  EXPECT_EQ(e.count(), 5u);
}

// From F G F A B A G, removing F takes the third entry and removing A the second A, which leaves F
// G A B G. The handlers that remain keep their order.
TEST(EventTest, RemoveDropsTheLastEqualHandler) {
  struct Case {
    const char* name;
    std::vector<std::string> expected;
  };
  Calls().clear();
  Event<int> e;
  // Both use the same member function, so removal has to compare the object as well.
  Listener a{"A"}, b{"B"};
  e += &F;
  e += &G;
  e += &F;
  e.Add(&a, &Listener::On);
  e.Add(&b, &Listener::On);
  e.Add(&a, &Listener::On);
  e += &G;
  e -= &F;                         // the second F
  e.Remove(&a, &Listener::On);     // the second A
  e -= static_cast<void (*)(int)>([](int) {});  // never added: nothing happens
  e.Invoke(2);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"F2", "G2", "A2", "B2", "G2"}));
}

// A lambda can't be compared with another, so its token is the way to remove it. A token works
// once; a used or default one returns false and changes nothing.
TEST(EventTest, TokensRemoveExactlyTheirHandler) {
  Calls().clear();
  Event<> e;
  auto t1 = e.Subscribe([] { Calls().push_back("1"); });
  auto t2 = e.Subscribe([] { Calls().push_back("2"); });
  EXPECT_TRUE(e.Unsubscribe(t1));
  EXPECT_FALSE(e.Unsubscribe(t1));
  EXPECT_FALSE(e.Unsubscribe(engine::EventToken{}));
  e();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"2"}));
  EXPECT_TRUE(e.Unsubscribe(t2));
  EXPECT_TRUE(e.empty());
  e();  // no handlers: nothing
}

TEST(EventTest, ARaiseRunsOverASnapshot) {
  Calls().clear();
  Event<int> e;
  // Declared ahead of the first handler, which captures it by reference; it gets its value when
  // the second handler subscribes, before any raise.
  engine::EventToken second;
  e.Subscribe([&](int x) {
    Calls().push_back("first" + std::to_string(x));
    e.Unsubscribe(second);  // still called in this raise
    e += &F;                 // first called in the next raise
  });
  second = e.Subscribe([](int x) { Calls().push_back("second" + std::to_string(x)); });
  e.Invoke(1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"first1", "second1"}));
  Calls().clear();
  // Runs the F added during the first raise. This raise adds another F, which is not called yet,
  // so F2 appears once.
  e.Invoke(2);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"first2", "F2"}));
}

// Four threads subscribe, raise and unsubscribe on one event, 200 times each. Raising 0 adds
// nothing to the sum however many handlers happen to be present, so the final 5 can come only from
// the single handler left.
TEST(EventTest, AddAndRemoveFromManyThreads) {
  Event<int> e;
  std::atomic<int> sum{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        auto token = e.Subscribe([&](int x) { sum += x; });
        e.Invoke(0);
        e.Unsubscribe(token);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_TRUE(e.empty());
  e.Subscribe([&](int x) { sum += x; });
  e.Invoke(5);
  EXPECT_EQ(sum.load(), 5);
}

}  // namespace
}  // namespace coretest
