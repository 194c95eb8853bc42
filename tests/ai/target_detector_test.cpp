// Target detection on one process that owns its units: the three sources of observed
// targets, the pass intervals with and without a target, the closest pick behind the change
// cool-down (the earliest observed among equal distances), a dead or invulnerable target kept
// for its keep time, and the 32-collider sphere buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/ai_target_detector.h"
#include "ai/ai_unit.h"
#include "character/player/unit.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "engine/physics/collider.h"
#include "engine/testing/driver.h"
#include "match/player_properties.h"

namespace target_detector_test {

// A unit of this process with a settable team and state.
class Dummy final : public Korvane::Unit {
  KORVANE_TYPE(Dummy, Korvane::Unit, "AITest.Dummy")

 public:
  // The seeker and the ally are moved to kAITeamID; a unit left on this default counts as a foe in
  // these tests.
  std::int8_t team = 1;
  bool dead = false;
  bool invulnerable = false;
  std::int8_t GetTeamID() const override { return team; }
  // There is no health component behind a dummy: death and invulnerability are just the two flags,
  // which a test can flip at any moment.
  Korvane::Health* GetHealthComp() override { return nullptr; }
  bool IsDead() const override { return dead; }
  bool IsInvulnerable() const override { return invulnerable; }
};

enum class Source { Sphere, AllPlayers, AllUnits };

class Detection : public ::testing::Test {
 protected:
  // The seeker stays at the origin, so a target's distance is simply the length of its position.
  // It has no collider of its own, and its Dummy is what puts it on the AI team.
  Detection() {
    auto* go = engine::GameObject::Create("Seeker");
    go->AddComponent<Dummy>()->team = Korvane::kAITeamID;
    detector = go->AddComponent<Korvane::AITargetDetector>();
    // All bits set, so no layer is filtered out of the search.
    detector->targetLayer = ~0;
    d.Step();
  }

  // Without a collider the unit cannot be found by the sphere search; with player set it also
  // carries PlayerProperties, which sets it apart for the players-only source.
  Dummy* Target(const std::string& name, engine::Vector3 at, bool collider = true, bool player = false) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    if (collider) go->AddComponent<engine::SphereCollider>()->radius = 0.3f;
    if (player) {
      go->AddComponent<engine::NetworkIdentity>();
      go->AddComponent<Korvane::PlayerProperties>();
    }
    return go->AddComponent<Dummy>();
  }
  // Sphere clears both flags, AllUnits sets the first alone and AllPlayers sets both. Targets
  // observed earlier are not cleared by this.
  void Use(Source source) {
    detector->alwaysDetectAllPossibleTargets = source != Source::Sphere;
    detector->alwaysDetectAllPlayersOnly = source == Source::AllPlayers;
  }
  // Sorted by name, so comparisons do not depend on the order of observation. Entries that are
  // empty or not units are skipped.
  std::vector<std::string> Observed() const {
    std::vector<std::string> names;
    for (const auto& t : detector->observedTargets())
      if (auto* unit = dynamic_cast<Korvane::Unit*>(t.Get())) names.push_back(unit->name());
    std::sort(names.begin(), names.end());
    return names;
  }
  // An empty name stands for no current target.
  std::string Current() const {
    auto* unit = dynamic_cast<Korvane::Unit*>(detector->currentTarget());
    return unit ? unit->name() : "";
  }
  // Game seconds.
  void Run(double seconds) { d.Steps(static_cast<int>(seconds / engine::testing::kDefaultFrame + 0.5)); }

  engine::testing::Driver d;
  Korvane::AITargetDetector* detector = nullptr;
};

TEST_F(Detection, EachModeObservesItsOwnSourceAndNeverTheUnitsOwnTeam) {
  struct Case {
    Source source;
    std::vector<std::string> observed;
  };
  // With a range of 5, the sphere finds near at 3 but not far at 10, and misses noCollider at 2
  // and player at 4 for want of a collider. AllUnits takes far as well, so the range does not
  // limit it. The ally at 1 has a collider and is closest, yet appears in no list because of its
  // team.
  const Case cases[] = {
      {Source::Sphere, {"near"}},
      {Source::AllPlayers, {"player"}},
      {Source::AllUnits, {"far", "near", "noCollider", "player"}},
  };
  for (const Case& c : cases) {
    Use(c.source);
    detector->targetDetectionRange = 5;
    std::vector<Dummy*> made = {Target("near", {3, 0, 0}), Target("far", {10, 0, 0}),
                                Target("noCollider", {2, 0, 0}, false), Target("player", {0, 0, 4}, false, true),
                                Target("ally", {1, 0, 0})};
    made.back()->team = Korvane::kAITeamID;
    // Slightly more than the half-second interval without a target, so at least one pass falls
    // within it.
    Run(0.6);
    EXPECT_EQ(Observed(), c.observed) << static_cast<int>(c.source);
    // Both are cleared so that the next case starts without a target, and thus on the short
    // interval; otherwise its 0.6 s could pass without a detection.
    detector->RemoveAllObservedTargets();
    detector->SetCurrentTarget(nullptr);
    for (Dummy* t : made) engine::Object::DestroyImmediate(t->gameObject());
  }
}

