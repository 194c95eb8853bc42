// The player-against-player death panel of the HUD template with a scripted killer and the
// local orbit camera: the killer's name in the title or its own label, the turn toward the
// killer and the fade once the focus ends, and a killer that vanishes ending the focus.
#include <gtest/gtest.h>

#include "character/player/player_camera_controller.h"
#include "combat/damage_interfaces.h"
#include "content/localization/localization_table.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/event_system.h"
#include "hud_test_support.h"
#include "client/playerdata/player_data_manager.h"
#include "content/items/currency.h"
#include "ui/hud/death_panels.h"
#include "ui/hud/mobile_input.h"
#include "ui/hud/phase_widgets.h"

namespace {

using Korvane::UI::UIProbe;

// Stands in for the dealer of the last hit: a player on team 2 with neither network identity nor
// health, so the panel has to work from the remaining answers. Name and position come from the
// game object itself, which means that creating the object as "bravo" and moving its transform is
// all the setup a killer needs.
class Killer final : public engine::Behaviour, public Korvane::IDamageDealer {
  KORVANE_TYPE(Killer, engine::Behaviour, "HudTest.Killer")

 public:
  engine::NetworkIdentity* networkIdentity() override { return nullptr; }
  bool IsPlayer() const override { return true; }
  std::int8_t GetTeamID() const override { return 2; }
  Korvane::UnitType GetUnitType() const override { return Korvane::UnitType::Player; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return name(); }
};

// FormatKillerTitle rewrites the title in place and returns whether it found a slot. Each table
// row checks both the return value and the rewritten string.
TEST(KillerTitle, EverySlotTakesTheEscapedNameInTheHighlightColour) {
  const struct {
    const char* title;
    const char* name;
    // The expected return value. False means that the title had no slot and was left as it was, so
    // the name has to be shown somewhere else.
    bool inTitle;
    const char* result;
  } cases[] = {
      {"You have been killed by", "bravo", false, "You have been killed by"},
      {"{0} got you", "bravo", true, "<color=#FFAF02>bravo</color> got you"},
      {"{0}, {0}!", "b", true, "<color=#FFAF02>b</color>, <color=#FFAF02>b</color>!"},
  };
  for (const auto& c : cases) {
    std::string title = c.title;
    EXPECT_EQ(DeadInfoPanelManager::FormatKillerTitle(title, c.name), c.inTitle) << c.title;
    EXPECT_EQ(title, c.result);
  }
  // The highlight tag holds no "x", so finding one proves that the name's text survived. The form
  // of the escaping is left open: only the raw opening tag is ruled out.
  std::string title = "{0}";
  DeadInfoPanelManager::FormatKillerTitle(title, "<color=red>x</color>");
  EXPECT_EQ(title.find("<color=red>"), std::string::npos) << "the name's markup does not open a tag: " << title;
  EXPECT_NE(title.find("x"), std::string::npos);
}

// Loads the match HUD with a camera and a killer in the scene. A fatal failure in SetUp makes
// gtest skip the test body, so the tests use the pointers without checking them again.
class DeathPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
    camera = engine::GameObject::Create("Camera")->AddComponent<Korvane::PlayerCameraController>();
    killer = engine::GameObject::Create("bravo")->AddComponent<Killer>();
    // Ten units along +x, so that a turn toward the killer shows up as a growing x in the camera's
    // forward vector.
    killer->transform()->SetPosition({10, 0, 0});
    d.Step();
    panel = DeadInfoPanelManager::instance();
    ASSERT_NE(panel, nullptr);
  }
  engine::Vector3 CameraForward() { return camera->transform()->forward(); }
  engine::testing::Driver d;
  Korvane::PlayerCameraController* camera = nullptr;
  Killer* killer = nullptr;
  DeadInfoPanelManager* panel = nullptr;
};

