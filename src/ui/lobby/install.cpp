/*
 * Makes the component types that content names known to the type registry, and on a client
 * installs the hub's callbacks and menu loading. RegisterTypes touches one type after another
 * through StaticType() and leaves whole libraries to their own RegisterTypes. Install adds no
 * types; it only wires behaviour. The menus its loading step makes later come from templates, so
 * the types have to be registered before that.
 */
#include "ui/lobby/install.h"

#include "client/session/network_event_listener.h"
#include "content/bundles/asset_bundle_manager.h"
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
#include "ui/equipment/install.h"
#include "ui/equipment/loadout_pages.h"
#include "ui/equipment/preview_handlers.h"
#include "ui/equipment/select_equipment_controller.h"
#include "ui/equipment/upgrade_pages.h"
#include "ui/equipment/weapon_attach_select.h"
#include "ui/hud/emotion_actions_menu.h"
#include "ui/hud/install.h"
#include "ui/hud/match_hud_loading.h"
#include "ui/lobby/battle_pass_ui.h"
#include "ui/lobby/custom_rooms.h"
#include "ui/lobby/daily_rewards.h"
#include "ui/lobby/hub_menu_loading.h"
#include "ui/lobby/hub_status.h"
#include "ui/lobby/match_time_info.h"
#include "ui/lobby/matchmaking_ui.h"
#include "ui/lobby/mission_board.h"
#include "ui/lobby/profile_panel.h"
#include "ui/lobby/pve_rooms.h"
#include "ui/lobby/pve_stage_screen.h"
#include "ui/lobby/pvp_mode_screen.h"
#include "ui/lobby/rank_record_ui.h"
#include "ui/lobby/rank_reward_ui.h"
#include "ui/lobby/ranked_season_ui.h"
#include "ui/lobby/standing_ui.h"
#include "ui/market/ad_rewards.h"
#include "ui/market/market_bundles.h"
#include "ui/market/market_currency_page.h"
#include "ui/market/market_database.h"
#include "ui/market/market_detail_notice.h"
#include "ui/market/market_dialogs.h"
#include "ui/market/market_duplicate_items.h"
#include "ui/market/market_item_pages.h"
#include "ui/market/market_panels.h"
#include "ui/market/market_scroll_rect_base.h"
#include "ui/market/market_services.h"
#include "ui/market/tv_ads.h"
#include "ui/market/watch_ads.h"
#include "ui/menus/account_forms.h"
#include "ui/menus/ad_manager.h"
#include "ui/menus/analytics_recorder.h"
#include "ui/menus/device_services.h"
#include "ui/menus/install.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/piano_music_menu.h"
#include "ui/menus/settings_screens.h"
#include "ui/menus/team_invite_notice.h"
#include "ui/menus/ui_motion_manager.h"
#include "ui/social/clan_screens.h"
#include "ui/social/friends_ui.h"
#include "ui/social/install.h"
#include "ui/social/mailbox_ui.h"
#include "ui/social/safe_zone_chat.h"
#include "ui/social/safe_zone_chat_window.h"
#include "ui/social/team_readiness_ui.h"
#include "ui/social/team_ui.h"
#include "ui/toolkit/common_messages.h"
#include "ui/toolkit/item_strip.h"
#include "ui/toolkit/render_textures.h"
#include "ui/toolkit/scroll_list_bases.h"
#include "ui/lobby/hub_walk_services.h"
#include "ui/lobby/prototype_lobby_panels.h"

