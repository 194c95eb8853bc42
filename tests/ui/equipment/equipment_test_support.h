#pragma once
// What the equipment screens' tests share: items the test makes, the player's owned items and
// first loadout, and the selector page from data/ui/EquipmentSelector.prefab opened on a slot.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../toolkit/toolkit_test_support.h"
#include "character/equipment/saved_loadouts.h"
#include "client/playerdata/player_data_manager.h"
#include "content/items/databases.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "playerdata/player_data.h"
#include "ui/equipment/equipment_event_manager.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/equipment/equipment_lists.h"
#include "ui/equipment/select_equipment_controller.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/probe.h"

namespace equipmenttest {

using namespace Korvane;
using namespace Korvane::EquipmentSetting;

constexpr const char* kSelector = "EquipmentUI/EquipmentPanel/Selector";

// Items of the test's own, each named by its name key.
struct Items {
  ItemDatabase database;
  template <class T>
  T* Add(std::uint32_t id, const std::string& name) {
    auto item = std::make_unique<T>();
    item->Setup(name, id);
    item->icon.assetName = "Icon_" + name;
    T* raw = item.get();
    database.items.push_back(std::move(item));
    return raw;
  }
};

// The player owns `owned` (in that order, repeats allowed) at the given levels (0 when absent).
inline void Own(const std::vector<const ItemSystem::Item*>& owned, const std::vector<std::uint32_t>& levels = {}) {
  auto inventory = std::make_shared<InventoryData>();
  for (std::size_t i = 0; i < owned.size(); ++i)
    inventory->items.push_back({owned[i]->GetID(), i < levels.size() ? levels[i] : 0});
  PlayerDataManager::SetInventoryData(inventory);
}

class SelectorPage : public ::testing::Test {
 protected:
  SelectorPage() {
    ItemDatabase::SetInstance(&items.database);
    EXPECT_TRUE(toolkittest::LoadTemplate("ui/GameUISettingCenter.prefab"));
    EXPECT_TRUE(toolkittest::LoadTemplate("ui/EquipmentSelector.prefab"));
    Korvane::UI::UIProbe::Find("EquipmentUI/EquipmentPanel")->SetActive(true);  // the hub panel opened
    d.Step();
  }
  ~SelectorPage() override { ItemDatabase::SetInstance(nullptr); }

  EquipmentPanel* Panel() { return engine::GameObject::Find("EquipmentUI/EquipmentPanel")->GetComponent<EquipmentPanel>(); }
  SelectEquipmentController* Controller() { return selector()->GetComponent<SelectEquipmentController>(); }
  engine::GameObject* selector() { return Panel()->selectorPanelObj.Get(); }
  Korvane::UI::ScrollRectItemController* Strip() {
    return selector()->transform()->Find("ScrollView")->gameObject()->GetComponent<Korvane::UI::ScrollRectItemController>();
  }

  // Opens the selector on a slot, as the overview does, and lets the rows settle.
  void Open(Enum_EquipmentMode mode) {
    EquipmentInventory::instance()->selectEquipmentMode = mode;
    Panel()->SwitchSelectorPanel();
    d.Step();
  }
  void Close() {
    Panel()->SwitchEquipmentPanel();
    d.Step();
  }
  std::string Row(int index, const std::string& leaf) const {
    return std::string(kSelector) + "/ScrollView/Content/" + std::to_string(index) + "/" + leaf;
  }
  int ShownRows() {
    int shown = 0;
    for (const auto& row : Strip()->initiatedSampleList)
      if (row.Get() && row.Get()->activeSelf()) ++shown;
    return shown;
  }
  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (int i = 0; i < ShownRows(); ++i) titles.push_back(Korvane::UI::UIProbe::Read(Row(i, "Title")).text);
    return titles;
  }
  std::vector<bool> Marks() {
    std::vector<bool> marks;
    for (int i = 0; i < ShownRows(); ++i) marks.push_back(Korvane::UI::UIProbe::Read(Row(i, "EquippedMask")).active);
    return marks;
  }
  bool Tap(int index) {
    engine::Transform* button = engine::GameObject::Find(Row(index, "Button"))->transform();
    const bool clicked = button->gameObject()->GetComponent<engine::Button>()->Click();
    d.Step();
    return clicked;
  }
  bool PressEquip() {
    return engine::GameObject::Find(std::string(kSelector) + "/EquipButton")->GetComponent<engine::Button>()->Click();
  }
  std::string Shown(const std::string& leaf) { return Korvane::UI::UIProbe::Read(std::string(kSelector) + "/" + leaf).text; }

  Items items;  // outlives the world that points at it
  engine::testing::Driver d;
};

}  // namespace equipmenttest
