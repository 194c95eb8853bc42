// The zone-control widgets of the HUD template over a headless zone-control match: the rule
// of data/match/Control.json on the game server's world, three zones with trigger colliders,
// their weights pushed by the rule's own capture step. No shipped mode plays zones (the
// "Control" mode is disabled in the game settings) and no scene carries zones, so the HUD runs
// in the server's world, which has no soldier of its own: every held zone shows as the enemy's.
#include <gtest/gtest.h>

#include <vector>

#include "character/equipment/equipment_support.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "hud_test_support.h"
#include "match/control.h"
#include "match/game_manager.h"
#include "match/game_rule_asset.h"
#include "match/match_worlds.h"
#include "ui/hud/indicators.h"
#include "ui/hud/zone_widgets.h"

namespace {

using Korvane::Control;
using Korvane::UI::ControlZoneIndicator;
using Korvane::UI::UIProbe;
using Korvane::UI::ZoneWeightCanvas;
using match_test::kServer;

constexpr double kStep = 0.02;

// The motor with three zones, as each side's scene would hold it.
void MakeZones() {
  auto* motor = engine::GameObject::Create("Zones");
  motor->AddComponent<Korvane::ControlMotor>();
  for (float x : {0.0f, 30.0f, 60.0f}) {
    auto* zone = engine::GameObject::Create("Zone");
    zone->transform()->SetParent(motor->transform());
    zone->transform()->SetPosition({x, 0, 20});
    zone->AddComponent<Korvane::ControlZone>();
    auto* trigger = zone->AddComponent<engine::BoxCollider>();
    trigger->size = {4, 4, 4};
    trigger->isTrigger = true;
  }
}

class ZoneWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int w : {kServer, 1}) m.In(w, [] {
      equipment_test::DataContent().Install();
      engine::Time::SetFixedDeltaTime(kStep);
      MakeZones();
    });
    m.In(kServer, [&] {
      ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
      Korvane::UI::IndicatorCanvas::instance()->SetupMainCamera(engine::GameObject::Create("Camera")->AddComponent<engine::Camera>());
    });
    std::string error;
    auto rule = m.In(kServer, [&] { return Korvane::LoadGameRuleAsset(hudtest::ReadData("match/Control.json"), "Control.json", &error); });
    ASSERT_TRUE(rule) << error;
    auto* control = dynamic_cast<Control*>(rule.get());
    ASSERT_NE(control, nullptr);
    control->minPlayerCountToStart = 99;  // the test plays itself
    control->enableSpawningFakePlayer = false;
    m.StartServer(rule);
    m.Join(1, "alpha");
    ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(kServer, "alpha") != nullptr; }));
    m.In(kServer, [&] {
      Korvane::GameManager* manager = Korvane::GameManager::instance();
      manager->SetGameState(Korvane::GameState::Playing);
      manager->SetGameStartTime();
    });
    m.Steps(static_cast<int>(5.1 / kStep), kStep);  // past the capture grace
  }
  Control& Rule() { return *static_cast<Control*>(m.Manager(kServer)->gameRule()); }
  // The rule's capture step by one capturer of the team until the weight reaches `weight`.
  void Push(std::uint8_t zone, std::uint8_t team, float weight) {
    m.In(kServer, [&] {
      std::vector<Korvane::PlayerProperties*> capturers{m.Props(kServer, "alpha")};
      const auto short_of = [&] { return team == Control::kTeamA ? Rule().GetZoneWeight(zone) > weight + 1e-3f
                                                                 : Rule().GetZoneWeight(zone) < weight - 1e-3f; };
      for (int i = 0; i < 1000 && short_of(); ++i) Rule().CapturingZone(zone, team, capturers);
    });
  }
  template <class F>
  auto Server(F f) {
    return m.In(kServer, f);
  }

  match_test::MatchWorlds m{1};
};

