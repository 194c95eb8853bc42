// Per-user fibers: first-fit packing of signed-in users, removal on the user's own fiber
// after the connection closed, fibers that end when their last user has gone, and the
// sign-in path over a real master.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "foundation/lock_scopes.h"
#include "foundation/work_in_flight.h"
#include "masterserver/modules/auth_db_mongo.h"
#include "masterserver/modules/fibers/fiber_module.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/recording_peer.h"

namespace Korvane {
namespace {

using Vessik::MasterServer::AccountDataMongo;
using Vessik::MasterServer::UserExtension;
using Vessik::Networking::testing::RecordingPeer;

// The fibers are real threads: wait (without stepping any clock) for what they do.
bool Eventually(const std::function<bool()>& done) {
  // A ceiling, not a delay: a condition that already holds returns at once without a yield, while
  // one that never holds costs ten seconds and gives false. Callers therefore have to check the
  // result.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::yield();
  }
  return true;
}

// One signed-in user as the module sees it. The peer is declared before the extension because
// members are built in that order and the extension is made from *peer.
struct User {
  std::shared_ptr<RecordingPeer> peer = std::make_shared<RecordingPeer>();
  std::shared_ptr<UserExtension> extension;

  explicit User(const std::string& name) : extension(std::make_shared<UserExtension>(*peer)) {
    auto account = std::make_shared<AccountDataMongo>();
    account->SetUsername(name);
    extension->Load(account);
  }
  void Leave() {
    // The flag drops before the event goes out, so a handler of the event already finds the peer
    // disconnected.
    peer->connected = false;
    peer->NotifyDisconnectEvent();
  }
};

// Holds a fiber busy until released, so that what is queued behind it waits.
class Latch {
 public:
  // Returns only once the fiber's thread is inside the spinning action. Without that second wait
  // the fiber might not have started it yet, and a test could not tell running work from queued
  // work.
  void Block(Fiber& fiber) {
    ASSERT_TRUE(fiber.Enqueue([this] {
      running_ = true;
      while (!released_) std::this_thread::yield();
    }));
    ASSERT_TRUE(Eventually([this] { return running_.load(); }));
  }
  void Release() { released_ = true; }
  ~Latch() { released_ = true; }

 private:
  std::atomic<bool> running_{false};
  std::atomic<bool> released_{false};
};

// Everything queued on the fiber before now has run.
bool Drained(Fiber& fiber) {
  // The action shares ownership of the flag, so one that runs after the wait has timed out still
  // writes to live memory.
  auto done = std::make_shared<std::atomic<bool>>(false);
  // A fiber that refuses the marker gives false at once instead of waiting out the ten seconds.
  return fiber.Enqueue([done] { *done = true; }) && Eventually([done] { return done->load(); });
}

class FiberModuleTest : public ::testing::Test {
 protected:
  FiberModuleTest() {
    engine::GameObject* object = engine::GameObject::Create("Fibers");
    module_ = object->AddComponent<FiberModule>();
  }

  User& SignIn(const std::string& name) {
    // Each user sits behind a unique_ptr, so the returned reference stays good when a later
    // sign-in makes the vector grow; the first test keeps pointers to 101 of them.
    users_.push_back(std::make_unique<User>(name));
    module_->OnLoggedIn(*users_.back()->extension);
    return *users_.back();
  }
  // Makes a second User with its own peer and extension under the same name. The earlier User
  // stays in users_, which is how a reconnect differs from calling OnLoggedIn twice with one
  // extension.
  User& SignInAgain(const std::string& name) { return SignIn(name); }

  std::size_t PendingRemovals() {
    auto tables = detail::FiberTables::OfCurrentWorld();
    // Removals run on fiber threads while the test thread counts them, so the table is read under
    // its lock.
    auto scope = Threading::ReaderWriterLockSlimExtension::ReadLock(*tables->syncLock);
    return tables->removingUserJobDictionary.size();
  }

