// The player-against-player death panel of the HUD template with a scripted killer and the
// local orbit camera: the killer's name in the title or its own label, the turn toward the
// killer and the fade once the focus ends, and a killer that vanishes ending the focus.
#include <gtest/gtest.h>

#include "character/player/player_camera_controller.h"
#include "combat/damage_interfaces.h"
#include "content/localization/localization_table.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "hud_test_support.h"
#include "ui/hud/death_panels.h"
#include "ui/hud/phase_widgets.h"

namespace {

using Korvane::UI::UIProbe;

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

TEST(KillerTitle, EverySlotTakesTheEscapedNameInTheHighlightColour) {
  const struct {
    const char* title;
    const char* name;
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
  std::string title = "{0}";
  DeadInfoPanelManager::FormatKillerTitle(title, "<color=red>x</color>");
  EXPECT_EQ(title.find("<color=red>"), std::string::npos) << "the name's markup does not open a tag: " << title;
  EXPECT_NE(title.find("x"), std::string::npos);
}

class DeathPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
    camera = engine::GameObject::Create("Camera")->AddComponent<Korvane::PlayerCameraController>();
    killer = engine::GameObject::Create("bravo")->AddComponent<Killer>();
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
  panel->focusingTime = 1;
  panel->OnPlayerDead(killer, 1);
  d.Step();
  EXPECT_TRUE(UIProbe::Read("MatchHUD/DeadInfoPanel/Panel").active);
  EXPECT_EQ(UIProbe::Read("MatchHUD/DeadInfoPanel/Panel/Title").text, "You have been killed by");
  EXPECT_TRUE(UIProbe::Read("MatchHUD/DeadInfoPanel/Panel/KillerName").active);
  EXPECT_EQ(UIProbe::Read("MatchHUD/DeadInfoPanel/Panel/KillerName").text, "bravo");
  const float before = CameraForward().x;
  d.Steps(20);
  EXPECT_GT(CameraForward().x, before + 0.1f) << "turning toward the killer on +x";
  EXPECT_TRUE(panel->isFocusing());
  EXPECT_FALSE(panel->followingTarget);
  for (int i = 0; i < 200 && !panel->followingTarget; ++i) d.Step();
  EXPECT_FALSE(panel->isFocusing());
  EXPECT_TRUE(panel->followingTarget) << "after the fade the camera orbits the killer";
  EXPECT_GE(engine::Time::time(), panel->deathTime + 1);

  panel->OnPlayerRespawn();
  d.Step();
  EXPECT_FALSE(UIProbe::Read("MatchHUD/DeadInfoPanel/Panel").active);
  EXPECT_FALSE(panel->followingTarget);
}

TEST_F(DeathPanel, ATranslationWithASlotTakesTheNameAndAVanishingKillerEndsTheFocusAtOnce) {
  auto& table = Korvane::LocalizationTable::instance();
  table.Reset({"English"});
  table.SetTerm(DeadInfoPanelManager::kKilledByTerm, {"Killed by {0}"});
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
  EXPECT_TRUE(KorvaneUI::Fader::GetFader("Match") && KorvaneUI::Fader::GetFader("Match")->IsActionPending())
      << "the fade is queued";
  table.Reset({});
}

}  // namespace