TEST_F(ZoneWidgets, TheRuleShowsTheModesHudWithAMarkerPerZoneAndTheBarWaitsHidden) {
  EXPECT_TRUE(Server([] { return UIProbe::Read("MatchHUD/ControlUI/Content").active; }));
  ASSERT_NE(Server([] { return ZoneWeightCanvas::instance(); }), nullptr);
  EXPECT_FALSE(Server([] { return UIProbe::Read("MatchHUD/ControlUI/Content/ZoneWeight/Bar").active; }));
  Server([] {
    const auto& markers = Korvane::UI::ControlUI::instance()->zoneIndicators();
    auto& zones = Korvane::ControlMotor::instance()->controlZones();
    ASSERT_EQ(markers.size(), 3u);
    for (std::size_t i = 0; i < markers.size(); ++i) {
      EXPECT_TRUE(markers[i]->initialized);
      EXPECT_EQ(markers[i]->controlZoneID, i);
      EXPECT_EQ(markers[i]->trackedTarget(), zones[i]->transform());
    }
  });
}

TEST_F(ZoneWidgets, AHeldZonePushedPastTheMiddleShowsNeutralOnItsMarkerAndBar) {
  ControlZoneIndicator* marker = Server([] {
    ZoneWeightCanvas::instance()->Show(0);
    return Korvane::UI::ControlUI::instance()->zoneIndicators().at(0).Get();
  });
  ASSERT_NE(marker, nullptr);
  Push(0, Control::kTeamA, -100);
  m.Steps(2, kStep);
  Server([&] {
    EXPECT_EQ(Rule().GetZoneOwnerTeam(0), Control::kTeamA);
    engine::Image* fill = marker->zoneWeightFillImage.Get();
    EXPECT_EQ(fill->color, marker->enemyTeamColor) << "held by a team not this world's";
    EXPECT_FLOAT_EQ(fill->fillAmount, 1);
    EXPECT_TRUE(fill->fillClockwise) << "team A's side";
    EXPECT_FLOAT_EQ(ZoneWeightCanvas::instance()->zoneWeightSlider->value(), 1);
    EXPECT_EQ(ZoneWeightCanvas::instance()->sliderImage->color, ZoneWeightCanvas::instance()->enemyTeamColor);
  });

  Push(0, Control::kTeamB, 10);
  m.Steps(2, kStep);
  Server([&] {
    engine::Image* fill = marker->zoneWeightFillImage.Get();
    EXPECT_EQ(fill->color, marker->neutralColor) << "no longer on its owner's side";
    EXPECT_NEAR(fill->fillAmount, 0.1f, 1e-4);
    EXPECT_FALSE(fill->fillClockwise) << "team B's side";
    EXPECT_NEAR(ZoneWeightCanvas::instance()->zoneWeightSlider->value(), 0.1f, 1e-4);
    EXPECT_EQ(ZoneWeightCanvas::instance()->sliderImage->color, ZoneWeightCanvas::instance()->neutralColor);
  });
  Server([] { ZoneWeightCanvas::instance()->Hide(); });
  EXPECT_FALSE(Server([] { return UIProbe::Read("MatchHUD/ControlUI/Content/ZoneWeight/Bar").active; }));
}

TEST_F(ZoneWidgets, ThreeZonesTakenAtOnceGiveThreeFlagsAndLosingOneTakesTheLast) {
  const auto flags = [&](const char* row) {
    return Server([&] { return UIProbe::Find(std::string("MatchHUD/ControlUI/Content/") + row)->transform()->childCount(); });
  };
  EXPECT_EQ(flags("FlagsA"), 0);
  for (std::uint8_t zone : {0, 1, 2}) Push(zone, Control::kTeamA, -100);
  m.Steps(1, kStep);
  EXPECT_EQ(flags("FlagsA"), 3) << "all at once";
  EXPECT_EQ(flags("FlagsB"), 0);
  Push(2, Control::kTeamB, 10);
  m.Steps(2, kStep);  // a destroyed flag leaves at the end of its frame
  EXPECT_EQ(flags("FlagsA"), 2);
  EXPECT_EQ(Server([] { return UIProbe::Find("MatchHUD/ControlUI/Content/FlagsA")->GetComponent<KorvaneUI::FlagsCounter>()->flags.size(); }),
            2u);
}

}  // namespace
