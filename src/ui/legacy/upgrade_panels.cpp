/*
 * Switches the legacy upgrade and inventory objects on and off through one helper that passes over
 * a reference with no object. Opening a panel runs PanelBase::OpenPanel first and then sets its
 * starting pages. OpenWeaponList hides the inventory's own object; Back shows it again and closes
 * both lists.
 */
#include "ui/legacy/upgrade_panels.h"

namespace {

void Show(const engine::Ref<engine::GameObject>& object, bool on) {
  if (engine::GameObject* o = object.Get()) o->SetActive(on);
}

}  // namespace

void UpgradePanel::OpenPanel() {
  PanelBase::OpenPanel();
  for (const auto* page : {&upgradePanel, &evolutionPanel, &synthesizePanel}) Show(*page, false);
}

void UpgradePanel::OpenUpgradePanel() { Show(upgradePanel, true); }
void UpgradePanel::OpenEvolutionPanel() { Show(evolutionPanel, true); }
void UpgradePanel::OpenSynthesizePanel() { Show(synthesizePanel, true); }

void InventoryPanel::OpenPanel() {
  PanelBase::OpenPanel();
  Show(weaponPanel, true);
  Show(amrorPanel, true);
}

void InventoryPanel::OpenWeaponPanel() {
  Show(weaponPanel, true);
  Show(amrorPanel, false);
  isWeapon = true;
}

void InventoryPanel::OpenAmrorPanel() {
  Show(amrorPanel, true);
  Show(weaponPanel, false);
  isWeapon = false;
}

void InventoryPanel::OpenWeaponList(bool /*weapon*/) {
  gameObject()->SetActive(false);
  Show(weaponList, true);
}

void InventoryPanel::OpenAmrorList() { Show(amrorList, true); }

void InventoryPanel::Back() {
  gameObject()->SetActive(true);
  Show(weaponList, false);
  Show(amrorList, false);
}

void InventoryPanel::OpenWeaponSet(int32_t num) {
  for (std::size_t i = 0; i < weaponSet.size(); ++i) {
    // Compared as signed 64-bit values, so a negative num matches no entry: every weapon set is
    // hidden and both current indexes keep their values.
    const bool chosen = static_cast<int64_t>(i) == num;
    Show(weaponSet[i], chosen);
    if (i < amrorSet.size()) Show(amrorSet[i], chosen);
    if (chosen) currentWeaponIndex = currentAmrorIndex = num;
  }
}

KORVANE_DEFINE_TYPE(UpgradePanel)
KORVANE_DEFINE_TYPE(InventoryPanel)
