/*
 * Drives an event channel through subscribing, firing, failing handlers and the promises through
 * which a handler can answer later. Most channel tests subscribe handlers made by the fixture's
 * Recorder, which add one string to calls per run, so order, promise id and data can be compared
 * as plain text. The fixture's channel catches and logs what a handler throws, while a second,
 * strict one lets it through. Two tests unload a scene and count the global unload hooks to show
 * that scene-bound handlers leave nothing behind. Short checks of the pair packets and the scene
 * field close the set.
 */
#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scene/scene_manager.h"
#include "engine/testing/driver.h"
#include "log_capture.h"
#include "masterserver/net/events_channel.h"
#include "masterserver/net/pair_packets.h"
#include "masterserver/net/scene_field.h"

namespace Vessik::Networking {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FrameworkLogCapture;
using Promise = EventsChannel::Promise;
using PromisePtr = EventsChannel::PromisePtr;

class EventsChannelTest : public ::testing::Test {
 protected:
  // Records the handler's label and the data it was given.
  EventsChannel::EventHandler Recorder(std::string label) {
    // A run with promise 7 and the string "data" gives "first#7:data"; without either, only the
    // label is left. The pointer form of any_cast yields null for empty data or another type
    // instead of throwing, so tests must pass a std::string, not a literal, to see the text. The
    // lambda holds this, so it must not run after the fixture is gone.
    return [this, label](const PromisePtr& promise, const std::any& data) {
      std::string entry = label;
      if (promise) entry += "#" + std::to_string(promise->EventId);
      if (const auto* text = std::any_cast<std::string>(&data)) entry += ":" + *text;
      calls.push_back(entry);
    };
  }

