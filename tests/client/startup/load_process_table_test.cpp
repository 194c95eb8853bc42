// The load-process runner on its own: order, progress, the first failure, late registrations.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/startup/load_operation_process_handler.h"
#include "content/bundles/bundle_documents.h"
#include "engine/testing/driver.h"

namespace {

using AssetBundles::ILoadOperation;
using AssetBundles::LoadOperationProcessHandler;

// An operation the test drives by hand: it sets the fields between frames and the handler sees
// them at its next poll. A failed operation also reports itself done, so whoever waits on isDone()
// alone still gets past it and can then ask isError().
struct FakeOperation : ILoadOperation {
  bool done = false, failed = false;
  float at = 0;
  bool isDone() override { return done || failed; }
  bool isError() override { return failed; }
  std::string error() override { return failed ? "broken" : ""; }
  float progress() override { return at; }
};

// Each test registers its processes with Add, starts the table with Run and moves it on with
// d.Step(). The test keeps its own pointer to each operation, so it can finish or fail one while
// the handler holds it.
class TableTest : public ::testing::Test {
 protected:
  // Registers a process over `op`, counting its starts and finishing actions.
  void Add(std::shared_ptr<FakeOperation> op, std::string description = "working", std::string failure = "failed") {
    // The slot is captured by value: later Add calls may reallocate the vectors, so a reference to
    // the element could dangle.
    const size_t index = starts.size();
    starts.push_back(0);
    finishes.push_back(0);
    handler.RegisterProcess(
        [this, op, index]() -> std::shared_ptr<ILoadOperation> {
          ++starts[index];
          return op;
        },
        [this, index] { ++finishes[index]; }, [description](ILoadOperation&) { return description; },
        [failure](ILoadOperation&) { return failure; });
  }
  // The coroutine runs up to its first wait inside this call, so a table with nothing to wait for
  // is finished before any frame is stepped.
  void Run() { AssetBundles::CoroutineHandler::StartStaticCoroutine(handler.Start()); }

  engine::testing::Driver d;
  LoadOperationProcessHandler handler;
  std::vector<int> starts, finishes;
};

TEST_F(TableTest, AnEmptyTableFinishesAtOnce) {
  // Before the run an empty table reads 0, not a division by its zero processes; only finishing
  // makes it 1.
  EXPECT_FLOAT_EQ(handler.progress(), 0);
  Run();
  EXPECT_TRUE(handler.finished());
  EXPECT_FALSE(handler.isError());
  EXPECT_EQ(handler.status(), "Finished");
  EXPECT_FLOAT_EQ(handler.progress(), 1);
}

TEST_F(TableTest, ProgressCountsFinishedProcessesAndTheCurrentOnesShare) {
  std::vector<std::shared_ptr<FakeOperation>> ops;
  for (int i = 0; i < 10; ++i) Add(ops.emplace_back(std::make_shared<FakeOperation>()), "row " + std::to_string(i));
  Run();
  // One frame is enough to finish the current process and start the next, so after three the
  // fourth has started and is still waiting.
  for (int i = 0; i < 3; ++i) {
    ops[i]->done = true;
    d.Step();
  }
  ops[3]->at = 0.5f;
  EXPECT_EQ(handler.processed(), 3);
  // Three finished plus half of the fourth, over ten: (3 + 0.5) / 10 = 0.35.
  EXPECT_FLOAT_EQ(handler.progress(), 0.35f);
  EXPECT_EQ(handler.status(), "row 3");
  EXPECT_EQ(starts, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0})) << "one process at a time, in order";
  EXPECT_EQ(finishes, (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(TableTest, TheFirstFailureStopsTheTableWithItsText) {
  std::vector<std::shared_ptr<FakeOperation>> ops;
  for (int i = 0; i < 6; ++i) Add(ops.emplace_back(std::make_shared<FakeOperation>()), "row", "row " + std::to_string(i) + " failed");
  for (int i = 0; i < 4; ++i) ops[i]->done = true;
  // The four before it are done from the start, so the run reaches this one without any change
  // from the test.
  ops[4]->failed = true;
  Run();
  d.Steps(10);
  EXPECT_TRUE(handler.finished());
  EXPECT_TRUE(handler.isError());
  EXPECT_EQ(handler.error(), "row 4 failed");
  EXPECT_EQ(handler.processed(), 4);
  EXPECT_EQ(starts[5], 0) << "the sixth never starts";
  EXPECT_EQ(finishes[4], 0);
  ASSERT_NE(handler.currentProcess(), nullptr);
  // The failed process stays the current one, so its operation can still be inspected after the
  // run.
  EXPECT_EQ(handler.currentProcess()->loadOperation, ops[4]);
  // The failed process adds only its own progress, here 0, so the value stays at 4 of 6 although
  // the table is finished.
  EXPECT_FLOAT_EQ(handler.progress(), 4.0f / 6.0f);
}

TEST_F(TableTest, RegistrationsAfterTheRunBeganAreIgnored) {
  auto op = std::make_shared<FakeOperation>();
  Add(op);
  Run();
  Add(std::make_shared<FakeOperation>());
  EXPECT_EQ(handler.processesCount(), 1);
  op->done = true;
  d.Steps(2);
  ASSERT_TRUE(handler.finished());
  // The first late registration came while the table ran, this one comes after it finished; the
  // count stays 1 both times.
  Add(std::make_shared<FakeOperation>());
  EXPECT_EQ(handler.processesCount(), 1);
}

TEST_F(TableTest, AnOperationDoneAtOnceRunsItsActionWithoutTouchingTheStatus) {
  auto slow = std::make_shared<FakeOperation>();
  auto quick = std::make_shared<FakeOperation>();
  quick->done = true;
  Add(slow, "slow");
  Add(quick, "quick");
  Run();
  d.Step();
  EXPECT_EQ(handler.status(), "slow");
  slow->done = true;
  std::vector<std::string> seen;
  // The status is sampled after each frame, so "quick" would be caught if it were still showing at
  // the end of one.
  for (int i = 0; i < 3 && !handler.finished(); ++i) {
    d.Step();
    seen.push_back(handler.status());
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "quick"), 0);
  EXPECT_EQ(finishes, (std::vector<int>{1, 1}));
}

// A null operation is skipped rather than treated as an error: it counts as processed, and the
// table finishes within Run().
TEST_F(TableTest, AProcessWithoutAnOperationCountsAsFinishedWithoutItsAction) {
  int actions = 0;
  handler.RegisterProcess([]() -> std::shared_ptr<ILoadOperation> { return nullptr; }, [&] { ++actions; },
                          [](ILoadOperation&) { return std::string("x"); }, [](ILoadOperation&) { return std::string("y"); });
  Run();
  EXPECT_TRUE(handler.finished());
  EXPECT_FALSE(handler.isError());
  EXPECT_EQ(handler.processed(), 1);
  EXPECT_EQ(actions, 0);
}

}  // namespace
