#pragma once
// The earlier panel system's upgrade and inventory panels, which only switch objects of their
// scene on and off: the upgrade panel's three pages, and the inventory's weapon and armour
// pages, lists and sets (set `num` shows the weapon and armour entries of that index and
// hides the others). The weapon list panel is in panel_framework.h. Main thread only.

#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "ui/legacy/panel_framework.h"

class UpgradePanel : public PanelBase {
  KORVANE_DECLARE_TYPE(UpgradePanel, PanelBase, "UpgradePanel")

 public:
  engine::Ref<engine::GameObject> upgradePanel, evolutionPanel, synthesizePanel;

  void OpenPanel() override;
  void OpenUpgradePanel();
  void OpenEvolutionPanel();
  void OpenSynthesizePanel();

  static void DeclareFields(engine::Fields<UpgradePanel>& f) {
    f.Field("upgradePanel", &UpgradePanel::upgradePanel)
        .Field("evolutionPanel", &UpgradePanel::evolutionPanel)
        .Field("synthesizePanel", &UpgradePanel::synthesizePanel);
  }
};

class InventoryPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(InventoryPanel, PanelBase, "InventoryPanel")

 public:
  engine::Ref<engine::GameObject> weaponList, amrorPanel, weaponPanel, amrorList;
  std::vector<engine::Ref<engine::GameObject>> weaponSet, amrorSet;
  bool isWeapon = false;
  int32_t currentWeaponIndex = 0;
  int32_t currentAmrorIndex = 0;

  void OpenPanel() override;
  void OpenWeaponList(bool weapon);
  void OpenAmrorList();
  void OpenWeaponPanel();
  void OpenAmrorPanel();
  void OpenWeaponSet(int32_t num);
  void Back();
  void ChangeWeapon() {}

  static void DeclareFields(engine::Fields<InventoryPanel>& f) {
    f.Field("weaponList", &InventoryPanel::weaponList)
        .Field("amrorPanel", &InventoryPanel::amrorPanel)
        .Field("weaponPanel", &InventoryPanel::weaponPanel)
        .Field("amrorList", &InventoryPanel::amrorList)
        .Field("weaponSet", &InventoryPanel::weaponSet)
        .Field("amrorSet", &InventoryPanel::amrorSet)
        .Field("isWeapon", &InventoryPanel::isWeapon);
  }
};
