#include "ui/lobby/hub_menu_loading.h"

#include <string>
#include <vector>

#include "client/session/network_event_listener.h"
#include "client/startup/scene_loading_manager.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/items/weapons.h"
#include "content/items/market_document.h"
#include "content/localization/localize.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/scene/scene_manager.h"
#include "safezone/safezone_tutorial_manager.h"
#include "ui/equipment/detail_notices.h"
#include "ui/equipment/equipment_event_manager.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/equipment/equipment_lists.h"
#include "ui/equipment/loadout_pages.h"
#include "ui/equipment/upgrade_pages.h"
#include "ui/equipment/preview_handlers.h"
#include "ui/equipment/select_equipment_controller.h"
#include "ui/equipment/weapon_attach_select.h"
#include "ui/hud/emotion_actions_menu.h"
#include "ui/hud/match_hud_loading.h"
#include "ui/menus/local_notifications.h"
#include "ui/menus/settings_screens.h"
#include "ui/lobby/battle_pass_ui.h"
#include "ui/lobby/custom_rooms.h"
#include "ui/lobby/daily_rewards.h"
#include "ui/lobby/profile_panel.h"
#include "ui/menus/account_forms.h"
#include "ui/lobby/hub_status.h"
#include "ui/lobby/match_time_info.h"
#include "ui/lobby/mission_board.h"
#include "ui/lobby/matchmaking_ui.h"
#include "ui/lobby/pve_rooms.h"
#include "ui/lobby/pve_stage_screen.h"
#include "ui/lobby/prototype_lobby_panels.h"
#include "ui/lobby/pvp_mode_screen.h"
#include "ui/lobby/rank_reward_ui.h"
#include "ui/lobby/ranked_season_ui.h"
#include "ui/market/market_currency_page.h"
#include "ui/market/ad_rewards.h"
#include "ui/market/watch_ads.h"
#include "ui/market/market_bundles.h"
#include "ui/market/market_database.h"
#include "ui/market/market_detail_notice.h"
#include "ui/market/market_item_pages.h"
#include "ui/market/market_panels.h"
#include "ui/market/market_dialogs.h"
#include "ui/market/market_duplicate_items.h"
#include "ui/market/market_scroll_rect_base.h"
#include "ui/market/market_services.h"
#include "ui/menus/ad_manager.h"
#include "ui/menus/analytics_recorder.h"
#include "ui/menus/device_services.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/piano_music_menu.h"
#include "ui/menus/team_invite_notice.h"
#include "ui/menus/ui_motion_manager.h"
#include "ui/social/clan_screens.h"
#include "ui/social/safe_zone_chat.h"
#include "ui/social/friends_ui.h"
#include "ui/social/mailbox_ui.h"
#include "ui/social/safe_zone_chat_window.h"
#include "ui/social/team_readiness_ui.h"
#include "ui/social/team_ui.h"
#include "ui/toolkit/common_messages.h"
#include "ui/toolkit/item_strip.h"
#include "ui/toolkit/render_textures.h"
#include "ui/toolkit/scroll_list_bases.h"
#include "ui/lobby/install.h"

