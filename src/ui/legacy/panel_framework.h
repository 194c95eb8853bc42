#pragma once
// The earlier menus' panel system, which the equipment screen and a few old panels still use.
//
// - PanelBase: a panel opened and closed by activating its object.
// - PanelManager (one per scene that holds one; hub scenes have none, so callers check
//   instance()): keeps the set of open panels. ShowPanel(set) closes the open panels not in
//   the set, keeps those in it untouched and opens the new ones; the home button shows unless
//   the set starts with the main panel. Empty fields are skipped. At its start it shows the
//   start panel alone and hides the home button. The weapon list opens for weapons or for
//   armour (OpenAmrorListPanel always for armour); the mailbox, a hub panel, opens and closes
//   by its own operations, outside the open set.
// - UIManager (one per world): makes panels from the resources' templates
//   ("Prefabs/GamePanel/" + name) under the canvas root that a UIRootHandler registers,
//   keeps them by name, and toggles and destroys them; failures are logged only.
// - Menu_Close, Top_OptionOpen, start, test: the old menus' button scripts.
// Main thread, except UIManager::Instance, which any thread may reach.

#include <map>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/vector2.h"
#include "foundation/singleton.h"
#include "ui/menus/safe_zone_ui_panel.h"

class PanelBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PanelBase, engine::Behaviour, "PanelBase")

 public:
  virtual void OpenPanel() { gameObject()->SetActive(true); }
  virtual void ClosePanel() { gameObject()->SetActive(false); }
};

// The old upgrade screen's list of weapons or armour; what it lists is set before it opens.
// Opening (and Back) shows the list of that kind with the bottom bar; OpenUpgrade and
// OpenLevelUp slide the list out (the "Out" flag of its animator) and show their page instead.
class WeaponListPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(WeaponListPanel, PanelBase, "WeaponListPanel")

 public:
  bool isWeapon = false;
  bool first = false;
  engine::Ref<engine::GameObject> weaponList, amrorList, upgradePanel, levelUpPlane, bottom;
  engine::Ref<engine::Animator> slideOut;

  void OpenPanel() override;
  void Back();
  void OpenUpgrade() { SlideOutTo(upgradePanel.Get()); }
  void OpenLevelUp() { SlideOutTo(levelUpPlane.Get()); }

  static void DeclareFields(engine::Fields<WeaponListPanel>& f) {
    f.Field("isWeapon", &WeaponListPanel::isWeapon)
        .Field("first", &WeaponListPanel::first)
        .Field("weaponList", &WeaponListPanel::weaponList)
        .Field("amrorList", &WeaponListPanel::amrorList)
        .Field("upgradePanel", &WeaponListPanel::upgradePanel)
        .Field("levelUpPlane", &WeaponListPanel::levelUpPlane)
        .Field("bottom", &WeaponListPanel::bottom);
  }

 protected:
  void Start() override;

 private:
  void SlideOutTo(engine::GameObject* page);
};

class PanelManager : public Korvane::Singleton<PanelManager> {
  KORVANE_DECLARE_TYPE(PanelManager, engine::Behaviour, "PanelManager")

 public:
  engine::Ref<PanelBase> startPanel, accountOperationPanel, mainPanel, multiplayer, shopPanel, topPanel,
      inventoryPanel, menuPanel, upgradePanel, statisticPanel, characterSelectpanel, startLogoPanel, clanPanel,
      equipmentPanel, settingPanal, mainUIPanel, playerProfilePanel, premiumStorePanel, specialMissionsPanel,
      specialEventPanel, dailyMissionsPanel, gameChatPanel, teamPanel;
  engine::Ref<WeaponListPanel> weaponListPanel;
  engine::Ref<Korvane::UI::SafeZoneUIPanel> mailBoxPanel, dailyRewardsPanel;
  engine::Ref<engine::GameObject> homeButton;
  std::vector<engine::Ref<PanelBase>> currentPanels;

  void ShowPanel(PanelBase* panel) { ShowPanel(std::vector<PanelBase*>{panel}); }
  void ShowPanel(const std::vector<PanelBase*>& newPanels);

