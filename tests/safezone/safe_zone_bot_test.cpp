// A hub visitor from its shipped template on the hub's grounds (data/): the weighted choice of
// places, the leave time its decisions set, the scene's places, the remote calls' misuse, and
// the body's locomotion parameters.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/templates/spawnable_prefab_manager.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/string_hash.h"
#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/net/network_writer.h"
#include "hub_worlds.h"
#include "safezone/safe_zone_bot_destination_handler.h"

namespace Korvane {
namespace safe_zone_bot_test {

using match_test::kServer;

// Spawns one visitor from its prefab in the server's world of a hub with no phones and drives it
// by hand. The constructor instantiates the prefab and keeps pointers to its commander, which
// picks places and leave times, and to its body, which moves and animates. Tests then overwrite
// the commander's public fields or call single methods and read the result back. Work on the
// visitor goes through In, which makes the server's world current for the call; frames pass only
// when a test steps the driver outside it.
class SafeZoneBot : public ::testing::Test {
 protected:
  SafeZoneBot() {
    hub.m.In(kServer, [&] {
      engine::GameObject* object = engine::Object::Instantiate(
          SpawnablePrefabManager::GetSpawnablePrefab("SafeZoneBot"), engine::Vector3{0, 0, 6}, engine::Quaternion::identity);
      commander = object->GetComponent<SafeZoneBotCommander>();
      body = object->GetComponent<SafeZoneBotController>();
    });
    // Two frames pass before a test body starts, so tests meet a visitor that has already been
    // through its first updates.
    hub.m.Steps(2);
  }
  template <class F>
  auto In(F f) {
    return hub.m.In(kServer, f);
  }
  // The defaults describe an ordinary decision: an empty leave range and no leaving. A range with
  // equal ends, such as {200, 200}, leaves nothing to chance, so a test can expect an exact time.
  SafeZoneBotMoveDecision Decision(const char* place, int chance, Range avoidLeave = {0, 0}, bool leave = false) {
    SafeZoneBotMoveDecision d;
    d.destinationPointIdentifier = place;
    d.chance = chance;
    d.avoidLeaveTimer = avoidLeave;
    d.isLeaveDecision = leave;
    return d;
  }

