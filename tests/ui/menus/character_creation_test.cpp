// The character creation screen from its template in data/ui, with the game's preview setups.

#include <gtest/gtest.h>

#include <cmath>

#include "client/session/session_fixture.h"
#include "engine/testing/driver.h"
#include "ui/menus/character_creation_screen.h"
#include "ui/menus/entrance_test_support.h"
#include "ui/menus/install.h"

namespace entrancetest {
namespace {

using Korvane::CharacterType;
using Korvane::UI::SelectCharacterUI;

class CharacterScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSession();
    Korvane::Testing::GameContent().Install();
    Korvane::ui::menus::RegisterTypes();
    ASSERT_TRUE(LoadTemplate("ui/Dialogs.prefab"));
    ASSERT_TRUE(LoadTemplate("ui/CharacterCreationScreen.prefab"));
    screen = SelectCharacterUI::instance();
    ASSERT_NE(screen, nullptr);
  }
  // The installed content is shared by the whole process, so it is taken out after each test.
  // gtest also calls this when an ASSERT in SetUp has failed.
  void TearDown() override { Korvane::Testing::GameContent().Uninstall(); }

  // activeSelf is the toggle's own flag and ignores its parents, so the answer is right even in a
  // test that never shows the screen.
  std::vector<bool> CountryShown() {
    std::vector<bool> shown;
    for (auto* toggle : screen->countryListToggles()) shown.push_back(toggle->gameObject()->activeSelf());
    return shown;
  }
  int CountriesShown() {
    int n = 0;
    for (bool shown : CountryShown()) n += shown;
    return n;
  }
  // One locked toggle among the bodies or the skins is enough for false, so only a true result
  // speaks for all of them.
  bool BodiesUsable() {
    for (const auto& entry : screen->characterSelectionSettings)
      if (!entry.characterToggle.Get()->interactable) return false;
    for (auto* toggle : screen->skinListToggles())
      if (!toggle->interactable) return false;
    return true;
  }

  engine::testing::Driver d;
  // The scene owns the screen. This is a borrowed pointer, good only while the driver's scene
  // lives.
  SelectCharacterUI* screen = nullptr;
};

TEST_F(CharacterScreenTest, TwentyFiveCountriesOnTenTogglesPageAndWrap) {
  ASSERT_EQ(screen->selectCountryList.size(), 25u);
  ASSERT_EQ(screen->countryListToggles().size(), 10u);
  EXPECT_EQ(CountriesShown(), 10);
  EXPECT_EQ(Read("CharacterCreation/Content/Countries/Country0").sprite, "flag_Belarus");
  screen->ChangeCountryPage(1);
  EXPECT_EQ(screen->currentCountryPage, 1);
  EXPECT_EQ(CountriesShown(), 10);
  // The fourth toggle on page 1 stands for country 1 × 10 + 3 = 13. The selection is kept as an
  // index into the whole list, not as a toggle position.
  screen->countryListToggles()[3]->SetIsOn(true);
  EXPECT_EQ(screen->selectedCountry, 13);
  EXPECT_EQ(screen->GetSelectedCountry(), screen->selectCountryList[13].country);
  screen->ChangeCountryPage(1);
  EXPECT_EQ(screen->currentCountryPage, 2);
  // Page 2 starts at country 20, so only the five countries 20 to 24 are left for its ten toggles
  // and the rest are hidden.
  EXPECT_EQ(CountryShown(), (std::vector<bool>{true, true, true, true, true, false, false, false, false, false}));
  EXPECT_EQ(Read("CharacterCreation/Content/Countries/Country4").sprite, "flag_HongKong");
  screen->ChangeCountryPage(1);
  EXPECT_EQ(screen->currentCountryPage, 0) << "past the last page: the first";
  screen->ChangeCountryPage(-1);
  EXPECT_EQ(screen->currentCountryPage, 2) << "before the first page: the last";
  screen->ChangeCountryPage(-1);
  EXPECT_EQ(screen->currentCountryPage, 1);
  EXPECT_TRUE(screen->countryListToggles()[3]->isOn()) << "the chosen country stays marked on its page";
  EXPECT_EQ(screen->selectedCountry, 13);

  // Twenty countries: a third page exists and shows nothing.
  screen->selectCountryList.resize(20);
  // The last page's number is the count divided by ten, rounded down: 2 for 25 countries and also
  // 2 for exactly 20. Page 2 then starts at country 20, one past the end of the list.
  screen->ChangeCountryPage(1);
  EXPECT_EQ(screen->currentCountryPage, 2);
  EXPECT_EQ(CountriesShown(), 0);
}

