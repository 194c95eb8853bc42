// Many threads at once against the fibers, the channel, the collections and the
// reader-writer lock. Each test checks invariants that a race would break (order per
// producer, mutual exclusion, nothing lost or run twice); run it under ThreadSanitizer
// as well to catch the races that do not break an invariant by luck.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/channel.h"
#include "foundation/concurrency_test_support.h"
#include "foundation/concurrent_hash_set.h"
#include "foundation/concurrent_list.h"
#include "foundation/lock_scopes.h"
#include "foundation/pool_fiber.h"
#include "foundation/reader_writer_lock.h"

namespace {

using QeConcurrencyUtility::Channel;
using QeConcurrencyUtility::ConcurrentHashSet;
using QeConcurrencyUtility::ConcurrentList;
using QeConcurrencyUtility::IScheduledActionCanceller;
using QeConcurrencyUtility::PoolFiber;
using Threading::LockRecursionPolicy;
using Threading::ReaderWriterLockSlim;
using Extension = Threading::ReaderWriterLockSlimExtension;
using concurrency_test::CountingExecutor;
using concurrency_test::Signal;

constexpr int kProducers = 8;

template <typename Body>
void RunProducers(int count, Body body) {
  std::vector<std::thread> threads;
  for (int p = 0; p < count; ++p) threads.emplace_back(body, p);
  for (std::thread& thread : threads) thread.join();
}

class ConcurrencyStressTest : public ::testing::Test {
 protected:
  void TearDown() override { PoolFiber::FinalizeAllFibers(); }
};

// Per fiber: the actions of each producer, in the order they ran, and whether two ever
// overlapped. Only the fiber touches `seen`, so a missing exclusion is also a data race.
struct FiberLedger {
  std::shared_ptr<CountingExecutor> executor = std::make_shared<CountingExecutor>();
  std::shared_ptr<PoolFiber> fiber;
  std::atomic<bool> running{false};
  std::atomic<int> overlaps{0};
  std::vector<std::vector<int>> seen = std::vector<std::vector<int>>(kProducers);

  explicit FiberLedger(int index) : fiber(PoolFiber::Create("stress " + std::to_string(index), executor)) {}

  void Enqueue(int producer, int sequence) {
    fiber->Enqueue([this, producer, sequence] {
      if (running.exchange(true)) ++overlaps;
      seen[producer].push_back(sequence);
      running.store(false);
    });
  }
};

TEST_F(ConcurrencyStressTest, ProducersOnManyFibersKeepOrderAndExclusion) {
  constexpr int kFibers = 6;
  constexpr int kPerProducer = 30000;
  std::vector<std::unique_ptr<FiberLedger>> ledgers;
  for (int f = 0; f < kFibers; ++f) ledgers.push_back(std::make_unique<FiberLedger>(f));

  // Producer p sends its i-th action to fiber (p + i) % kFibers, so every fiber gets
  // interleaved work from every producer.
  RunProducers(kProducers, [&](int p) {
    std::vector<int> next(kFibers, 0);
    for (int i = 0; i < kPerProducer; ++i) {
      const int f = (p + i) % kFibers;
      ledgers[f]->Enqueue(p, next[f]++);
    }
  });

  std::size_t total = 0;
  for (int f = 0; f < kFibers; ++f) {
    FiberLedger& ledger = *ledgers[f];
    std::size_t expected = 0;
    for (int p = 0; p < kProducers; ++p) {
      for (int i = 0; i < kPerProducer; ++i) expected += (p + i) % kFibers == f ? 1 : 0;
    }
    ASSERT_TRUE(ledger.executor->WaitForCount(expected)) << "fiber " << f;
    EXPECT_EQ(ledger.overlaps.load(), 0);
    for (int p = 0; p < kProducers; ++p) {
      const std::vector<int>& seen = ledger.seen[p];
      for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], static_cast<int>(i)) << "fiber " << f;
      total += seen.size();
    }
  }
  EXPECT_EQ(total, static_cast<std::size_t>(kProducers) * kPerProducer);
}

