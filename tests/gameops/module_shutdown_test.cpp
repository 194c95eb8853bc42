// The master going down while the game's work for a user is still running on a user fiber
// or a name's worker: the module must not be gone under that work.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "game_ops_fixture.h"

namespace Korvane::GameOps::Testing {
namespace {

// A code of this test's own, so the work it runs is the test's.
constexpr std::int16_t kProbeCode = 5998;

struct Probe {
  std::atomic<bool> started{false};
  std::atomic<bool> tearingDown{false};
  std::atomic<bool> finished{false};
  std::atomic<int> reads{0};
};

// Registers work that, once the master has begun to go down, keeps reading through the
// module for a good while, much longer than the master's own teardown takes.
void RegisterProbe(GameOpsModule& core, const std::shared_ptr<Probe>& probe) {
  core.Handle(kProbeCode, GameOpsModule::Sender::Self, [&core, probe](GameOpsModule::Call&) {
    return std::optional<GameOpsModule::Work>([&core, probe](const GameOpsModule::Call& call) {
      probe->started = true;
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!probe->tearingDown && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
      for (int i = 0; i < 300; ++i) {
        if (core.Store().Find(call.username)) ++probe->reads;
      }
      probe->finished = true;
      return GameOpsModule::Reply::Ok();
    });
  });
}

TEST(ModuleShutdownTest, MasterWaitsForTheWorkThatIsRunning) {
  auto game = std::make_unique<GameOpsFixture>();
  Client& player = game->SignedIn("ann");
  const auto probe = std::make_shared<Probe>();
  RegisterProbe(*game->core, probe);
  player.socket->SendMessage(kProbeCode, Bytes{});
  ASSERT_TRUE(game->master.AwaitOutside([&] { return probe->started.load(); }));

  probe->tearingDown = true;
  game.reset();

  // The work ran to its end, on a module that was there all along.
  EXPECT_TRUE(probe->finished);
  EXPECT_EQ(probe->reads, 300);
}

}  // namespace
}  // namespace Korvane::GameOps::Testing