TEST_F(DeathPanel, TheNameStandsApartTheCameraTurnsToTheKillerAndTheFocusEndsInAFade) {
  // Set before the death. One second is long enough to observe the turn over 20 steps and short
  // enough for the wait further down.
  panel->focusingTime = 1;
  panel->OnPlayerDead(killer, 1);
  d.Step();
  EXPECT_TRUE(UIProbe::Read("MatchHUD/DeadInfoPanel/Panel").active);
  EXPECT_EQ(UIProbe::Read("MatchHUD/DeadInfoPanel/Panel/Title").text, "You have been killed by");
  EXPECT_TRUE(UIProbe::Read("MatchHUD/DeadInfoPanel/Panel/KillerName").active);
  EXPECT_EQ(UIProbe::Read("MatchHUD/DeadInfoPanel/Panel/KillerName").text, "bravo");
  // Sampled after the first step, so the 0.1 demanded below has to come from the turn during the
  // next 20 steps.
  const float before = CameraForward().x;
  d.Steps(20);
  EXPECT_GT(CameraForward().x, before + 0.1f) << "turning toward the killer on +x";
  EXPECT_TRUE(panel->isFocusing());
  EXPECT_FALSE(panel->followingTarget);
  // The cap of 200 steps turns a focus that never ends into failed expectations instead of an
  // endless loop.
  for (int i = 0; i < 200 && !panel->followingTarget; ++i) d.Step();
  EXPECT_FALSE(panel->isFocusing());
  EXPECT_TRUE(panel->followingTarget) << "after the fade the camera orbits the killer";
  // A lower bound only: the camera must not start following before the full focusing time of 1 s
  // has passed since the death.
  EXPECT_GE(engine::Time::time(), panel->deathTime + 1);

  // The respawn must undo both results of the death, the visible panel and the orbiting camera.
  panel->OnPlayerRespawn();
  d.Step();
  EXPECT_FALSE(UIProbe::Read("MatchHUD/DeadInfoPanel/Panel").active);
  EXPECT_FALSE(panel->followingTarget);
}

// The countdown ring sits on the respawn button: a tap there, once the button unlocks,
// has to reach the button rather than the ring or its seconds.
TEST_F(DeathPanel, TheRespawnButtonsTakeTheTapThroughTheCountdownDrawnOverThem) {
  panel->OnPlayerDead(killer, 1);
  // Waits for the cooldown to run out with a cap of 2000 steps. The assertion after it separates a
  // cooldown that never ends from a button that cannot be reached.
  for (int i = 0; i < 2000 && panel->isCooldown; ++i) d.Step();
  ASSERT_FALSE(panel->isCooldown);
  for (const char* button : {"MatchHUD/DeadInfoPanel/Panel/Respawn", "MatchHUD/DeadInfoPanel/Panel/InstantRespawn"}) {
    SCOPED_TRACE(button);
    engine::GameObject* target = UIProbe::Find(button);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(UIProbe::Read(button).interactable);
    // The tap goes through the event system instead of calling Click on the button, because Click
    // would succeed even with another graphic on top. The result names the object that took the
    // tap, which the failure message prints.
    const engine::TapResult tap = engine::EventSystem::Tap(target);
    ASSERT_TRUE(tap.placed);
    EXPECT_TRUE(tap.Reached(target)) << (tap.hit ? tap.hit->name() : std::string("nothing")) << " took it";
  }
}