// Winding down while producers are still sending: what each producer got in is a
// prefix of what it sent, all of it runs in order before the marker, and nothing else.
TEST_F(ConcurrencyStressTest, WindDownDuringProductionAcceptsAPrefixOfEachProducer) {
  constexpr int kPerProducer = 20000;
  FiberLedger ledger(0);
  std::atomic<int> started{0};
  std::shared_ptr<QeConcurrencyUtility::IFiberFinalizer> finalizer;
  std::thread finalizing([&] {
    while (started.load() < kProducers) std::this_thread::yield();
    finalizer = ledger.fiber->FinalizeFiber();
  });
  RunProducers(kProducers, [&](int p) {
    for (int i = 0; i < kPerProducer; ++i) {
      if (i == kPerProducer / 4) ++started;
      ledger.Enqueue(p, i);
    }
  });
  finalizing.join();
  ASSERT_NE(finalizer, nullptr);
  ASSERT_TRUE(ledger.executor->WaitUntil([&] { return finalizer->isFinalized(); }));

  EXPECT_EQ(ledger.overlaps.load(), 0);
  std::size_t accepted = 0;
  for (int p = 0; p < kProducers; ++p) {
    const std::vector<int>& seen = ledger.seen[p];
    EXPECT_GE(seen.size(), static_cast<std::size_t>(kPerProducer / 4));
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], static_cast<int>(i));
    accepted += seen.size();
  }
  ASSERT_TRUE(ledger.executor->WaitForCount(accepted + 1));
  EXPECT_EQ(ledger.executor->executed(), accepted + 1);
}

// Schedules and cancels from many threads at once: every action that was not
// cancelled runs exactly once; a cancelled one runs at most once (only if it had
// already started when cancelled).
TEST_F(ConcurrencyStressTest, ScheduleAndCancelFromManyThreads) {
  constexpr int kFibers = 3;
  constexpr int kPerProducer = 400;
  struct Slot {
    std::atomic<int> runs{0};
    bool cancelled = false;  // written by its producer before the final count is read
  };
  auto slots = std::make_shared<std::vector<Slot>>(kProducers * kPerProducer);
  std::vector<std::shared_ptr<PoolFiber>> fibers;
  for (int f = 0; f < kFibers; ++f) fibers.push_back(PoolFiber::Create("scheduled " + std::to_string(f)));

  // Every other action is kept; counted up front so that the count cannot reach zero
  // while producers are still scheduling.
  std::atomic<int> keptRemaining{kProducers * kPerProducer / 2};
  Signal allKeptRan;
  std::vector<std::vector<std::shared_ptr<IScheduledActionCanceller>>> periodics(kProducers);
  RunProducers(kProducers, [&](int p) {
    for (int i = 0; i < kPerProducer; ++i) {
      const int index = p * kPerProducer + i;
      Slot& slot = (*slots)[index];
      const bool cancel = i % 2 == 1;
      slot.cancelled = cancel;
      auto action = [slots, index, cancel, &keptRemaining, &allKeptRan] {
        const int runs = ++(*slots)[index].runs;
        if (!cancel && runs == 1 && --keptRemaining == 0) allKeptRan.Set();
      };
      const auto& fiber = fibers[(p + i) % kFibers];
      auto canceller = fiber->Schedule(action, i % 3);  // delays of 0, 1 and 2 ms
      if (cancel) canceller->Cancel();
    }
    // A periodic action per producer, cancelled by another producer below.
    periodics[p].push_back(fibers[p % kFibers]->ScheduleOnInterval([] {}, 0, 1));
  });
  RunProducers(kProducers, [&](int p) { periodics[(p + 1) % kProducers].front()->Cancel(); });

  ASSERT_TRUE(allKeptRan.Wait());
  for (int index = 0; index < kProducers * kPerProducer; ++index) {
    const Slot& slot = (*slots)[index];
    if (slot.cancelled) {
      EXPECT_LE(slot.runs.load(), 1) << index;
    } else {
      EXPECT_EQ(slot.runs.load(), 1) << index;
    }
  }
}

TEST_F(ConcurrencyStressTest, ChannelDeliversEveryMessageInOrderWhileSubscribersChange) {
  constexpr int kPublishers = 4;
  constexpr int kPerPublisher = 5000;
  struct Message {
    int publisher;
    int sequence;
  };
  Channel<Message> channel;

  constexpr int kFiberSubscribers = 3;
  std::vector<std::shared_ptr<CountingExecutor>> executors;
  std::vector<std::vector<std::vector<int>>> received(kFiberSubscribers,
                                                      std::vector<std::vector<int>>(kPublishers));
  for (int s = 0; s < kFiberSubscribers; ++s) {
    executors.push_back(std::make_shared<CountingExecutor>());
    auto fiber = PoolFiber::Create("subscriber " + std::to_string(s), executors.back());
    channel.Subscribe(fiber, [&received, s](const Message& m) { received[s][m.publisher].push_back(m.sequence); });
  }
  std::atomic<int> direct{0};
  channel.Subscribe([&](const Message&) { ++direct; });

  std::atomic<bool> publishing{true};
  std::thread churn([&] {
    while (publishing.load()) {
      auto transient = channel.Subscribe([](const Message&) {});
      transient->Unsubscribe();
    }
  });
  RunProducers(kPublishers, [&](int p) {
    for (int i = 0; i < kPerPublisher; ++i) EXPECT_TRUE(channel.PublishMessage(Message{p, i}));
  });
  publishing = false;
  churn.join();

  EXPECT_EQ(direct.load(), kPublishers * kPerPublisher);
  for (int s = 0; s < kFiberSubscribers; ++s) {
    ASSERT_TRUE(executors[s]->WaitForCount(kPublishers * kPerPublisher));
    for (int p = 0; p < kPublishers; ++p) {
      ASSERT_EQ(received[s][p].size(), static_cast<std::size_t>(kPerPublisher));
      for (int i = 0; i < kPerPublisher; ++i) ASSERT_EQ(received[s][p][i], i);
    }
  }
}

