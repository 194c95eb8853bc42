#pragma once
// The hub's profile panel: the signed-in player's name, level and experience toward the
// next level, clan, ladder badge, character icon, the three main balances and the VIP time
// left. While shown it draws everything again at each change of the currency record, and
// its VIP line counts down each frame: "< 1 Min" under a minute, "D H M" above, and gone
// when the pass has run out (until the next redraw shows the line again). The account
// button leads to the settings panel, where the account is linked, and the redeem button to
// the gift-code panel, through the menu's toggle so that it closes the profile. Main thread only.

#include <chrono>
#include <optional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane::UI {

// The VIP time left as the panel writes it; none when nothing is left.
std::optional<std::string> VIPRemainingTimeText(std::chrono::system_clock::duration remaining);

class ProfileUIPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(ProfileUIPanel, SafeZoneUIPanel, "Korvane.UI.ProfileUIPanel")

 public:
  engine::Ref<engine::Button> cancelBtn, accountButton, redeemButton;
  engine::Ref<engine::Text> playerNameText, clanNameText, levelText, experienceText;
  engine::Ref<engine::Slider> experienceSlider;
  engine::Ref<engine::Image> rankIconImage, playerIconImage;
  engine::Ref<engine::GameObject> VIPGroup;
  engine::Ref<engine::Text> VIPTimeText;
  engine::Ref<engine::Text> diamondText, coinText, eventMedalText;

  void RefreshDisplayer();
  std::optional<std::string> GetVIPSubscriptionRemainingTimeText();

  static void DeclareFields(engine::Fields<ProfileUIPanel>& f) {
    f.Field("cancelBtn", &ProfileUIPanel::cancelBtn)
        .Field("accountButton", &ProfileUIPanel::accountButton)
        .Field("redeemButton", &ProfileUIPanel::redeemButton)
        .Field("playerNameText", &ProfileUIPanel::playerNameText)
        .Field("clanNameText", &ProfileUIPanel::clanNameText)
        .Field("levelText", &ProfileUIPanel::levelText)
        .Field("experienceText", &ProfileUIPanel::experienceText)
        .Field("experienceSlider", &ProfileUIPanel::experienceSlider)
        .Field("rankIconImage", &ProfileUIPanel::rankIconImage)
        .Field("playerIconImage", &ProfileUIPanel::playerIconImage)
        .Field("VIPGroup", &ProfileUIPanel::VIPGroup)
        .Field("VIPTimeText", &ProfileUIPanel::VIPTimeText)
        .Field("diamondText", &ProfileUIPanel::diamondText)
        .Field("coinText", &ProfileUIPanel::coinText)
        .Field("eventMedalText", &ProfileUIPanel::eventMedalText);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void ShowClanName(bool shown);
  void SetVIPLine(bool shown);
};

}  // namespace Korvane::UI