TEST_F(DeathPanel, ATranslationWithASlotTakesTheNameAndAVanishingKillerEndsTheFocusAtOnce) {
  auto& table = Korvane::LocalizationTable::instance();
  // The table is one shared instance. The test fills it with a single language and empties it
  // again at its end, so that the replaced title does not reach other tests.
  table.Reset({"English"});
  // Set before the death, so the title made for it has a slot. With the name inside the title, the
  // separate KillerName label stays hidden.
  table.SetTerm(DeadInfoPanelManager::kKilledByTerm, {"Killed by {0}"});
  // Far longer than the few steps of this test, so a focus that ends here can only have ended
  // because the killer vanished.
  panel->focusingTime = 100;
  panel->OnPlayerDead(killer, 1);
  d.Step();
  EXPECT_EQ(UIProbe::Read("MatchHUD/DeadInfoPanel/Panel/Title").text, "Killed by <color=#FFAF02>bravo</color>");
  EXPECT_FALSE(UIProbe::Read("MatchHUD/DeadInfoPanel/Panel/KillerName").active);
  d.Steps(3);
  ASSERT_TRUE(panel->isFocusing());
  engine::Object::Destroy(killer->gameObject());
  d.Step();
  d.Step();
  EXPECT_FALSE(panel->isFocusing()) << "the focus does not wait out its 100 s";
  // GetFader can return null, so the pointer is tested before its member is called. The pending
  // action shows that a lost killer still leads into a fade and not into a hard cut.
  EXPECT_TRUE(KorvaneUI::Fader::GetFader("Match") && KorvaneUI::Fader::GetFader("Match")->IsActionPending())
      << "the fade is queued";
  table.Reset({});
}

}  // namespace