  engine::testing::Driver driver_;
  FiberModule* module_ = nullptr;
  std::vector<std::unique_ptr<User>> users_;
};

TEST_F(FiberModuleTest, TheHundredAndFirstUserGetsASecondFiberAndALeaverMakesRoomOnTheFirst) {
  std::vector<User*> signedIn;
  // user0 to user99 fill the first fiber to its limit of 100, and user100 is the one that no
  // longer fits.
  for (int i = 0; i < 101; ++i) signedIn.push_back(&SignIn("user" + std::to_string(i)));
  const auto first = module_->GetUserFiber("user0");
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(module_->GetUserFiber("user" + std::to_string(i)), first) << i;
  const auto second = module_->GetUserFiber("user100");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(first->GetUserCount(), 100);
  // The fiber is also attached to the peer as an extension, and both ways of finding it must
  // agree.
  EXPECT_EQ(signedIn[100]->peer->GetExtension<Fiber>(), second);

  signedIn[7]->Leave();
  // The removal happens on the fiber's own thread, so the lookup turns null some time after Leave
  // returns.
  ASSERT_TRUE(Eventually([&] { return module_->GetUserFiber("user7") == nullptr; }));
  EXPECT_FALSE(first->ContainUser("user7"));
  // By now the first fiber holds 99 users and the second holds one. First fit takes the earlier
  // fiber, not the emptier one.
  SignIn("late");
  EXPECT_EQ(module_->GetUserFiber("late"), first);
}

TEST_F(FiberModuleTest, SigningInAgainWhileBoundKeepsTheFiberAndWatchesTheConnectionOnce) {
  User& ann = SignIn("ann");
  const auto fiber = module_->GetUserFiber("ann");
  const std::size_t watchers = ann.peer->Disconnected().count();
  // Called directly with the same extension, because SignIn would create a new peer and the
  // watcher count on the old one would prove nothing.
  module_->OnLoggedIn(*ann.extension);
  EXPECT_EQ(module_->GetUserFiber("ann"), fiber);
  EXPECT_EQ(ann.peer->Disconnected().count(), watchers);
  EXPECT_EQ(fiber->GetUserCount(), 1);
}

TEST_F(FiberModuleTest, AFiberWhoseLastUserLeftEndsAndTakesNoMoreWork) {
  User& ann = SignIn("ann");
  const auto fiber = module_->GetUserFiber("ann");
  ann.Leave();
  // Waiting for the end of the fiber, not just for the user's removal, lets the checks below read
  // settled state.
  ASSERT_TRUE(Eventually([&] { return fiber->finished(); }));
  EXPECT_TRUE(fiber->aborted());
  EXPECT_FALSE(fiber->Enqueue([] {}));
  EXPECT_EQ(module_->GetUserFiber("ann"), nullptr);

  SignIn("bob");
  EXPECT_NE(module_->GetUserFiber("bob"), fiber);
}

TEST_F(FiberModuleTest, QueuedWorkCountsAsInFlightUntilItRanOrItsAbortedFiberDroppedIt) {
  using namespace std::chrono_literals;
  SignIn("ann");
  const auto fiber = module_->GetUserFiber("ann");
  Latch latch;
  // The latch must hold the fiber before the next action is queued; otherwise that action could
  // finish before the short wait looks at the count.
  latch.Block(*fiber);
  std::atomic<bool> ran{false};
  ASSERT_TRUE(fiber->Enqueue([&ran] { ran = true; }));
  EXPECT_FALSE(Threading::WorkInFlight::WaitUntilNone(20ms)) << "blocked and queued work are in flight";
  latch.Release();
  ASSERT_TRUE(Threading::WorkInFlight::WaitUntilNone(10s));
  EXPECT_TRUE(ran.load()) << "the count reached zero only after the queued action ran";

  // A released latch stays released, so blocking the fiber again takes a new one.
  Latch second;
  second.Block(*fiber);
  ASSERT_TRUE(fiber->Enqueue([] { ADD_FAILURE() << "an aborted fiber's queue never runs"; }));
  // At this point one action is running and one is queued. Abort drops the queued one, but the
  // running one still counts until its latch is released, so the release has to come before the
  // wait.
  fiber->Abort();
  second.Release();
  EXPECT_TRUE(Threading::WorkInFlight::WaitUntilNone(10s)) << "the dropped action no longer counts";
}

TEST_F(FiberModuleTest, AnActionThatThrowsDoesNotStopTheActionsAfterIt) {
  SignIn("ann");
  const auto fiber = module_->GetUserFiber("ann");
  std::atomic<int> ran{0};
  // An exception that left a thread's function would end the whole process, so the second action
  // can only run if the fiber catches this one.
  ASSERT_TRUE(fiber->Enqueue([] { throw std::runtime_error("broken work"); }));
  ASSERT_TRUE(fiber->Enqueue([&ran] { ++ran; }));
  ASSERT_TRUE(Eventually([&] { return ran.load() == 1; }));
}

TEST_F(FiberModuleTest, TheRemovalRunsBehindTheUsersQueuedWorkAndOnlyOnceForTwoDisconnections) {
  User& ann = SignIn("ann");
  const auto fiber = module_->GetUserFiber("ann");
  Latch latch;
  latch.Block(*fiber);
  ann.Leave();
  // Leave has already raised the event once. With the fiber blocked neither notification's removal
  // can have run yet, so the table shows one entry only if the second was recognised as a
  // duplicate.
  ann.peer->NotifyDisconnectEvent();
  EXPECT_EQ(PendingRemovals(), 1U);
  EXPECT_EQ(module_->GetUserFiber("ann"), fiber) << "the removal waits for the work queued before it";

  latch.Release();
  ASSERT_TRUE(Eventually([&] { return module_->GetUserFiber("ann") == nullptr; }));
  EXPECT_EQ(PendingRemovals(), 0U);
}

TEST_F(FiberModuleTest, ASignInAfterTheConnectionClosedButBeforeTheRemovalKeepsTheFiber) {
  User& first = SignIn("ann");
  const auto fiber = module_->GetUserFiber("ann");
  SignIn("bob");  // keeps the fiber alive throughout
  Latch latch;
  // The latch fixes the order: the removal for the closed connection is queued, then ann signs in
  // again, and only then does the removal run and have to notice the newer sign-in.
  latch.Block(*fiber);
  first.Leave();
  User& again = SignInAgain("ann");
  latch.Release();
  // The removal was queued before this marker, so it has had its turn by now. Without the wait the
  // checks below could pass before it ran.
  ASSERT_TRUE(Drained(*fiber));
  EXPECT_EQ(module_->GetUserFiber("ann"), fiber);
  EXPECT_EQ(again.peer->GetExtension<Fiber>(), fiber);

  // The new connection is the one watched now.
  again.Leave();
  ASSERT_TRUE(Eventually([&] { return module_->GetUserFiber("ann") == nullptr; }));
}

// ---- over a real master

TEST(FiberModuleSignInTest, SignedInUsersGetTheirFiberOnTheirPeerUntilTheyLeave) {
  FiberModule* fibers = nullptr;
  Vessik::MasterServer::Testing::MasterFixture master({.addModules = [&](engine::GameObject& object) {
    fibers = object.AddComponent<FiberModule>();
    // Set before anyone signs in, so that bob cannot share ann's fiber and her leaving can end it.
    fibers->maxPeerCountPerFiber = 1;
  }});
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  const auto annFiber = master.MasterPeer(ann)->GetExtension<Fiber>();
  const auto bobFiber = master.MasterPeer(bob)->GetExtension<Fiber>();
  ASSERT_NE(annFiber, nullptr);
  ASSERT_NE(bobFiber, nullptr);
  EXPECT_NE(annFiber, bobFiber) << "one user a fiber at this setting";
  EXPECT_EQ(fibers->GetUserFiber("ann"), annFiber);

  ann.socket->Disconnect();
  // The disconnect travels over a real connection, so the master has to be pumped to notice it.
  // The fiber then ends on its own thread, which Eventually can wait for without pumping.
  ASSERT_TRUE(master.Pump([&] { return fibers->GetUserFiber("ann") == nullptr; }));
  ASSERT_TRUE(Eventually([&] { return annFiber->finished(); }));
  EXPECT_EQ(fibers->GetUserFiber("bob"), bobFiber);
}

}  // namespace
}  // namespace Korvane