TEST_F(CharacterScreenTest, TheTogglesWaitForThePreviewAndTheSubmitGoesOnce) {
  int submits = 0;
  screen->Show([&] { ++submits; }, false);
  EXPECT_TRUE(Shown("CharacterCreation/Content"));
  EXPECT_TRUE(Shown("Dialogs/ScreenBlocker/Blocker"));
  EXPECT_EQ(screen->GetSelectedCharacter(), CharacterType::Male);
  auto* rig = screen->characterPreviewManager();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->characterType, CharacterType::Male);
  EXPECT_TRUE(rig->selectionPose);
  // The camera framed off centre by the rig camera's own field of view (60° until the
  // screen sets its own): tan(60°) × 0.5 × 3 × 0.75 to the side.
  EXPECT_NEAR(rig->GetOffscreenCamera()->transform()->localPosition().x, std::tan(60 * 0.017453292f) * 1.125f, 1e-4);
  // The offset above was worked out before this value was set. With 30° it would be about 0.65
  // instead of about 1.95.
  EXPECT_FLOAT_EQ(rig->GetOffscreenCamera()->fieldOfView, 30);
  EXPECT_FALSE(BodiesUsable()) << "locked while the rig dresses the body";
  // The rig finishes dressing in the next frame. Until then both kinds of toggle stay locked, so a
  // second choice cannot arrive while the first is being put on.
  d.Step();
  EXPECT_TRUE(BodiesUsable());

  // Another body: locked again until the rig is done.
  screen->characterSelectionSettings[1].characterToggle.Get()->SetIsOn(true);
  EXPECT_EQ(screen->GetSelectedCharacter(), CharacterType::Female);
  EXPECT_FALSE(BodiesUsable());
  d.Step();
  EXPECT_TRUE(BodiesUsable());
  // A skin the body does not have is ignored; the male body's first skin dresses again.
  screen->SetCharacterSkin(0);
  // Had the missing skin started the rig, the toggles would be locked at this point, since no
  // frame has run since the call.
  EXPECT_TRUE(BodiesUsable()) << "the female setup has no skins";
  screen->SetCharacter(CharacterType::Male);
  d.Step();
  // The first skin of the male body does exist, so this choice locks the toggles for a frame just
  // as a change of body does.
  screen->skinListToggles()[0]->SetIsOn(true);
  EXPECT_FALSE(BodiesUsable());
  d.Step();
  EXPECT_TRUE(BodiesUsable());

  Type("CharacterCreation/Content/Nickname", "Eve");
  Click("CharacterCreation/Content/SubmitButton");
  EXPECT_TRUE(screen->isCreated());
  EXPECT_FALSE(Read("CharacterCreation/Content/SubmitButton").interactable);
  // A disabled button refuses the click and returns false, so the callback is not run again and
  // the count stays at one.
  EXPECT_FALSE(Korvane::UI::UIProbe::Find("CharacterCreation/Content/SubmitButton")->GetComponent<engine::Button>()->Click());
  EXPECT_EQ(submits, 1);
  // A negative answer to the request frees the button, so the player can change the entry and
  // submit again.
  screen->OnCreateCharacter(false);
  EXPECT_TRUE(Read("CharacterCreation/Content/SubmitButton").interactable);

  screen->Hide();
  EXPECT_FALSE(screen->IsEnabled());
  EXPECT_FALSE(screen->isCreated());
  // Hiding clears the typed name, the pending state and the blocker and marks the first body
  // again, so the next opening does not start from this attempt.
  EXPECT_EQ(screen->GetNickname(), "");
  EXPECT_FALSE(Shown("Dialogs/ScreenBlocker/Blocker"));
  EXPECT_TRUE(screen->characterSelectionSettings[0].characterToggle.Get()->isOn());
  EXPECT_FALSE(screen->characterSelectionSettings[1].characterToggle.Get()->isOn());
}

TEST_F(CharacterScreenTest, ARegisteredNicknameWithoutASignedInNameStaysEditable) {
  // The flag says that the nickname is registered, but the session has no signed-in name to fill
  // in. Locking the field here would leave the player with an empty name that cannot be changed.
  screen->Show({}, true);
  auto* nickname = Korvane::UI::UIProbe::Find("CharacterCreation/Content/Nickname")->GetComponent<engine::InputField>();
  EXPECT_TRUE(nickname->interactable);
  EXPECT_EQ(nickname->text, "");
  EXPECT_FALSE(Shown("CharacterCreation/Content/LoginButton"));
}

}  // namespace
}  // namespace entrancetest