  void OpenStartPanel() { ShowPanel(startPanel.Get()); }
  void OpenStartLogoPanel() { ShowPanel(startLogoPanel.Get()); }
  void OpenClanPanel() { ShowPanel(clanPanel.Get()); }
  void OpenAccountOperationPanel() { ShowPanel(accountOperationPanel.Get()); }
  void OpenMainPanel() { ShowPanel(mainPanel.Get()); }
  void OpenMultiplayerPanel() { ShowPanel(multiplayer.Get()); }
  void OpenShopPanel() { ShowPanel(shopPanel.Get()); }
  void OpenInventoryPanel() { ShowPanel(inventoryPanel.Get()); }
  void OpenMenuPanel() { ShowPanel(menuPanel.Get()); }
  void OpenWeaponListPanel(bool isWeapon);
  void OpenAmrorListPanel(bool /*isWeapon*/) { OpenWeaponListPanel(false); }
  void OpenUpgradePanel() { ShowPanel(upgradePanel.Get()); }
  void OpenStatisticPanel() { ShowPanel(statisticPanel.Get()); }
  void OpenCharacterSelectPanel() { ShowPanel(characterSelectpanel.Get()); }
  void OpenEquipmentPanel() { ShowPanel(equipmentPanel.Get()); }
  void OpenSettingPanal() { ShowPanel(settingPanal.Get()); }
  void OpenMainUIPanel() { ShowPanel(mainUIPanel.Get()); }
  void OpenPlayerProfilePanel() { ShowPanel(playerProfilePanel.Get()); }
  void OpenPremiumStorePanel() { ShowPanel(premiumStorePanel.Get()); }
  void OpenSpecialMissionsPanel() { ShowPanel(specialMissionsPanel.Get()); }
  void OpenSpecialEventPanel() { ShowPanel(specialEventPanel.Get()); }
  void OpenDailyMissionsPanel() { ShowPanel(dailyMissionsPanel.Get()); }
  void OpenGameChatPanel() { ShowPanel(gameChatPanel.Get()); }
  void OpenTeamPanel() { ShowPanel(teamPanel.Get()); }
  void OpenMailBoxPanel() {
    if (auto* panel = mailBoxPanel.Get()) panel->OpenPanel();
  }
  void CloseMailBoxPanel() {
    if (auto* panel = mailBoxPanel.Get()) panel->ClosePanel();
  }
  void OpenNewPlayerPanel() {}
  void OpenTopPanel() {}
  void OpenDailyRewardsPanel() {}

  static void DeclareFields(engine::Fields<PanelManager>& f) {
    f.Field("startPanel", &PanelManager::startPanel)
        .Field("accountOperationPanel", &PanelManager::accountOperationPanel)
        .Field("mainPanel", &PanelManager::mainPanel)
        .Field("multiplayer", &PanelManager::multiplayer)
        .Field("shopPanel", &PanelManager::shopPanel)
        .Field("topPanel", &PanelManager::topPanel)
        .Field("inventoryPanel", &PanelManager::inventoryPanel)
        .Field("menuPanel", &PanelManager::menuPanel)
        .Field("weaponListPanel", &PanelManager::weaponListPanel)
        .Field("upgradePanel", &PanelManager::upgradePanel)
        .Field("statisticPanel", &PanelManager::statisticPanel)
        .Field("mailBoxPanel", &PanelManager::mailBoxPanel)
        .Field("characterSelectpanel", &PanelManager::characterSelectpanel)
        .Field("startLogoPanel", &PanelManager::startLogoPanel)
        .Field("clanPanel", &PanelManager::clanPanel)
        .Field("homeButton", &PanelManager::homeButton)
        .Field("equipmentPanel", &PanelManager::equipmentPanel)
        .Field("settingPanal", &PanelManager::settingPanal)
        .Field("mainUIPanel", &PanelManager::mainUIPanel)
        .Field("dailyRewardsPanel", &PanelManager::dailyRewardsPanel)
        .Field("playerProfilePanel", &PanelManager::playerProfilePanel)
        .Field("premiumStorePanel", &PanelManager::premiumStorePanel)
        .Field("specialMissionsPanel", &PanelManager::specialMissionsPanel)
        .Field("specialEventPanel", &PanelManager::specialEventPanel)
        .Field("dailyMissionsPanel", &PanelManager::dailyMissionsPanel)
        .Field("gameChatPanel", &PanelManager::gameChatPanel)
        .Field("teamPanel", &PanelManager::teamPanel);
  }

 protected:
  void Start() override;
};

class UIManager {
 public:
  static constexpr const char* UI_GAMEPANEL_ROOT = "Prefabs/GamePanel/";

  static UIManager& Instance();

  engine::Ref<engine::GameObject> m_CanvasRoot;
  std::map<std::string, engine::Ref<engine::GameObject>> m_PanelList;

  // True (with the error logged) when there is no canvas root.
  bool CheckCanvasRootIsNull();
  bool IsPanelLive(const std::string& name) const;
  engine::GameObject* ShowPanel(const std::string& name);
  void TogglePanel(const std::string& name, bool isOn);
  void ClosePanel(const std::string& name);
  void CloseAllPanel();
  engine::Vector2 GetCanvasSize();
};

class UIRootHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UIRootHandler, engine::Behaviour, "UIRootHandler")

 protected:
  void Awake() override { UIManager::Instance().m_CanvasRoot = engine::Ref<engine::GameObject>(gameObject()); }
};

class Menu_Close : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Menu_Close, engine::Behaviour, "Menu_Close")

 public:
  void Close_Menu() { UIManager::Instance().ClosePanel("MenuPanel"); }
};

class Top_OptionOpen : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Top_OptionOpen, engine::Behaviour, "Top_OptionOpen")

 public:
  engine::Ref<engine::GameObject> PanelMain;
  void OnClickOpen() { UIManager::Instance().ShowPanel("MenuPanel"); }
  void Home();

  static void DeclareFields(engine::Fields<Top_OptionOpen>& f) { f.Field("PanelMain", &Top_OptionOpen::PanelMain); }
};

class start : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(start, engine::Behaviour, "start")

 public:
  void StartGame();
};

class test : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(test, engine::Behaviour, "test")

 protected:
  void Start() override;
};