  hub_test::HubWorlds hub{0};
  // Plain pointers to components that live in the hub's world; they stay null if the prefab lacks
  // the component, which the first test checks.
  SafeZoneBotCommander* commander = nullptr;
  SafeZoneBotController* body = nullptr;
};

TEST_F(SafeZoneBot, TheShippedTemplateCarriesItsPlacesAndItsBody) {
  ASSERT_NE(commander, nullptr);
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(commander->safeZoneBotMoveDecisions.empty());
  EXPECT_NE(commander->agent(), nullptr);
  EXPECT_FALSE(body->IsPlayer()) << "a visitor is no human player";
  EXPECT_EQ(body->GetHealthComp(), nullptr) << "nor can it be hurt";
  EXPECT_TRUE(body->IsVisible()) << "a body without renderers counts as visible";
}

TEST_F(SafeZoneBot, ASingleDecisionAlternatesWithNoneAndAZeroChanceIsTakenFirstInOrder) {
  In([&] {
    commander->safeZoneBotMoveDecisions = {Decision("Plaza", 3)};
    const SafeZoneBotMoveDecision* first = commander->ChooseNextMoveDecision();
    // Compares addresses: the choice must be the element in the commander's own list, not a copy
    // of it.
    EXPECT_EQ(first, &commander->safeZoneBotMoveDecisions[0]);
    // The current decision is left out of the draw: nothing remains.
    commander->OnSetMoveDecision(first);
    commander->safeZoneBotMoveDecisions = {Decision("Plaza", 0), Decision("Market", 0)};
    EXPECT_EQ(commander->ChooseNextMoveDecision(), &commander->safeZoneBotMoveDecisions[0])
        << "with every weight 0 the draw is 0 and the first in order has reached it";
  });
  // Through the decision step itself: the one decision, then none, then the decision again.
  In([&] {
    commander->safeZoneBotMoveDecisions = {Decision("Plaza", 3)};
    commander->wanderProbability = 0;
    // The three waits below may take 3 x 100 steps of 0.5 s, 150 s in all, longer than the 30 to
    // 90 s a visitor starts with. At 1000 s the leave time cannot run out and disturb the
    // sequence.
    commander->leaveTimer.SetCooldown(1000);
  });
  std::vector<bool> chosen;
  for (int i = 0; i < 3; ++i) {
    // Without a server the visitor takes no step of its own: the test runs each one when due.
    ASSERT_TRUE(hub.m.d.RunUntil([&] { return In([&] { return commander->moveCooldown().IsCooldownFinish(); }); }, 100, 0.5));
    In([&] {
      commander->UpdateAI();
      chosen.push_back(commander->currentMoveDecision() != nullptr);
    });
  }
  // The second step leaves out the current decision and ends with none; the third then has nothing
  // to leave out, so the same decision can be drawn again.
  EXPECT_EQ(chosen, (std::vector<bool>{true, false, true}));
}

TEST_F(SafeZoneBot, TheFirstDecisionPushesTheLeaveTimeOnceAndALeaveDecisionReplacesIt) {
  In([&] {
    const float before = commander->leaveTimer.GetRemainingTime();
    // Accepts a starting time of 30 to 90 s with a tenth of a second to spare at either end.
    EXPECT_GE(before, 29.9f);
    EXPECT_LE(before, 90.1f);
    SafeZoneBotMoveDecision longStay = Decision("Plaza", 1, {200, 200});
    // The whole test runs inside one In call without a step, so the clock stands still and the
    // remaining time equals what was just set, within rounding.
    commander->OnSetMoveDecision(&longStay);
    EXPECT_NEAR(commander->leaveTimer.GetRemainingTime(), 200, 0.01f);
    EXPECT_TRUE(commander->avoidedLeaveOnce);
    SafeZoneBotMoveDecision longer = Decision("Plaza", 1, {300, 300});
    commander->OnSetMoveDecision(&longer);
    EXPECT_NEAR(commander->leaveTimer.GetRemainingTime(), 200, 0.01f) << "once in a visitor's life";
    SafeZoneBotMoveDecision leave = Decision("Gate", 1, {10, 10}, true);
    // The leave decision gets through although the one push is already spent, and it may shorten
    // the time: 200 s becomes 10 s.
    commander->OnSetMoveDecision(&leave);
    EXPECT_NEAR(commander->leaveTimer.GetRemainingTime(), 10, 0.01f);
    EXPECT_TRUE(commander->isLeaving);
    commander->OnSetMoveDecision(&longer);
    EXPECT_NEAR(commander->leaveTimer.GetRemainingTime(), 10, 0.01f) << "a leaving visitor keeps its time";
  });
}

TEST_F(SafeZoneBot, ThePlacesOfTheSceneGiveNavigationPointsNearTheNearestSpot) {
  In([&] {
    SafeZoneBotDestinationHandler* places = SafeZoneBotDestinationHandler::instance();
    ASSERT_NE(places, nullptr);
    // Starts away from zero, so the zero expected after the failed lookup must have been written
    // by the call.
    engine::Vector3 point{1, 1, 1};
    EXPECT_FALSE(places->GetDestination("Nowhere", body, point));
    EXPECT_EQ(point, (engine::Vector3{0, 0, 0}));
    // The visitor stands by the plaza's east spot (5, 0, 8), nearer than its centre (0, 0, 6).
    body->transform()->SetPosition({6, 0, 9});
    // Repeated because the point may differ from call to call; every one has to stay near the same
    // spot.
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(places->GetDestination("Plaza", body, point));
      // The visitor is about 1.4 from the east spot and 6.7 from the centre. The centre lies about
      // 5.4 from the east spot, so returning the centre itself would break the 3.5 bound.
      EXPECT_LE((point - engine::Vector3{5, 0, 8}).magnitude(), 3.0f + 0.5f) << i;
    }
    // A decision whose place is unknown keeps the visitor where it stands.
    EXPECT_EQ(Decision("Nowhere", 1).GetDestination(body), (engine::Vector3{6, 0, 9}));
  });
}

TEST_F(SafeZoneBot, RemoteCallsOutsideTheirSideAreLoggedAndDoNothing) {
  In([&] {
    engine::testing::MultiDriver& d = hub.m.d;
    // Drops earlier lines, so a match below can only come from the calls made here.
    d.ClearLogs();
    // No server runs in this world: nothing is sent.
    commander->RpcSetDestination({1, 0, 1});
    commander->RpcSetDisturbedDestination({1, 0, 1}, {2, 0, 2});
    commander->RpcResetPathInternal();
    const auto logged = [&](const std::string& text) {
      for (const auto& line : d.logs())
        if (line.severity == engine::LogSeverity::Error && line.text == text) return true;
      return false;
    };
    EXPECT_TRUE(logged("RPC Function RpcSetDestination called on client."));
    EXPECT_TRUE(logged("RPC Function RpcSetDisturbedDestination called on client."));
    EXPECT_TRUE(logged("RPC Function RpcResetPathInternal called on client."));
    // Nor does a client run here: a received call is ignored.
    const engine::Vector3 before = commander->pathEndPosition;
    engine::NetworkWriter args;
    args.Write(engine::Vector3{7, 0, 7});
    engine::NetworkReader reader(args.ToArray());
    // True only says that the hash found a handler and the call was dispatched; the unchanged path
    // end below shows that the handler did nothing with (7, 0, 7).
    EXPECT_TRUE(commander->InvokeRpc(engine::StringHash("SafeZoneBotCommander.RpcSetDestination"), reader));
    EXPECT_TRUE(logged("RPC RpcSetDestination called on server."));
    EXPECT_EQ(commander->pathEndPosition, before);
  });
}

TEST_F(SafeZoneBot, AStandingBodyFadesItsMovementAtTwoAndAHalfPerSecond) {
  auto load = engine::AnimatorController::Load(hub_test::ReadData("safezone/SafeZonePlayerAnimator.controller"),
                                               "SafeZonePlayerAnimator.controller");
  ASSERT_TRUE(load) << load.error;
  In([&] {
    body->cAnimator()->SetController(load.asset);
    // Both weights start at full, so that the fade has something to take away.
    body->cAnimator()->SetFloat("MoveMagnitude", 1);
    body->cAnimator()->SetFloat("RunningWeight", 1);
    body->UpdateMovement();
    EXPECT_EQ(body->globalMoveVector, (engine::Vector3{0, 0, 0})) << "no path, no movement";
    // The frame time is passed in by hand: 0.2 s x 2.5 = 0.5, which takes each weight from 1 to
    // 0.5.
    body->UpdateAnimator(0.2f, false);
    EXPECT_NEAR(body->cAnimator()->GetFloat("MoveMagnitude"), 0.5f, 1e-4);
    EXPECT_NEAR(body->cAnimator()->GetFloat("RunningWeight"), 0.5f, 1e-4);
    EXPECT_EQ(body->cAnimator()->GetFloat("MovementSpeed"), 1);
    // 0.4 s x 2.5 = 1 is more than the 0.5 left, so the fade must stop at 0 and not go negative;
    // hence the exact comparison.
    body->UpdateAnimator(0.4f, false);
    EXPECT_EQ(body->cAnimator()->GetFloat("MoveMagnitude"), 0);
    EXPECT_EQ(body->cAnimator()->GetFloat("RunningWeight"), 0);
  });
}

}  // namespace safe_zone_bot_test
}  // namespace Korvane