TEST_F(Detection, PassesComeEveryHalfSecondWithoutATargetAndEveryOneAndAHalfWithOne) {
  Use(Source::AllUnits);
  // Steps frame by frame and notes each new value of the last detection time. The value at the
  // start is the baseline, so a pass made before the call is not counted.
  auto passTimes = [&](double seconds) {
    std::vector<float> times;
    float last = detector->lastTargetDetectionTime();
    for (int i = 0; i < static_cast<int>(seconds / engine::testing::kDefaultFrame); ++i) {
      d.Step();
      if (detector->lastTargetDetectionTime() != last) times.push_back(last = detector->lastTargetDetectionTime());
    }
    return times;
  };
  const std::vector<float> idle = passTimes(2.2);
  ASSERT_GE(idle.size(), 3u);
  // Passes land on whole frames, hence the tolerance around the interval.
  for (std::size_t i = 1; i < idle.size(); ++i) EXPECT_NEAR(idle[i] - idle[i - 1], 0.5f, 0.05f);
  Target("foe", {3, 0, 0});
  // Called only to let time pass: the next pass picks the foe, and the longer interval is measured
  // from then on.
  passTimes(0.6);
  ASSERT_EQ(Current(), "foe");
  const std::vector<float> busy = passTimes(5);
  ASSERT_GE(busy.size(), 3u);
  for (std::size_t i = 1; i < busy.size(); ++i) EXPECT_NEAR(busy[i] - busy[i - 1], 1.5f, 0.05f);
}

TEST_F(Detection, TheClosestIsTakenAtOnceAndAnotherOnlyAfterTheChangeCooldown) {
  Use(Source::AllUnits);
  // Equal distances: the one observed first wins.
  Target("east", {4, 0, 0});
  Target("west", {-4, 0, 0});
  ASSERT_TRUE(d.RunUntil([&] { return !Current().empty(); }, 60));
  EXPECT_EQ(Current(), "east");
  const float picked = engine::Time::time();
  Target("close", {1, 0, 0});
  // Just under the 5 s minimum, although close at 1 is much nearer than east at 4.
  Run(4.8);
  EXPECT_EQ(Current(), "east");  // within the 5-to-7-s cool-down
  ASSERT_TRUE(d.RunUntil([&] { return Current() == "close"; }, 400));
  const float switched = engine::Time::time() - picked;
  EXPECT_GE(switched, 5.0f);
  EXPECT_LE(switched, 7.1f);
}

TEST_F(Detection, ADeadOrInvulnerableTargetIsKeptForItsKeepTimeThenTheNextIsTaken) {
  struct Case {
    bool invulnerable;
    bool canObserveInvulnerableTarget;
    std::string after;  // the target once the keep time is over
  };
  // An invulnerable target is let go all the same; only the setting lets it be picked again.
  const Case cases[] = {{false, false, "second"}, {true, false, "second"}, {true, true, "first"}};
  for (const Case& c : cases) {
    Use(Source::AllUnits);
    detector->canObserveInvulnerableTarget = c.canObserveInvulnerableTarget;
    Dummy* first = Target("first", {2, 0, 0});
    Dummy* second = Target("second", {6, 0, 0});
    Run(0.6);
    ASSERT_EQ(Current(), "first");
    if (c.invulnerable) first->invulnerable = true;
    else first->dead = true;
    // The flag is checked 1.9 s and then 3.1 s after it was set, so the keep time ends between the
    // two. The switch comes at most 3.7 s after the start of the case, sooner than the 5 s change
    // cool-down would allow.
    Run(1.9);
    EXPECT_EQ(Current(), "first") << c.invulnerable << c.canObserveInvulnerableTarget;
    Run(1.2);
    EXPECT_EQ(Current(), c.after) << c.invulnerable << c.canObserveInvulnerableTarget;
    engine::Object::DestroyImmediate(first->gameObject());
    engine::Object::DestroyImmediate(second->gameObject());
    // Longer than two passes at the 1.5 s interval, so detection runs with both units gone before
    // the lists are cleared for the next case.
    Run(3.5);
    detector->RemoveAllObservedTargets();
    detector->SetCurrentTarget(nullptr);
  }
}

TEST_F(Detection, WithNoOneLeftTheDeadTargetStaysItsKeepTimeThenNoneIsTaken) {
  Use(Source::AllUnits);
  Dummy* only = Target("only", {2, 0, 0});
  Run(0.6);
  ASSERT_EQ(Current(), "only");
  only->dead = true;
  Run(1.9);
  EXPECT_EQ(Current(), "only");
  Run(1.2);
  // The dead unit still exists in the scene, but it is not picked again.
  EXPECT_EQ(Current(), "");
}

TEST_F(Detection, TheSphereOffersOnlyTheFirst32CollidersInRange) {
  Use(Source::Sphere);
  detector->targetDetectionRange = 10;
  // Fills a grid of 8 by 5, x from -4 to 3 and z from 0 to 4. The farthest, at (-4, 0, 4), is
  // about 5.7 away, so all 40 are inside the range of 10 and only the buffer can hold the count at
  // 32.
  for (int i = 0; i < 40; ++i) Target("t" + std::to_string(i), {static_cast<float>(i % 8) - 4, 0, static_cast<float>(i / 8)});
  Run(0.6);
  EXPECT_EQ(detector->targetCollidersCount(), 32);
  EXPECT_EQ(detector->observedTargets().size(), 32u);
}

}  // namespace target_detector_test