namespace Korvane::UI {

namespace {

engine::WorldLocal<bool> hubMenusInstalled;

void MakeHubMenus(engine::Scene scene, engine::LoadSceneMode) {
  if (scene.name() == SceneLoadingManager::LoadingSceneName) {
    MakeTemplateInScene(HubMenuLoading::kBundle, HubMenuLoading::kLoadingBackgrounds, scene,
                        "the loading screen shows no background");
    return;
  }
  if (!HubMenuLoading::IsHubScene(scene)) return;
  const std::string without = scene.name() + " opens without it";
  for (const char* name : HubMenuLoading::kTemplates) MakeTemplateInScene(HubMenuLoading::kBundle, name, scene, without);
  // The hub's map and the minimap that follows the avatar, as a match's HUD has them.
  MakeSceneMap(scene);
  if (engine::GameObject* minimap = MakeTemplateInScene(HubMenuLoading::kBundle, MatchHudLoading::kMinimapTemplate, scene, without))
    minimap->SetActive(true);
}

// A goods page's preview slot carries the market's preview handler of its kind (the gun and
// melee pages a weapon's, the others the character's, each with the page's camera presets);
// the handler owns the rig while the page shows. A slot without one shows nothing: the page
// is told at once so that its loading sign does not stay.
void ShowMarketPreview(MarketPreviewKind kind, const std::vector<const ItemSystem::Item*>& items, engine::RawImage* slot,
                       std::function<void()> loaded) {
  engine::GameObject* object = slot ? slot->gameObject() : nullptr;
  const ItemSystem::Item* first = items.empty() ? nullptr : items.front();
  if (kind == MarketPreviewKind::Character) {
    auto* handler = object ? object->GetComponent<MarketCharacterPreviewHandler>() : nullptr;
    if (!handler) return loaded();
    handler->onPreviewLoaded = std::move(loaded);
    return handler->SetEquipItem(items);
  }
  auto* handler = object ? object->GetComponent<MarketWeaponPreviewHandler>() : nullptr;
  const auto* gun = dynamic_cast<const WeaponItem*>(first);
  const auto* melee = dynamic_cast<const MeleeWeaponItem*>(first);
  if (!handler || (kind == MarketPreviewKind::Gun ? !gun : !melee)) return loaded();
  // The handler tells once the model is on show (its materials may still come): a proxy
  // whose materials are loaded already, or have no loader, never calls back.
  handler->onPreviewLoaded = std::move(loaded);
  if (gun) handler->SetWeapon(gun, nullptr, nullptr);
  else handler->SetWeapon(melee, nullptr);
}

// What the market asks of the hub: the hub tutorial's shop steps, the coin page, the
// purchase analytics, the goods pages' previews. The sounds keep the market's own default,
// the interface's clips.
void FillMarketServices() {
  MarketServices& market = MarketServices::Get();
  market.isShopTutorialInProgress = [] {
    SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance();
    return tutorial && tutorial->IsTutorialInProgress(TutorialMissionType::Shop);
  };
  market.isHubTutorialShowing = [] { return SafezoneTutorialManager::IsShowingTutorial(false); };
  market.setTutorialInteraction = [](SafezoneTutorialState state, bool ignoreLastState) {
    // The market's steps carry the tutorial's own numbers.
    if (SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance())
      tutorial->SetTutorialInteraction(static_cast<TutorialInteractionState>(state), ignoreLastState);
  };
  market.openShoppingCoinUIPanel = [] {
    MainMenuPanelManager* menus = MainMenuPanelManager::instance();
    if (!menus) return;
    auto* shop = dynamic_cast<ShoppingPanel*>(menus->shoppingPanel.Get());
    if (!shop || !shop->gameObject()->activeSelf()) menus->OpenShoppingUIPanel();
    if (shop) return shop->DirectOpenMarketCoinPanel();
    // A hub without the market panel still shows the coin page.
    if (auto* page = engine::GameObject::FindObjectOfType<MarketCurrenyUI>(/*includeInactive=*/true))
      page->gameObject()->SetActive(true);
  };
  market.recordPurchaseMarketItem = [](const MarketItem& item, InGameTransactionCurrency currency) {
    Analytics::KorvaneStatsCollector::RecordPurchaseMarketItem(
        {item.nameKey, MarketItemCategoryName(item.category), item.saleInfo.diamondNeeded, item.saleInfo.coinNeeded,
         item.saleInfo.medalNeeded},
        currency);
  };
  market.recordPurchaseMarketCurrencyItem = [](const MarketCurrencyItem& item, InGameTransactionCurrency currency) {
    Analytics::KorvaneStatsCollector::RecordPurchaseMarketCurrencyItem({item.nameKey, item.saleInfo.amount}, currency);
  };
  market.showPreview = &ShowMarketPreview;
}

}  // namespace

void HubMenuLoading::Install() {
  if (hubMenusInstalled.Get()) return;
  hubMenusInstalled.Get() = true;
  Korvane::ui::lobby::RegisterTypes();
  engine::SceneManager::sceneLoaded() += &MakeHubMenus;
  NetworkEventListener::SetHubMenusPresent(&HubMenuLoading::MenusPresent);
  FillMarketServices();
  // The upgrade pages' shortage offer leads to the same coin page as the market's.
  UpgradeServices::Get().openShoppingCoinUIPanel = [] { MarketServices::OpenShoppingCoinUIPanel(); };
}

void HubMenuLoading::Uninstall() {
  if (!hubMenusInstalled.Get()) return;
  hubMenusInstalled.Get() = false;
  engine::SceneManager::sceneLoaded() -= &MakeHubMenus;
  NetworkEventListener::SetHubMenusPresent({});
  MarketServices::Get() = {};
  UpgradeServices::Get() = {};
}

bool HubMenuLoading::IsHubScene(const engine::Scene& scene) { return IsSceneOfMapType(scene, MapType::SafeZone); }

bool HubMenuLoading::MenusPresent() { return MainMenuPanelManager::instance() != nullptr; }

}  // namespace Korvane::UI