namespace {

using Korvane::UI::DeadInfoPanelPvE;

// The first death costs nothing, and each later one takes a life down to zero: with a limit of 2,
// death 2 leaves 2 - (2 - 1) = 1 and death 3 leaves 0. A negative limit means no limit and gives
// the largest 32-bit integer.
TEST(CooperativeLives, TheLivesLeftOfALimitAfterDeaths) {
  const struct {
    std::int32_t limit;
    // Unsigned, so subtracting one from zero deaths would wrap around. The row {2, 0, 2} guards
    // that case.
    std::uint32_t deaths;
    std::int32_t left;
  } cases[] = {{2, 1, 2}, {2, 0, 2}, {2, 2, 1}, {2, 3, 0}, {2, 9, 0}, {-1, 1, 2147483647}, {-1, 40, 2147483647}, {0, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(DeadInfoPanelPvE::RemainingLives(c.limit, c.deaths), c.left) << c.limit << " " << c.deaths;
}

TEST(CooperativeLives, APaidRespawnNeedsEveryPartOfTheFeeStaminaIncluded) {
  engine::testing::Driver d;
  // A reference to the player data held by the manager, so the balances written here are the ones
  // that BalanceCovers reads.
  auto& data = Korvane::PlayerDataManager::playerData();
  data.CurrencyData->Diamond = 10;
  data.CurrencyData->Coin = 5;
  data.RestData->stamina = 3;
  Korvane::CurrencyAmount fee;
  fee.diamondAmount = 10;
  EXPECT_TRUE(DeadInfoPanelPvE::BalanceCovers(fee)) << "the level's 10 diamonds, exactly held";
  // Holding exactly the fee is enough: 10 against 10 passed above, and 11 against 10 must fail.
  fee.diamondAmount = 11;
  EXPECT_FALSE(DeadInfoPanelPvE::BalanceCovers(fee));
  // Back to an affordable amount, so that the stamina alone decides: 4 asked, 3 held.
  fee.diamondAmount = 10;
  fee.staminaAmount = 4;
  EXPECT_FALSE(DeadInfoPanelPvE::BalanceCovers(fee)) << "stamina short";
  // Cleared for the same reason. Without it the stamina would still refuse the fee and the copper
  // check would prove nothing.
  fee.staminaAmount = 0;
  fee.copperAmount = 1;
  EXPECT_FALSE(DeadInfoPanelPvE::BalanceCovers(fee)) << "a currency the player has none of";
}

// Shares the HUD template with the player-against-player tests but drives the cooperative panel,
// mostly through its own callbacks and without a running match.
class CooperativePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
    d.Step();
    panel = DeadInfoPanelPvE::instance();
    ASSERT_NE(panel, nullptr);
    // Shortened before any death starts the countdown, so that RunToFailure can reach the end of
    // it within its 300 steps.
    hudtest::At<Korvane::UI::CountdownUI>("MatchHUD/DeadInfoPanelPvE/Main/RespawnTimer")->duration = 1;
  }
  bool Shown(const char* path) { return UIProbe::Read(std::string("MatchHUD/DeadInfoPanelPvE/") + path).active; }
  // Steps until the panel enters the failed state; false after 5 s.
  bool RunToFailure() {
    for (int i = 0; i < 300 && panel->currentAnimState != panel->gameFailedAnim; ++i) d.Step();
    // Compares the state again instead of looking at the step count, so reaching it on the last
    // step still counts as success.
    return panel->currentAnimState == panel->gameFailedAnim;
  }
  engine::testing::Driver d;
  DeadInfoPanelPvE* panel = nullptr;
};

TEST_F(CooperativePanel, EveryDeathLeftDeadReachesTheFailedStateThroughTheCountdown) {
  // Three rounds on the same panel, so anything that one death leaves behind breaks the next
  // round.
  for (std::uint32_t death = 1; death <= 3; ++death) {
    panel->OnPlayerDead(nullptr, death);
    d.Step();
    EXPECT_TRUE(Shown("Main")) << death;
    EXPECT_EQ(panel->currentAnimState, "PVEDeadTeamGame");
    EXPECT_TRUE(Shown("Main/RespawnTimer")) << "counting while dead";
    EXPECT_TRUE(Korvane::UI::MobileInputManager::instance()->IsSet(Korvane::UI::MobileInputHidingReason::PlayerDead));
    EXPECT_TRUE(Shown("Main/Retry/Off")) << "no match: no respawn allowed";
    ASSERT_TRUE(RunToFailure()) << "death " << death;
    // Entering the failed state clears canShow. The respawn has to lift that again, because the
    // next round expects Main to appear.
    EXPECT_FALSE(panel->canShow);
    panel->OnPlayerRespawn();
    d.Step();
    EXPECT_FALSE(Shown("Main"));
    // The empty state matters for the next round: a leftover failed state would let RunToFailure
    // return at once without any countdown.
    EXPECT_TRUE(panel->currentAnimState.empty());
    EXPECT_FALSE(Korvane::UI::MobileInputManager::instance()->IsSet(Korvane::UI::MobileInputHidingReason::PlayerDead));
  }
}

TEST_F(CooperativePanel, AFailedMatchFailsOnceAndItsEndHidesThePanel) {
  panel->OnPlayerDead(nullptr, 1);
  d.Step();
  // No step follows before the checks, so the state must change inside the call itself.
  panel->OnGameStateChanged(Korvane::GameState::GameFailed);
  EXPECT_EQ(panel->currentAnimState, "PVEDeadAllplayer");
  EXPECT_FALSE(panel->canShow);
  // An arbitrary marker. If the second failure entered the state again, it would overwrite "Other"
  // with "PVEDeadAllplayer".
  panel->SwitchPanelAnim("Other");
  panel->OnGameStateChanged(Korvane::GameState::GameFailed);
  EXPECT_EQ(panel->currentAnimState, "Other") << "a second failure does not enter the state again";
  // The end of the match hides the panel without a respawn, so it also has to clear the flag for
  // the dead player.
  panel->OnGameStateChanged(Korvane::GameState::GameEnded);
  d.Step();
  EXPECT_FALSE(Shown("Main"));
  EXPECT_FALSE(panel->isPlayerDead);
}

TEST_F(CooperativePanel, WithoutAKillerTheFocusEndsAtOnceAndTheViewFollowsAfterTheFade) {
  panel->OnPlayerDead(nullptr, 1);
  // With a null killer there is nothing to look at. Sixty steps are about one second, which leaves
  // room for the fade but not for a focus.
  for (int i = 0; i < 60 && !panel->isCamFollowTeammate; ++i) d.Step();
  EXPECT_TRUE(panel->isCamFollowTeammate);
  EXPECT_LT(engine::Time::time(), 2.0f) << "well before the 6 s of a team's focus";
}

}  // namespace