namespace Korvane::ui::lobby {

// Calling StaticType() is a real reference to the type's code. A type that only content names may
// have no other use in C++, so a linker can leave its object file out of a static library, and a
// template naming it would then find no such type. The results are not used. A new component that
// only content names needs a line here or in one of the library functions called from here.
void RegisterTypes() {
  using namespace Korvane::UI;  // the screens' names, as their own code writes them
  // The player's controls and what the hub shares with the match's interface.
  ui::hud::RegisterTypes();
  // Inside Korvane::ui::lobby the name ui means Korvane::ui, the lower-case namespace of the
  // library entries, while the screens are in Korvane::UI. The two differ only by case, so a slip
  // in a qualifier searches the wrong namespace.
  ui::menus::RegisterTypes();
  // The menu shell, the lobbies and the piano.
  UIMotionManager::StaticType();
  MainMenuPanelManager::StaticType();
  MainMenuMotionController::StaticType();
  SafeZoneUIPanel::StaticType();
  ::SafeZoneButtonPanelManager::StaticType();
  // Names with a leading :: are global. The plain ones can come through the using-directive, which
  // makes the names of Korvane::UI visible as if they stood in Korvane, so they are met before a
  // global name of the same spelling. The leading :: skips that search and settles which type is
  // meant.
  PianoUIPanel::StaticType();
  PianoMusicOptionComponent::StaticType();
  PianoMusicOptionsSelectionMenu::StaticType();
  // StaticType() is called on the class, so no strip has to exist yet; the object itself comes
  // later, and its Awake then registers it for the matching events.
  MatchmakingUI::StaticType();
  // The level-up notices and the status widgets.
  LevelUpHandler::StaticType();
  UILevelUp::StaticType();
  UILevelUpObject::StaticType();
  StaminaUI::StaticType();
  ButtonVIPLock::StaticType();
  SceneLoadingBackGroundManager::StaticType();
  ::SafeZoneEconomyDisplayer::StaticType();
  // The phone's bridge and the version label.
  AndroidUtils::StaticType();
  GameVersionDisplay::StaticType();
  WatchAdsButton::StaticType();
  WatchAdsPopupPanel::StaticType();
  WatchAdsDialog::StaticType();
  TVAds::StaticType();
  MatchTimeInfo::StaticType();
  PVPPanel::StaticType();
  PVPDirectlyGameModeUI::StaticType();
  PVPDirectlyGameModeComponent::StaticType();
  RanksUI::StaticType();
  RankedGameInfoUI::StaticType();
  RankResultDialog::StaticType();
  LoadingMessageUI::StaticType();
  // The hub's cooperative spots open this screen: InstallHubWalkServices looks it up through
  // instance() at the time of the call, and does nothing while there is none.
  PvEUI::StaticType();
  PvEMapButton::StaticType();
  PvEMapMovementUI::StaticType();
  PvERewardComponent::StaticType();
  PvEMemberDisabledObject::StaticType();
  PvERoomUI::StaticType();
  PvERoomListUI::StaticType();
  PvEMemberUI::StaticType();
  MemberItemComponent::StaticType();
  RoomListItemViewHolder::StaticType();
  // The custom tab: room creation, the room browser and the room's lobby.
  CreateRoomUI::StaticType();
  CustomRoomComponent::StaticType();
  CustomPVPRoomList::StaticType();
  JoinRoomUI::StaticType();
  CustomPVPMemberUI::StaticType();
  CustomPVPUI::StaticType();
  // The mission board, the login calendar, the battle pass, the ranked rewards and the
  // leaderboard's rows.
  MissionManagementUI::StaticType();
  // The mission types down to MissionSkipCostDialog are the nine that mission_board.cpp defines
  // with KORVANE_DEFINE_TYPE. The board alone would not be enough: its rows and their condition
  // widgets are separate components that templates carry, so they need lines of their own.
  MissionPanel::StaticType();
  MissionSlotUI::StaticType();
  MissionConditionDescription::StaticType();
  MissionConditionProgression::StaticType();
  MissionConditionCost::StaticType();
  MissionCurrencyRewardUI::StaticType();
  MissionExperienceRewardUI::StaticType();
  MissionSkipCostDialog::StaticType();
  DailyRewardsUI::StaticType();
  DailyRewardComponent::StaticType();
  DailyRewardsPanel::StaticType();
  ObtainDailyRewardsHandler::StaticType();
  BattlePassUI::StaticType();
  BattlePassUIController::StaticType();
  BattlePassItemViewsHolder::StaticType();
  BattlePassItemUIComponent::StaticType();
  BattlePassNewsPanel::StaticType();
  BattlePassNewsUI::StaticType();
  BattlePassNewsComponent::StaticType();
  RankRewardUI::StaticType();
  RankRewardScrollView::StaticType();
  RankRewardItemViewsHolder::StaticType();
  GlobalRankingComponent::StaticType();
  RankRecordItemViewsHolder::StaticType();
  RankRecordUI::StaticType();
  RankRecordPanel::StaticType();
  RankHistoryUI::StaticType();
  StandingUI::StaticType();
  GlobalRankingUI::StaticType();
  RankingPanel::StaticType();
  // The profile, the redeem code and the report form.
  ProfileUIPanel::StaticType();
  RedeemCodeUI::StaticType();
  ReportUI::StaticType();
  ReportTypeDropdown::StaticType();
  ::KorvaneSafeZoneLogoutButton::StaticType();
  // The chat.
  SafeZoneGameChatDataCenter::StaticType();
  SafeZoneChatRoomManager::StaticType();
  SafeZoneGameChatMessageReceiver::StaticType();
  ::SafeZoneClanChatRoomManager::StaticType();
  SafeZoneGameChatManager::StaticType();
  SafeZoneGameChatPanel::StaticType();
  SafeZoneGameChatUI::StaticType();
  SafeZoneGameChatDisplayer::StaticType();
  SafeZoneGameChatDisplayComponent::StaticType();
  SafeZoneGameChatComponent::StaticType();
  SafeZoneGameChatDropdown::StaticType();
  SafeZoneGameChatSelector::StaticType();
  SafeZoneGameChatMessageSendingUI::StaticType();
  // Friends, the team, its readiness and the mailbox.
  ::FriendPopupNotice::StaticType();
  ::FriendRequestMaskUI::StaticType();
  FriendInvitationSendingUI::StaticType();
  FriendInfoComponent::StaticType();
  FriendsListUI::StaticType();
  FriendInvitationsListUI::StaticType();
  FriendsCountDisplay::StaticType();
  FriendUIPanel::StaticType();
  TeamMemberInfoComponent::StaticType();
  TeamMembersListUI::StaticType();
  TeamMembersCount::StaticType();
  TeamInvitableInfoComponent::StaticType();
  TeamMemberInvitationUI::StaticType();
  TeamManager::StaticType();
  MainTeamUIPanel::StaticType();
  TeamInviteSafeZoneUIPanel::StaticType();
  ::TeamInviteNotice::StaticType();
  TeamReadinessQueryUserUI::StaticType();
  TeamReadinessQueryUI::StaticType();
  MailboxComponent::StaticType();
  MailboxUI::StaticType();
  MailBoxPanel::StaticType();
  // The clan panel.
  // The earlier lobby's panels, which only a template wires.
  PVPCreateRoomPasswordUI::StaticType();
  PVPCreateRoomOptionUI::StaticType();
  PVPGameModeComponent::StaticType();
  PVPGameMapComponent::StaticType();
  PVPGameLobbyUI::StaticType();
  PVPPanelManager::StaticType();
  PanelLevelManager::StaticType();
  // Four libraries are also registered through entries of their own: hud, menus, social and
  // equipment. Types from their headers, such as the friends and chat screens of ui/social, are
  // listed here one by one as well, so look in both places before concluding that a type is not
  // registered.
  ui::social::RegisterTypes();
  // The market.
  ::MarketScrollRectBase::StaticType();
  MarketItemComponent::StaticType();
  MarketDetailNoticeHandler::StaticType();
  ::MarketDetailNoticeComponent::StaticType();
  ::MarketCurrenyUI::StaticType();
  ::MarketCurrenyComponent::StaticType();
  ::MarketPaymentMethodDialog::StaticType();
  ::MarketDiamondConfirmDialog::StaticType();
  ::MarketCoinConfirmDialog::StaticType();
  ::MarketEventCoinConfirmDialog::StaticType();
  ::MarketDuplicateItemDialog::StaticType();
  ::MarketDuplicateItemUI::StaticType();
  ::MarketDuplicateItemSlotUI::StaticType();
  PurchaseNotification::StaticType();
  MarketBundleUI::StaticType();
  MarketBundleComponent::StaticType();
  MarketBundleDetailHandler::StaticType();
  MarketBundlePurchaseCallback::StaticType();
  TimeCountDownDisplayer::StaticType();
  ::MarketUIPanel::StaticType();
  ::MarketFeaturePanel::StaticType();
  ::MarketBundlePanel::StaticType();
  ::MarketCoinPanel::StaticType();
  ::MarketPrimaryWeaponPanel::StaticType();
  ::MarketSecondaryWeaponPanel::StaticType();
  ::MarketMeleeWeaponPanel::StaticType();
  ::MarketArmorPanel::StaticType();
  ::MarketSkinPanel::StaticType();
  ::MarketCostumePanel::StaticType();
  ::MarketEventShopPanel::StaticType();
  // The page panels above are global names, while this manager and the pages after it are written
  // without a qualifier. Check the namespace in a market type's header before copying a
  // neighbouring line.
  MarketPanelManager::StaticType();
  MarketMenuMotionController::StaticType();
  ShoppingPanel::StaticType();
  MarketPreviewPage::StaticType();
  MarketArmorUI::StaticType();
  MarketWeaponUI::StaticType();
  MarketSkinUI::StaticType();
  MarketCostumeUI::StaticType();
  MarketEventShopUI::StaticType();
  MarketFeatureUI::StaticType();
  MarketFeatureComponent::StaticType();
  AdManager::StaticType();
  AdRewardUI::StaticType();
  LootboxUI::StaticType();
  RewardResult::StaticType();
  // The equipment screen.
  EquipmentSetting::EquipmentEventManager::StaticType();
  // EquipmentSetting is written out because the using-directive does not open scopes inside the
  // namespace it names. WeaponAttachSelectController and the upgrade types further down are
  // outside that scope and go without it.
  EquipmentSetting::EquipmentInventory::StaticType();
  EquipmentSetting::EquipmentUIPanel::StaticType();
  EquipmentSetting::EquipmentPanel::StaticType();
  EquipmentSetting::EquipmentSelectorPanel::StaticType();
  EquipmentSetting::EquipInfoDisplayer::StaticType();
  EquipmentSetting::EquipScrollItemReference::StaticType();
  EquipmentSetting::EquipmentInfoHandler::StaticType();
  EquipmentSetting::SelectEquipmentController::StaticType();
  EquipmentSetting::EquipmentController::StaticType();
  EquipmentSetting::LoadoutEquipment::StaticType();
  EquipmentSetting::LoadoutEquipmentButton::StaticType();
  EquipmentSetting::LoadoutEquipmentList::StaticType();
  WeaponAttachSelectController::StaticType();
  WeaponAttachButtonPreview::StaticType();
  // The upgrade panel.
  UpgradeUIPanel::StaticType();
  UpgradeSelectCategoryUI::StaticType();
  UpgradeWeaponsUI::StaticType();
  UpgradeEquipmentUI::StaticType();
  UpgradeCostumeUI::StaticType();
  UpgradeItemScrollRect::StaticType();
  UpgradeItemComponent::StaticType();
  UpgradeUnlockItemScrollRect::StaticType();
  UpgradeUnlockItemComponent::StaticType();
  UpgradeRequireItemScrollRect::StaticType();
  UpgradeNotificationUI::StaticType();
  UpgradeLevelReset::StaticType();
  LevelResetDialog::StaticType();
  ::WeaponAttachSelector::StaticType();
  ::UpgradeDetailNoticeComponent::StaticType();
  ::UpgradeDetailNoticeHandler::StaticType();
  ui::equipment::RegisterTypes();
  // The emotes and what the lists share.
  EmotionActionsMenu::StaticType();
  EmotesPanel::StaticType();
  EmotesItemComponent::StaticType();
  AutoDeclineScrollRect::StaticType();
  ScrollRectFocusManager::StaticType();
  ScrollRectItemController::StaticType();
  ::ScrollItemScale::StaticType();
  RenderTextureConsumer::StaticType();
  RotationGestureHandler::StaticType();
  // Localize comes from content/localization and not from a screen library: the list follows what
  // the content names, wherever the component is implemented.
  Localize::StaticType();
}

// A role other than Client leaves before any service table is touched. RegisterTypes takes no
// role, so the types are registered alike for whoever calls it, and the two functions can be
// called independently of each other as far as the role goes.
void Install(Role role) {
  if (role != Role::Client) return;
  // Here UI is Korvane::UI, not this function's own Korvane::ui. The callbacks go into the tables
  // of the current world, so another world needs a call of its own.
  UI::InstallHubWalkServices();
  // Comes after the services, so menus made by a later load of the hub find the callbacks in
  // place.
  UI::HubMenuLoading::Install();
}

}  // namespace Korvane::ui::lobby