TEST_F(ConcurrencyStressTest, CollectionsStayConsistentUnderConcurrentChanges) {
  constexpr int kPerProducer = 3000;
  ConcurrentHashSet<int> set;
  ConcurrentList<int> list;
  std::atomic<int> duplicateAdds{0};
  RunProducers(kProducers, [&](int p) {
    for (int i = 0; i < kPerProducer; ++i) {
      const int item = p * kPerProducer + i;
      EXPECT_TRUE(set.Add(item));
      list.Add(item);
      // Every producer also tries an item of the shared range: only one may add it.
      if (!set.Add(-1 - i)) ++duplicateAdds;
      // Only this producer removes its own items.
      EXPECT_TRUE(set.Contains(item));
      if (i % 2 == 1) {
        EXPECT_TRUE(set.Remove(item));
        EXPECT_TRUE(list.Remove(item));
      }
      EXPECT_GE(set.Count(), 1);
      if (i % 100 == 0) {
        EXPECT_FALSE(list.GetList().empty());
      }
    }
  });
  const int kept = kProducers * (kPerProducer / 2);
  EXPECT_EQ(set.Count(), kept + kPerProducer);
  EXPECT_EQ(list.Count(), kept);
  EXPECT_EQ(duplicateAdds.load(), (kProducers - 1) * kPerProducer);
  std::vector<int> items = list.GetList();
  std::sort(items.begin(), items.end());
  EXPECT_TRUE(std::adjacent_find(items.begin(), items.end()) == items.end());
}

// Readers, upgradeable readers (some upgrading) and writers, some of them re-entering
// through nested scopes. Two counters move together under the write mode; anyone who
// reads sees them equal, and the census of who is inside never breaks the modes' rules.
TEST_F(ConcurrencyStressTest, ReaderWriterLockKeepsItsModesApart) {
  constexpr int kOperations = 4000;
  for (const LockRecursionPolicy policy : {LockRecursionPolicy::NoRecursion, LockRecursionPolicy::SupportsRecursion}) {
    ReaderWriterLockSlim lock(policy);
    std::int64_t first = 0;
    std::int64_t second = 0;
    std::atomic<int> readers{0};
    std::atomic<int> upgradeables{0};
    std::atomic<int> writers{0};
    std::atomic<int> violations{0};
    std::atomic<int> writes{0};

    auto write = [&] {
      auto scope = Extension::WriteLock(lock);
      if (++writers != 1 || readers.load() != 0) ++violations;
      {
        auto nested = Extension::WriteLock(lock);  // re-entry: runs under the outer scope
        if (nested) ++violations;
        ++first;
        ++second;
      }
      ++writes;
      --writers;
    };
    auto read = [&] {
      auto scope = Extension::ReadLock(lock);
      ++readers;
      if (writers.load() != 0) ++violations;
      {
        auto nested = Extension::ReadLock(lock);
        if (nested) ++violations;
        if (first != second) ++violations;
      }
      --readers;
    };
    auto upgradeable = [&](bool upgrade) {
      auto scope = Extension::UpgradeableReadLock(lock);
      if (++upgradeables != 1 || writers.load() != 0) ++violations;
      if (first != second) ++violations;
      if (upgrade) write();
      --upgradeables;
    };

    RunProducers(kProducers, [&](int p) {
      for (int i = 0; i < kOperations; ++i) {
        switch ((p + i) % 8) {
          case 0: write(); break;
          case 1: upgradeable(true); break;
          case 2: upgradeable(false); break;
          default: read(); break;
        }
      }
    });
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(first, writes.load());
    EXPECT_EQ(second, first);
  }
}

}  // namespace
