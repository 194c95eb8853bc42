/*
 * Fills the player's profile panel with name, level, currencies, clan, icons and the remaining VIP
 * time. RefreshDisplayer writes everything except the time, on enabling and on each currency
 * update in between, while Update rewrites the time as it runs down. The two meet at the VIP line:
 * a refresh switches it on, and Update switches it off once no time is left.
 */
#include "ui/lobby/profile_panel.h"

#include "client/playerdata/player_data_manager.h"
#include "client/session/korvane_game_manager.h"
#include "masterserver/net/ladder_rank.h"
#include "match/player_properties.h"
#include "playerdata/clan_data.h"
#include "ui/menus/entrance_text.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/settings_screens.h"
#include "ui/social/ladder_badge.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace Korvane::UI {

// Nothing for zero or negative time. Under a minute gives a fixed text; otherwise each unit is cut
// down, not rounded, so 1 day, 2 hours, 3 minutes and 45 seconds give "1 D 2 H 3 M".
std::optional<std::string> VIPRemainingTimeText(std::chrono::system_clock::duration remaining) {
  using namespace std::chrono;
  if (remaining <= system_clock::duration::zero()) return std::nullopt;
  if (remaining < minutes(1)) return std::string("< 1 Min");
  const auto days = duration_cast<std::chrono::days>(remaining);
  const auto hours = duration_cast<std::chrono::hours>(remaining - days);
  const auto mins = duration_cast<minutes>(remaining - days - hours);
  return std::to_string(days.count()) + " D " + std::to_string(hours.count()) + " H " + std::to_string(mins.count()) +
         " M";
}

void ProfileUIPanel::Awake() { ShowClanName(false); }

void ProfileUIPanel::Start() {
  if (auto* b = cancelBtn.Get()) {
    // Drops handlers already on the button, leaving closing the panel as its one action. The other
    // two buttons keep theirs.
    b->onClick.Clear();
    b->onClick.Subscribe([this] { gameObject()->SetActive(false); });
  }
  if (auto* b = accountButton.Get())
    b->onClick.Subscribe([] {
      auto* menus = MainMenuPanelManager::instance();
      if (!menus) return;
      // The settings panel's account page; a settings panel of another kind opens as it is.
      if (auto* settings = dynamic_cast<SettingPanelUI*>(menus->settingPanal.Get())) settings->OpenAccountLinkUI();
      else menus->OpenSettingPanal();
    });
  if (auto* b = redeemButton.Get())
    b->onClick.Subscribe([] {
      if (auto* menus = MainMenuPanelManager::instance()) menus->OpenRedeemPanel();
    });
}

void ProfileUIPanel::OnEnable() {
  RefreshDisplayer();
  // Paired with the Remove in OnDisable, so a disabled panel gets no updates; the refresh just
  // before catches up on what it missed.
  PlayerDataManager::onCurrencyDataUpdate().Add(this, &ProfileUIPanel::RefreshDisplayer);
}

void ProfileUIPanel::OnDisable() {
  ShowClanName(false);
  PlayerDataManager::onCurrencyDataUpdate().Remove(this, &ProfileUIPanel::RefreshDisplayer);
}

void ProfileUIPanel::ShowClanName(bool shown) {
  if (auto* t = clanNameText.Get()) t->gameObject()->SetActive(shown);
}

// Switches the parent of the time text, not the text alone, so whatever else sits under that
// parent goes with it.
void ProfileUIPanel::SetVIPLine(bool shown) {
  if (auto* t = VIPTimeText.Get())
    if (auto* parent = t->transform()->parent()) parent->gameObject()->SetActive(shown);
}

void ProfileUIPanel::RefreshDisplayer() {
  const std::string username = KorvaneGameManager::state().username.value_or("");
  if (auto* t = playerNameText.Get()) t->text = EscapeRichText(username);

  const auto leveling = PlayerDataManager::GetLevelingData();
  const std::uint32_t next = PlayerDefinition::GetNextLevelingExperience(leveling.level);
  if (auto* t = levelText.Get()) t->text = "LV " + std::to_string(leveling.level);
  // A next value of 0 would divide by zero, so the bar shows empty. The casts keep the fraction:
  // 150 of 600 gives 0.25, where whole numbers would give 0.
  if (auto* s = experienceSlider.Get())
    s->SetValue(next == 0 ? 0.f : static_cast<float>(leveling.experience) / static_cast<float>(next));
  if (auto* t = experienceText.Get()) t->text = std::to_string(leveling.experience) + "/" + std::to_string(next);

  const auto currency = PlayerDataManager::GetCurrencyData();
  if (auto* t = diamondText.Get()) t->text = std::to_string(currency.diamond);
  if (auto* t = coinText.Get()) t->text = std::to_string(currency.coin);
  if (auto* t = eventMedalText.Get()) t->text = std::to_string(currency.medal);

  // Switched on without checking the time, because Update skips an inactive label and could never
  // bring the line back after a renewal. If the time is still over, the next Update hides it
  // again.
  SetVIPLine(true);

  const PlayerProperties* mine = PlayerProperties::mine();
  const std::string clan = mine && mine->playerClanData() ? EscapeRichText(mine->playerClanData()->Clanname) : "-";
  if (auto* t = clanNameText.Get()) t->text = clan;
  // A player without clan data gets "-", which is shown; only an empty clan name hides the label.
  ShowClanName(!clan.empty());

  auto* center = GameUISettingCenter::instance();
  if (auto* image = playerIconImage.Get(); image && center)
    image->sprite = center->GetCharacterIcon(PlayerDataManager::GetCharacterType());
  if (auto* image = rankIconImage.Get(); image && center) {
    // Uses the rank from the player's own properties when there is one. Without properties, or
    // with rank 0, the badge is set by username instead.
    if (mine && mine->ladderRank() != 0)
      center->SetLadderRankImage(static_cast<LadderRank>(mine->ladderRank()), image);
    else
      SetLadderRankImage(*center, username, image, true);
  }
}

// More than a getter: when no time is left it also hides the VIP line, which stops later Update
// calls until the next refresh.
std::optional<std::string> ProfileUIPanel::GetVIPSubscriptionRemainingTimeText() {
  auto text = VIPRemainingTimeText(PlayerDataManager::GetVIPSubscriptionData().GetRemainingTime());
  if (!text) SetVIPLine(false);
  return text;
}

void ProfileUIPanel::Update() {
  auto* label = VIPTimeText.Get();
  if (!label || !label->gameObject()->activeInHierarchy()) return;
  const auto text = GetVIPSubscriptionRemainingTimeText();
  label->text = text.value_or("");
  // Still runs in the call that hid the line, since activity was checked before. VIPGroup is
  // therefore switched off in that same pass.
  if (auto* group = VIPGroup.Get()) group->SetActive(text.has_value());
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::ProfileUIPanel)