  // Members are destroyed in reverse order, so the driver and the log capture outlive the channel.
  engine::testing::Driver d;
  FrameworkLogCapture log;
  EventsChannel channel{"default", true};
  std::vector<std::string> calls;
};

TEST_F(EventsChannelTest, FiringAnEventNobodyFollowsReturnsFalse) {
  channel.SubscribeManual("other", Recorder("a"));
  EXPECT_FALSE(channel.Fire("nobody"));
  EXPECT_FALSE(channel.Fire("nobody", std::make_shared<Promise>(0), std::string("x")));
  EXPECT_THAT(calls, IsEmpty());
  // An event whose last handler left counts as having none.
  const auto handler = Recorder("b");
  // The handler is kept in a variable because Unsubscribe must be given the same one, not a new
  // one with the same label.
  channel.SubscribeManual("left", handler);
  channel.Unsubscribe("left", handler);
  EXPECT_FALSE(channel.Fire("left"));
}

TEST_F(EventsChannelTest, HandlersRunInSubscriptionOrderWithThePromiseAndData) {
  channel.SubscribeManual("e", Recorder("first"));
  channel.SubscribeManual("e", Recorder("second"));
  channel.SubscribeManual("unrelated", Recorder("never"));
  // Fired without a promise, the handlers get a null pointer, which is why the first two entries
  // have no "#" part.
  EXPECT_TRUE(channel.Fire("e"));
  EXPECT_TRUE(channel.Fire("e", std::make_shared<Promise>(7), std::string("data")));
  EXPECT_THAT(calls, ElementsAre("first", "second", "first#7:data", "second#7:data"));
}

TEST_F(EventsChannelTest, AHandlerAddedTwiceRunsTwiceAndUnsubscribeRemovesOneOccurrence) {
  const auto handler = Recorder("h");
  channel.SubscribeManual("e", handler);
  channel.SubscribeManual("e", Recorder("other"));
  channel.SubscribeManual("e", handler);
  channel.Fire("e");
  EXPECT_THAT(calls, ElementsAre("h", "other", "h"));
  calls.clear();
  // The list is h, other, h. What is left runs as other, h, so it is the first occurrence that
  // went; removing the last would have left h, other.
  channel.Unsubscribe("e", handler);
  channel.Fire("e");
  EXPECT_THAT(calls, ElementsAre("other", "h"));
  calls.clear();
  // A copy is the same handler; a second lambda with the same body is not.
  const auto copy = handler;
  channel.Unsubscribe("e", copy);
  // This matches nothing in the list and removes nothing, so "other" still runs below.
  channel.Unsubscribe("e", Recorder("other"));
  channel.Fire("e");
  EXPECT_THAT(calls, ElementsAre("other"));
}

TEST_F(EventsChannelTest, ACaughtExceptionIsLoggedAndTheNextHandlerStillRuns) {
  channel.SubscribeManual("e", [](const PromisePtr&, const std::any&) { throw std::runtime_error("handler broke"); });
  channel.SubscribeManual("e", Recorder("second"));
  // Fire returns true because the event had handlers, even though one of them failed.
  EXPECT_TRUE(channel.Fire("e"));
  EXPECT_THAT(calls, ElementsAre("second"));
  ASSERT_THAT(log.lines, ::testing::SizeIs(1));
  EXPECT_EQ(log.lines[0], (testing::LoggedLine{"Logs", LogLevel::Error, "handler broke"}));
}

TEST_F(EventsChannelTest, WithoutCatchingTheExceptionEndsTheFiring) {
  // The second argument decides what happens to an exception. With false it reaches the caller of
  // Fire, the handlers after it are skipped and nothing is logged.
  EventsChannel strict("strict", false);
  strict.SubscribeManual("e", [](const PromisePtr&, const std::any&) { throw std::runtime_error("handler broke"); });
  strict.SubscribeManual("e", Recorder("second"));
  EXPECT_THROW(strict.Fire("e"), std::runtime_error);
  EXPECT_THAT(calls, IsEmpty());
  EXPECT_THAT(log.lines, IsEmpty());
  EXPECT_EQ(strict.Name, "strict");
}

TEST_F(EventsChannelTest, HandlersChangingTheListWhileFiringTakeEffectNextTime) {
  const auto late = Recorder("late");
  // The variable has to exist before the lambda that captures it by reference, so it gets a
  // placeholder first. The placeholder is replaced before anything is subscribed, and "unused" is
  // never recorded.
  EventsChannel::EventHandler self = Recorder("unused");
  self = [&](const PromisePtr&, const std::any&) {
    calls.push_back("self");
    channel.Unsubscribe("e", self);
    channel.SubscribeManual("e", late);
  };
  channel.SubscribeManual("e", self);
  channel.SubscribeManual("e", Recorder("after"));
  // This firing goes by the list as it stood at the start: self, after. By then self has removed
  // itself and added late at the end, so the next one runs after, late.
  channel.Fire("e");
  EXPECT_THAT(calls, ElementsAre("self", "after"));
  calls.clear();
  channel.Fire("e");
  EXPECT_THAT(calls, ElementsAre("after", "late"));
}

TEST_F(EventsChannelTest, PromisesAreNumberedFromZeroInFiringOrder) {
  std::vector<int> ids;
  channel.SubscribeManual("e", [&](const PromisePtr& p, const std::any&) { ids.push_back(p->EventId); });
  EXPECT_EQ(channel.FireWithPromise("e")->EventId, 0);
  // The caller gets a promise even when nobody follows the event, and its number is used up. That
  // is why the handler of "e" sees 0 and 2.
  EXPECT_EQ(channel.FireWithPromise("nobody")->EventId, 1);  // counted even with no handler
  EXPECT_EQ(channel.FireWithPromise("e", std::string("x"))->EventId, 2);
  EXPECT_THAT(ids, ElementsAre(0, 2));
}

TEST_F(EventsChannelTest, AHandlerAnswersThroughThePromiseLater) {
  PromisePtr kept;
  channel.SubscribeManual("ask", [&](const PromisePtr& p, const std::any& data) {
    EXPECT_EQ(std::any_cast<int>(data), 20);
    kept = p;
  });
  const PromisePtr promise = channel.FireWithPromise("ask", 20);
  // The handler and the caller share one promise object, so finishing it through kept reaches
  // whoever subscribed through promise.
  ASSERT_EQ(kept, promise);
  std::vector<int> results;
  promise->Subscribe([&](Promise& p) { results.push_back(std::any_cast<int>(p.Result)); });
  EXPECT_FALSE(promise->IsFinished());
  EXPECT_THAT(results, IsEmpty());
  kept->Finish(21);
  EXPECT_THAT(results, ElementsAre(21));
}

TEST_F(EventsChannelTest, FinishKeepsTheFirstResultAndRaisesOnDoneOnce) {
  Promise promise(3);
  int done = 0;
  promise.OnDone.Subscribe([&](Promise&) { ++done; });
  promise.Finish(std::string("first"));
  // A second Finish changes nothing: the counter stays at 1 and the result stays "first".
  promise.Finish(std::string("second"));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(std::any_cast<std::string>(promise.Result), "first");
  EXPECT_TRUE(promise.IsFinished());
}

TEST_F(EventsChannelTest, SubscribingToAFinishedPromiseCallsBackAtOnceWithTheResult) {
  Promise promise(0);
  promise.Finish(std::string("ready"));
  std::vector<std::string> seen;
  promise.Subscribe([&](Promise& p) { seen.push_back(std::any_cast<std::string>(p.Result)); });
  EXPECT_THAT(seen, ElementsAre("ready"));
  // The callback was run directly and not stored, so nothing remains in OnDone that could run
  // again.
  EXPECT_TRUE(promise.OnDone.empty());
}

TEST_F(EventsChannelTest, SubscribeLastsUntilTheNextSceneUnloadSubscribeManualStays) {
  engine::Scene scene = d.world().CreateScene("Level");
  // The unload event is shared by everything in the world, so the test compares against a baseline
  // count instead of expecting zero.
  const std::size_t hooksBefore = engine::SceneManager::sceneUnloaded().count();
  channel.Subscribe("e", Recorder("scene-bound"));
  channel.SubscribeManual("e", Recorder("manual"));
  channel.Fire("e");
  EXPECT_THAT(calls, ElementsAre("scene-bound", "manual"));
  calls.clear();

  engine::SceneManager::UnloadScene(scene);
  d.Step();
  channel.Fire("e");
  EXPECT_THAT(calls, ElementsAre("manual"));
  // The hook went with its handler.
  EXPECT_EQ(engine::SceneManager::sceneUnloaded().count(), hooksBefore);
}

TEST_F(EventsChannelTest, TheUnloadHookOfAGoneChannelDoesNothing) {
  engine::Scene scene = d.world().CreateScene("Level");
  const std::size_t hooksBefore = engine::SceneManager::sceneUnloaded().count();
  {
    // The inner scope ends the channel while its unload hook is still registered. The unload below
    // then runs that hook, which must not touch the channel and must still be removed.
    EventsChannel shortLived("short", true);
    shortLived.Subscribe("e", Recorder("x"));
  }
  engine::SceneManager::UnloadScene(scene);
  d.Step();
  EXPECT_EQ(engine::SceneManager::sceneUnloaded().count(), hooksBefore);
}

TEST_F(EventsChannelTest, DestroyForgetsEveryHandler) {
  channel.SubscribeManual("a", Recorder("a"));
  channel.SubscribeManual("b", Recorder("b"));
  // Both events are checked afterwards because Destroy clears the whole channel, not one event's
  // list.
  channel.Destroy();
  EXPECT_FALSE(channel.Fire("a"));
  EXPECT_FALSE(channel.Fire("b"));
  EXPECT_THAT(calls, IsEmpty());
}

TEST(PairPacketsTest, FieldsInOrderBigEndian) {
  IntPairPacket ints;
  ints.A = 1;
  ints.B = -2;
  EXPECT_THAT(ints.ToBytes(), ElementsAre(0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE));
  IntPairPacket intsBack;
  SerializablePacket::FromBytes(ints.ToBytes(), intsBack);
  EXPECT_EQ(intsBack.A, 1);
  EXPECT_EQ(intsBack.B, -2);

  StringPairPacket texts;
  texts.A = "key";
  // The "ä" takes two bytes in UTF-8, so a length counted in characters would cut this text short.
  texts.B = "välue";
  StringPairPacket textsBack;
  SerializablePacket::FromBytes(texts.ToBytes(), textsBack);
  EXPECT_EQ(textsBack.A, "key");
  EXPECT_EQ(textsBack.B, "välue");
}

TEST(SceneFieldTest, IsSetOnceItNamesAScene) {
  EXPECT_FALSE(SceneField().IsSet());
  const SceneField field("SafeZone");
  EXPECT_TRUE(field.IsSet());
  // The field converts to a string reference by itself, so it can be passed where a scene name is
  // expected.
  const std::string& name = field;
  EXPECT_EQ(name, "SafeZone");
  EXPECT_EQ(field.SceneName(), "SafeZone");
}

}  // namespace
}  // namespace Vessik::Networking
